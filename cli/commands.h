#pragma once

#include <functional>

namespace CLI {
class App;
}

// Each Add*Command adds its command (with its options and its usage text) to |app| and
// returns what runs it once the whole command line has been parsed. A run returns the
// process exit code: 0 success, 1 failure of the job, 2 a usage error or an unreadable
// input.
using CommandRun = std::function<int()>;

CommandRun AddTryCommand(CLI::App& app);     // template tester
CommandRun AddSuggestCommand(CLI::App& app); // the templates from one headline's text
CommandRun AddDumpCommand(CLI::App& app);    // a settings or item file as the reader sees it
CommandRun AddWriteCommand(CLI::App& app);   // write every output document
CommandRun AddImportCommand(CLI::App& app);  // append an item file to the settings
CommandRun AddExportCommand(CLI::App& app);  // write chosen items to an item file
CommandRun AddRunCommand(CLI::App& app);     // check every site once
CommandRun AddStatusCommand(CLI::App& app);  // how each site's checks went
CommandRun AddOptionsCommand(CLI::App& app);  // the stored options: get, set
CommandRun AddItemCommands(CLI::App& app);   // site, output and template: add, set, remove, list
