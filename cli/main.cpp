#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/version.h"

namespace {

constexpr const char* kUsage =
    "usage: tarvo [-C DIR] COMMAND [OPTIONS]\n"
    "       tarvo --version\n"
    "\n"
    "The headless side of Tarvo Brindlewick. Commands work on the settings file\n"
    "\"tarvo.cfg\" in the current directory, or in DIR with -C DIR.\n"
    "\n"
    "commands:\n";

// Every help is the command's own usage text, as written beside its code; the top level
// lists the commands.
class UsageFormatter : public CLI::Formatter {
 public:
  std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
    if (app->get_parent() != nullptr) return app->get_footer();
    std::string text = kUsage;
    for (const CLI::App* command : app->get_subcommands({})) {
      char line[160];
      std::snprintf(line, sizeof line, "  %-9s %s\n", command->get_name().c_str(), command->get_description().c_str());
      text += line;
    }
#ifdef _WIN32
    if (!kNativeOnlyOptions.empty()) {
      text += "\nOnly in the Linux build (they need its HTTP library):\n";
      for (const char* option : kNativeOnlyOptions) text += std::string("  ") + option + "\n";
    }
    text += "\n'tarvo-cmd COMMAND --help' explains a command's options; the help file tarvo.chm tells all.\n";
#else
    text += "\n'tarvo COMMAND --help' explains a command's options; 'man tarvo' tells all.\n";
#endif
    return text;
  }
};

// "tarvo site add" for the verb "add" of "site".
std::string FullName(const CLI::App* app) {
  std::string name = app->get_name();
  for (const CLI::App* parent = app->get_parent(); parent != nullptr; parent = parent->get_parent()) {
    name = parent->get_name() + " " + name;
  }
  return name;
}

// The innermost command the line named.
const CLI::App* ChosenCommand(const CLI::App& app) {
  const CLI::App* chosen = &app;
  for (;;) {
    const auto parsed = chosen->get_subcommands();
    if (parsed.empty()) return chosen;
    chosen = parsed.front();
  }
}

}  // namespace

int main(int argc, char** argv) {
  PrepareConsole();
  CLI::App app("", "tarvo");
  app.formatter(std::make_shared<UsageFormatter>());
  // The same options everywhere: "/x" is a path (import /tmp/sites.tvo), never "-x".
  // Set before the commands are added, which take it from here.
  app.allow_windows_style_options(false);
  app.require_subcommand(1);
  std::string folder;
  app.add_option("-C", folder, "work in DIR")->type_name("DIR");
  bool version = false;
  app.add_flag("--version", version, "the version and build stamp");

  std::map<const CLI::App*, CommandRun> runs;
  auto add = [&](CommandRun (*adder)(CLI::App&)) {
    CommandRun run = adder(app);
    runs.emplace(app.get_subcommands({}).back(), std::move(run));
  };
  add(AddTryCommand);
  add(AddSuggestCommand);
  add(AddDumpCommand);
  add(AddWriteCommand);
  add(AddImportCommand);
  add(AddExportCommand);
  add(AddRunCommand);
  add(AddStatusCommand);
  add(AddOptionsCommand);
  CommandRun items = AddItemCommands(app);

  try {
    // --version alone needs no command.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      std::printf("tarvo %s (%s)\n", kTarvoVersion, kTarvoBuildStamp);
      return 0;
    }
    // "tarvo help site add" is "tarvo site add --help".
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args.front() == "help") {
      args.erase(args.begin());
      args.emplace_back("--help");
    }
    std::reverse(args.begin(), args.end());  // CLI11 takes them from the back
    app.parse(args);
  } catch (const CLI::CallForHelp&) {
    std::fputs(ChosenCommand(app)->help().c_str(), stdout);
    return 0;
  } catch (const CLI::ParseError& error) {
    const CLI::App* command = ChosenCommand(app);
    std::fprintf(stderr, "%s: %s\n\n%s", FullName(command).c_str(), error.what(), command->help().c_str());
    return 2;
  }

  std::string why;
  if (!folder.empty() && !ChangeFolder(folder, why)) {
    std::fprintf(stderr, "tarvo: cannot work in '%s': %s\n", folder.c_str(), why.c_str());
    return 2;
  }
  const CLI::App* chosen = app.get_subcommands().front();
  try {
    if (const auto run = runs.find(chosen); run != runs.end()) return run->second();
    return items();
  } catch (const std::bad_alloc&) {
    // Whatever ran out of memory, nothing was saved after it.
    std::fprintf(stderr, "tarvo %s: not enough memory; nothing more was done\n", chosen->get_name().c_str());
    return 2;
  }
}
