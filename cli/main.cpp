#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include "cli/commands.h"

namespace {

struct Command {
  const char* name;
  int (*run)(const CommandArgs&);
  const char* summary;
};

constexpr Command kCommands[] = {
    {"try", TryCommand, "test page and headline templates on a saved page"},
    {"dump", DumpCommand, "show a settings or item file as the program reads it"},
    {"write", WriteCommand, "load the settings and write every output document"},
    {"import", ImportCommand, "add the items of an item file to the settings"},
    {"export", ExportCommand, "write chosen items of the settings to an item file"},
    {"run", RunCommand, "check every site once, write the documents and save"},
};

void PrintUsage(std::FILE* out) {
  std::fputs(
      "usage: tarvo COMMAND [OPTIONS]\n"
      "\n"
      "The headless side of Tarvo Brindlewick. Commands work on the settings file\n"
      "\"tarvo.cfg\" in the current directory unless told otherwise.\n"
      "\n"
      "commands:\n",
      out);
  for (const Command& command : kCommands) std::fprintf(out, "  %-8s %s\n", command.name, command.summary);
  std::fputs("\n'tarvo COMMAND --help' explains a command's options.\n", out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return 2;
  }
  const std::string_view name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    PrintUsage(stdout);
    return 0;
  }
  for (const Command& command : kCommands) {
    if (name != command.name) continue;
    try {
      return command.run(CommandArgs(argv + 2, argv + argc));
    } catch (const std::bad_alloc&) {
      // Whatever ran out of memory, nothing was saved after it.
      std::fprintf(stderr, "tarvo %s: not enough memory; nothing more was done\n", command.name);
      return 2;
    }
  }
  std::fprintf(stderr, "tarvo: unknown command '%s'\n\n", argv[1]);
  PrintUsage(stderr);
  return 2;
}
