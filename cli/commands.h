#pragma once

#include <string>
#include <vector>

// Each command takes the arguments after its name and returns the process exit code:
// 0 success, 1 failure of the job, 2 a usage error or an unreadable input.
using CommandArgs = std::vector<std::string>;

int TryCommand(const CommandArgs& args);     // template tester
int DumpCommand(const CommandArgs& args);    // a settings or item file as the reader sees it
int WriteCommand(const CommandArgs& args);   // write every output document
int ImportCommand(const CommandArgs& args);  // append an item file to the settings
int ExportCommand(const CommandArgs& args);  // write chosen items to an item file
int RunCommand(const CommandArgs& args);     // the silent run: check every site once
