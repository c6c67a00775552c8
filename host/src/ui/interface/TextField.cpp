#include "rack/ui/TextField.hpp"

#include <blendish.h>

#include <algorithm>

#include "MeasureContext.hpp"
#include "rack/context.hpp"
#include "rack/widget/EventState.hpp"

namespace rack::ui {

TextField::TextField() {
    box.size.y = BND_WIDGET_HEIGHT;
}

void TextField::draw(const DrawArgs& args) {
    widget::EventState* events = contextGet()->event;
    bool selected = events && events->selectedWidget == this;
    bool hovered = events && events->hoveredWidget == this;
    BNDwidgetState state = selected ? BND_ACTIVE : (hovered ? BND_HOVER : BND_DEFAULT);
    std::string shown = password ? std::string(text.size(), '*') : text;
    if (shown.empty() && !selected && !placeholder.empty()) {
        bndTextField(args.vg, 0.0, 0.0, box.size.x, box.size.y, BND_CORNER_NONE, state, -1, "", -1, -1);
        bndIconLabelValue(args.vg, 0.0, 0.0, box.size.x, box.size.y, -1,
                          nvgTransRGBAf(bndGetTheme()->textFieldTheme.textColor, 0.5f), BND_LEFT,
                          BND_LABEL_FONT_SIZE, placeholder.c_str(), nullptr);
        return;
    }
    bndTextField(args.vg, 0.0, 0.0, box.size.x, box.size.y, BND_CORNER_NONE, state, -1, shown.c_str(),
                 selected ? cursor : -1, selected ? selection : -1);
}

void TextField::onDragHover(const DragHoverEvent& e) {
    OpaqueWidget::onDragHover(e);
    if (e.origin == this) cursor = getTextPosition(e.pos);
}

void TextField::onButton(const ButtonEvent& e) {
    OpaqueWidget::onButton(e);
    if (e.action == GLFW_PRESS && e.button == GLFW_MOUSE_BUTTON_LEFT) {
        cursor = selection = getTextPosition(e.pos);
    }
}

void TextField::onSelectText(const SelectTextEvent& e) {
    if (e.codepoint < 32 || e.codepoint == 127) return;
    std::string s;
    unsigned cp = static_cast<unsigned>(e.codepoint);
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    insertText(s);
    e.consume(this);
}

void TextField::onSelectKey(const SelectKeyEvent& e) {
    if (e.action != GLFW_PRESS && e.action != GLFW_REPEAT) return;
    int mods = e.mods & RACK_MOD_MASK;
    int len = static_cast<int>(text.size());
    bool handled = true;
    switch (e.key) {
        case GLFW_KEY_BACKSPACE:
            if (cursor == selection && cursor > 0) cursor--;
            insertText("");
            break;
        case GLFW_KEY_DELETE:
            if (cursor == selection && cursor < len) cursor++;
            insertText("");
            break;
        case GLFW_KEY_LEFT:
            if (mods & RACK_MOD_CTRL)
                cursorToPrevWord();
            else
                cursor = std::max(cursor - 1, 0);
            if (!(mods & GLFW_MOD_SHIFT)) selection = cursor;
            break;
        case GLFW_KEY_RIGHT:
            if (mods & RACK_MOD_CTRL)
                cursorToNextWord();
            else
                cursor = std::min(cursor + 1, len);
            if (!(mods & GLFW_MOD_SHIFT)) selection = cursor;
            break;
        case GLFW_KEY_HOME:
            cursor = 0;
            if (!(mods & GLFW_MOD_SHIFT)) selection = cursor;
            break;
        case GLFW_KEY_END:
            cursor = len;
            if (!(mods & GLFW_MOD_SHIFT)) selection = cursor;
            break;
        case GLFW_KEY_A:
            if (mods == RACK_MOD_CTRL)
                selectAll();
            else
                handled = false;
            break;
        case GLFW_KEY_ENTER:
        case GLFW_KEY_KP_ENTER:
            if (multiline && mods == GLFW_MOD_SHIFT) {
                insertText("\n");
            } else {
                ActionEvent a;
                widget::EventContext c;
                a.context = &c;
                onAction(a);
            }
            break;
        default:
            handled = false;
    }
    if (handled || (mods & ~GLFW_MOD_SHIFT) == 0) e.consume(this);
}

int TextField::getTextPosition(math::Vec mousePos) {
    return bndTextFieldTextPosition(zazivi::ui::measureContext(), 0.0, 0.0, box.size.x, box.size.y, -1,
                                    text.c_str(), static_cast<int>(mousePos.x), static_cast<int>(mousePos.y));
}

void TextField::setText(std::string t) {
    if (t != text) {
        text = std::move(t);
        ChangeEvent e;
        onChange(e);
    }
    selection = cursor = static_cast<int>(text.size());
}

void TextField::selectAll() {
    cursor = static_cast<int>(text.size());
    selection = 0;
}

std::string TextField::getSelectedText() {
    // The text may have been replaced from outside since the cursor was placed.
    int len = static_cast<int>(text.size());
    int b = std::clamp(std::min(cursor, selection), 0, len);
    int e = std::clamp(std::max(cursor, selection), 0, len);
    return text.substr(b, e - b);
}

void TextField::insertText(std::string t) {
    int len = static_cast<int>(text.size());
    cursor = std::clamp(cursor, 0, len);
    selection = std::clamp(selection, 0, len);
    int b = std::min(cursor, selection), e = std::max(cursor, selection);
    bool changed = !t.empty() || b != e;
    text.replace(b, e - b, t);
    cursor = selection = b + static_cast<int>(t.size());
    if (changed) {
        ChangeEvent ev;
        onChange(ev);
    }
}

void TextField::cursorToPrevWord() {
    size_t pos = text.rfind(' ', std::max(cursor - 2, 0));
    cursor = pos == std::string::npos ? 0 : static_cast<int>(pos) + 1;
}

void TextField::cursorToNextWord() {
    size_t pos = text.find(' ', std::min(cursor + 1, static_cast<int>(text.size())));
    cursor = pos == std::string::npos ? static_cast<int>(text.size()) : static_cast<int>(pos);
}

}  // namespace rack::ui
