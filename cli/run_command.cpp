#include <cstdio>

#include "cli/commands.h"

// Placeholder until the command is built.
int RunCommand(const CommandArgs&) {
  std::fputs("tarvo: 'run' is not built yet\n", stderr);
  return 1;
}
