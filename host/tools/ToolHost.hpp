#pragma once
// What every verb sets up: the host root with its volumes, and the plug-ins of the plug-in folder.
#include "CommandLine.hpp"

#include "HostVolumes.hpp"
#include "PluginCatalog.hpp"
#include "ScratchCard.hpp"

#include <memory>

#include <string>
#include <vector>

namespace zazivi::tools {

// Options every verb that loads plug-ins takes.
inline const char* kHostOptionsHelp =
    "  --plugins DIR   the plug-in folder (default: the build's own)\n"
    "  --root DIR      the host root holding the volumes sdc:/ and usb:/ and the log file log.txt,\n"
    "                  where the command works (default: $XDG_DATA_HOME/zazivi, else\n"
    "                  ~/.local/share/zazivi)\n"
    "  --verbose       show the information lines of the log on the terminal too\n";

// The log of the last command, in the host root.
inline const char* kLogFileName = "log.txt";

class ToolHost {
  public:
    // Mounts the volumes and loads the plug-ins; messages for plug-ins that failed go to
    // problems(). False (with `error`) when the host itself cannot start.
    bool start(const CommandLine& options, std::string& error);

    runner::PluginCatalog& catalog() { return catalog_; }
    const runner::HostVolumes& volumes() const { return volumes_; }
    const std::vector<std::string>& problems() const { return problems_; }
    // Prints every problem to standard error; returns true when there was one.
    bool reportProblems() const;
    // Finds the one model "Plugin/Model" names for `verb`; returns the exit status to stop with
    // (after a message naming the nearest models for a name they do not know), or -1 to go on.
    int selectOneModel(const char* verb, const std::string& name, const char* help,
                       rack::plugin::Model*& model) const;

  private:
    runner::HostVolumes volumes_;
    runner::PluginCatalog catalog_;
    std::vector<std::string> problems_;
};

// For verbs that make a module only to describe it (info, panel, menu): a scratch copy of the host
// root for the module to work on, since it may write files when it opens or runs (a plug-in's
// factory presets) and the user's card must not change because a model was looked at, while what
// the module lists (the user's presets, a defaults file) is the user's own. Null, with a message,
// when no card could be made.
std::unique_ptr<runner::ScratchCard> scratchCard(const char* verb);

// Makes a path given on the command line absolute, before the host root becomes the working folder.
std::string absolutePath(const std::string& path);

}  // namespace zazivi::tools
