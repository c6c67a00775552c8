#pragma once
// Which widgets the mouse and keyboard are talking to, and the translation of raw input (button,
// move, key, scroll) into widget events with their consume rules.
#include <set>
#include <string>
#include <vector>

#include "rack/widget/Widget.hpp"

namespace rack::widget {

struct EventState {
    Widget* rootWidget = nullptr;
    Widget* hoveredWidget = nullptr;
    Widget* draggedWidget = nullptr;
    int dragButton = 0;
    Widget* dragHoveredWidget = nullptr;
    Widget* selectedWidget = nullptr;
    Widget* lastClickedWidget = nullptr;
    double lastClickTime = -INFINITY;
    /** Mouse position in the root's frame. */
    math::Vec mousePos;
    std::set<int> heldKeys;
    /** Two presses on one widget within this many seconds make a double click. */
    double doubleClickInterval = 0.3;

    Widget* getRootWidget() { return rootWidget; }
    Widget* getHoveredWidget() { return hoveredWidget; }
    Widget* getDraggedWidget() { return draggedWidget; }
    Widget* getDragHoveredWidget() { return dragHoveredWidget; }
    Widget* getSelectedWidget() { return selectedWidget; }

    void setHoveredWidget(Widget* w);
    void setDraggedWidget(Widget* w, int button);
    void setDragHoveredWidget(Widget* w);
    void setSelectedWidget(Widget* w);
    void setHovered(Widget* w) { setHoveredWidget(w); }
    void setDragged(Widget* w, int button) { setDraggedWidget(w, button); }
    void setDragHovered(Widget* w) { setDragHoveredWidget(w); }
    void setSelected(Widget* w) { setSelectedWidget(w); }
    /** Forgets a widget (and its descendants) that is being removed or deleted. */
    void finalizeWidget(Widget* w);

    /** Raw input, positions in the root's frame. Each returns whether some widget took it. `time`
     * is in seconds and serves double-click detection. */
    bool handleButton(math::Vec pos, int button, int action, int mods, double time = 0.0);
    bool handleHover(math::Vec pos, math::Vec mouseDelta);
    bool handleLeave();
    bool handleScroll(math::Vec pos, math::Vec scrollDelta);
    bool handleText(math::Vec pos, int codepoint);
    bool handleKey(math::Vec pos, int key, int scancode, int action, int mods);
    bool handleDrop(math::Vec pos, const std::vector<std::string>& paths);
    bool handleDirty();
};

}  // namespace rack::widget

namespace rack::event {
// Short names for the widget events.
using Base = widget::Widget::BaseEvent;
using PositionBase = widget::Widget::PositionBaseEvent;
using KeyBase = widget::Widget::KeyBaseEvent;
using TextBase = widget::Widget::TextBaseEvent;
using Hover = widget::Widget::HoverEvent;
using Button = widget::Widget::ButtonEvent;
using DoubleClick = widget::Widget::DoubleClickEvent;
using HoverKey = widget::Widget::HoverKeyEvent;
using HoverText = widget::Widget::HoverTextEvent;
using HoverScroll = widget::Widget::HoverScrollEvent;
using Enter = widget::Widget::EnterEvent;
using Leave = widget::Widget::LeaveEvent;
using Select = widget::Widget::SelectEvent;
using Deselect = widget::Widget::DeselectEvent;
using SelectKey = widget::Widget::SelectKeyEvent;
using SelectText = widget::Widget::SelectTextEvent;
using DragBase = widget::Widget::DragBaseEvent;
using DragStart = widget::Widget::DragStartEvent;
using DragEnd = widget::Widget::DragEndEvent;
using DragMove = widget::Widget::DragMoveEvent;
using DragHover = widget::Widget::DragHoverEvent;
using DragEnter = widget::Widget::DragEnterEvent;
using DragLeave = widget::Widget::DragLeaveEvent;
using DragDrop = widget::Widget::DragDropEvent;
using PathDrop = widget::Widget::PathDropEvent;
using Action = widget::Widget::ActionEvent;
using Change = widget::Widget::ChangeEvent;
using Dirty = widget::Widget::DirtyEvent;
using Reposition = widget::Widget::RepositionEvent;
using Resize = widget::Widget::ResizeEvent;
using Add = widget::Widget::AddEvent;
using Remove = widget::Widget::RemoveEvent;
using Show = widget::Widget::ShowEvent;
using Hide = widget::Widget::HideEvent;
using Context = widget::EventContext;
}  // namespace rack::event
