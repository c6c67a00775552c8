#pragma once
// A card of its own for work whose files must not reach the user's: the host's volumes and user
// folder on a fresh folder of the current host root for the card's lifetime, empty or holding a
// copy of what the root holds.
#include <filesystem>
#include <map>
#include <string>

namespace zazivi::runner {

class ScratchCard {
  public:
    // What the card starts with: nothing (a check's fresh card), or a copy of every file and
    // folder of the root but the log and other scratch cards: the volumes, the user folder and
    // whatever else a plug-in looks for there (presets, a defaults file), so a module sees the
    // user's own files while what it writes goes to the copy only.
    enum class Contents { Empty, CopyOfRoot };

    // Mounts a fresh folder `name` of the working folder (the host root) as the volumes and user
    // folder; mounted() tells whether that worked.
    explicit ScratchCard(const std::string& name, Contents contents = Contents::Empty);
    // Gives back the working and user folders in use before and removes the card.
    ~ScratchCard();
    ScratchCard(const ScratchCard&) = delete;
    ScratchCard& operator=(const ScratchCard&) = delete;

    bool mounted() const { return mounted_; }
    // Every file on the card by its path from the card, with its contents.
    std::map<std::string, std::string> files() const;

    // The name every scratch card's folder starts with; a copy of the root leaves such folders out.
    static constexpr const char* kNamePrefix = ".zazivi-";

  private:
    void copyRoot() const;

    std::filesystem::path previousFolder_;
    std::string previousUser_;
    std::filesystem::path card_;
    bool mounted_ = false;
};

}  // namespace zazivi::runner
