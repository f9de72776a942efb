#include <cstdio>

#include "cli/commands.h"

// Placeholder until the command is built.
int ImportCommand(const CommandArgs&) {
  std::fputs("tarvo: 'import' is not built yet\n", stderr);
  return 1;
}
