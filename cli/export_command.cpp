#include <cstdio>

#include "cli/commands.h"

// Placeholder until the command is built.
int ExportCommand(const CommandArgs&) {
  std::fputs("tarvo: 'export' is not built yet\n", stderr);
  return 1;
}
