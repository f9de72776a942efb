#include <cstdio>

#include "cli/commands.h"

// Placeholder until the command is built.
int WriteCommand(const CommandArgs&) {
  std::fputs("tarvo: 'write' is not built yet\n", stderr);
  return 1;
}
