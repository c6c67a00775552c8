#pragma once
// The VCO tests' world: the plug-in entry on the built plug-in folder (its data files and art), a
// host root, and models of the oscillator types that have no model in the entry yet.
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <rack.hpp>
#include <zazivi/testing/ModuleFixture.hpp>

#include "FrameworkTestSupport.h"
#include "vco/VCO.h"

namespace vcotest {

using vlk::brevoqz_rack::vco::VCO;

/** The built plug-in, loaded through its entry, in a fresh host root. */
class VCOWorld {
  public:
    VCOWorld();
    ~VCOWorld();
    zazivi::testing::PluginFixture& plugin() { return *plugin_; }
    /** The entry's model of a type, or a model made here for the types that join later. */
    template <int N>
    rack::plugin::Model* model();

  private:
    qztest::HostRoot root_;
    rack::plugin::Plugin* saved_;
    std::unique_ptr<zazivi::testing::PluginFixture> plugin_;
};

/** The entry's slug of a type; empty for the types that have no model in the entry yet. */
std::string entrySlug(int type);
/** Made once per type, for the types that have no model in the entry. */
rack::plugin::Model* standInModel(int type);

template <int N>
rack::plugin::Model* VCOWorld::model() {
    const std::string slug = entrySlug(N);
    if (!slug.empty()) return plugin_->model(slug);
    rack::plugin::Model* m = standInModel(N);
    m->plugin = &plugin_->plugin();
    return m;
}

/** Waits until the module's background load has finished, however long a loaded machine takes (a
 * load that never ends is CTest's timeout). */
template <int N>
bool waitForLoad(VCO<N>& m) {
    while (m.wavetableLoadInProgress.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

}  // namespace vcotest
