#pragma once
#include <string>

#include "rack/widget/OpaqueWidget.hpp"

namespace rack::ui {

/** A one-line (or multi-line) editable text. Enter sends an Action event; every edit a Change
 * event. */
struct TextField : widget::OpaqueWidget {
    std::string text;
    std::string placeholder;
    bool password = false;
    bool multiline = false;
    /** Byte positions in `text`: the caret, and the other end of the selection. */
    int cursor = 0;
    int selection = 0;

    TextField();
    void draw(const DrawArgs& args) override;
    void onDragHover(const DragHoverEvent& e) override;
    void onButton(const ButtonEvent& e) override;
    void onSelectText(const SelectTextEvent& e) override;
    void onSelectKey(const SelectKeyEvent& e) override;
    virtual int getTextPosition(math::Vec mousePos);

    std::string getText() { return text; }
    /** Replaces the text and puts the caret at its end. */
    void setText(std::string text);
    void selectAll();
    std::string getSelectedText();
    /** Replaces the selection with `text`. */
    void insertText(std::string text);
    void copyClipboard() {}
    void cutClipboard() { insertText(""); }
    void pasteClipboard() {}
    void cursorToPrevWord();
    void cursorToNextWord();
    void createContextMenu() {}
};

}  // namespace rack::ui
