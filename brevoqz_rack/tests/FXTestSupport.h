#pragma once
// The effect module tests' world: the built plug-in in a fresh host root, the model of each effect
// type, and a data folder of the test's own (configuration and preset files) for set-up tests.
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <rack.hpp>
#include <zazivi/testing/ModuleFixture.hpp>

#include "FrameworkTestSupport.h"
#include "fx/FX.h"

namespace fxtest {

using vlk::brevoqz_rack::fx::FX;

/** The slug suffix of an effect type's model. */
std::string slugOf(int type);

/** The built plug-in, loaded through its entry, in a fresh host root. */
class FXWorld {
  public:
    FXWorld();
    ~FXWorld();
    rack::plugin::Model* model(int type) { return plugin_->model("BrevoQZFX" + slugOf(type)); }
    zazivi::testing::PluginFixture& plugin() { return *plugin_; }

  private:
    qztest::HostRoot root_;
    rack::plugin::Plugin* saved_;
    std::unique_ptr<zazivi::testing::PluginFixture> plugin_;
};

/** While it lives, storages read their data from a folder of its own: a configuration whose "fx"
 * section is the given text, and preset files (path below "fx_presets", contents). */
class DataFolder {
  public:
    explicit DataFolder(const std::string& fxSection,
                        const std::vector<std::pair<std::string, std::string>>& presetFiles = {});
    ~DataFolder();
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

  private:
    std::string path_;
    std::string saved_;
    bool hadSaved_ = false;
};

/** Runs the module until it has processed `blocks` whole blocks from a block boundary. */
inline void runBlocks(zazivi::testing::ModuleFixture& f, int blocks) {
    f.run(8 * blocks);
}

}  // namespace fxtest
