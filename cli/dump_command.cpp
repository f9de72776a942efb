#include <cstdio>

#include "cli/commands.h"

// Placeholder until the command is built.
int DumpCommand(const CommandArgs&) {
  std::fputs("tarvo: 'dump' is not built yet\n", stderr);
  return 1;
}
