#pragma once
// The node of the interface tree: a box in its parent's frame, children drawn on top of it, and the
// events that travel down the tree to the widget under the mouse or with the keyboard focus.
#include <nanovg.h>

#include <list>
#include <string>
#include <vector>

#include "rack/math.hpp"
#include "rack/window/Keys.hpp"

/** A framebuffer handle; this host draws every widget directly, so it is never made. */
struct NVGLUframebuffer;

namespace rack::widget {

struct Widget;

/** Shared by the copies of one event as it travels: who took it, and whether it goes on. */
struct EventContext {
    Widget* target = nullptr;
    bool propagating = true;
};

struct Widget {
    /** Position in the parent's frame and size, in pixels at zoom 1. A new widget has no size: it
     * takes no positioned events until given one, but is still drawn. */
    math::Rect box;
    /** Not owned. */
    Widget* parent = nullptr;
    /** Owned. Drawn in order: the last child is on top and hears events first. */
    std::list<Widget*> children;
    bool visible = true;
    /** Set by requestDelete; the parent deletes the widget at its next step. */
    bool requestedDelete = false;

    Widget() = default;
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;
    virtual ~Widget();

    math::Rect getBox() { return box; }
    void setBox(math::Rect box);
    math::Vec getPosition() { return box.pos; }
    void setPosition(math::Vec pos);
    math::Vec getSize() { return box.size; }
    void setSize(math::Vec size);
    widget::Widget* getParent() { return parent; }
    bool isVisible() { return visible; }
    void setVisible(bool visible);
    void show() { setVisible(true); }
    void hide() { setVisible(false); }

    void requestDelete() { requestedDelete = true; }

    /** The box of the children's boxes together. */
    virtual math::Rect getChildrenBoundingBox();
    virtual math::Rect getVisibleChildrenBoundingBox();
    bool isDescendantOf(Widget* ancestor);
    /** Position of `v` (in this widget's frame) in the frame of `ancestor`. */
    virtual math::Vec getRelativeOffset(math::Vec v, Widget* ancestor);
    math::Vec getAbsoluteOffset(math::Vec v) { return getRelativeOffset(v, nullptr); }
    /** Zoom of this widget relative to `ancestor` (ZoomWidgets in between multiply it). */
    virtual float getRelativeZoom(Widget* ancestor);
    float getAbsoluteZoom() { return getRelativeZoom(nullptr); }
    /** This widget's visible part in its own frame. */
    virtual math::Rect getViewport(math::Rect r = math::Rect());

    template <class T>
    T* getAncestorOfType() {
        for (Widget* p = parent; p; p = p->parent)
            if (T* t = dynamic_cast<T*>(p)) return t;
        return nullptr;
    }
    template <class T>
    T* getFirstDescendantOfType() {
        for (Widget* child : children) {
            if (T* t = dynamic_cast<T*>(child)) return t;
            if (T* t = child->getFirstDescendantOfType<T>()) return t;
        }
        return nullptr;
    }

    bool hasChild(Widget* child);
    /** Takes ownership; the child goes on top. */
    void addChild(Widget* child);
    /** Takes ownership; the child goes below all others. */
    void addChildBottom(Widget* child);
    void addChildBelow(Widget* child, Widget* sibling);
    void addChildAbove(Widget* child, Widget* sibling);
    /** Gives up ownership of the child (it is not deleted). */
    void removeChild(Widget* child);
    /** Deletes every child. */
    void clearChildren();

    /** Advances the widget and its children by one interface frame. */
    virtual void step();

    struct DrawArgs {
        NVGcontext* vg = nullptr;
        /** The part of the widget that is visible, in its own frame. */
        math::Rect clipBox;
        NVGLUframebuffer* fb = nullptr;
    };
    /** Draws the widget and then its children (layer 0). */
    virtual void draw(const DrawArgs& args);
    /** Draws one extra layer: -1 for shadows under everything, 1 for lights over the panels. The
     * default passes the layer on to the children. */
    virtual void drawLayer(const DrawArgs& args, int layer);
    /** Draws a child in its own frame: layer 0 calls draw, any other drawLayer. */
    void drawChild(Widget* child, const DrawArgs& args, int layer = 0);

    // Events. Base events carry the context that says who consumed them.
    struct BaseEvent {
        EventContext* context = nullptr;
        Widget* getTarget() const { return context ? context->target : nullptr; }
        void setTarget(Widget* w) const {
            if (context) context->target = w;
        }
        bool isPropagating() const { return !context || context->propagating; }
        void stopPropagating() const {
            if (context) context->propagating = false;
        }
        bool isConsumed() const { return getTarget() != nullptr; }
        /** Marks this widget as the one that took the event, and stops it. */
        void consume(Widget* w) const {
            if (!context) return;
            context->target = w;
            context->propagating = false;
        }
        void unconsume() const {
            if (context) context->target = nullptr;
        }
    };
    struct PositionBaseEvent {
        /** The mouse in the receiving widget's frame. */
        math::Vec pos;
    };
    struct HoverEvent : BaseEvent, PositionBaseEvent {
        math::Vec mouseDelta;
    };
    struct ButtonEvent : BaseEvent, PositionBaseEvent {
        /** GLFW_MOUSE_BUTTON_LEFT, _RIGHT or _MIDDLE. */
        int button = 0;
        /** GLFW_PRESS or GLFW_RELEASE. */
        int action = 0;
        /** GLFW_MOD_* bits. */
        int mods = 0;
    };
    struct KeyBaseEvent {
        /** GLFW_KEY_* (printable keys by their upper-case character). */
        int key = 0;
        int scancode = 0;
        std::string keyName;
        /** GLFW_PRESS, GLFW_REPEAT or GLFW_RELEASE. */
        int action = 0;
        int mods = 0;
        bool isKeyCommand(int k, int m = 0) const {
            return key == k && (action == GLFW_PRESS || action == GLFW_REPEAT) && (mods & RACK_MOD_MASK) == m;
        }
    };
    struct HoverKeyEvent : BaseEvent, PositionBaseEvent, KeyBaseEvent {};
    struct TextBaseEvent {
        int codepoint = 0;
    };
    struct HoverTextEvent : BaseEvent, PositionBaseEvent, TextBaseEvent {};
    struct HoverScrollEvent : BaseEvent, PositionBaseEvent {
        math::Vec scrollDelta;
    };
    struct EnterEvent : BaseEvent {};
    struct LeaveEvent : BaseEvent {};
    struct SelectEvent : BaseEvent {};
    struct DeselectEvent : BaseEvent {};
    struct SelectKeyEvent : BaseEvent, KeyBaseEvent {};
    struct SelectTextEvent : BaseEvent, TextBaseEvent {};
    struct DragBaseEvent : BaseEvent {
        int button = 0;
    };
    struct DragStartEvent : DragBaseEvent {};
    struct DragEndEvent : DragBaseEvent {};
    struct DragMoveEvent : DragBaseEvent {
        /** Mouse movement in screen pixels; divide by getAbsoluteZoom() for the widget's frame. */
        math::Vec mouseDelta;
    };
    struct DragHoverEvent : DragBaseEvent, PositionBaseEvent {
        /** The widget being dragged. */
        Widget* origin = nullptr;
        math::Vec mouseDelta;
    };
    struct DragEnterEvent : DragBaseEvent {
        Widget* origin = nullptr;
    };
    struct DragLeaveEvent : DragBaseEvent {
        Widget* origin = nullptr;
    };
    struct DragDropEvent : DragBaseEvent {
        Widget* origin = nullptr;
    };
    struct PathDropEvent : BaseEvent, PositionBaseEvent {
        std::vector<std::string> paths;
    };
    struct ActionEvent : BaseEvent {};
    struct ChangeEvent : BaseEvent {};
    struct DirtyEvent : BaseEvent {};
    struct RepositionEvent : BaseEvent {};
    struct ResizeEvent : BaseEvent {};
    struct AddEvent : BaseEvent {};
    struct RemoveEvent : BaseEvent {};
    struct ShowEvent : BaseEvent {};
    struct HideEvent : BaseEvent {};
    struct DoubleClickEvent : BaseEvent {};
    struct ContextCreateEvent : BaseEvent {
        NVGcontext* vg = nullptr;
    };
    struct ContextDestroyEvent : BaseEvent {
        NVGcontext* vg = nullptr;
    };

    /** Hands a positioned event to the topmost visible child under it, in the child's frame, and on
     * down until some widget stops it. */
    template <typename TMethod, class TEvent>
    void recursePositionEvent(TMethod f, const TEvent& e) {
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            Widget* child = *it;
            if (!child->visible || !child->box.contains(e.pos)) continue;
            TEvent e2 = e;
            e2.pos = e.pos.minus(child->box.pos);
            (child->*f)(e2);
            if (!e.isPropagating()) break;
        }
    }
    /** Hands an event to every child, topmost first, until one stops it. */
    template <typename TMethod, class TEvent>
    void recurseEvent(TMethod f, const TEvent& e) {
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            ((*it)->*f)(e);
            if (!e.isPropagating()) break;
        }
    }

    virtual void onHover(const HoverEvent& e) { recursePositionEvent(&Widget::onHover, e); }
    virtual void onButton(const ButtonEvent& e) { recursePositionEvent(&Widget::onButton, e); }
    virtual void onHoverKey(const HoverKeyEvent& e) { recursePositionEvent(&Widget::onHoverKey, e); }
    virtual void onHoverText(const HoverTextEvent& e) { recursePositionEvent(&Widget::onHoverText, e); }
    virtual void onHoverScroll(const HoverScrollEvent& e) { recursePositionEvent(&Widget::onHoverScroll, e); }
    virtual void onEnter(const EnterEvent&) {}
    virtual void onLeave(const LeaveEvent&) {}
    virtual void onSelect(const SelectEvent&) {}
    virtual void onDeselect(const DeselectEvent&) {}
    virtual void onSelectKey(const SelectKeyEvent&) {}
    virtual void onSelectText(const SelectTextEvent&) {}
    virtual void onDragStart(const DragStartEvent&) {}
    virtual void onDragEnd(const DragEndEvent&) {}
    virtual void onDragMove(const DragMoveEvent&) {}
    virtual void onDragHover(const DragHoverEvent& e) { recursePositionEvent(&Widget::onDragHover, e); }
    virtual void onDragEnter(const DragEnterEvent&) {}
    virtual void onDragLeave(const DragLeaveEvent&) {}
    virtual void onDragDrop(const DragDropEvent&) {}
    virtual void onPathDrop(const PathDropEvent& e) { recursePositionEvent(&Widget::onPathDrop, e); }
    virtual void onAction(const ActionEvent&) {}
    virtual void onChange(const ChangeEvent&) {}
    /** Marks cached drawings stale; passed on to every child. */
    virtual void onDirty(const DirtyEvent& e) { recurseEvent(&Widget::onDirty, e); }
    virtual void onReposition(const RepositionEvent&) {}
    virtual void onResize(const ResizeEvent&) {}
    virtual void onAdd(const AddEvent&) {}
    virtual void onRemove(const RemoveEvent&) {}
    virtual void onShow(const ShowEvent& e) { recurseEvent(&Widget::onShow, e); }
    virtual void onHide(const HideEvent& e) { recurseEvent(&Widget::onHide, e); }
    virtual void onDoubleClick(const DoubleClickEvent&) {}
    virtual void onContextCreate(const ContextCreateEvent& e) { recurseEvent(&Widget::onContextCreate, e); }
    virtual void onContextDestroy(const ContextDestroyEvent& e) {
        recurseEvent(&Widget::onContextDestroy, e);
    }
};

}  // namespace rack::widget
