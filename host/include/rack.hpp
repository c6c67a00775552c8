#pragma once
// The Rack API subset this host gives plug-ins.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <jansson.h>

#include "rack/Quantity.hpp"
#include "rack/asset.hpp"
#include "rack/context.hpp"
#include "rack/dsp/common.hpp"
#include "rack/dsp/digital.hpp"
#include "rack/dsp/filter.hpp"
#include "rack/engine/Cable.hpp"
#include "rack/engine/Engine.hpp"
#include "rack/engine/Light.hpp"
#include "rack/engine/Module.hpp"
#include "rack/engine/Param.hpp"
#include "rack/engine/ParamQuantity.hpp"
#include "rack/engine/Port.hpp"
#include "rack/history.hpp"
#include "rack/logger.hpp"
#include "rack/math.hpp"
#include "rack/plugin/Model.hpp"
#include "rack/plugin/Plugin.hpp"
#include "rack/random.hpp"
#include "rack/settings.hpp"
#include "rack/string.hpp"
#include "rack/system.hpp"
#include "rack/ui_all.hpp"

namespace rack {
// The names plug-ins use unqualified after `using namespace rack;`.
using namespace math;
using engine::Input;
using engine::Light;
using engine::LightInfo;
using engine::Module;
using engine::Output;
using engine::Param;
using engine::ParamQuantity;
using engine::Port;
using engine::PortInfo;
using engine::SwitchQuantity;
using plugin::Model;
using plugin::Plugin;
}  // namespace rack
