#pragma once
// The skinned jack of every input and output, with the port connection menus.
#include <rack.hpp>

#include "framework/QZStyle.h"
#include "rackhelpers/ModuleConnector.h"

namespace vlk::brevoqz_rack::widgets {

struct Port : rackhelpers::module_connector::PortConnectionMixin<rack::app::SvgPort>,
              style::StyleParticipant {
    Port() { onStyleChanged(); }
    /** The skin's "components/port.svg"; the box follows the art's size. */
    void onStyleChanged() override;
};

}  // namespace vlk::brevoqz_rack::widgets
