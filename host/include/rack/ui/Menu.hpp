#pragma once
#include <blendish.h>

#include <cstddef>
#include <cstdint>

#include "rack/widget/OpaqueWidget.hpp"

namespace rack::ui {

struct MenuEntry;

/** A column of entries (items, labels, separators) sized to its widest entry. A submenu opens as
 * a sibling menu in the same overlay, to the right of the entry that made it. */
struct Menu : widget::OpaqueWidget {
    Menu* parentMenu = nullptr;
    Menu* childMenu = nullptr;
    /** The entry whose submenu is open. */
    MenuEntry* activeEntry = nullptr;
    BNDcornerFlags cornerFlags = BND_CORNER_NONE;
    /** The module whose own entries this menu holds (-1: none). Entries from `firstUndoEntry` on,
     * and every entry of the submenus they open, keep the module's state before and after their
     * action as one undo step. */
    int64_t undoModuleId = -1;
    size_t firstUndoEntry = 0;

    Menu();
    ~Menu() override;
    /** Replaces the open submenu (deleting the old one); null closes it. */
    void setChildMenu(Menu* menu);
    /** Lays the entries out top to bottom. */
    void step() override;
    void draw(const DrawArgs& args) override;
    void onHoverScroll(const HoverScrollEvent& e) override;
    /** Whether the entry is one of the module's own (see `undoModuleId`). */
    bool isUndoEntry(const widget::Widget* entry) const;
};

}  // namespace rack::ui
