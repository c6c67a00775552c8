#pragma once
// The verbs of the `zazivi` command. Each takes the words after the verb and returns the exit
// status: 0 success, 1 failure, 2 a usage error.
#include <string>
#include <vector>

namespace zazivi::tools {

using Args = std::vector<std::string>;

int listCommand(const Args& args);
int runCommand(const Args& args);
int infoCommand(const Args& args);
int checkCommand(const Args& args);
// Built with the panel side of the host.
int panelCommand(const Args& args);
int menuCommand(const Args& args);

}  // namespace zazivi::tools
