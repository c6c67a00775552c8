#include "rack/widget/EventState.hpp"

namespace rack::widget {

void EventState::setHoveredWidget(Widget* w) {
    if (w == hoveredWidget) return;
    if (hoveredWidget) {
        Widget* old = hoveredWidget;
        hoveredWidget = nullptr;
        EventContext c;
        Widget::LeaveEvent e;
        e.context = &c;
        old->onLeave(e);
    }
    if (w) {
        hoveredWidget = w;
        EventContext c;
        Widget::EnterEvent e;
        e.context = &c;
        w->onEnter(e);
    }
}

void EventState::setDraggedWidget(Widget* w, int button) {
    if (w == draggedWidget) return;
    if (draggedWidget) {
        Widget* old = draggedWidget;
        draggedWidget = nullptr;
        EventContext c;
        Widget::DragEndEvent e;
        e.context = &c;
        e.button = dragButton;
        old->onDragEnd(e);
    }
    dragButton = button;
    if (w) {
        draggedWidget = w;
        EventContext c;
        Widget::DragStartEvent e;
        e.context = &c;
        e.button = button;
        w->onDragStart(e);
    }
}

void EventState::setDragHoveredWidget(Widget* w) {
    if (w == dragHoveredWidget) return;
    if (dragHoveredWidget) {
        Widget* old = dragHoveredWidget;
        dragHoveredWidget = nullptr;
        EventContext c;
        Widget::DragLeaveEvent e;
        e.context = &c;
        e.button = dragButton;
        e.origin = draggedWidget;
        old->onDragLeave(e);
    }
    if (w) {
        dragHoveredWidget = w;
        EventContext c;
        Widget::DragEnterEvent e;
        e.context = &c;
        e.button = dragButton;
        e.origin = draggedWidget;
        w->onDragEnter(e);
    }
}

void EventState::setSelectedWidget(Widget* w) {
    if (w == selectedWidget) return;
    if (selectedWidget) {
        Widget* old = selectedWidget;
        selectedWidget = nullptr;
        EventContext c;
        Widget::DeselectEvent e;
        e.context = &c;
        old->onDeselect(e);
    }
    if (w) {
        selectedWidget = w;
        EventContext c;
        Widget::SelectEvent e;
        e.context = &c;
        w->onSelect(e);
    }
}

void EventState::finalizeWidget(Widget* w) {
    auto forget = [w](Widget*& p) {
        if (p && (p == w || p->isDescendantOf(w))) p = nullptr;
    };
    forget(hoveredWidget);
    forget(draggedWidget);
    forget(dragHoveredWidget);
    forget(selectedWidget);
    forget(lastClickedWidget);
    if (rootWidget == w) rootWidget = nullptr;
}

bool EventState::handleButton(math::Vec pos, int button, int action, int mods, double time) {
    mousePos = pos;
    if (!rootWidget) return false;
    EventContext c;
    Widget::ButtonEvent e;
    e.context = &c;
    e.pos = pos;
    e.button = button;
    e.action = action;
    e.mods = mods;
    rootWidget->onButton(e);
    Widget* clicked = c.target;

    if (action == GLFW_PRESS) {
        setDraggedWidget(clicked, button);
        if (button == GLFW_MOUSE_BUTTON_LEFT) {
            setSelectedWidget(clicked);
            if (clicked && clicked == lastClickedWidget && time - lastClickTime <= doubleClickInterval) {
                lastClickedWidget = nullptr;
                lastClickTime = -INFINITY;
                EventContext dc;
                Widget::DoubleClickEvent de;
                de.context = &dc;
                clicked->onDoubleClick(de);
            } else {
                lastClickedWidget = clicked;
                lastClickTime = time;
            }
        }
    } else if (action == GLFW_RELEASE) {
        setDragHoveredWidget(nullptr);
        if (clicked && draggedWidget) {
            EventContext dc;
            Widget::DragDropEvent de;
            de.context = &dc;
            de.button = button;
            de.origin = draggedWidget;
            clicked->onDragDrop(de);
        }
        setDraggedWidget(nullptr, button);
    }
    return clicked != nullptr;
}

bool EventState::handleHover(math::Vec pos, math::Vec mouseDelta) {
    mousePos = pos;
    if (!rootWidget) return false;
    if (draggedWidget) {
        EventContext mc;
        Widget::DragMoveEvent me;
        me.context = &mc;
        me.button = dragButton;
        me.mouseDelta = mouseDelta;
        draggedWidget->onDragMove(me);

        EventContext hc;
        Widget::DragHoverEvent he;
        he.context = &hc;
        he.button = dragButton;
        he.pos = pos;
        he.mouseDelta = mouseDelta;
        he.origin = draggedWidget;
        if (rootWidget) rootWidget->onDragHover(he);
        setDragHoveredWidget(hc.target);
        return true;
    }
    EventContext c;
    Widget::HoverEvent e;
    e.context = &c;
    e.pos = pos;
    e.mouseDelta = mouseDelta;
    rootWidget->onHover(e);
    setHoveredWidget(c.target);
    return c.target != nullptr;
}

bool EventState::handleLeave() {
    setDragHoveredWidget(nullptr);
    setHoveredWidget(nullptr);
    return true;
}

bool EventState::handleScroll(math::Vec pos, math::Vec scrollDelta) {
    if (!rootWidget) return false;
    EventContext c;
    Widget::HoverScrollEvent e;
    e.context = &c;
    e.pos = pos;
    e.scrollDelta = scrollDelta;
    rootWidget->onHoverScroll(e);
    return c.target != nullptr;
}

bool EventState::handleText(math::Vec pos, int codepoint) {
    if (selectedWidget) {
        EventContext c;
        Widget::SelectTextEvent e;
        e.context = &c;
        e.codepoint = codepoint;
        selectedWidget->onSelectText(e);
        if (c.target) return true;
    }
    if (!rootWidget) return false;
    EventContext c;
    Widget::HoverTextEvent e;
    e.context = &c;
    e.pos = pos;
    e.codepoint = codepoint;
    rootWidget->onHoverText(e);
    return c.target != nullptr;
}

bool EventState::handleKey(math::Vec pos, int key, int scancode, int action, int mods) {
    if (action == GLFW_PRESS)
        heldKeys.insert(key);
    else if (action == GLFW_RELEASE)
        heldKeys.erase(key);
    if (selectedWidget) {
        EventContext c;
        Widget::SelectKeyEvent e;
        e.context = &c;
        e.key = key;
        e.scancode = scancode;
        e.action = action;
        e.mods = mods;
        selectedWidget->onSelectKey(e);
        if (c.target) return true;
    }
    if (!rootWidget) return false;
    EventContext c;
    Widget::HoverKeyEvent e;
    e.context = &c;
    e.pos = pos;
    e.key = key;
    e.scancode = scancode;
    e.action = action;
    e.mods = mods;
    rootWidget->onHoverKey(e);
    return c.target != nullptr;
}

bool EventState::handleDrop(math::Vec pos, const std::vector<std::string>& paths) {
    if (!rootWidget) return false;
    EventContext c;
    Widget::PathDropEvent e;
    e.context = &c;
    e.pos = pos;
    e.paths = paths;
    rootWidget->onPathDrop(e);
    return c.target != nullptr;
}

bool EventState::handleDirty() {
    if (!rootWidget) return false;
    EventContext c;
    Widget::DirtyEvent e;
    e.context = &c;
    rootWidget->onDirty(e);
    return true;
}

}  // namespace rack::widget
