/*
 * Turns a file's raw bytes into a temporary ItemCollections and prints that, as JSON through
 * ItemsToJson or as indented text through PrintReadable. It works on the named file directly,
 * without the settings lock and without a save. Failures and the damage message go to stderr,
 * which leaves stdout holding only the dump. The text form takes the plain fields from the shared
 * field tables and adds the optional per-site fields by hand.
 */
#include <cstdio>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/item_fields.h"
#include "cli/items_json.h"
#include "cli/readable_text.h"
#include "documents/item_collections.h"
#include "engine/headline.h"
#include "files/file_operations.h"
#include "persistence/settings_reader.h"

namespace {

constexpr const char* kUsage =
    "usage: tarvo dump FILE [--json]\n"
    "\n"
    "Shows a settings file (tarvo.cfg) or an item file (.tvo) exactly as the program\n"
    "reads it: every site with its headlines, every output file and every document\n"
    "template, in file order, before the sites are sorted or the output files' styles\n"
    "resolved. Damaged files are read as far as the program reads them.\n"
    "\n"
    "  --json   one JSON object: {\"sites\": [...], \"output_files\": [...], \"templates\": [...]};\n"
    "           bytes 0x80-0xFF come out as \\u00XX, so every byte can be recovered;\n"
    "           'tarvo import' reads it back, byte for byte for a settings file the\n"
    "           program saved (see 'tarvo import --help')\n";

void PrintField(const char* name, std::string_view value) {
  std::printf("    %-24s %s\n", name, Readable(value, true).c_str());
}

// Text wins when a table row has both Text and Number, and a row with neither prints nothing.
template <typename Item>
void PrintFields(std::span<const ItemField<Item>> fields, Item& item) {
  for (const auto& field : fields) {
    if (field.Text != nullptr) {
      PrintField(field.Key, field.Text(item));
    } else if (field.Number != nullptr) {
      std::printf("    %-24s %d\n", field.Key, static_cast<int>(field.Number(item)));
    }
  }
}

// Only the fields a site has: most have none.
void PrintPolite(const SitePoliteFields& polite) {
  if (!polite.Validators.ETag.empty()) PrintField(kETagKey, polite.Validators.ETag);
  if (!polite.Validators.LastModified.empty()) PrintField(kLastModifiedKey, polite.Validators.LastModified);
  // Zero counts as no stored key. Other values are padded to 16 hex digits, so 0x1f prints as
  // 000000000000001f.
  if (polite.ValidatorsKey != 0) {
    std::printf("    %-24s %016llx\n", kValidatorsKeyKey, static_cast<unsigned long long>(polite.ValidatorsKey));
  }
  if (polite.AlwaysDownload) std::printf("    %-24s %s\n", kAlwaysDownloadKey, "yes");
  if (polite.NotBefore != 0) std::printf("    %-24s %lld\n", kNotBeforeKey, static_cast<long long>(polite.NotBefore));
}

void PrintReadable(ItemCollections& collections) {
  {
    // The block ends the handle from Sites() before the other two collections are printed.
    auto sites = collections.Sites();
    std::printf("sites: %zu\n", sites->size());
    std::size_t number = 0;
    for (const auto& site : *sites) {
      std::printf("  site %zu\n", ++number);
      PrintFields(SiteFields(), *site);
      PrintPolite(site->Polite);
      std::printf("    headlines: %zu\n", site->Headlines.size());
      std::size_t line = 0;
      for (const Headline& headline : site->Headlines) {
        std::printf("    %4zu  %-3s %-6s %s\n", ++line, headline.IsNew ? "new" : "old",
                    headline.IsRead ? "read" : "unread", Readable(headline.Text, true).c_str());
      }
    }
  }
  std::printf("output_files: %zu\n", collections.OutputFiles().size());
  std::size_t number = 0;
  for (const auto& file : collections.OutputFiles()) {
    std::printf("  output file %zu\n", ++number);
    PrintFields(OutputFileFields(), *file);
  }
  std::printf("templates: %zu\n", collections.Templates().size());
  number = 0;
  for (const auto& document_template : collections.Templates()) {
    std::printf("  template %zu\n", ++number);
    PrintFields(TemplateFields(), *document_template);
  }
}

// Returns 2 when the file cannot be read or memory runs out while parsing it, and 0 otherwise,
// even for a damaged file.
int Dump(const std::string& file, bool json) {
  std::string bytes;
  std::string why;
  if (ReadFileContents(file, bytes, &why) != FileReadResult::Read) {
    std::fprintf(stderr, "tarvo dump: cannot read '%s': %s\n", file.c_str(), why.c_str());
    return 2;
  }
  ItemCollections collections;
  try {
    // A false result is only a message here, not a stop: the collections hold what was read before
    // the damage, and that is still printed.
    if (!ReadItems(bytes, collections)) {
      std::fprintf(stderr, "tarvo dump: '%s' is damaged; shown as far as it can be read\n", file.c_str());
    }
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "tarvo dump: not enough memory to read '%s'\n", file.c_str());
    return 2;
  }
  if (json) {
    const std::string text = ItemsToJson(collections);
    // Written by length, so nothing in the text is taken as a format or as its end.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
  } else {
    PrintReadable(collections);
  }
  return 0;
}

}  // namespace

CommandRun AddDumpCommand(CLI::App& app) {
  CLI::App* command = AddCommand(app, "dump", "show a settings or item file as the program reads it", kUsage);
  // The parser fills these after this function has returned, so they live on the heap and the
  // returned closure shares their ownership; CLI11 itself keeps only references to them.
  auto file = std::make_shared<std::string>();
  auto json = std::make_shared<bool>(false);
  command->add_option("FILE", *file)->required();
  command->add_flag("--json", *json);
  return [=] { return Dump(*file, *json); };
}
