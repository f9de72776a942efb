/*
 * Registers and runs the add, set, remove and list verbs for three kinds of item in the settings.
 * The verbs are templates over a kind struct, which supplies the collection access, the field
 * table and the wording; AddVerbs registers them with CLI11 for one kind and chains its handler to
 * those before it. Parsing fills an EditOptions, then the chosen verb loads the settings, finds
 * items by exact name, edits them in memory, settles the collection and saves. Refused names,
 * values or saves give exit code 1, wrong usage or settings that cannot be loaded give 2. Errors
 * return before the save, which is what keeps a half-done edit out of the file.
 */
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/headless_settings.h"
#include "cli/health_json.h"
#include "cli/item_fields.h"
#include "cli/json_writer.h"
#include "cli/readable_text.h"
#include "cli/site_examples.h"
#include "engine/headline_bookkeeping.h"
#include "engine/page_text.h"
#include "engine/site_health_text.h"
#include "files/file_operations.h"

namespace {

// Declared ahead because the kinds name it in their signatures, while its own definition comes
// after them.
struct EditOptions;

// What differs between the three kinds of item; the verbs are written once for all.
struct SiteKind {
  using Item = Site;
  static constexpr bool kFromExamples = true;  // add --example, and the repair verb
  static constexpr const char* kCommand = "site";
  static constexpr const char* kNoun = "site";
  static constexpr const char* kSummary = "add, change, remove or list the sites";
  static std::span<const ItemField<Site>> Fields() { return SiteFields(); }
  // The pointers are borrowed: the collection's smart pointers keep ownership, so a result must
  // not be used once its item has been removed.
  static std::vector<Site*> All(ItemCollections& c) {
    std::vector<Site*> all;
    for (const auto& site : *c.Sites()) all.push_back(site.get());
    return all;
  }
  static Site& Add(ItemCollections& c) { return c.AddSite(); }
  static void Remove(ItemCollections& c, const Site* site) { c.RemoveSite(site); }
  // Every verb that changes items calls Settle after its last edit and just before the save.
  static void Settle(ItemCollections& c) { c.SortSites(); }
  // Beside the table: whether a check may ask the server if the page changed.
  static constexpr const char* kExtraHelp =
      "  --always-download            never ask the server whether the page changed: for\n"
      "                               a server that answers that wrongly\n"
      "  --ask-if-changed             ask again (the default)\n";
  // The bodies of this and ApplyExtra follow the definition of EditOptions, since they read its
  // members.
  static void AddExtraOptions(CLI::App& command, EditOptions& options);
  static void ApplyExtra(const EditOptions& options, Site& site);
  // SetItem copies an edited item back by the field table, and AlwaysDownload has no row there.
  // Without this copy the flag would be set on the temporary item and then lost.
  static void CopyExtra(const Site& from, Site& to) { to.Polite.AlwaysDownload = from.Polite.AlwaysDownload; }
};

struct OutputFileKind {
  using Item = OutputFile;
  static constexpr bool kFromExamples = false;
  static constexpr const char* kCommand = "output";
  static constexpr const char* kNoun = "output file";
  static constexpr const char* kSummary = "add, change, remove or list the output files";
  static std::span<const ItemField<OutputFile>> Fields() { return OutputFileFields(); }
  static std::vector<OutputFile*> All(ItemCollections& c) {
    std::vector<OutputFile*> all;
    for (const auto& file : c.OutputFiles()) all.push_back(file.get());
    return all;
  }
  static OutputFile& Add(ItemCollections& c) { return c.AddOutputFile(); }
  static void Remove(ItemCollections& c, const OutputFile* file) { c.RemoveOutputFile(file); }
  static void Settle(ItemCollections& c) { c.ResolveStyles(); }
  static constexpr const char* kExtraHelp = "";
  // These empty hooks let the shared verbs call the extras for any kind without asking whether it
  // has some.
  static void AddExtraOptions(CLI::App&, EditOptions&) {}
  static void ApplyExtra(const EditOptions&, Item&) {}
  static void CopyExtra(const Item&, Item&) {}
};

struct TemplateKind {
  using Item = DocumentTemplate;
  static constexpr bool kFromExamples = false;
  static constexpr const char* kCommand = "template";
  static constexpr const char* kNoun = "template";
  static constexpr const char* kSummary = "add, change, remove or list the document templates";
  static std::span<const ItemField<DocumentTemplate>> Fields() { return TemplateFields(); }
  static std::vector<DocumentTemplate*> All(ItemCollections& c) {
    std::vector<DocumentTemplate*> all;
    for (const auto& t : c.Templates()) all.push_back(t.get());
    return all;
  }
  static DocumentTemplate& Add(ItemCollections& c) { return c.AddTemplate(); }
  static void Remove(ItemCollections& c, const DocumentTemplate* t) { c.RemoveTemplate(t); }
  static void Settle(ItemCollections& c) { c.ResolveStyles(); }
  static constexpr const char* kExtraHelp = "";
  static void AddExtraOptions(CLI::App&, EditOptions&) {}
  static void ApplyExtra(const EditOptions&, Item&) {}
  static void CopyExtra(const Item&, Item&) {}
};

// One option of the table as given on the command line.
struct GivenField {
  // Untyped because EditOptions serves all three kinds. ApplyFields casts it back to the ItemField
  // of its own kind, so options registered for one kind must be applied with that same kind.
  const void* field = nullptr;  // the ItemField
  CLI::Option* text = nullptr;
  // Stays null unless the field takes TextOrFile, so it has to be tested before count() is asked.
  CLI::Option* file = nullptr;
  // CLI11 writes the parsed text into this string and the next through references taken at
  // registration.
  std::string text_value;
  std::string file_value;
};

// The parsed values of one verb. CLI11 keeps references to the members, so an instance must stay
// at its address from registration until parsing is over.
struct EditOptions {
  std::string name;
  std::vector<std::string> names;  // remove
  bool json = false;               // list
  // Held by pointer so that growing the vector does not move the strings CLI11 is bound to.
  std::vector<std::unique_ptr<GivenField>> fields;
  bool always_download = false;  // sites: with always_download_option given
  // Null for kinds without the flag. Its count tells a flag that was not given from one given as
  // false.
  CLI::Option* always_download_option = nullptr;
  ExampleOptions examples;         // site add
};

// CLI11 takes the leading ! as a negated spelling of the same flag: --always-download stores true,
// --ask-if-changed stores false, and either one raises the count.
void SiteKind::AddExtraOptions(CLI::App& command, EditOptions& options) {
  options.always_download_option = command.add_flag("--always-download,!--ask-if-changed", options.always_download);
}

// Writes only when one of the two spellings was given. Otherwise a 'site set' that changes
// something else would reset a stored AlwaysDownload to false.
void SiteKind::ApplyExtra(const EditOptions& options, Site& site) {
  if (options.always_download_option != nullptr && options.always_download_option->count() > 0) {
    site.Polite.AlwaysDownload = options.always_download;
  }
}

// Appends to the string in blocks of up to 64 KiB. fread returns 0 both at the end and on an
// error, so ferror decides which it was; after a failure the string may hold part of the input.
bool ReadAll(std::FILE* in, std::string& bytes) {
  char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, got);
  return std::ferror(in) == 0;
}

// The file's bytes, or standard input's for "-"; false after saying why.
bool ReadValueFile(const std::string& command, const std::string& path, std::string& bytes) {
  if (path == "-") {
    if (ReadAll(stdin, bytes)) return true;
    std::fprintf(stderr, "tarvo %s: cannot read standard input\n", command.c_str());
    return false;
  }
  std::string why;
  // Each result other than Read counts as a failure, with the reason taken from the text put into
  // why.
  if (ReadFileContents(path, bytes, &why) == FileReadResult::Read) return true;
  std::fprintf(stderr, "tarvo %s: cannot read '%s': %s; nothing was changed\n", command.c_str(), path.c_str(),
               why.c_str());
  return false;
}

constexpr const char* kExampleOptionsHelp =
    "\nOr the templates are written from the page: with --example the Data URL is\n"
    "downloaded, the page, headline and News templates are suggested from one or two\n"
    "headlines as the page shows them (as 'tarvo suggest' does), shown, and saved\n"
    "with the site.\n\n"
    "  --example TEXT               a story's text as a browser shows it (repeatable: a\n"
    "                               second story of the same list settles which list);\n"
    "                               the page is read in the site's --charset, if given\n"
    "  --dry-run                    show what would be saved, and save nothing\n";

// The synopsis must bring its own leading space: "site", "add" and " NAME [OPTIONS]" give "usage:
// tarvo site add NAME [OPTIONS]", then a blank line and the text.
std::string UsageOf(const char* kind_command, const char* verb, const char* synopsis, const std::string& text) {
  return std::string("usage: tarvo ") + kind_command + " " + verb + synopsis + "\n\n" + text;
}

// Describes the options from the same table AddFieldOptions registers them from. Both loops skip
// the same rows, so a change to the condition in one belongs in the other too. The add verb passes
// false for with_name because its name is the positional argument.
template <typename Kind>
std::string FieldOptionsHelp(bool with_name) {
  std::string help;
  for (const auto& field : Kind::Fields()) {
    // Rows without an option also have a null Help, so skipping them keeps a null pointer out of
    // the formatting below.
    if (field.Option == nullptr || (!with_name && std::string_view(field.Option) == "--name")) continue;
    std::string left = field.Option;
    switch (field.Input) {
      case FieldInput::Text: left += " TEXT"; break;
      case FieldInput::TextOrFile: left += " TEXT | " + std::string(field.Option) + "-file FILE"; break;
      case FieldInput::File: left += " FILE|-"; break;
      case FieldInput::TemplateName: left += " TEMPLATE-NAME"; break;
      case FieldInput::None: break;
    }
    // A long option form gets a line of its own, its description the next.
    char line[512];
    // Descriptions start in the same column either way: two spaces, 28 characters, one space.
    // "--charset TEXT" has 14 characters and is padded to 28; "--heading TEXT | --heading-file
    // FILE" has 36, so its description moves to the next line behind 28 blanks. Option and help
    // together must fit the 512-byte buffer, or snprintf cuts off the end with its newline.
    if (left.size() > 28) {
      std::snprintf(line, sizeof line, "  %s\n  %-28s %s\n", left.c_str(), "", field.Help);
    } else {
      std::snprintf(line, sizeof line, "  %-28s %s\n", left.c_str(), field.Help);
    }
    help += line;
  }
  return help;
}

// Registers one option per settable field and records it in options.fields, in table order, for
// ApplyFields to walk after parsing.
template <typename Kind>
void AddFieldOptions(CLI::App& command, EditOptions& options, bool with_name) {
  for (const auto& field : Kind::Fields()) {
    if (field.Option == nullptr || (!with_name && std::string_view(field.Option) == "--name")) continue;
    auto given = std::make_unique<GivenField>();
    given->field = &field;
    given->text = command.add_option(field.Option, given->text_value);
    if (field.Input == FieldInput::TextOrFile) {
      // CLI11 refuses a command line that gives both forms, so ApplyFields never has to choose
      // between a text and a file.
      given->file = command.add_option(std::string(field.Option) + "-file", given->file_value)->excludes(given->text);
    }
    options.fields.push_back(std::move(given));
  }
}

// Compares whole names, case included, and returns each match in collection order. Names in the
// settings are not assumed to be unique, so the callers decide what several matches mean.
template <typename Kind>
std::vector<typename Kind::Item*> Named(ItemCollections& collections, std::string_view name) {
  std::vector<typename Kind::Item*> named;
  for (auto* item : Kind::All(collections)) {
    if (item->Name == name) named.push_back(item);
  }
  return named;
}

// Puts the given options into |item|; false after saying why (nothing is saved then).
template <typename Kind>
bool ApplyFields(const std::string& command, ItemCollections& collections, const EditOptions& options,
                 typename Kind::Item& item) {
  using Item = typename Kind::Item;
  // Fields are applied one at a time, so a refusal at the third leaves the first two already
  // changed. Callers must therefore not save the item after a false: AddItem returns without
  // saving, and SetItem passes a copy.
  for (const auto& given : options.fields) {
    const auto& field = *static_cast<const ItemField<Item>*>(given->field);
    const bool from_file_option = given->file != nullptr && given->file->count() > 0;
    // Asks whether the option was given, not whether its value is empty, so an empty text can
    // clear a field.
    if (given->text->count() == 0 && !from_file_option) continue;
    // The value is a path either because the field takes nothing else, or because the -file form
    // was used. In the first case the path is in text_value, in the second in file_value.
    const bool as_file = field.Input == FieldInput::File || from_file_option;
    // An item stores its template as a position in the collection, so the name must lead to
    // exactly one index. With templates named A, B, A, the name B gives found 1 and count 1 and is
    // stored as 1; A gives count 2 and is refused, and so is C with count 0. Such a field has no
    // Text accessor, hence the continue past the text handling.
    if (field.Input == FieldInput::TemplateName) {
      const auto& templates = collections.Templates();
      std::int32_t found = -1;
      int count = 0;
      for (std::size_t i = 0; i < templates.size(); ++i) {
        if (templates[i]->Name == given->text_value) found = static_cast<std::int32_t>(i), ++count;
      }
      if (count != 1) {
        std::fprintf(stderr, "tarvo %s: %s template is named '%s'; nothing was changed\n", command.c_str(),
                     count == 0 ? "no" : "more than one", Readable(given->text_value).c_str());
        return false;
      }
      field.Number(item) = found;
      continue;
    }
    std::string value;
    if (as_file) {
      const std::string& path = field.Input == FieldInput::File ? given->text_value : given->file_value;
      if (!ReadValueFile(command, path, value)) return false;
    } else {
      value = given->text_value;
    }
    // Accept gets the value by reference and may rewrite it, as AcceptCharsetName does, so it has
    // to run before the value is moved into the item.
    if (std::string why; field.Accept != nullptr && !field.Accept(value, why)) {
      std::fprintf(stderr, "tarvo %s: %s: %s; nothing was changed\n", command.c_str(), field.Option, why.c_str());
      return false;
    }
    field.Text(item) = std::move(value);
  }
  return true;
}

// Prints the refusal itself, so callers only return. The item passed as except does not count as a
// clash; the add paths pass null, so any item of that name refuses it.
template <typename Kind>
bool NameIsFree(const std::string& command, ItemCollections& collections, const std::string& name,
                const typename Kind::Item* except) {
  for (const auto* item : Named<Kind>(collections, name)) {
    if (item == except) continue;
    std::fprintf(stderr, "tarvo %s: a %s named '%s' is there already; nothing was changed\n", command.c_str(),
                 Kind::kNoun, Readable(name).c_str());
    return false;
  }
  return true;
}

// "site add NAME --data-url URL --example TEXT": the page is downloaded and the templates
// suggested before the settings are locked for the save, which a download may outlast.
int AddSiteFromExamples(const EditOptions& options) {
  const std::string command = "site add";
  for (const auto& given : options.fields) {
    const auto& field = *static_cast<const ItemField<Site>*>(given->field);
    // The template rows are recognised by their keys, so a key renamed in the site table must be
    // renamed here as well. Checking before anything else refuses the conflict without a download.
    const bool template_field = field.Text != nullptr && (std::string_view(field.Key) == "template" ||
                                                          std::string_view(field.Key) == "headline_template" ||
                                                          std::string_view(field.Key) == "internal_news_template");
    if (template_field && (given->text->count() > 0 || (given->file != nullptr && given->file->count() > 0))) {
      std::fprintf(stderr, "tarvo %s: --example writes the three templates; leave out %s\n", command.c_str(),
                   field.Option);
      return 2;
    }
  }
  Site site;
  site.Name = options.name;
  // ApplyFields looks into the collections only for TemplateName fields, and the site table has
  // none, so an empty set is enough and no settings need loading yet.
  ItemCollections unused;
  if (!ApplyFields<SiteKind>(command, unused, options, site)) return 1;
  // A new Site may start with a default address, so a value equal to that default is treated like
  // an empty one: no page was named.
  if (site.DataUrl.empty() || site.DataUrl == Site().DataUrl) {
    std::fprintf(stderr, "tarvo %s: give the address of the page with --data-url URL\n", command.c_str());
    return 2;
  }
  {
    // A name already taken is refused here, before the user waits for a download. The block ends
    // the life of this read-only load before the page is fetched.
    HeadlessSettings settings;
    if (!settings.LockAndLoad(command, SettingsLock::Use::Read)) return 2;
    if (!NameIsFree<SiteKind>(command, settings.collections, options.name, nullptr)) return 1;
  }
  // A code other than 0 ends the command as its exit code, before the settings are opened for
  // writing.
  if (const int code = SuggestForSite(command, site, options.examples); code != 0) return code;
  if (options.examples.dry_run) {
    std::printf("dry run: site '%s' was not added\n", Readable(options.name).c_str());
    return 0;
  }
  HeadlessSettings settings;
  if (!settings.LockAndLoad(command)) return 2;
  ItemCollections& collections = settings.collections;
  // Asked a second time because another run may have added the name while the page was
  // downloading.
  if (!NameIsFree<SiteKind>(command, collections, options.name, nullptr)) return 1;
  // Assigns only the SiteStoredFields part of the Site. What a Site holds beyond that base stays
  // as AddSite made it.
  static_cast<SiteStoredFields&>(SiteKind::Add(collections)) = site;
  SiteKind::Settle(collections);
  if (!settings.SaveOrSay(command)) return 1;
  std::printf("added site '%s'\n", Readable(options.name).c_str());
  return 0;
}

// The new item joins the loaded collection first and is filled in place. If a field is then
// refused, the return comes before SaveOrSay, so the unfinished item stays in memory only.
template <typename Kind>
int AddItem(const EditOptions& options) {
  if constexpr (Kind::kFromExamples) {
    // A single --example hands the whole command over, including the handling of --dry-run.
    // Without one there is nothing to preview, so --dry-run alone is a usage error.
    if (!options.examples.examples.empty()) return AddSiteFromExamples(options);
    if (options.examples.dry_run) {
      std::fprintf(stderr, "tarvo site add: --dry-run goes with --example\n");
      return 2;
    }
  }
  const std::string command = std::string(Kind::kCommand) + " add";
  HeadlessSettings settings;
  if (!settings.LockAndLoad(command)) return 2;
  ItemCollections& collections = settings.collections;
  // Two items of one name could no longer be told apart by the other verbs.
  if (!NameIsFree<Kind>(command, collections, options.name, nullptr)) return 1;
  typename Kind::Item& item = Kind::Add(collections);
  item.Name = options.name;
  if (!ApplyFields<Kind>(command, collections, options, item)) return 1;
  Kind::ApplyExtra(options, item);
  Kind::Settle(collections);
  if (!settings.SaveOrSay(command)) return 1;
  std::printf("added %s '%s'\n", Kind::kNoun, Readable(options.name).c_str());
  return 0;
}

// Gives the item only when exactly one has the name; otherwise it prints why and returns null.
// Picking the first of several namesakes could change or remove the wrong one.
template <typename Kind>
typename Kind::Item* TheOneNamed(const std::string& command, ItemCollections& collections, const std::string& name) {
  const auto named = Named<Kind>(collections, name);
  if (named.size() == 1) return named.front();
  if (named.empty()) {
    std::fprintf(stderr, "tarvo %s: no %s is named '%s'\n", command.c_str(), Kind::kNoun, Readable(name).c_str());
  } else {
    std::fprintf(stderr, "tarvo %s: %zu %ss are named '%s'; rename one of them in the program first\n",
                 command.c_str(), named.size(), Kind::kNoun, Readable(name).c_str());
  }
  return nullptr;
}

template <typename Kind>
int SetItem(const EditOptions& options) {
  const std::string command = std::string(Kind::kCommand) + " set";
  HeadlessSettings settings;
  if (!settings.LockAndLoad(command)) return 2;
  ItemCollections& collections = settings.collections;
  typename Kind::Item* item = TheOneNamed<Kind>(command, collections, options.name);
  if (item == nullptr) return 1;
  // Edits go to a copy first, so that a file that cannot be read changes nothing.
  typename Kind::Item edited = *item;
  if (!ApplyFields<Kind>(command, collections, options, edited)) return 1;
  Kind::ApplyExtra(options, edited);
  // Giving --name the present name counts as no rename and passes. The check comes before the copy
  // back, while the stored item is still untouched.
  if (edited.Name != item->Name && !NameIsFree<Kind>(command, collections, edited.Name, item)) return 1;
  // Copies back through the table instead of assigning the whole item, so members outside the
  // table keep their values. A new member that 'set' should change needs a table row or a line in
  // CopyExtra.
  for (const auto& field : Kind::Fields()) {
    if (field.Text != nullptr) field.Text(*item) = field.Text(edited);
    if (field.Number != nullptr) field.Number(*item) = field.Number(edited);
  }
  Kind::CopyExtra(edited, *item);
  Kind::Settle(collections);
  if (!settings.SaveOrSay(command)) return 1;
  // Settle has run by now, so this relies on it leaving the item itself in place.
  std::printf("changed %s '%s'\n", Kind::kNoun, Readable(item->Name).c_str());
  return 0;
}

template <typename Kind>
int RemoveItems(const EditOptions& options) {
  const std::string command = std::string(Kind::kCommand) + " remove";
  HeadlessSettings settings;
  if (!settings.LockAndLoad(command)) return 2;
  ItemCollections& collections = settings.collections;
  std::vector<typename Kind::Item*> chosen;
  // Names are resolved in a pass of their own, because a bad last name must be found before the
  // first removal.
  for (const std::string& name : options.names) {
    typename Kind::Item* item = TheOneNamed<Kind>(command, collections, name);
    if (item == nullptr) return 1;  // nothing is removed unless every name is right
    chosen.push_back(item);
  }
  for (const auto* item : chosen) {
    // Copied because the message is printed after Remove, when the item may no longer exist.
    const std::string name = item->Name;
    Kind::Remove(collections, item);
    std::printf("removed %s '%s'\n", Kind::kNoun, Readable(name).c_str());
  }
  Kind::Settle(collections);
  return settings.SaveOrSay(command) ? 0 : 1;
}

// Catches the kinds that have nothing to add. For a Site, overload resolution prefers the plain
// function below, so ListItems can make the same call for any item.
template <typename Item>
void AppendListDetails(JsonWriter&, Item&) {}
// Writes into the object ListItems has open, after the keys of the table, so a key used here must
// not also be a key there.
void AppendListDetails(JsonWriter& json, Site& site) {
  json.Key("headline_count").Number(static_cast<long long>(site.Headlines.size()));
  json.Key("unread").Number(CountUnread(site));
  json.Key("templates_in_legacy_code_page")
      .Bool(TemplatesInLegacyCodePage(site.Template, site.HeadlineTemplate, site.InternalNewsTemplate));
  json.Key("always_download").Bool(site.Polite.AlwaysDownload);
  PutHealthJson(json, site.Health, true);
}

// The same overload split as AppendListDetails, for the readable listing.
template <typename Item>
void PrintListDetails(Item&) {}
void PrintListDetails(Site& site) {
  std::printf("    %-24s %zu, %d unread\n", "headlines", site.Headlines.size(), static_cast<int>(CountUnread(site)));
  if (TemplatesInLegacyCodePage(site.Template, site.HeadlineTemplate, site.InternalNewsTemplate)) {
    std::printf("    %-24s %s\n", "note", kLegacyTemplatesNote);
  }
  // Shown only when set, to keep the listing short; the JSON form writes the key in both cases.
  if (site.Polite.AlwaysDownload) std::printf("    %-24s %s\n", "always_download", "yes");
  const std::string word = StatusWord(site.Health);
  const std::string detail = StatusDetail(site.Health, static_cast<std::int64_t>(std::time(nullptr)));
  // Without a last entry the detail text stands alone. The test also keeps the other branch from
  // reading an Outcome through a null pointer.
  if (site.Health.Last() == nullptr) {
    std::printf("    %-24s %s\n", "health", detail.c_str());
  } else {
    // For a failing outcome word and detail run on with a space between them; for others the
    // detail follows a colon and a space.
    std::printf("    %-24s %s%s%s\n", "health", word.c_str(), IsFailing(site.Health.Last()->Outcome) ? " " : ": ",
                Readable(detail).c_str());
  }
}

// Loads the settings for reading and does not save. Both output forms walk the same table, so a
// new row appears in each without a change here.
template <typename Kind>
int ListItems(const EditOptions& options) {
  const std::string command = std::string(Kind::kCommand) + " list";
  HeadlessSettings settings;
  if (!settings.LockAndLoad(command, SettingsLock::Use::Read)) return 2;
  const auto items = Kind::All(settings.collections);
  if (options.json) {
    JsonWriter json;
    json.BeginArray();
    for (auto* item : items) {
      json.BeginObject();
      for (const auto& field : Kind::Fields()) {
        json.Key(field.Key);
        // Each table row sets exactly one of Text and Number, so each key gets one value. A row
        // with both or neither would break the JSON object.
        if (field.Text != nullptr) json.String(field.Text(*item));
        if (field.Number != nullptr) json.Number(field.Number(*item));
      }
      AppendListDetails(json, *item);
      json.EndObject();
    }
    json.EndArray();
    std::printf("%s\n", json.text().c_str());
    return 0;
  }
  for (auto* item : items) {
    std::printf("%s\n", Readable(item->Name, true).c_str());
    for (const auto& field : Kind::Fields()) {
      // The name is already printed as the item's heading line.
      if (std::string_view(field.Key) == "name") continue;
      if (field.Text != nullptr) std::printf("    %-24s %s\n", field.Key, Readable(field.Text(*item), true).c_str());
      if (field.Number != nullptr) std::printf("    %-24s %d\n", field.Key, static_cast<int>(field.Number(*item)));
    }
    PrintListDetails(*item);
  }
  return 0;
}

// Registers one kind with its verbs and wraps the handler in run, so that a single call after
// parsing reaches the verb the user gave.
template <typename Kind>
void AddVerbs(CLI::App& app, CommandRun& run) {
  const std::string kind_summary = Kind::kSummary;
  const std::string verbs = std::string("usage: tarvo ") + Kind::kCommand + " add|set|remove|list" +
                            (Kind::kFromExamples ? "|repair" : "") + " ...\n\n" + "'tarvo " + Kind::kCommand +
                            " VERB --help' explains a verb.\n";
  CLI::App* kind = AddCommand(app, Kind::kCommand, kind_summary, verbs);
  // A kind given without a verb is rejected by CLI11 during parsing.
  kind->require_subcommand(1);

  const std::string noun = Kind::kNoun;
  const std::string add_usage =
      UsageOf(Kind::kCommand, "add", " NAME [OPTIONS]",
              "Adds a " + noun + " named NAME to the settings in the current directory (tarvo.cfg),\n"
              "starting from the program's defaults, and saves them. A name that another " + noun +
                  "\nhas already is refused.\n\n" + FieldOptionsHelp<Kind>(false) + Kind::kExtraHelp +
                  (Kind::kFromExamples ? kExampleOptionsHelp : ""));
  const std::string set_usage =
      UsageOf(Kind::kCommand, "set", " NAME [OPTIONS]",
              "Changes the " + noun + " named exactly NAME and saves the settings. Only the options\n"
              "given change; --name renames it.\n\n" + FieldOptionsHelp<Kind>(true) + Kind::kExtraHelp);
  const std::string remove_usage =
      UsageOf(Kind::kCommand, "remove", " NAME...",
              "Removes the " + noun + "s of these exact names and saves the settings. When a\n"
              "name matches none, or more than one, nothing is removed.\n");
  const std::string list_usage =
      UsageOf(Kind::kCommand, "list", " [--json]",
              "Shows every " + noun + " with its fields, in the order of its collection.\n\n"
              "  --json   one JSON array; bytes 0x80-0xFF come out as \\u00XX\n");

  // Parsing happens after this function has returned, while CLI11 holds only references into the
  // options. The copies of these shared pointers captured by run keep them alive, so run must be
  // kept until parsing is done.
  auto add = std::make_shared<EditOptions>();
  CLI::App* add_verb = AddCommand(*kind, "add", "add a " + noun, add_usage);
  add_verb->add_option("NAME", add->name)->required();
  AddFieldOptions<Kind>(*add_verb, *add, false);
  Kind::AddExtraOptions(*add_verb, *add);
  // Stays empty for kinds without a repair verb, and the handler below tests for that before
  // calling it.
  CommandRun repair;
  if constexpr (Kind::kFromExamples) {
    AddExampleOptions(*add_verb, add->examples);
    repair = AddRepairVerb(*kind);
  }

  auto set = std::make_shared<EditOptions>();
  CLI::App* set_verb = AddCommand(*kind, "set", "change a " + noun, set_usage);
  set_verb->add_option("NAME", set->name)->required();
  // Here --name is registered as well: NAME picks the item and --name gives its new name.
  AddFieldOptions<Kind>(*set_verb, *set, true);
  Kind::AddExtraOptions(*set_verb, *set);

  auto remove = std::make_shared<EditOptions>();
  CLI::App* remove_verb = AddCommand(*kind, "remove", "remove " + noun + "s", remove_usage);
  remove_verb->add_option("NAME", remove->names)->required();

  auto list = std::make_shared<EditOptions>();
  CLI::App* list_verb = AddCommand(*kind, "list", "list the " + noun + "s", list_usage);
  list_verb->add_flag("--json", list->json);

  // Whatever run held becomes the fallback for a command line that names none of this kind's
  // verbs.
  CommandRun previous = std::move(run);
  // Captures by value, since the locals are gone when it is called.
  run = [=]() -> int {
    if (add_verb->parsed()) return AddItem<Kind>(*add);
    if (set_verb->parsed()) return SetItem<Kind>(*set);
    if (remove_verb->parsed()) return RemoveItems<Kind>(*remove);
    if (list_verb->parsed()) return ListItems<Kind>(*list);
    if (repair) {
      // A negative code means the call was not for repair and goes on to the fallback; 0 and above
      // is an exit code.
      if (const int code = repair(); code >= 0) return code;
    }
    return previous ? previous() : 2;
  };
}

}  // namespace

// Each call wraps the handler of the one before, so the returned function asks template first,
// then output, then site, and gives 2 when none of their verbs was parsed. The function also owns
// the storage the options are parsed into, so the caller must hold on to it from here until
// parsing has finished.
CommandRun AddItemCommands(CLI::App& app) {
  CommandRun run;
  AddVerbs<SiteKind>(app, run);
  AddVerbs<OutputFileKind>(app, run);
  AddVerbs<TemplateKind>(app, run);
  return run;
}
