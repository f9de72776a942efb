/*
 * Turns one or two headline texts into a site's three templates and prints them, saving nothing.
 * Suggest first settles that the options fit together, then gets the page from a file, a URL or
 * the Data URL of a named site, and hands its text and address to SuggestTemplate. The result is
 * printed as text or as one JSON object, and a failed search is reported with the nearest text
 * found. The cheap checks come first, so a wrong command line costs no download.
 */
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/headless_settings.h"
#include "cli/json_writer.h"
#include "cli/readable_text.h"
#include "cli/suggest_page.h"
#include "cli/suggestion_output.h"
#include "templates/template_suggestion.h"

namespace {

constexpr const char* kUsage =
    "usage: tarvo suggest (--page FILE | --url URL | --site NAME) --example TEXT\n"
    "                     [--example TEXT] [--charset NAME] [--base-url URL] [--json]\n"
    "\n"
    "Writes a site's three templates from one headline as the page shows it: copy a\n"
    "story's text from the browser, and the command finds it in the page, finds the\n"
    "stories of the same list, and writes the page template, the headline template and\n"
    "the News template that take them all, then shows the headlines they give.\n"
    "\n"
    "  --page FILE      the page, as downloaded (raw bytes)\n"
    "  --url URL        downloads the page from URL (http or https) as a check does\n"
    "  --site NAME      downloads the Data URL of the site of exactly that name in\n"
    "                   \"tarvo.cfg\" (read, never saved)\n"
    "  --example TEXT   one story's text as a browser shows it; tags, character\n"
    "                   references, white space and letter case in the page do not\n"
    "                   stop it from being found. A second --example, another story of\n"
    "                   the same list, settles which list is meant\n"
    "  --charset NAME   the page's encoding, in place of what the page says of itself\n"
    "  --base-url URL   the address a --page was read from, which the headlines' links\n"
    "                   are made absolute against\n"
    "  --json           one JSON object: template, headline_template, news_template,\n"
    "                   stories, copies, links, from_script, headlines (their texts),\n"
    "                   addresses, left_out and charset; bytes 0x80-0xFF come out as\n"
    "                   \\u00XX\n"
    "\n"
    "The page template holds the story's pattern once per story found and a quarter more\n"
    "(at least 5), so that a page with more stories tomorrow is still covered. Lines\n"
    "starting with \"check:\" name what was left out or came along.\n"
    "\n"
    "An example that is not in the page ends the command with exit code 1, naming the\n"
    "nearest text that is and why it was not taken; so do a download that fails and a\n"
    "site name that matches no site or several.\n";

// Filled by the parser through the bindings in AddSuggestCommand. The *_given pointers are the
// options themselves: their count tells an option that was left out from one given with an empty
// value, which the strings alone cannot.
struct SuggestOptions {
  std::string page_file;
  std::string url;
  std::string site;
  std::vector<std::string> examples;
  std::string charset;
  std::string base_url;
  bool json = false;
  CLI::Option* page_given = nullptr;
  CLI::Option* url_given = nullptr;
  CLI::Option* site_given = nullptr;
  CLI::Option* base_url_given = nullptr;
};

// Prints the message with the whole usage text after it and returns 2, so that a caller can return
// its result directly.
int UsageError(const char* message) {
  std::fprintf(stderr, "tarvo suggest: %s\n\n%s", message, kUsage);
  return 2;
}

// The Data URL of the one site named |name|; the settings are let go before the download.
int SiteAddress(const std::string& name, std::string& url) {
  // Local to this function, so the settings are gone by the time the caller starts the download.
  HeadlessSettings settings;
  if (!settings.LockAndLoad("suggest", SettingsLock::Use::Read)) return 2;
  std::size_t named = 0;
  auto sites = settings.collections.Sites();
  for (const auto& site : *sites) {
    if (site->Name != name) continue;
    // url is set at the first match, before it is known whether others follow, so the caller may
    // use it only when the result is 0.
    if (++named == 1) url = site->DataUrl;
  }
  if (named == 1) return 0;
  if (named == 0) {
    std::fprintf(stderr, "tarvo suggest: no site is named %s\n", Readable(name, true).c_str());
  } else {
    std::fprintf(stderr, "tarvo suggest: %zu sites are named %s; rename one of them first\n", named,
                 Readable(name, true).c_str());
  }
  return 1;
}

int Suggest(const SuggestOptions& options) {
  const bool from_file = options.page_given->count() > 0;
  const bool from_url = options.url_given->count() > 0;
  const bool from_site = options.site_given->count() > 0;
  // Adds up the sources given: --page together with --url makes 2 and none at all makes 0, and
  // both are refused.
  if (int{from_file} + int{from_url} + int{from_site} != 1) {
    return UsageError("give the page with one of --page FILE, --url URL or --site NAME");
  }
  if (options.examples.empty()) return UsageError("give a story's text with --example TEXT");
  if (options.examples.size() > 2) return UsageError("give one or two --example");
  // A file is the one source without an address of its own. For a download the option is refused
  // and not silently ignored.
  if (!from_file && options.base_url_given->count() > 0) {
    return UsageError("--base-url is the address of a --page file; a download knows its own");
  }
  // Checked before the page is fetched, so a mistyped label is reported without waiting for a
  // download.
  if (!CharsetLabelIsKnown("suggest", options.charset)) return 2;

  SuggestPage page;
  if (from_file) {
    // An unreadable file ends with 2, like other wrong arguments, while a failed download below
    // ends with 1.
    if (!ReadSuggestPage("suggest", options.page_file, options.charset, page)) return 2;
    // Empty when --base-url was not given.
    page.Address = options.base_url;
  } else {
    std::string url = options.url;
    if (from_site) {
      // Passes on the code from SiteAddress, which has already printed why: 2 for the settings, 1
      // for a name that matches no site or several.
      if (const int code = SiteAddress(options.site, url); code != 0) return code;
    }
    if (!DownloadSuggestPage("suggest", url, options.charset, page)) return 1;
  }

  const TemplateSuggestion suggestion = SuggestTemplate(page.Text, options.examples, page.Address);
  if (!suggestion.Found) {
    PrintMissingExample("suggest", suggestion, options.examples);
    // With --json a failed search still yields an object, with found set to false, so a script can
    // read the reason and the nearest text instead of having only the exit code.
    if (options.json) {
      JsonWriter json;
      json.BeginObject()
          .Key("found").Bool(false)
          .Key("example").Number(static_cast<long long>(suggestion.Missing.Example))
          .Key("in_page").Bool(suggestion.Missing.InPage)
          .Key("nearest").String(suggestion.Missing.Nearest)
          .Key("reason").String(suggestion.Missing.Reason)
          .EndObject();
      std::printf("%s\n", json.text().c_str());
    }
    return 1;
  }
  if (options.json) {
    JsonWriter json;
    // found comes first in both outcomes, so a reader can tell them apart by one key.
    // AppendSuggestionJson adds the rest to the same open object.
    json.BeginObject().Key("found").Bool(true);
    AppendSuggestionJson(json, suggestion, page);
    json.EndObject();
    std::printf("%s\n", json.text().c_str());
  } else {
    PrintSuggestion(suggestion);
  }
  return 0;
}

}  // namespace

// The options live in a shared pointer held by the returned function, since the parser writes to
// them after this call returns and Suggest reads them later still.
CommandRun AddSuggestCommand(CLI::App& app) {
  CLI::App* command = AddCommand(app, "suggest", "write the templates from one headline's text", kUsage);
  auto options = std::make_shared<SuggestOptions>();
  options->page_given = command->add_option("--page", options->page_file);
  options->url_given = command->add_option("--url", options->url);
  options->site_given = command->add_option("--site", options->site);
  // One value for each --example, repeated for a second. Without this a list option would also
  // take the words that follow, so an unquoted headline would turn into several examples.
  command->add_option("--example", options->examples)->allow_extra_args(false);
  command->add_option("--charset", options->charset);
  options->base_url_given = command->add_option("--base-url", options->base_url);
  command->add_flag("--json", options->json);
  return [=] { return Suggest(*options); };
}
