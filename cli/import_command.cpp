#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/headless_settings.h"
#include "cli/items_json.h"
#include "cli/readable_text.h"
#include "files/file_operations.h"
#include "persistence/item_file.h"
#include "persistence/settings_reader.h"
#include "persistence/settings_writer.h"

namespace {

constexpr const char* kUsage =
    "usage: tarvo import FILE\n"
    "\n"
    "Adds every item of FILE (an item file, any settings file, or the JSON text of\n"
    "'tarvo dump --json') to the settings in the current directory (tarvo.cfg), then\n"
    "saves them. Items are added beside those already there, even under the same\n"
    "name; sites are sorted by name, and each output file takes the template at its\n"
    "stored position, or the first one. A FILE that starts neither with the \"TVO\"\n"
    "header nor, after white space, with '{' is refused and nothing is saved.\n"
    "\n"
    "JSON: {\"sites\": [...], \"output_files\": [...], \"templates\": [...]}, with the keys\n"
    "of 'tarvo dump --json'. A key left out takes the new item's default; an unknown\n"
    "key is an error. Texts are bytes: every character, raw (UTF-8) or as \\u00XX, must\n"
    "be below U+0100 and gives the byte of its value, and a zero byte ends a text, as\n"
    "in the file format. style_index is a whole number, is_new and is_read are true or\n"
    "false. An error is said with its line and column, and nothing is saved.\n"
    "'tarvo dump tarvo.cfg --json > s.json', then 'tarvo import s.json' in a folder\n"
    "without tarvo.cfg or tarvo-bak.cfg, gives the same tarvo.cfg byte for byte when\n"
    "the program saved it and no two sites have names equal but for letter case (the\n"
    "order of such sites is open).\n"
    "\n"
    "Each imported output file is shown with the document it writes. One that writes\n"
    "outside this folder (an absolute path such as /etc/x, C:\\x or \\\\server\\x, or a\n"
    "path through \"..\") is still imported, with a warning on stderr: check it before\n"
    "'tarvo run', since a shared item file can make run overwrite any file you can write.\n";

struct Counts {
  std::size_t sites, output_files, templates;
};

Counts CountItems(ItemCollections& collections) {
  return {collections.Sites()->size(), collections.OutputFiles().size(), collections.Templates().size()};
}

// JSON is told from an item file by its first byte after white space.
bool LooksLikeJson(std::string_view bytes) {
  const std::size_t first = bytes.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && bytes[first] == '{';
}

// True when a document at |path| would be written outside the settings folder. Item
// files travel between systems, so Windows forms count everywhere: a drive ("C:x" is
// relative to that drive's own folder), a root or share ("\x", "\\server\x"), and ".."
// between either kind of separator.
bool WritesOutsideFolder(std::string_view path) {
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return true;
  const auto letter = [](char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); };
  if (path.size() >= 2 && letter(path[0]) && path[1] == ':') return true;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t stop = path.find_first_of("/\\", start);
    if (stop == std::string_view::npos) stop = path.size();
    // Windows drops trailing dots and spaces from a name, so ".. " and "..." go up too.
    const std::string_view part = path.substr(start, stop - start);
    if (part.size() >= 2 && part.find_first_not_of(". ") == std::string_view::npos &&
        part.substr(0, 2) == "..") {
      return true;
    }
    start = stop + 1;
  }
  return false;
}

void ShowOutputFiles(ItemCollections& collections, std::size_t first) {
  const auto& files = collections.OutputFiles();
  for (std::size_t i = first; i < files.size(); ++i) {
    const std::string name = Readable(files[i]->Name);
    const std::string path = Readable(files[i]->File);
    std::printf("output file '%s' writes %s\n", name.c_str(), path.c_str());
    if (WritesOutsideFolder(files[i]->File)) {
      std::fprintf(stderr,
                   "tarvo import: warning: output file '%s' writes '%s', outside this folder: check it before "
                   "'tarvo run' (a shared item file can make run overwrite any file you can write)\n",
                   name.c_str(), path.c_str());
    }
  }
}

// The items of settings JSON as an item file's bytes, so that they are imported exactly
// as an item file is. False, with the reason in |why|, when the JSON is not valid.
bool JsonAsItemFile(std::string_view json, std::string& bytes, std::string* why) {
  try {
    ItemCollections read;
    if (!ItemsFromJson(json, read, why)) return false;
    bytes = WriteSettingsFile(read);
    return true;
  } catch (const std::bad_alloc&) {
    *why = "not enough memory to read it";
    return false;
  }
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
    if (!LooksLikeJson(bytes)) {
      std::fprintf(stderr,
                   "tarvo import: '%s' is not an item file (it does not start with \"TVO\") nor settings JSON (it "
                   "does not start with '{'); nothing was changed\n",
                   file.c_str());
      return 2;
    }
    std::string item_file;
    if (!JsonAsItemFile(bytes, item_file, &why)) {
      std::fprintf(stderr, "tarvo import: cannot read '%s' as settings JSON: %s; nothing was changed\n", file.c_str(),
                   why.c_str());
      return 2;
    }
    bytes = std::move(item_file);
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
  ShowOutputFiles(collections, before.output_files);
  return 0;
}

}  // namespace

CommandRun AddImportCommand(CLI::App& app) {
  CLI::App* command =
      AddCommand(app, "import", "add the items of an item file or settings JSON to the settings", kUsage);
  auto file = std::make_shared<std::string>();
  command->add_option("FILE", *file)->required();
  return [=] { return Import(*file); };
}
