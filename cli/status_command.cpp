/*
 * Reports the stored health of each chosen site without running a check. Status loads the settings
 * for reading, complains about requested names that match nothing, then walks the sites in list
 * order and either prints a line for each or adds an object to one JSON array. Two flags gathered
 * on the way, a failing site and an unmatched name, decide the exit code at the end.
 */
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/headless_settings.h"
#include "cli/health_json.h"
#include "cli/json_writer.h"
#include "cli/readable_text.h"
#include "engine/site_health_text.h"

namespace {

constexpr const char* kUsage =
    "usage: tarvo status [--failing] [--json] [--site NAME ...]\n"
    "\n"
    "Shows how each site's checks went, from the settings in the current directory\n"
    "(tarvo.cfg), in list order; nothing is checked or saved. Every check of the\n"
    "program and of 'tarvo run' keeps its outcome: the last 20, when the site last\n"
    "worked, and since when and how many checks in a row it has failed or found\n"
    "nothing.\n"
    "\n"
    "  --failing     only the sites that fail or find nothing\n"
    "  --json        one JSON array, an object per site\n"
    "  --site NAME   only the sites of this exact name (repeatable)\n"
    "\n"
    "One line per site:\n"
    "  ok  NAME: 14 headlines, checked 12:40\n"
    "  failing  NAME: since 23 Dec 09:00 (6 checks): HTTP 503; last worked 22 Dec 18:00\n"
    "  empty  NAME: since 23 Dec 09:00 (2 checks): the template matched nothing; ...\n"
    "  unchecked  NAME: not checked yet\n"
    "\n"
    "Exit status: 0 when no site shown fails or finds nothing; 1 when one does, or a\n"
    "--site name matched no site; 2 for a usage error or settings that cannot be read.\n";

struct StatusOptions {
  bool failing = false;
  bool json = false;
  std::vector<std::string> sites;
};

int Status(const StatusOptions& options) {
  HeadlessSettings settings;
  if (!settings.LockAndLoad("status", SettingsLock::Use::Read)) return 2;
  // Taken once, so that all lines describe their times against the same moment.
  const auto now = static_cast<std::int64_t>(std::time(nullptr));
  bool all_found = true;
  bool any_failing = false;
  JsonWriter json;
  json.BeginArray();
  {
    auto sites = settings.collections.Sites();
    // Unmatched names go to stderr and do not stop the listing; the sites that do match are still
    // shown, and the exit code becomes 1.
    for (const std::string& name : options.sites) {
      if (std::none_of(sites->begin(), sites->end(), [&](const auto& site) { return site->Name == name; })) {
        std::fprintf(stderr, "tarvo status: no site is named '%s'\n", Readable(name).c_str());
        all_found = false;
      }
    }
    for (const auto& site : *sites) {
      // No --site means every site. As the walk is over the sites, a name given twice lists its
      // site once, and sites sharing a name are all listed.
      if (!options.sites.empty() &&
          std::find(options.sites.begin(), options.sites.end(), site->Name) == options.sites.end()) {
        continue;
      }
      const SiteHealth& health = site->Health;
      const bool failing = health.Streak > 0;
      // Comes after the name filter, so a failing site that was not asked for does not turn the
      // exit code to 1.
      any_failing = any_failing || failing;
      if (options.failing && !failing) continue;
      if (options.json) {
        json.BeginObject()
            .Key("site").String(site->Name)
            .Key("status").String(StatusWord(health))
            .Key("headlines").Number(static_cast<long long>(site->Headlines.size()));
        // Adds its keys to the object still open here, so it has to come before EndObject.
        PutHealthJson(json, health, true);
        json.EndObject();
      } else {
        std::printf("%s  %s: %s\n", StatusWord(health), Readable(site->Name).c_str(),
                    Readable(StatusDetail(health, now)).c_str());
      }
    }
  }
  json.EndArray();
  // Printed in one piece after the walk; when no site passes the filters the array is empty but
  // still valid JSON.
  if (options.json) std::printf("%s\n", json.text().c_str());
  return any_failing || !all_found ? 1 : 0;
}

}  // namespace

// The returned function shares ownership of the options, which the parser fills only after this
// call is over.
CommandRun AddStatusCommand(CLI::App& app) {
  CLI::App* command = AddCommand(app, "status", "show how each site's checks went", kUsage);
  auto options = std::make_shared<StatusOptions>();
  command->add_flag("--failing", options->failing);
  command->add_flag("--json", options->json);
  command->add_option("--site", options->sites)->allow_extra_args(false);
  return [=] { return Status(*options); };
}
