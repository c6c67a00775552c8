#pragma once
#include <string>

#include "rack/ui/Menu.hpp"
#include "rack/ui/MenuEntry.hpp"

namespace rack::ui {

/** A menu row that does something when clicked, or opens a submenu when hovered. */
struct MenuItem : MenuEntry {
    std::string text;
    /** Shown at the right edge: a shortcut, a check mark, an arrow for submenus. */
    std::string rightText;
    bool disabled = false;

    void step() override;
    void draw(const DrawArgs& args) override;
    void onEnter(const EnterEvent& e) override;
    void onDragDrop(const DragDropEvent& e) override;
    /** Runs the item's action. The menu closes afterwards unless the action consumed the event (or
     * `consume` asks for it to stay open). */
    void doAction(bool consume = false);
    /** The submenu this item opens, or null. Called when the item is hovered. */
    virtual Menu* createChildMenu() { return nullptr; }
};

}  // namespace rack::ui
