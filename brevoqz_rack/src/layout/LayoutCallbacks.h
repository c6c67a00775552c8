#pragma once
// The behaviour the layout engine gives its widgets: what an LCD menu item shows, the menu of an
// integer parameter's values (each choice one undoable step) and the clock input's caption.
#include <functional>
#include <string>

#include <rack.hpp>

class Parameter;

namespace vlk::brevoqz_rack::layout {

/** The LCD item's text as the parameter displays it. */
std::string valueOnlyTransform(const std::string& s);
/** "LABEL: value", or the value alone for an empty label. */
std::function<std::string(const std::string&)> labelPrefixTransform(std::string label);

/** The 0..1 position the engine decodes back to the integer c of [minimum, maximum]. An empty
 * range (minimum equal to maximum) has its one value at the bottom position. */
float integerPosition(int c, int minimum, int maximum);

/** Fills menu with the label of q and one entry per value of the integer parameter e (every fourth
 * for the band-count type), the current one checked. Nothing for a parameter of another kind. */
void fillValueMenu(rack::ui::Menu* menu, Parameter* e, rack::engine::ParamQuantity* q);

/** Choosing an entry: one undo step "change <name>", then the new position. */
void applyValueEntry(Parameter* e, rack::engine::ParamQuantity* q, float position);

/** The clock input's caption by the module's clock style. */
inline std::string clockCaption(bool bpmStyle) {
    return bpmStyle ? "BPM" : "CLOCK";
}

}  // namespace vlk::brevoqz_rack::layout
