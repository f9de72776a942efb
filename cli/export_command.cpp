/*
 * Copies chosen items out of the folder's settings into one item file, or builds an OPML feed list
 * from them. Both paths first lock and load through HeadlessSettings. The item path picks items
 * with Select, hands the pointers to the export function of that kind, and saves the settings only
 * after the file is written; the OPML path writes its document and saves nothing. A failure to
 * lock or load returns 2, later failures return 1.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/headless_settings.h"
#include "cli/readable_text.h"
#include "documents/document_file.h"
#include "documents/feed_list.h"
#include "persistence/item_file.h"

namespace {

constexpr const char* kUsage =
    "usage: tarvo export --sites|--output-files|--templates [--name NAME ...] FILE\n"
    "       tarvo export --opml [--base-url URL] FILE\n"
    "\n"
    "Writes items of one kind from the settings in the current directory (tarvo.cfg) to\n"
    "the item file FILE, replacing it, then saves the settings. Sites carry their\n"
    "headlines, check time and News; output files carry their style's position but not\n"
    "the template itself.\n"
    "\n"
    "With --opml, writes FILE as an OPML 2.0 list of every feed the output files write\n"
    "(each document ending in .xml, .rss or .atom), for a feed reader to subscribe to\n"
    "all of them at once; the settings are not changed.\n"
    "\n"
    "  --sites | --output-files | --templates | --opml   what to export (exactly one)\n"
    "  --name NAME    only the items with exactly this name (repeatable); without it,\n"
    "                 every item of the kind. Items keep the order of their collection.\n"
    "  --base-url URL where the documents are published: each feed's address is URL\n"
    "                 followed by its path (default: the file: address of the document)\n";

enum class Kind { None, Sites, OutputFiles, Templates };

// The items whose name is one of |names| (all of them without names), in collection
// order; a name that matches nothing is reported in |missing|.
template <typename Item, typename List>
std::vector<const Item*> Select(const List& items, const std::vector<std::string>& names, std::string& missing) {
  // The pointers are borrowed from the collection, which must keep the items until the export is
  // done. Each item is tested once, so giving a name twice does not export it twice, while two
  // items sharing a name are both chosen.
  std::vector<const Item*> chosen;
  for (const auto& item : items) {
    if (names.empty() || std::find(names.begin(), names.end(), item->Name) != names.end()) chosen.push_back(item.get());
  }
  for (const std::string& name : names) {
    const bool found = std::any_of(items.begin(), items.end(), [&](const auto& item) { return item->Name == name; });
    // Only the first unmatched name is kept: with names A, X, Y and only A present, the message
    // names X.
    if (!found && missing.empty()) missing = name;
  }
  return chosen;
}

struct ExportOptions {
  bool sites = false, output_files = false, templates = false, opml = false;
  std::vector<std::string> names;
  std::string base_url;
  std::string file;
};

int ExportFeedList(const ExportOptions& options) {
  HeadlessSettings settings;
  if (!settings.LockAndLoad("export")) return 2;
  std::error_code error;
  // The error_code form gives an empty path instead of throwing when the current directory cannot
  // be told.
  const std::string folder = std::filesystem::current_path(error).string();
  std::size_t count = 0;
  const std::string opml = BuildFeedList(settings.collections, options.base_url, folder, std::time(nullptr), &count);
  std::string why;
  if (ReplaceDocumentFile(options.file, opml, &why) != DocumentFileResult::Written) {
    std::fprintf(stderr, "tarvo export: cannot write '%s': %s\n", Readable(options.file).c_str(), why.c_str());
    return 1;
  }
  std::printf("exported %zu feed%s to %s\n", count, count == 1 ? "" : "s", Readable(options.file).c_str());
  return 0;
}

int Export(const ExportOptions& options) {
  if (options.opml) return ExportFeedList(options);
  // The parser lets exactly one kind flag through and --opml has already gone its own way, so
  // neither of the first two means templates.
  const Kind kind = options.sites ? Kind::Sites : options.output_files ? Kind::OutputFiles : Kind::Templates;
  const std::vector<std::string>& names = options.names;
  const std::string* file = &options.file;

  HeadlessSettings settings;
  if (!settings.LockAndLoad("export")) return 2;
  ItemCollections& collections = settings.collections;

  std::string missing;
  std::string why;
  std::string warning;
  std::size_t count = 0;
  bool written = false;
  const char* noun = "";  // plural; the singular drops its last letter
  if (kind == Kind::Sites) {
    noun = "sites";
    std::vector<const Site*> chosen;
    {
      // The handle from Sites() ends with this block, before ExportSites is given the collections;
      // the chosen pointers refer to the items, not to the handle.
      auto sites = collections.Sites();
      chosen = Select<Site>(*sites, names, missing);
    }
    // An unmatched name skips the write, so an existing FILE is not replaced by a partial
    // selection.
    if (missing.empty()) written = ExportSites(collections, chosen, *file, &why, &warning);
    count = chosen.size();
  } else if (kind == Kind::OutputFiles) {
    noun = "output files";
    const auto chosen = Select<OutputFile>(collections.OutputFiles(), names, missing);
    if (missing.empty()) written = ExportOutputFiles(collections, chosen, *file, &why, &warning);
    count = chosen.size();
  } else {
    noun = "templates";
    const auto chosen = Select<DocumentTemplate>(collections.Templates(), names, missing);
    if (missing.empty()) written = ExportTemplates(collections, chosen, *file, &why, &warning);
    count = chosen.size();
  }
  // Tested before the write result, which is also false in this case but has no reason in why.
  if (!missing.empty()) {
    std::fprintf(stderr, "tarvo export: no item of that kind is named '%s'; nothing written\n",
                 Readable(missing).c_str());
    return 1;
  }
  if (!written) {
    std::fprintf(stderr, "tarvo export: cannot write '%s': %s\n", file->c_str(), why.c_str());
    return 1;
  }
  if (!warning.empty())
    std::fprintf(stderr, "tarvo export: warning: wrote '%s', but %s\n", file->c_str(), warning.c_str());
  // By now FILE has been written, so a failed save gives exit code 1 but leaves the exported file
  // in place.
  if (!settings.SaveOrSay("export")) return 1;
  // With a count of 1, "output files" becomes "output file"; 0 keeps the plural, as in "exported 0
  // sites".
  const std::string what = count == 1 ? std::string(noun, std::strlen(noun) - 1) : std::string(noun);
  std::printf("exported %zu %s to %s\n", count, what.c_str(), file->c_str());
  return 0;
}

}  // namespace

CommandRun AddExportCommand(CLI::App& app) {
  CLI::App* command = AddCommand(app, "export", "write chosen items of the settings to an item file", kUsage);
  auto options = std::make_shared<ExportOptions>();
  CLI::Option_group* kinds = command->add_option_group("kind");
  kinds->add_flag("--sites", options->sites);
  kinds->add_flag("--output-files", options->output_files);
  kinds->add_flag("--templates", options->templates);
  CLI::Option* opml = kinds->add_flag("--opml", options->opml);
  // Exactly one of the four flags must be given; none or two is a usage error.
  kinds->require_option(1);
  command->add_option("--base-url", options->base_url)->needs(opml);
  // Each --name takes one value, so in "--name News out.tvo" the second word is left for FILE.
  command->add_option("--name", options->names)->allow_extra_args(false)->excludes(opml);
  command->add_option("FILE", options->file)->required();
  return [=] { return Export(*options); };
}
