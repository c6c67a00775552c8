#include "ContextMenuModes.hpp"

#include "PanelPicture.hpp"

#include <rack/ui/Menu.hpp>
#include <rack/ui/MenuItem.hpp>
#include <rack/ui/MenuOverlay.hpp>

#include <memory>

namespace zazivi::runner {

namespace {

constexpr int kMaxDepth = 3;
// Enough for every mode menu of these plug-ins; a longer menu is a list (of files, of presets).
constexpr size_t kMaxChoices = 64;

bool opensDialog(const std::string& text) {
    auto endsWith = [&](const std::string& tail) {
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    };
    return endsWith("...") || endsWith("\xE2\x80\xA6");
}

rack::ui::MenuItem* itemAt(rack::ui::Menu* menu, size_t index, const std::string& text) {
    if (!menu || index >= menu->children.size()) return nullptr;
    auto it = menu->children.begin();
    std::advance(it, long(index));
    auto* item = dynamic_cast<rack::ui::MenuItem*>(*it);
    return item && !item->disabled && item->text == text ? item : nullptr;
}

}  // namespace

void ContextMenuModes::collect(rack::ui::Menu* menu, size_t from, Choice& at, int depth) {
    menu->step();
    size_t index = 0;
    for (auto* child : menu->children) {
        const size_t here = index++;
        auto* item = dynamic_cast<rack::ui::MenuItem*>(child);
        if (here < from || !item || !child->visible || item->disabled || opensDialog(item->text)) continue;
        if (choices_.size() >= kMaxChoices) return;
        at.path.push_back(here);
        at.texts.push_back(item->text);
        std::unique_ptr<rack::ui::Menu> sub(depth < kMaxDepth ? item->createChildMenu() : nullptr);
        if (sub) {
            collect(sub.get(), 0, at, depth + 1);
        } else {
            Choice c = at;
            for (const auto& t : at.texts) c.label += (c.label.empty() ? "" : " > ") + t;
            choices_.push_back(std::move(c));
        }
        at.path.pop_back();
        at.texts.pop_back();
    }
}

void ContextMenuModes::close(rack::ui::Menu* top) {
    if (auto* overlay = top->getAncestorOfType<rack::ui::MenuOverlay>())
        overlay->requestDelete();
    else
        delete top;
    session_.stepUI(1);
}

std::vector<std::string> ContextMenuModes::choices() {
    choices_.clear();
    rack::ui::Menu* top = session_.openContextMenu();
    if (!top) return {};
    session_.harness().inContext([&] {
        Choice root;
        collect(top, top->firstUndoEntry, root, 0);
    });
    close(top);
    std::vector<std::string> labels;
    for (const auto& c : choices_) labels.push_back(c.label);
    return labels;
}

bool ContextMenuModes::choose(size_t index) {
    if (index >= choices_.size()) return false;
    const Choice& c = choices_[index];
    rack::ui::Menu* top = session_.openContextMenu();
    if (!top) return false;
    bool made = session_.harness().inContext([&] {
        std::vector<std::unique_ptr<rack::ui::Menu>> opened;
        rack::ui::Menu* menu = top;
        for (size_t level = 0; level < c.path.size(); ++level) {
            menu->step();
            rack::ui::MenuItem* item = itemAt(menu, c.path[level], c.texts[level]);
            if (!item) return false;
            if (level + 1 == c.path.size()) {
                item->doAction();
                return true;
            }
            opened.emplace_back(item->createChildMenu());
            menu = opened.back().get();
            if (!menu) return false;
        }
        return false;
    });
    close(top);
    return made;
}

}  // namespace zazivi::runner
