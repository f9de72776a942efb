#include "cli/command_line.h"
#include "cli/commands.h"

CommandRun AddItemCommands(CLI::App&) { return [] { return 2; }; }
