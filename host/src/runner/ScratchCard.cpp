#include "ScratchCard.hpp"

#include "HostVolumes.hpp"

#include <rack/asset.hpp>

#include <fstream>
#include <iterator>

namespace zazivi::runner {

namespace fs = std::filesystem;

ScratchCard::ScratchCard(const std::string& name, Contents contents)
    : previousFolder_(fs::current_path()),
      previousUser_(rack::asset::userDir()),
      card_(previousFolder_ / name) {
    std::error_code ec;
    fs::remove_all(card_, ec);
    if (contents == Contents::CopyOfRoot) copyRoot();
    std::string error;
    mounted_ = HostVolumes().mount(card_.string(), error);
}

// As much of the root as can be read: a file that cannot be is left out, as if it were not there,
// rather than keeping the module from being looked at.
void ScratchCard::copyRoot() const {
    std::error_code ec;
    fs::create_directories(card_, ec);
    for (auto it = fs::directory_iterator(previousFolder_, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (entry.rfind(kNamePrefix, 0) == 0 || entry == "log.txt") continue;
        std::error_code copyError;
        fs::copy(it->path(), card_ / entry, fs::copy_options::recursive | fs::copy_options::copy_symlinks,
                 copyError);
    }
}

ScratchCard::~ScratchCard() {
    std::error_code ec;
    fs::current_path(previousFolder_, ec);
    rack::asset::setUserDir(previousUser_);
    fs::remove_all(card_, ec);
}

std::map<std::string, std::string> ScratchCard::files() const {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(card_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::ifstream in(it->path(), std::ios::binary);
        files[fs::relative(it->path(), card_, ec).string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

}  // namespace zazivi::runner
