#pragma once
#include "rack/app/SvgSwitch.hpp"
