#pragma once
#include <string>
#include <vector>

namespace zazivi::ui {

/** Where to find a font the panels name: the path itself when the file exists. Otherwise (the set-up
 * has not installed or fetched it), for the TrueType fonts panels use, the freely licensed DejaVu
 * font of the system (Debian package fonts-dejavu-core) that stands in for it, by file name:
 *   DejaVu*.ttf                                  -> the DejaVu file of that name
 *   *Mono* (ShareTechMono-Regular.ttf ...)       -> DejaVuSansMono.ttf (-Bold when bold)
 *   *Bold* (Nunito-Bold.ttf, Quicksand-Bold.ttf) -> DejaVuSans-Bold.ttf
 *   *Regular*, *Sans*, Quicksand*, Nunito*       -> DejaVuSans.ttf
 * Any other missing font stays missing (an empty result), and so does a missing stand-in. Every
 * missing font is noted (see fontStandIns). */
std::string resolveFontPath(const std::string& path);

/** A font asked for that was not there, and the file drawn in its place (empty when none was). */
struct FontStandIn {
    std::string requested;
    std::string standIn;
};

/** The fonts resolveFontPath did not find, each once, in the order they were first asked for. */
std::vector<FontStandIn> fontStandIns();

/** How a stand-in reads to a user: which font is missing and which face is drawn in its place. */
std::string describe(const FontStandIn& standIn);

/** The face of the host's own interface (menus, tooltips): the system's DejaVu Sans, or empty. */
std::string interfaceFontPath();

}  // namespace zazivi::ui
