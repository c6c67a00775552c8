#pragma once
#include <string>

namespace zazivi::ui {

/** Where to find a font the panels name. The path itself when the file exists. Otherwise, for the
 * TrueType fonts panels use that the project does not ship, the freely licensed DejaVu font of the
 * system (Debian package fonts-dejavu-core) that stands in for it, by file name:
 *   DejaVu*.ttf                                  -> the DejaVu file of that name
 *   *Mono* (ShareTechMono-Regular.ttf ...)       -> DejaVuSansMono.ttf (-Bold when bold)
 *   *Bold* (Nunito-Bold.ttf, Quicksand-Bold.ttf) -> DejaVuSans-Bold.ttf
 *   *Regular*, *Sans*, Quicksand*, Nunito*       -> DejaVuSans.ttf
 * Any other missing font stays missing (an empty result), and so does a missing stand-in. */
std::string resolveFontPath(const std::string& path);

}  // namespace zazivi::ui
