#pragma once
// A card of its own for work whose files must not reach the user's: the host's volumes and user
// folder on a fresh folder of the current host root for the card's lifetime.
#include <filesystem>
#include <map>
#include <string>

namespace zazivi::runner {

class ScratchCard {
  public:
    // Mounts a fresh folder `name` of the working folder (the host root) as the volumes and user
    // folder; mounted() tells whether that worked.
    explicit ScratchCard(const std::string& name);
    // Gives back the working and user folders in use before and removes the card.
    ~ScratchCard();
    ScratchCard(const ScratchCard&) = delete;
    ScratchCard& operator=(const ScratchCard&) = delete;

    bool mounted() const { return mounted_; }
    // Every file on the card by its path from the card, with its contents.
    std::map<std::string, std::string> files() const;

  private:
    std::filesystem::path previousFolder_;
    std::string previousUser_;
    std::filesystem::path card_;
    bool mounted_ = false;
};

}  // namespace zazivi::runner
