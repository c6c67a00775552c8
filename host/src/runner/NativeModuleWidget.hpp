#pragma once
// The panel of a native module, built from its element table: the faceplate image, each element's
// image at its place (knobs turned to their value), the lights of lit buttons and lights, every
// graphic display drawn by the module into a pixel buffer painted in its place, and the menu
// settings as the context menu.
#include <DevaZazivi/ModuleRegistry.hpp>
#include <rack/app/ModuleWidget.hpp>

#include <string>

namespace zazivi::runner {

class NativeModule;

class NativeModuleWidget : public rack::app::ModuleWidget {
  public:
    /** `imageRoot` is the folder that holds the plug-in folders: module images such as
     * "Copperlad/Rindle/Rindle.png" are found there, "dz/comp/..." among the host's resources. */
    NativeModuleWidget(NativeModule* module, const DevaZazivi::NativeModuleRecord& record,
                       std::string imageRoot);
    void appendContextMenu(rack::ui::Menu* menu) override;

    /** Where an image name of an element table is read from. */
    static std::string imagePath(const std::string& name, const std::string& imageRoot);

  private:
    const DevaZazivi::NativeModuleRecord& record_;
};

}  // namespace zazivi::runner
