#include <cstdio>
#include <memory>
#include <string>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/headless_settings.h"
#include "files/file_operations.h"
#include "persistence/item_file.h"
#include "persistence/settings_reader.h"

namespace {

constexpr const char* kUsage =
    "usage: tarvo import FILE\n"
    "\n"
    "Adds every item of FILE (an item file, or any settings file) to the settings in\n"
    "the current directory (tarvo.cfg), then saves them. Items are added beside those\n"
    "already there, even under the same name; sites are sorted by name, and each output\n"
    "file takes the template at its stored position, or the first one. A FILE that\n"
    "does not start with the \"TVO\" header is refused and nothing is saved.\n";

struct Counts {
  std::size_t sites, output_files, templates;
};

Counts CountItems(ItemCollections& collections) {
  return {collections.Sites()->size(), collections.OutputFiles().size(), collections.Templates().size()};
}

int Import(const std::string& file) {
  // The file is judged before the settings are touched: a page that is no item file,
  // or one that cannot be read, changes nothing.
  std::string bytes;
  std::string why;
  if (ReadFileContents(file, bytes, &why) != FileReadResult::Read) {
    std::fprintf(stderr, "tarvo import: cannot read '%s': %s; nothing was changed\n", file.c_str(), why.c_str());
    return 2;
  }
  if (!HasHeader(bytes)) {
    std::fprintf(stderr, "tarvo import: '%s' is not an item file (it does not start with \"TVO\"); nothing was changed\n",
                 file.c_str());
    return 2;
  }

  HeadlessSettings settings;
  if (!settings.LockAndLoad("import")) return 2;
  ItemCollections& collections = settings.collections;
  const Counts before = CountItems(collections);
  switch (ImportItemBytes(collections, bytes, &why)) {
    case ImportResult::Imported: break;
    case ImportResult::Damaged:
      std::fprintf(stderr, "tarvo import: '%s' is damaged; the items read before the damage are imported\n",
                   file.c_str());
      break;
    case ImportResult::NotItemFile:
    case ImportResult::Unreadable:
      std::fprintf(stderr, "tarvo import: cannot read '%s': %s; nothing was changed\n", file.c_str(), why.c_str());
      return 2;
  }
  const Counts after = CountItems(collections);
  if (!settings.SaveOrSay("import")) return 1;
  std::printf("imported %zu site(s), %zu output file(s), %zu template(s)\n", after.sites - before.sites,
              after.output_files - before.output_files, after.templates - before.templates);
  return 0;
}

}  // namespace

CommandRun AddImportCommand(CLI::App& app) {
  CLI::App* command = AddCommand(app, "import", "add the items of an item file to the settings", kUsage);
  auto file = std::make_shared<std::string>();
  command->add_option("FILE", *file)->required();
  return [=] { return Import(*file); };
}
