#include "zazivi/testing/PanelFixture.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include <DevaZazivi/FileDialogs.hpp>

#include "PanelPicture.hpp"
#include "zazivi/HostClock.hpp"

namespace zazivi::testing {

Picture::Picture(int width, int height, float zoom, std::vector<Pixel> pixels)
    : width_(width), height_(height), zoom_(zoom), pixels_(std::move(pixels)) {}

Pixel Picture::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    return pixels_[static_cast<size_t>(y) * width_ + x];
}

Pixel Picture::atPanel(rack::math::Vec p) const {
    return at(static_cast<int>(std::floor(p.x * zoom_)), static_cast<int>(std::floor(p.y * zoom_)));
}

int Picture::count(rack::math::Rect r, const std::function<bool(Pixel)>& test) const {
    int x0 = static_cast<int>(std::floor(r.pos.x * zoom_)),
        y0 = static_cast<int>(std::floor(r.pos.y * zoom_));
    int x1 = static_cast<int>(std::ceil(r.getRight() * zoom_)),
        y1 = static_cast<int>(std::ceil(r.getBottom() * zoom_));
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            if (x >= 0 && y >= 0 && x < width_ && y < height_ && test(at(x, y))) n++;
    return n;
}

rack::math::Vec Picture::brightestIn(rack::math::Rect r) const {
    int x0 = static_cast<int>(std::floor(r.pos.x * zoom_)),
        y0 = static_cast<int>(std::floor(r.pos.y * zoom_));
    int x1 = static_cast<int>(std::ceil(r.getRight() * zoom_)),
        y1 = static_cast<int>(std::ceil(r.getBottom() * zoom_));
    float best = -1.f;
    rack::math::Vec pos;
    for (int y = y0; y < y1; y++) {
        for (int x = x0; x < x1; x++) {
            Pixel p = at(x, y);
            float b = p.brightness() * p.a / 255.f;
            if (b > best) {
                best = b;
                pos = rack::math::Vec((x + 0.5f) / zoom_, (y + 0.5f) / zoom_);
            }
        }
    }
    return pos;
}

bool Picture::writePng(const std::string& path) const {
    zazivi::ui::Canvas canvas(width_, height_);
    cairo_surface_t* s = canvas.surface();
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height_; y++) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < width_; x++) {
            Pixel p = at(x, y);
            uint32_t a = p.a;
            row[x] = (a << 24) | (((p.r * a + 127) / 255) << 16) | (((p.g * a + 127) / 255) << 8) |
                     ((p.b * a + 127) / 255);
        }
    }
    cairo_surface_mark_dirty(s);
    return canvas.writePng(path);
}

PanelFixture::PanelFixture(rack::plugin::Model* model, float sampleRate) {
    // Panel time moves only with the fixture's frames, so timed rules are tested without sleeping.
    zazivi::clock::useManual(0.0);
    session_ = std::make_unique<zazivi::ui::PanelSession>(model, sampleRate);
    step();
}

PanelFixture::~PanelFixture() {
    session_.reset();
    zazivi::clock::useSteady();
}

rack::engine::Module& PanelFixture::module() {
    return *session_->module();
}
rack::app::ModuleWidget& PanelFixture::panel() {
    return *session_->panel();
}
rack::history::State& PanelFixture::history() {
    return session_->history();
}
rack::Context& PanelFixture::context() {
    return session_->context();
}

void PanelFixture::step(int frames) {
    // Like the runner, the interface side answers the file dialogs opened during a frame.
    for (int i = 0; i < frames; i++) {
        session_->stepUI(1);
        DevaZazivi::FileDialogHost::answerPending();
    }
}

int PanelFixture::settle(int maxFrames, int samplesPerFrame) {
    int frames = session_->settle(maxFrames, samplesPerFrame);
    DevaZazivi::FileDialogHost::answerPending();
    return frames;
}

void PanelFixture::run(int samples) {
    session_->runSamples(samples);
}

zazivi::RackHarness& PanelFixture::harness() {
    return session_->harness();
}

void PanelFixture::setInput(int id, float voltage, int channels) {
    ASSERT_TRUE(harness().feedInput(module(), id, channels)) << "input " << id << " cannot be fed";
    rack::engine::Input& in = module().inputs[size_t(id)];
    for (int c = 0; c < in.channels; c++) in.voltages[c] = voltage;
}

rack::engine::Module& PanelFixture::addModule(rack::plugin::Model* model, int slot, bool withPanel) {
    return session_->addModule(model, slot, withPanel);
}

void PanelFixture::disconnectInput(int id) {
    EXPECT_TRUE(harness().unfeedInput(module(), id)) << "input " << id << " is cabled or missing";
}

namespace {
Picture toPicture(const zazivi::ui::Canvas& canvas, float zoom) {
    std::vector<Pixel> pixels(static_cast<size_t>(canvas.width()) * canvas.height());
    for (int y = 0; y < canvas.height(); y++) {
        for (int x = 0; x < canvas.width(); x++) {
            zazivi::ui::Rgba8 p = canvas.pixel(x, y);
            pixels[static_cast<size_t>(y) * canvas.width() + x] = Pixel{p.r, p.g, p.b, p.a};
        }
    }
    return Picture(canvas.width(), canvas.height(), zoom, std::move(pixels));
}
}  // namespace

Picture PanelFixture::draw(float zoom) {
    return toPicture(*session_->render(zoom), zoom);
}

Picture PanelFixture::drawWidget(rack::widget::Widget* widget, float zoom) {
    return toPicture(*session_->renderWidget(widget, zoom), zoom);
}

rack::app::ParamWidget* PanelFixture::param(int paramId) {
    return panel().getParam(paramId);
}
rack::app::PortWidget* PanelFixture::input(int portId) {
    return panel().getInput(portId);
}
rack::app::PortWidget* PanelFixture::output(int portId) {
    return panel().getOutput(portId);
}

rack::math::Rect PanelFixture::boxOf(rack::widget::Widget* w) {
    if (!w) return {};
    return rack::math::Rect(w->getAbsoluteOffset(rack::math::Vec()), w->box.size);
}

rack::math::Vec PanelFixture::centerOf(rack::widget::Widget* w) {
    return boxOf(w).getCenter();
}

namespace {
/** Runs `f` with the session's context in force. */
template <class F>
void inContext(zazivi::ui::PanelSession& s, F f) {
    s.harness().inContext(f);
}
}  // namespace

void PanelFixture::setMods(int mods) {
    session_->window().setMods(mods);
}

void PanelFixture::hover(rack::math::Vec pos) {
    inContext(*session_, [&] { session_->events().handleHover(pos, pos.minus(mouse_)); });
    mouse_ = pos;
}

void PanelFixture::press(rack::math::Vec pos, int button, int mods) {
    if (!pos.equals(mouse_)) hover(pos);
    setMods(mods);
    clock_ += 1.0;
    inContext(*session_, [&] { session_->events().handleButton(pos, button, GLFW_PRESS, mods, clock_); });
}

void PanelFixture::release(rack::math::Vec pos, int button, int mods) {
    setMods(mods);
    inContext(*session_, [&] { session_->events().handleButton(pos, button, GLFW_RELEASE, mods, clock_); });
    setMods(0);
    step();
}

void PanelFixture::click(rack::math::Vec pos, int button, int mods) {
    press(pos, button, mods);
    release(pos, button, mods);
}

void PanelFixture::doubleClick(rack::math::Vec pos) {
    click(pos);
    // The second press comes at once, within the double-click interval.
    if (!pos.equals(mouse_)) hover(pos);
    inContext(*session_, [&] {
        session_->events().handleButton(pos, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0, clock_);
        session_->events().handleButton(pos, GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0, clock_);
    });
    step();
}

void PanelFixture::drag(rack::math::Vec from, rack::math::Vec delta, int moves, int mods) {
    moves = std::max(moves, 1);
    press(from, GLFW_MOUSE_BUTTON_LEFT, mods);
    rack::math::Vec stepDelta = delta.div(static_cast<float>(moves));
    for (int i = 0; i < moves; i++) {
        rack::math::Vec next = mouse_.plus(stepDelta);
        setMods(mods);
        inContext(*session_, [&] { session_->events().handleHover(next, stepDelta); });
        mouse_ = next;
    }
    release(mouse_, GLFW_MOUSE_BUTTON_LEFT, mods);
}

void PanelFixture::scroll(rack::math::Vec pos, rack::math::Vec delta) {
    if (!pos.equals(mouse_)) hover(pos);
    inContext(*session_, [&] { session_->events().handleScroll(pos, delta); });
    step();
}

void PanelFixture::key(int k, int mods) {
    setMods(mods);
    inContext(*session_, [&] {
        session_->events().handleKey(mouse_, k, 0, GLFW_PRESS, mods);
        session_->events().handleKey(mouse_, k, 0, GLFW_RELEASE, mods);
    });
    setMods(0);
    step();
}

void PanelFixture::type(const std::string& text) {
    // The keyboard delivers characters, not bytes: UTF-8 sequences are decoded first.
    std::vector<int> codepoints;
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        int n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + static_cast<size_t>(n) > text.size()) {
            codepoints.push_back(c);  // not UTF-8: the byte as it is
            i++;
            continue;
        }
        int cp = n == 1 ? c : c & (0x7F >> n);
        for (int k = 1; k < n; k++) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        codepoints.push_back(cp);
        i += static_cast<size_t>(n);
    }
    inContext(*session_, [&] {
        for (int cp : codepoints) session_->events().handleText(mouse_, cp);
    });
    step();
}

rack::ui::Menu* PanelFixture::openContextMenu() {
    rack::ui::Menu* m = session_->openContextMenu();
    step();
    return m;
}

rack::ui::Menu* PanelFixture::openParamMenu(int paramId) {
    rack::app::ParamWidget* pw = param(paramId);
    if (!pw) return nullptr;
    rack::ui::Menu* before = menu();
    rightClick(centerOf(pw));
    rack::ui::Menu* after = menu();
    return after != before ? after : nullptr;
}

rack::ui::Menu* PanelFixture::menu() {
    return session_->topMenu();
}

std::vector<std::string> PanelFixture::menuTexts(rack::ui::Menu* m) {
    std::vector<std::string> out;
    std::string tree;
    inContext(*session_, [&] { tree = zazivi::ui::menuTree(m, 0); });
    std::istringstream in(tree);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::string PanelFixture::menuTree(rack::ui::Menu* m) {
    std::string tree;
    inContext(*session_, [&] { tree = zazivi::ui::menuTree(m); });
    return tree;
}

rack::ui::MenuItem* PanelFixture::menuItem(rack::ui::Menu* m, const std::string& text) {
    if (!m) return nullptr;
    for (rack::widget::Widget* child : m->children)
        if (auto* item = dynamic_cast<rack::ui::MenuItem*>(child))
            if (item->text == text) return item;
    return nullptr;
}

rack::ui::Menu* PanelFixture::openSubmenu(rack::ui::Menu* m, const std::string& text) {
    rack::ui::MenuItem* item = menuItem(m, text);
    if (!item) return nullptr;
    hover(centerOf(item));
    step();
    return m->childMenu;
}

bool PanelFixture::clickMenuItem(rack::ui::Menu* m, const std::string& text) {
    rack::ui::MenuItem* item = menuItem(m, text);
    if (!item) return false;
    rack::math::Vec c = centerOf(item);
    hover(c);
    click(c);
    return true;
}

void PanelFixture::undo() {
    inContext(*session_, [&] { history().undo(); });
    step();
}

void PanelFixture::redo() {
    inContext(*session_, [&] { history().redo(); });
    step();
}

}  // namespace zazivi::testing
