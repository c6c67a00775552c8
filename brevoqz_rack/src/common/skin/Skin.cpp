#include "Skin.h"

namespace Brevo::Skin {
// Constant-initialised (constinit), so they are valid before any catalogue constant is built,
// whatever the order of static initialisation between source files.
constinit std::unique_ptr<std::unordered_map<std::string, std::shared_ptr<Connector::Payload>>> idmap;
constinit std::unique_ptr<
    std::unordered_map<Connector::NonParameterConnection, std::shared_ptr<Connector::Payload>>>
    npcMap;
constinit std::unique_ptr<std::unordered_map<std::string, Color>> colMap;
constinit std::unique_ptr<std::unordered_map<int32_t, std::shared_ptr<Component::Payload>>>
    registeredComponents;
int32_t componentidbase{100000};
// Defined after the registries in this file, so it is destroyed before them whatever the order
// between files: it empties them while their owners still exist.
HarvestMaps hmDeleter;
namespace {
bool firstTime{true};
}

void guaranteeMap() {
    if (!firstTime) return;
    idmap = std::make_unique<std::unordered_map<std::string, std::shared_ptr<Connector::Payload>>>();
    npcMap = std::make_unique<
        std::unordered_map<Connector::NonParameterConnection, std::shared_ptr<Connector::Payload>>>();
    colMap = std::make_unique<std::unordered_map<std::string, Color>>();
    registeredComponents =
        std::make_unique<std::unordered_map<int32_t, std::shared_ptr<Component::Payload>>>();
    firstTime = false;
}

HarvestMaps::~HarvestMaps() {
    idmap.reset();
    npcMap.reset();
    colMap.reset();
    registeredComponents.reset();
}

Color::Color(const std::string& n, unsigned long rgb, char alpha)
    : name(n), r((rgb >> 16) & 0xFF), g((rgb >> 8) & 0xFF), b(rgb & 0xFF), a(static_cast<uint8_t>(alpha)) {
    registerColor();
}

Color::Color(const std::string& n, unsigned long argb)
    : name(n), r((argb >> 16) & 0xFF), g((argb >> 8) & 0xFF), b(argb & 0xFF) {
    const auto top = static_cast<uint8_t>((argb >> 24) & 0xFF);
    a = top == 0 ? 255 : top;
    registerColor();
}

Color::Color(const std::string& n, int rr, int gg, int bb, int aa)
    : name(n),
      r(static_cast<uint8_t>(rr)),
      g(static_cast<uint8_t>(gg)),
      b(static_cast<uint8_t>(bb)),
      a(static_cast<uint8_t>(aa)) {
    registerColor();
}

Color::Color(const std::string& n, int rr, int gg, int bb) : Color(n, rr, gg, bb, 255) {}

void Color::registerColor() const {
    guaranteeMap();
    colMap->emplace(name, *this);
}

FontDesc::FontDesc(const std::string& i, int sz, int st, uint8_t df)
    : parent(&uninitializedParent), hasParent(false), defaultFamily(df), id(i), size(sz), style(st) {}

FontDesc::FontDesc(const std::string& i, const FontDesc& p, int sz)
    : parent(&p), hasParent(true), defaultFamily(0), id(i), size(sz), style(0) {}

FontDesc::FontDesc(SentinelTag)
    : parent(this), hasParent(false), defaultFamily(0), id("software.error"), size(0), style(0) {}

Component::Component(const std::string& name) : payload(std::make_shared<Payload>()) {
    payload->id = componentidbase++;
    payload->className = name;
    payload->aliases.insert(name);
    guaranteeMap();
    registeredComponents->emplace(payload->id, payload);
    withProperty(X, {"x"}, "X position of the widget");
    withProperty(Y, {"y"}, "Y position of the widget");
    withProperty(WIDTH, {"w"}, "Width of the widget");
    withProperty(HEIGHT, {"h"}, "Height of the widget");
}

Component& Component::withProperty(Properties p, const std::vector<std::string>& names,
                                   const std::string& doc) {
    payload->propertyNames[p] = names;
    payload->propertyDocs[p] = doc;
    payload->supportedProperties.insert(p);
    return *this;
}

Component& Component::withAlias(const std::string& alias) {
    payload->aliases.insert(alias);
    return *this;
}

std::shared_ptr<Connector::Payload> makePayload(const std::string& id, float x, float y, float w, float h,
                                                const Component& c, Connector::NonParameterConnection npc) {
    guaranteeMap();
    auto res = std::make_shared<Connector::Payload>();
    res->component = Components::None;
    res->id = id;
    res->x = x;
    res->y = y;
    res->w = w;
    res->h = h;
    res->component = c;
    idmap->emplace(id, res);
    if (npc != Connector::BOUND_TO_PARAMETER) npcMap->emplace(npc, res);
    return res;
}

Connector::Connector(const std::string& id, float x, float y)
    : payload(makePayload(id, x, y, -1.f, -1.f, Components::Slider, BOUND_TO_PARAMETER)) {}

Connector::Connector(const std::string& id, float x, float y, const Component& c)
    : payload(makePayload(id, x, y, -1.f, -1.f, c, BOUND_TO_PARAMETER)) {}

Connector::Connector(const std::string& id, float x, float y, float w, float h, const Component& c)
    : payload(makePayload(id, x, y, w, h, c, BOUND_TO_PARAMETER)) {}

Connector::Connector(const std::string& id, float x, float y, float w, float h, const Component& c,
                     NonParameterConnection npc)
    : payload(makePayload(id, x, y, w, h, c, npc)) {}

Connector::Connector(const std::string& id, float x, float y, NonParameterConnection npc)
    : payload(makePayload(id, x, y, -1.f, -1.f, Components::None, npc)) {}

Connector& Connector::withProperty(Component::Properties p, int v) {
    payload->properties[p] = std::to_string(v);
    return *this;
}

Connector& Connector::withProperty(Component::Properties p, const std::string& v) {
    payload->properties[p] = v;
    return *this;
}

Connector& Connector::withHSwitch2Properties(int background, int frames, int rows, int columns) {
    withProperty(Component::BACKGROUND, background);
    withProperty(Component::FRAMES, frames);
    withProperty(Component::ROWS, rows);
    withProperty(Component::COLUMNS, columns);
    return *this;
}

Connector& Connector::asMixerSolo() {
    payload->component = Components::Switch;
    payload->h = 15;
    payload->w = 22;
    return withProperty(Component::BACKGROUND, 132);
}

Connector& Connector::asMixerMute() {
    payload->component = Components::Switch;
    payload->h = 15;
    payload->w = 22;
    return withProperty(Component::BACKGROUND, 134);
}

Connector& Connector::asMixerRoute() {
    payload->component = Components::MultiSwitch;
    payload->w = 22;
    payload->h = 15;
    return withHSwitch2Properties(143, 3, 1, 3);
}

Connector& Connector::asJogPlusMinus() {
    payload->component = Components::MultiSwitch;
    payload->h = 12;
    payload->w = 32;
    withHSwitch2Properties(149, 2, 1, 2);
    withProperty(Component::DRAGGABLE, 0);
    return withProperty(Component::ACCESSIBLE_AS_BUTTONS, 1);
}

Connector& Connector::inParent(const std::string& groupId) {
    payload->parent = groupId;
    return *this;
}

Connector& Connector::withStyle(uint32_t bits) {
    payload->styleBits |= bits;
    return *this;
}

}  // namespace Brevo::Skin
