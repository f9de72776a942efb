#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/headless_settings.h"
#include "cli/readable_text.h"
#include "documents/document_writer.h"

namespace {

constexpr const char* kUsage =
    "usage: tarvo write [--settings FILE]\n"
    "\n"
    "Loads the settings and writes every output document from the sites' current\n"
    "headlines, as the program does after a check. Nothing is downloaded and the\n"
    "settings are not saved. A relative document path is taken from the current\n"
    "directory.\n"
    "\n"
    "  --settings FILE   the settings file (default: tarvo.cfg in the current directory);\n"
    "                    a backup left by an unfinished save is recovered as at start-up\n";

int Write(const std::string& settings) {
  HeadlessSettings headless(SettingsPaths::ForSettingsFile(settings));
  if (!headless.LockAndLoad("write", SettingsLock::Use::Read)) return 2;
  if (headless.loaded() == LoadResult::Missing) {
    std::fprintf(stderr, "tarvo write: there is no settings file '%s'\n", settings.c_str());
    return 2;
  }
  std::vector<DocumentFailure> failures;
  WriteAllDocuments(headless.collections, &failures);
  for (const DocumentFailure& failure : failures) {
    std::fprintf(stderr, "tarvo write: cannot write the document '%s': %s\n", Readable(failure.File).c_str(),
                 failure.Reason.c_str());
  }
  return failures.empty() ? 0 : 1;
}

}  // namespace

CommandRun AddWriteCommand(CLI::App& app) {
  CLI::App* command = AddCommand(app, "write", "load the settings and write every output document", kUsage);
  auto settings = std::make_shared<std::string>("tarvo.cfg");
  command->add_option("--settings", *settings);
  return [=] { return Write(*settings); };
}
