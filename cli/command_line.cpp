#include "cli/command_line.h"

CLI::App* AddCommand(CLI::App& parent, const std::string& name, const std::string& summary, const std::string& usage) {
  CLI::App* command = parent.add_subcommand(name, summary);
  command->footer(usage);  // the formatter in main.cpp prints it as the whole help
  return command;
}
