#include "rack/ui/MenuItem.hpp"

#include <DevaZazivi/MenuUndoFilter.hpp>

#include "MeasureContext.hpp"
#include "rack/context.hpp"
#include "rack/engine/Engine.hpp"
#include "rack/history.hpp"
#include "rack/ui/MenuOverlay.hpp"
#include "rack/widget/EventState.hpp"
#include "rack/window/Window.hpp"

namespace rack::ui {

namespace {
// Room between the text and the right text.
constexpr float kRightTextGap = 10.f;

/** The module's state as a menu undo step keeps it: passed through the module's filter. */
json_t* menuUndoState(engine::Engine* engine, engine::Module* module) {
    json_t* state = engine->moduleToJson(module);
    if (auto* filter = dynamic_cast<MenuUndoFilter*>(module)) filter->filterMenuUndoJson(state);
    return state;
}

/** Records the state of a menu's module around an item's action as one undo step, unless the
 * action recorded its own or changed nothing. */
class MenuUndoRecorder {
  public:
    MenuUndoRecorder(const Menu* menu, const MenuItem* item) {
        engine::Engine* engine = contextGet()->engine;
        history_ = contextGet()->history;
        if (!menu || !engine || !history_ || !menu->isUndoEntry(item)) return;
        module_ = engine->getModule(menu->undoModuleId);
        if (!module_) return;
        moduleId_ = menu->undoModuleId;
        name_ = item->text;
        mark_ = historyMark();
        before_ = menuUndoState(engine, module_);
    }

    ~MenuUndoRecorder() { json_decref(before_); }

    void finish() {
        if (!before_) return;
        engine::Engine* engine = contextGet()->engine;
        // The action may have removed the module, or recorded its own undo step.
        if (!engine || engine->getModule(moduleId_) != module_ || historyMark() != mark_) return;
        json_t* after = menuUndoState(engine, module_);
        if (json_equal(before_, after)) {
            json_decref(after);
            return;
        }
        auto* change = new history::ModuleChange;
        change->name = name_;
        change->moduleId = moduleId_;
        change->oldModuleJ = before_;
        change->newModuleJ = after;
        before_ = nullptr;
        history_->push(change);
    }

  private:
    struct Mark {
        size_t index = 0;
        const history::Action* newest = nullptr;
        bool operator==(const Mark&) const = default;
    };

    Mark historyMark() const {
        Mark m;
        m.index = history_->actionIndex;
        if (m.index > 0 && m.index <= history_->actions.size()) m.newest = history_->actions[m.index - 1];
        return m;
    }

    history::State* history_ = nullptr;
    engine::Module* module_ = nullptr;
    int64_t moduleId_ = -1;
    std::string name_;
    Mark mark_;
    json_t* before_ = nullptr;
};

}  // namespace

void MenuItem::step() {
    NVGcontext* vg = zazivi::ui::measureContext();
    float width = bndLabelWidth(vg, -1, text.c_str());
    if (!rightText.empty()) width += kRightTextGap + bndLabelWidth(vg, -1, rightText.c_str());
    box.size.x = width;
    Widget::step();
}

void MenuItem::draw(const DrawArgs& args) {
    BNDwidgetState state = BND_DEFAULT;
    auto* parentMenu = dynamic_cast<Menu*>(parent);
    widget::EventState* events = contextGet()->event;
    if (parentMenu && parentMenu->activeEntry == this)
        state = BND_ACTIVE;
    else if (events && events->hoveredWidget == this)
        state = BND_HOVER;
    if (disabled)
        bndMenuLabel(args.vg, 0.0, 0.0, box.size.x, box.size.y, -1, text.c_str());
    else
        bndMenuItem(args.vg, 0.0, 0.0, box.size.x, box.size.y, state, -1, text.c_str());
    if (!rightText.empty()) {
        float x = box.size.x - bndLabelWidth(args.vg, -1, rightText.c_str());
        const BNDtheme* theme = bndGetTheme();
        NVGcolor color = (state == BND_DEFAULT || disabled) ? theme->menuTheme.textColor
                                                            : theme->menuTheme.textSelectedColor;
        bndIconLabelValue(args.vg, x, 0.0, box.size.x, box.size.y, -1, color, BND_LEFT, BND_LABEL_FONT_SIZE,
                          rightText.c_str(), nullptr);
    }
}

void MenuItem::onEnter(const EnterEvent&) {
    auto* parentMenu = dynamic_cast<Menu*>(parent);
    if (!parentMenu) return;
    parentMenu->activeEntry = nullptr;
    Menu* child = disabled ? nullptr : createChildMenu();
    if (child && parentMenu->isUndoEntry(this)) {
        child->undoModuleId = parentMenu->undoModuleId;
        child->firstUndoEntry = 0;
    }
    if (child) {
        parentMenu->activeEntry = this;
        child->box.pos = parent->box.pos.plus(box.getTopRight());
    }
    parentMenu->setChildMenu(child);
}

void MenuItem::onDragDrop(const DragDropEvent& e) {
    if (e.origin != this || disabled) return;
    // Ctrl-click runs the action and keeps the menu open.
    int mods = contextGet()->window ? contextGet()->window->getMods() : 0;
    doAction((mods & RACK_MOD_MASK) == RACK_MOD_CTRL);
}

void MenuItem::doAction(bool consume) {
    if (disabled) return;
    widget::EventContext c;
    ActionEvent e;
    e.context = &c;
    if (consume) e.consume(this);
    // The overlay is looked up first: the action may replace this item's menu.
    MenuOverlay* overlay = getAncestorOfType<MenuOverlay>();
    MenuUndoRecorder undo(dynamic_cast<Menu*>(parent), this);
    onAction(e);
    undo.finish();
    if (!c.target && overlay) overlay->requestDelete();
}

}  // namespace rack::ui
