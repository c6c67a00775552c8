#pragma once
// Port menus that lay one or two cables in one step, in a colour picked in the same click: a main
// stereo output to the right-hand neighbour or to any module of its rack row, stereo outputs into
// the outside mixers ("MixMaster", "MixMasterJr") and aux returns ("AuxSpander", "AuxSpanderJr") of
// the "MindMeld" plug-in, and aux sends into a stereo input. Interface thread only; every choice is
// one undo step.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <rack.hpp>

namespace vlk::rackhelpers::module_connector {

/** A name and (left port id, right port id); right -1 for mono. */
using NamedStereoPair = std::pair<std::string, std::pair<int, int>>;
using PairList = std::optional<std::vector<NamedStereoPair>>;

/** Modules whose main stereo inputs and outputs the menus may cable. */
struct NeighborConnectable_V1 {
    virtual ~NeighborConnectable_V1() = default;
    virtual PairList getPrimaryInputs() { return std::nullopt; }
    virtual PairList getPrimaryOutputs() = 0;
};

/** A menu entry with a strip of cable-colour swatches: a click on a swatch acts in that colour,
 * a click elsewhere in the rack's next cable colour. */
struct MultiColorMenuItem : rack::ui::MenuItem {
    static constexpr float swatchWidth = 12.f;
    static constexpr int swatchesPerRow = 6;

    rack::math::Vec hoverPos{-1, -1};
    NVGcolor defaultColor{};
    NVGcolor chosenColor{};
    std::function<void(NVGcolor)> action = [](NVGcolor) {};
    bool consumesAction = false;

    void onHover(const HoverEvent& e) override { hoverPos = e.pos; }
    void step() override;
    void draw(const DrawArgs& args) override;
    void onAction(const ActionEvent& e) override;
};

std::vector<rack::engine::Module*> findMixMasters();
std::vector<rack::engine::Module*> findAuxSpanders();
/** The modules of the row at panel position pos (exact top edge), left to right, without the
 * module whose panel stands at pos.x. */
std::vector<rack::engine::Module*> findNeighborInputConnectablesInRow(rack::math::Vec pos);
void makeCableBetween(rack::engine::Module* inModule, int inId, rack::engine::Module* outModule, int outId,
                      NVGcolor color, rack::history::ComplexAction* group = nullptr);
void addConnectionMenu(rack::ui::Menu* menu, rack::engine::Module* source, rack::engine::Module* target,
                       const NamedStereoPair& outputPair, const NamedStereoPair& inputPair);
void addOutputConnector(rack::ui::Menu* menu, rack::engine::Module* outside,
                        std::pair<int, int> outsideInputs, rack::engine::Module* source, int leftOutput,
                        int rightOutput);
void addInputConnector(rack::ui::Menu* menu, rack::engine::Module* outside,
                       std::pair<int, int> outsideOutputs, rack::engine::Module* target, int leftInput,
                       int rightInput);
void connectOutputToInRowInputs(rack::ui::Menu* menu, rack::engine::Module* source, int portId);

/** The entries the port's context menu offers, chosen by four fields the panel sets. */
void appendPortConnectionMenu(rack::ui::Menu* menu, rack::app::PortWidget* port, bool mixerOutputMenu,
                              bool auxSendInputMenu, int stereoCompanionId, bool neighborOutputMenu);

template <class PortBase>
struct PortConnectionMixin : PortBase {
    bool mixerOutputMenu = false;
    bool auxSendInputMenu = false;
    int stereoCompanionId = -1;
    bool neighborOutputMenu = false;

    void appendContextMenu(rack::ui::Menu* menu) override {
        appendPortConnectionMenu(menu, this, mixerOutputMenu, auxSendInputMenu, stereoCompanionId,
                                 neighborOutputMenu);
    }
};

}  // namespace vlk::rackhelpers::module_connector
