#pragma once
// The host's volumes as Copperlad's file modules reach them. The host runs in its root folder,
// where the card and the drive are the folders "sdc:" and "usb:"; a module names a file on them as
// "sdc:/..." or "usb:/...", and nothing else. Names are checked twice: by their form when a module
// remembers a folder (a patch may name a drive that is not plugged in), and with links resolved
// when a file or folder is used, so that no link leads a module out of its volume.
#include <string>

namespace files {

/** "sdc:" or "usb:", alone or followed by "/...". */
bool isVolumePath(const std::string& path);

/** A volume path as the modules keep it ("usb:" becomes "usb:/"), or empty when it is not a volume
 * path or has a ".." component. Looks at the text only. */
std::string volumeForm(const std::string& path);

/** True when the path has the volume form, its volume is present, and the place it names, with
 * every link resolved, is the volume's folder or lies inside it. Parts that do not exist yet are
 * taken as written. */
bool staysOnVolume(const std::string& path);

}  // namespace files
