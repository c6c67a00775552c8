#include "widgets/Port.h"

#include "BrevoQZ.h"

namespace vlk::brevoqz_rack::widgets {

void Port::onStyleChanged() {
    const std::string path = style()->skinAssetDir() + "/components/port.svg";
    setSvg(rack::window::Svg::load(rack::asset::plugin(pluginInstance, path)));
}

}  // namespace vlk::brevoqz_rack::widgets
