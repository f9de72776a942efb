#include <cstdio>

#include "cli/commands.h"

int TryCommand(const CommandArgs&) { return 1; }
