#pragma once

#include <string>
#include <vector>

#include "cli/commands.h"
#include "engine/site.h"

namespace CLI {
class App;
}

// What "site add" takes to write a site's templates from headlines instead of files.
struct ExampleOptions {
  std::vector<std::string> examples;
  bool dry_run = false;
};

void AddExampleOptions(CLI::App& add_verb, ExampleOptions& options);

// Downloads |site|'s Data URL, suggests the templates from |options|' examples, shows
// what was found and puts the three templates (and the headlines' texts, to repair from
// later) into |site|. 0 when it did; otherwise the exit code, after saying why.
int SuggestForSite(const std::string& command, Site& site, const ExampleOptions& options);

// "site repair NAME": new templates for a site whose page changed, from the headlines
// it had, shown beside the old ones and saved when the user says so.
CommandRun AddRepairVerb(CLI::App& site_command);
