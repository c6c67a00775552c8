#pragma once
// The module's own entries of its panel's context menu, as choices the module sweep can make: every
// enabled item that does something when clicked, found by opening the menu and its submenus as
// `zazivi menu` does. Items that open a dialog or a text entry ("...") are left out, and so are the
// host's own entries (Initialize, Randomize, Bypass, ...), which are not processing modes.
#include "ModuleSweep.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace zazivi::ui {
class PanelSession;
}
namespace rack::ui {
struct Menu;
struct MenuItem;
}  // namespace rack::ui

namespace zazivi::runner {

class ContextMenuModes : public ModeMenu {
  public:
    explicit ContextMenuModes(ui::PanelSession& session) : session_(session) {}
    std::vector<std::string> choices() override;
    bool choose(size_t index) override;

  private:
    struct Choice {
        std::vector<size_t> path;  // child index in the menu, then in each submenu
        std::vector<std::string> texts;
        std::string label;
    };
    void collect(rack::ui::Menu* menu, size_t from, Choice& at, int depth);
    void close(rack::ui::Menu* top);

    ui::PanelSession& session_;
    std::vector<Choice> choices_;
};

}  // namespace zazivi::runner
