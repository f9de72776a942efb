/*
 * Implements "tarvo options" with its verbs get and set. CLI11 fills one request per verb, and the
 * returned function runs the verb that was parsed. Both verbs look the name up first, then load
 * all the options from the platform's store; set changes one field in that copy and saves with a
 * mask naming just that field. A bad name or value ends with status 2, a store that cannot be read
 * or written with 1.
 */
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/readable_text.h"
#include "persistence/option_store.h"
#include "persistence/options.h"

namespace {

#ifdef _WIN32
constexpr const char* kStore = "the registry key HKEY_CURRENT_USER\\Software\\Melvorin\\Tarvo Brindlewick";
#else
constexpr const char* kStore = "$XDG_CONFIG_HOME/tarvo/options.ini (~/.config/tarvo/options.ini)";
#endif

// Has to stay above the three usage texts that append it: strings in one file are built in the
// order of their definitions, so a text placed earlier would read this one before it exists.
const std::string kNames =
    "NAME is the option's name, as stored (\"Warn After Failures\") or with dashes\n"
    "(warn-after-failures), in any case:\n"
    "  timer-enabled          0|1    automatic checks on\n"
    "  auto-save              0|1    save after checks and dialogs\n"
    "  timer-interval         N      seconds between automatic checks\n"
    "  view-mode              0-3    large icons, details, small icons, list\n"
    "  execute                TEXT   the command started after each check\n"
    "  warn-after-failures    N      a balloon once a site has failed N checks in a\n"
    "                                row, and when it works again (0: never; 3)\n"
    "  notify-new-headlines   0|1    a balloon after a check that found new headlines\n"
    "A flag also takes true/false, yes/no, on/off.\n";

const std::string kUsage =
    "usage: tarvo options get [NAME]\n"
    "       tarvo options set NAME VALUE\n"
    "\n"
    "Shows or changes the stored options, which the program and every folder share:\n" +
    std::string(kStore) +
    ".\n"
    "A save of the program writes only the options it changed itself, so a value set\n"
    "here while it runs stays; the program takes it at its next load.\n"
    "\n" +
    kNames;

const std::string kGetUsage =
    "usage: tarvo options get [NAME]\n"
    "\n"
    "Prints the value of NAME as it is stored (a flag as 0 or 1), or without NAME every\n"
    "option as a \"Name=value\" line.\n"
    "\n" +
    kNames;

const std::string kSetUsage =
    "usage: tarvo options set NAME VALUE\n"
    "\n"
    "Stores VALUE for NAME and leaves every other option as it is.\n"
    "\n" +
    kNames;

// For get, an empty name asks for every option; set has both fields required by the parser.
struct OptionsRequest {
  std::string name;
  std::string value;
};

// The option NAME names, or none after saying so.
std::optional<OptionField> Named(const std::string& command, const std::string& name) {
  const std::optional<OptionField> field = OptionNamed(name);
  if (!field) {
    std::fprintf(stderr, "tarvo options %s: there is no option '%s' (see 'tarvo options --help')\n", command.c_str(),
                 Readable(name).c_str());
  }
  return field;
}

int Get(const OptionsRequest& request) {
  std::optional<OptionField> field;
  // An unknown name returns here, so past this line an empty field can only mean that no name was
  // given, which selects the full listing below.
  if (!request.name.empty() && !(field = Named("get", request.name))) return 2;
  Options options;
  const std::unique_ptr<OptionStore> store = CreatePlatformOptionStore();
  if (!LoadOptions(options, *store)) {
    std::fprintf(stderr, "tarvo options get: cannot read %s\n", kStore);
    return 1;
  }
  if (field) {
    // As stored: a script takes the command line back exactly.
    std::printf("%s\n", OptionText(options, *field).c_str());
    return 0;
  }
  // The cast relies on the OptionField values running from 0 to kOptionFieldCount - 1 without a
  // gap.
  for (std::size_t i = 0; i < kOptionFieldCount; ++i) {
    const auto each = static_cast<OptionField>(i);
    // Escaped, unlike the single value above, so that a line break inside a value cannot split its
    // "Name=value" line.
    std::printf("%s=%s\n", OptionName(each), Readable(OptionText(options, each)).c_str());
  }
  return 0;
}

int Set(const OptionsRequest& request) {
  const std::optional<OptionField> field = Named("set", request.name);
  if (!field) return 2;
  const std::unique_ptr<OptionStore> store = CreatePlatformOptionStore();
  Options options;
  if (!LoadOptions(options, *store)) {
    std::fprintf(stderr, "tarvo options set: cannot read %s; nothing was changed\n", kStore);
    return 1;
  }
  std::string why;
  // A refused value returns before the save, so the store keeps what it had.
  if (!SetOptionFromText(options, *field, request.value, &why)) {
    std::fprintf(stderr, "tarvo options set: %s, not '%s'; nothing was changed\n", why.c_str(),
                 Readable(request.value).c_str());
    return 2;
  }
  // The mask's bit number is the field's enum value. Only this bit is set, so the save is told of
  // one option although the whole structure was loaded.
  OptionFields which;
  which.set(static_cast<std::size_t>(*field));
  if (!SaveOptions(options, *store, which)) {
    std::fprintf(stderr, "tarvo options set: cannot write %s\n", kStore);
    return 1;
  }
  // Printed from the options and not from the request, so the user sees the value as it was
  // understood: "yes" for a flag comes back as 1.
  std::printf("%s=%s\n", OptionName(*field), Readable(OptionText(options, *field)).c_str());
  return 0;
}

}  // namespace

// The requests are shared pointers because CLI11 keeps references to their strings and writes them
// during parsing, after this function has returned; the returned function's copies keep them alive
// until then.
CommandRun AddOptionsCommand(CLI::App& app) {
  CLI::App* command = AddCommand(app, "options", "show or change the stored options", kUsage);
  command->require_subcommand(1);
  auto get = std::make_shared<OptionsRequest>();
  CLI::App* get_verb = AddCommand(*command, "get", "show the stored options", kGetUsage);
  get_verb->add_option("NAME", get->name);
  auto set = std::make_shared<OptionsRequest>();
  CLI::App* set_verb = AddCommand(*command, "set", "change a stored option", kSetUsage);
  set_verb->add_option("NAME", set->name)->required();
  set_verb->add_option("VALUE", set->value)->required();
  return [=] {
    if (get_verb->parsed()) return Get(*get);
    if (set_verb->parsed()) return Set(*set);
    // Not reached after a successful parse, since require_subcommand(1) demands a verb; it gives
    // the function a result on every path.
    return 2;
  };
}
