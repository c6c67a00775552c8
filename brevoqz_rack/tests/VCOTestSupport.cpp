#include "VCOTestSupport.h"

#include <cstdlib>

#include "vco/ui/VCOWidget.h"

namespace vcotest {

VCOWorld::VCOWorld() : saved_(pluginInstance) {
    const char* dir = std::getenv("ZAZIVI_PLUGIN_DIR");
    plugin_ = std::make_unique<zazivi::testing::PluginFixture>(&init, "BrevoQZRack",
                                                               std::string(dir ? dir : ".") + "/BrevoQZRack");
}

VCOWorld::~VCOWorld() {
    pluginInstance = saved_;
}

namespace {
template <int N>
rack::plugin::Model* make(const char* slug) {
    using namespace vlk::brevoqz_rack;
    return rack::createModel<vco::VCO<N>, widgets::WithFaceplate<vco::ui::VCOWidget<N>>>(slug);
}
}  // namespace

std::string entrySlug(int type) {
    switch (type) {
        case ot_classic:
            return "BrevoQZOSCClassic";
        case ot_wavetable:
            return "BrevoQZOSCWavetable";
        case ot_shnoise:
            return "BrevoQZOSCSHNoise";
        case ot_FM3:
            return "BrevoQZOSCFM3";
        case ot_FM2:
            return "BrevoQZOSCFM2";
        case ot_window:
            return "BrevoQZOSCWindow";
        case ot_modern:
            return "BrevoQZOSCModern";
        case ot_alias:
            return "BrevoQZOSCAlias";
        case ot_sine:
            return "BrevoQZOSCSine";
        case ot_string:
            return "BrevoQZOSCString";
        default:
            return "";
    }
}

rack::plugin::Model* standInModel(int type) {
    static rack::plugin::Model* models[n_osc_types] = {nullptr,
                                                       nullptr,
                                                       nullptr,
                                                       nullptr,
                                                       nullptr,
                                                       nullptr,
                                                       nullptr,
                                                       nullptr,
                                                       nullptr,
                                                       make<ot_string>("TestOSCString"),
                                                       make<ot_korrel>("TestOSCKorrel"),
                                                       make<ot_alias>("TestOSCAlias")};
    return models[type];
}

}  // namespace vcotest
