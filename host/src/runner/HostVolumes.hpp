#pragma once
// The hardware's storage volumes "sdc:/" and "usb:/" as two folders, "sdc:" and "usb:", of one host
// root. The root becomes the process's working folder, so a plug-in that opens "sdc:/Copperlad/x"
// with its ordinary file calls reaches <root>/sdc:/Copperlad/x unchanged. The host's user folder
// (settings that plug-ins keep) is <root>/user, so nothing outside the root is written.
#include <string>

namespace zazivi::runner {

class HostVolumes {
  public:
    // A folder under the user's data folder: $XDG_DATA_HOME/zazivi, else ~/.local/share/zazivi.
    static std::string defaultRoot();

    // Creates the root and its folders if needed and moves the working folder there. Relative paths
    // given to the host must be made absolute before.
    bool mount(const std::string& root, std::string& error);

    const std::string& root() const { return root_; }
    // <root>/sdc: or <root>/usb: for "sdc:/" or "usb:/".
    std::string volumeFolder(const std::string& volume) const;

  private:
    std::string root_;
};

}  // namespace zazivi::runner
