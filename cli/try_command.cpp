/*
 * Runs a site's templates once over a page and prints the fields, headlines and News line, as text
 * or as JSON. AddTryCommand binds the options to a shared TryOptions and returns the closure that
 * later calls Try. Try checks the combination of options, gathers the templates from the site and
 * the command line, gets the page and decodes it, then cuts the fields and builds the rest from
 * them. Each step needs the one before it, and the first that fails ends the command with its exit
 * code. Complaints and notes go to stderr, so stdout carries the result alone.
 */
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/headless_settings.h"
#include "cli/item_fields.h"
#include "cli/json_writer.h"
#include "cli/readable_text.h"
#include "cli/try_explain.h"
#include "engine/page_text.h"
#include "fetch/charset.h"
#include "fetch/page_fetcher.h"
#include "templates/reference_template.h"
#include "templates/template_explain.h"
#include "templates/template_matching.h"
#include "files/atomic_file_writer.h"
#include "files/file_operations.h"

namespace {

// UsageError prints this through a %s argument, which is why the %i, %s and %1% in it can stand as
// they are: as a format string they would be taken for conversions.
constexpr const char* kUsage =
    "usage: tarvo try (--page FILE | --url URL | --site NAME) [--template FILE]\n"
    "                 [--headline-template TEXT | --headline-template-file FILE]\n"
    "                 [--news-template TEXT | --news-template-file FILE]\n"
    "                 [--base-url URL] [--charset NAME] [--save-page FILE] [--explain] [--json]\n"
    "\n"
    "Runs a site's three templates over a saved page and shows what a check would find:\n"
    "the fields the page template cuts out (numbered from 1, as the other templates\n"
    "refer to them), the headlines and the News line. The page is read in its charset\n"
    "and converted to UTF-8 first, as a check does.\n"
    "\n"
    "  --page FILE                  the page, as downloaded (raw bytes)\n"
    "  --url URL                    downloads the page from URL (http or https) as a check does\n"
    "  --site NAME                  the site of exactly that name in \"tarvo.cfg\" (read, never\n"
    "                               saved) gives the three templates, and without --page or\n"
    "                               --url its Data URL is downloaded; the template options\n"
    "                               given take the place of the site's\n"
    "  --template FILE              the page template: pieces and %i (capture) / %s (skip);\n"
    "                               needed unless --site gives it\n"
    "  --headline-template TEXT     builds one headline per group of fields: %1% raw, %n1% reduced,\n"
    "                               %u1% an address made absolute and safe in an attribute\n"
    "  --headline-template-file FILE  the same, read from a file\n"
    "  --news-template TEXT         builds the News line from absolute field numbers\n"
    "  --news-template-file FILE    the same, read from a file\n"
    "  --base-url URL               the address a --page was read from, which %u1% makes links\n"
    "                               absolute against (default: the Data URL of --site)\n"
    "  --charset NAME               reads the page in this charset (utf-8, windows-1251,\n"
    "                               shift_jis, ...), whatever it declares; '' leaves it to\n"
    "                               the page (default: the charset of --site, else the page's\n"
    "                               byte-order mark, Content-Type header or <meta>, else\n"
    "                               UTF-8 when it is valid, else windows-1252)\n"
    "  --save-page FILE             writes the downloaded page to FILE as it came, to try it\n"
    "                               again later with --page (give --charset when the charset\n"
    "                               came from the Content-Type header, which the file lacks)\n"
    "  --explain                    says which charset the page was read in and why, then\n"
    "                               shows the walk piece by piece in the converted page: where\n"
    "                               each piece was found, why the first missing one was not,\n"
    "                               and what to change\n"
    "  --json                       one JSON object; bytes 0x80-0xFF come out as \\u00XX; with\n"
    "                               --explain the walk is its \"explain\" member\n"
    "\n"
    "Files are read byte for byte: a template written with CR LF line breaks matches\n"
    "only where the page has CR LF. Templates that are not UTF-8 (typed in a legacy code\n"
    "page) are walked over the page as downloaded, without converting it.\n"
    "\n"
    "A download that fails, and a site name that matches no site or several, are said\n"
    "on stderr and end the command with exit code 1.\n";

// The parser writes into these members by reference, so the struct must stay at one address from
// AddTryCommand until Try has run. The option pointers tell "not given" from "given empty":
// --charset '' leaves the string empty, as no option would, but its count is 1.
struct TryOptions {
  std::string page_file;
  std::string url;
  std::string site;
  std::string template_file;
  std::string headline_template;
  std::string headline_template_file;
  std::string news_template;
  std::string news_template_file;
  std::string save_page;
  std::string base_url;
  std::string charset;
  bool explain = false;
  bool json = false;

  // Given on the command line, as against left to the site.
  CLI::Option* page_given = nullptr;
  CLI::Option* url_given = nullptr;
  CLI::Option* site_given = nullptr;
  CLI::Option* template_given = nullptr;
  CLI::Option* headline_given = nullptr;
  CLI::Option* headline_file_given = nullptr;
  CLI::Option* news_given = nullptr;
  CLI::Option* news_file_given = nullptr;
  CLI::Option* save_given = nullptr;
  CLI::Option* base_url_given = nullptr;
  CLI::Option* charset_given = nullptr;
};

// What is taken from a site of the settings.
struct SiteTemplates {
  // Downloaded when neither --page nor --url is given; with --page it is the address links are
  // made absolute against, unless --base-url replaces it.
  std::string data_url;
  std::string page_template;
  std::string headline_template;
  std::string news_template;
  std::string charset;
};

// Exit code 2 stands for a command that cannot start as given: bad options, an input file that
// cannot be read, settings that do not load. Code 1 is for a site name without exactly one match,
// a failed download or a page that could not be saved.
int UsageError(const char* message) {
  std::fprintf(stderr, "tarvo try: %s\n\n%s", message, kUsage);
  return 2;
}

// Reads |path| into |bytes|; false after saying why.
bool ReadInput(const std::string& path, std::string& bytes) {
  std::string why;
  if (ReadFileContents(path, bytes, &why) == FileReadResult::Read) return true;
  std::fprintf(stderr, "tarvo try: cannot read '%s': %s\n", path.c_str(), why.c_str());
  return false;
}

// Copies the templates of the one site named |name|; the settings (and their lock) are
// let go before anything is downloaded. Returns an exit code, 0 when found.
int LoadSite(const std::string& name, SiteTemplates& out) {
  // Lives only in this function: the destructor runs on return, before Try goes on to the
  // download. What is needed later must therefore be copied into |out|, not pointed to.
  HeadlessSettings settings;
  if (!settings.LockAndLoad("try", SettingsLock::Use::Read)) return 2;
  std::size_t named = 0;
  auto sites = settings.collections.Sites();
  for (const auto& site : *sites) {
    if (site->Name != name) continue;
    // The loop goes on after a second match so that the message can give the full number. With
    // three sites of one name, named ends at 3 and |out| holds the first of them, which Try drops
    // because the code returned is 1.
    if (++named > 1) continue;
    out = SiteTemplates{site->DataUrl, site->Template, site->HeadlineTemplate, site->InternalNewsTemplate,
                        site->Charset};
  }
  if (named == 1) return 0;
  if (named == 0) {
    std::fprintf(stderr, "tarvo try: no site is named %s\n", Readable(name, true).c_str());
  } else {
    std::fprintf(stderr, "tarvo try: %zu sites are named %s; rename one of them first\n", named,
                 Readable(name, true).c_str());
  }
  return 1;
}

// Downloads |url| as a check would, giving the body as it came, its Content-Type and the
// address it was finally read from; false after saying why.
bool Download(const std::string& url, std::string& body, std::string& content_type, std::string& page_address) {
  PageFetcher fetcher;
  if (!fetcher.Fetch(url)) {
    std::fprintf(stderr, "tarvo try: cannot download %s: %s\n", Readable(url, true).c_str(),
                 fetcher.Report.Describe().c_str());
    return false;
  }
  // The three results are moved out of the fetcher, which ends with this function. They are set
  // only on success, so after a failure the caller's strings still hold what they held.
  body = std::move(fetcher.DownloadedBody);
  content_type = std::move(fetcher.ContentType);
  page_address = std::move(fetcher.PageAddress);
  return true;
}

bool SavePage(const std::string& path, std::string_view page) {
  AtomicFileWriter writer;
  // The order matters: the && chain stops at the first call that fails, and Commit is reached only
  // when the whole page was written. Error() then tells of the step that failed.
  if (writer.Open(path) && writer.Write(page) && writer.Commit()) {
    // A warning comes with a page that was saved, so it is printed but the result stays true and
    // the command goes on.
    if (!writer.Warning().empty()) {
      std::fprintf(stderr, "tarvo try: warning: saved the page to '%s', but %s\n", path.c_str(),
                   writer.Warning().c_str());
    }
    return true;
  }
  std::fprintf(stderr, "tarvo try: cannot save the page to '%s': %s\n", path.c_str(), writer.Error().c_str());
  return false;
}

template <typename Text>
void PrintList(const char* title, const std::vector<Text>& items) {
  // The count comes first, so an empty list still prints its title with 0. Items are numbered from
  // 1 because the templates count fields that way: the first field is %1%.
  std::printf("%s: %zu\n", title, items.size());
  for (std::size_t i = 0; i < items.size(); ++i) std::printf("%4zu  %s\n", i + 1, Readable(items[i]).c_str());
}

int Try(const TryOptions& options) {
  // Presence is judged by count(), not by the value, so an option given with an empty string still
  // counts as given.
  const bool from_site = options.site_given->count() > 0;
  const bool from_file = options.page_given->count() > 0;
  const bool from_url = options.url_given->count() > 0;
  // The combinations are checked before settings, files or the network are touched, so a wrong
  // command line costs nothing and leaves no file behind.
  if (!from_site && !from_file && !from_url)
    return UsageError("give the page with --page FILE, --url URL or --site NAME");
  if (!from_site && options.template_given->count() == 0) return UsageError("--template FILE is needed without --site");
  if (from_file && options.save_given->count() > 0)
    return UsageError("--save-page saves a download, not a --page file");
  if (!from_file && options.base_url_given->count() > 0) {
    return UsageError("--base-url is the address of a --page file; a download knows its own");
  }
  // A copy is checked, since the options are const here; the same copy is what DecodePage gets
  // further down.
  std::string chosen_charset = options.charset;
  if (std::string why; options.charset_given->count() > 0 && !AcceptCharsetName(chosen_charset, why)) {
    std::fprintf(stderr, "tarvo try: --charset: %s\n", why.c_str());
    return 2;
  }

  SiteTemplates site;
  if (from_site) {
    if (const int code = LoadSite(options.site, site); code != 0) return code;
  }
  // The site's templates are the starting values, empty without --site, and each option given then
  // replaces one of them whole. So --site NAME --news-template '' tries the site with an empty
  // News template, while leaving the option out keeps the site's.
  std::string page_template = site.page_template;
  std::string headline_template = site.headline_template;
  std::string news_template = site.news_template;
  if (options.template_given->count() > 0 && !ReadInput(options.template_file, page_template)) return 2;
  if (options.headline_given->count() > 0) headline_template = options.headline_template;
  if (options.headline_file_given->count() > 0 && !ReadInput(options.headline_template_file, headline_template)) {
    return 2;
  }
  if (options.news_given->count() > 0) news_template = options.news_template;
  if (options.news_file_given->count() > 0 && !ReadInput(options.news_template_file, news_template)) return 2;

  std::string body;
  std::string content_type;  // a saved page has none
  // A saved page of a site is taken as read from its Data URL; a saved page alone has
  // no address, so its relative links give no address.
  std::string page_address = options.base_url_given->count() > 0 ? options.base_url
                             : from_site                         ? site.data_url
                                                                 : std::string();
  // --page wins over the site's Data URL, and so does --url in the call below. With --site and
  // --url together the site gives the templates and charset, but its address is not downloaded.
  if (from_file) {
    if (!ReadInput(options.page_file, body)) return 2;
  } else {
    // A download overwrites page_address with the address finally read, so after a redirect links
    // are resolved against the new place and not against the one asked for.
    if (!Download(from_url ? options.url : site.data_url, body, content_type, page_address)) return 1;
    // Saved before decoding, so the file holds the raw bytes and a later --page run starts from
    // the same input. A failed save ends the command before any result is printed.
    if (options.save_given->count() > 0 && !SavePage(options.save_page, body)) return 1;
  }
  // An empty --charset leaves the page to declare its own, whatever the site names.
  const bool charset_given = options.charset_given->count() > 0;
  // Both choices are strings that live until Try returns, so the reference stays valid. The test
  // is again on presence: with a site set to windows-1251, --charset '' passes an empty override.
  const std::string& charset_override = charset_given ? chosen_charset : site.charset;
  // Pieces are compared with the page as bytes, so page and templates must be in one encoding.
  // Templates in a legacy code page leave the page unconverted; all three are looked at, as the
  // choice holds for the page as a whole.
  const PageText decoded = DecodePage(body, content_type, charset_override,
                                      TemplatesInLegacyCodePage(page_template, headline_template, news_template));
  // Said only when the header decided: a byte-order mark or a <meta> is part of the body and stays
  // in the saved file. It goes to stderr, so --json output remains one object.
  if (options.save_given->count() > 0 && decoded.Charset.source == CharsetSource::Header) {
    std::fprintf(stderr,
                 "tarvo try: note: the page is in %s by its Content-Type header, which '%s' does not keep: "
                 "try it with --page and --charset %s\n",
                 std::string(decoded.Charset.encoding->name).c_str(), options.save_page.c_str(),
                 std::string(decoded.Charset.encoding->name).c_str());
  }
  const std::string& page = decoded.Text;

  // The fields come first, since headlines and news are built from them by number. A change in the
  // page template's captures shifts the numbers the other two templates refer to.
  const FieldList fields = MatchFields(page, page_template);
  const std::vector<std::string> headlines = BuildHeadlines(headline_template, fields, page_address);
  const std::string news = BuildNews(news_template, fields, page_address);
  std::optional<TemplateExplanation> explanation;
  // The explanation is a walk of its own, made only on request, and must get the same page and
  // template as MatchFields or its steps would not account for the fields shown.
  if (options.explain) explanation = ExplainTemplate(page, page_template);
  // The reason given here is used only when the override decided the charset; for another source
  // CharsetAccountOf takes the description of that source.
  const CharsetAccount charset =
      CharsetAccountOf(decoded, charset_given ? "as --charset names it" : "as the site names it");

  if (options.json) {
    JsonWriter json;
    json.BeginObject().Key("fields").BeginArray();
    for (const auto& field : fields) json.String(field);
    json.EndArray().Key("headlines").BeginArray();
    for (const std::string& headline : headlines) json.String(headline);
    json.EndArray().Key("news").String(news);
    // Key("explain") is written first because AppendExplanationJson starts with a bare BeginObject
    // and needs a key waiting for it. Without --explain the member is absent, not null.
    if (explanation) AppendExplanationJson(json.Key("explain"), *explanation, charset);
    json.EndObject();
    std::fwrite(json.text().data(), 1, json.text().size(), stdout);
    std::fputc('\n', stdout);
  } else {
    PrintList("fields", fields);
    PrintList("headlines", headlines);
    std::printf("news: %s\n", Readable(news).c_str());
    if (explanation) {
      std::fputc('\n', stdout);
      PrintExplanation(stdout, *explanation, charset, page, page_template);
    }
  }
  // A template that finds nothing also ends with 0: empty lists are an answer, and only a step
  // that could not be carried out gives another code.
  return 0;
}

}  // namespace

CommandRun AddTryCommand(CLI::App& app) {
  CLI::App* command = AddCommand(app, "try", "test page and headline templates on a saved or downloaded page", kUsage);
  // Shared, not local: the parser fills the members after this function has returned. The closure
  // copies the pointer, not the struct, so it keeps alive and reads the very object the options
  // were bound to.
  auto options = std::make_shared<TryOptions>();
  options->page_given = command->add_option("--page", options->page_file);
  // Only --page and --url shut each other out here. Either may go with --site, so what depends on
  // several options at once is checked in Try.
  options->url_given = command->add_option("--url", options->url)->excludes(options->page_given);
  options->site_given = command->add_option("--site", options->site);
  options->template_given = command->add_option("--template", options->template_file);
  options->headline_given = command->add_option("--headline-template", options->headline_template);
  options->headline_file_given = command->add_option("--headline-template-file", options->headline_template_file)
                                     ->excludes(options->headline_given);
  options->news_given = command->add_option("--news-template", options->news_template);
  options->news_file_given =
      command->add_option("--news-template-file", options->news_template_file)->excludes(options->news_given);
  options->save_given = command->add_option("--save-page", options->save_page);
  options->base_url_given = command->add_option("--base-url", options->base_url);
  options->charset_given = command->add_option("--charset", options->charset);
  command->add_flag("--explain", options->explain);
  command->add_flag("--json", options->json);
  return [=] { return Try(*options); };
}
