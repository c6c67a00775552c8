#pragma once
// The panel side of the host API: widgets, app widgets, menus, drawing and component art.
#include <blendish.h>
#include <nanovg.h>

#include "rack/app/CableWidget.hpp"
#include "rack/app/CircularShadow.hpp"
#include "rack/app/Knob.hpp"
#include "rack/app/LedDisplay.hpp"
#include "rack/app/LightWidget.hpp"
#include "rack/app/ModuleLightWidget.hpp"
#include "rack/app/ModuleWidget.hpp"
#include "rack/app/MultiLightWidget.hpp"
#include "rack/app/ParamWidget.hpp"
#include "rack/app/PortWidget.hpp"
#include "rack/app/RackWidget.hpp"
#include "rack/app/Scene.hpp"
#include "rack/app/SliderKnob.hpp"
#include "rack/app/SvgButton.hpp"
#include "rack/app/SvgKnob.hpp"
#include "rack/app/SvgPanel.hpp"
#include "rack/app/SvgPort.hpp"
#include "rack/app/SvgScrew.hpp"
#include "rack/app/SvgSlider.hpp"
#include "rack/app/SvgSwitch.hpp"
#include "rack/app/Switch.hpp"
#include "rack/app/WidgetHelpers.hpp"
#include "rack/app/common.hpp"
#include "rack/color.hpp"
#include "rack/componentlibrary.hpp"
#include "rack/ui/Button.hpp"
#include "rack/ui/Label.hpp"
#include "rack/ui/Menu.hpp"
#include "rack/ui/MenuEntry.hpp"
#include "rack/ui/MenuHelpers.hpp"
#include "rack/ui/MenuItem.hpp"
#include "rack/ui/MenuLabel.hpp"
#include "rack/ui/MenuOverlay.hpp"
#include "rack/ui/MenuSeparator.hpp"
#include "rack/ui/Slider.hpp"
#include "rack/ui/TextField.hpp"
#include "rack/ui/Tooltip.hpp"
#include "rack/widget/EventState.hpp"
#include "rack/widget/FramebufferWidget.hpp"
#include "rack/widget/OpaqueWidget.hpp"
#include "rack/widget/SvgWidget.hpp"
#include "rack/widget/TransformWidget.hpp"
#include "rack/widget/TransparentWidget.hpp"
#include "rack/widget/Widget.hpp"
#include "rack/widget/ZoomWidget.hpp"
#include "rack/window/Keys.hpp"
#include "rack/window/Svg.hpp"
#include "rack/window/Window.hpp"

namespace rack {
// The names panels use unqualified after `using namespace rack;`.
using namespace widget;
using namespace ui;
using namespace app;
using namespace window;
using namespace componentlibrary;
}  // namespace rack
