/*
 * Writes a site's templates from headline texts, either for a site being added or for one whose
 * page changed. SuggestForSite downloads the page and fills the caller's Site, which it leaves to
 * the caller to save. Repair works from a copy of the saved site: it takes the earlier headlines
 * as examples, builds new templates on today's page, prints old and new side by side and, once
 * told to, loads the settings again to store them. The settings are loaded twice because they are
 * not held during the download and the question; the second load is compared with the copy before
 * anything is written.
 */
#include "cli/site_examples.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

#include "cli/command_line.h"
#include "cli/console.h"
#include "cli/headless_settings.h"
#include "cli/readable_text.h"
#include "cli/suggest_page.h"
#include "cli/suggestion_output.h"
#include "engine/headline_bookkeeping.h"
#include "templates/reference_template.h"
#include "templates/template_matching.h"
#include "templates/template_repair.h"
#include "templates/visible_text.h"

namespace {

constexpr const char* kRepairUsage =
    "usage: tarvo site repair NAME [--page FILE] [--charset NAME] [--yes]\n"
    "\n"
    "Writes new templates for the site named exactly NAME when its page changed and a\n"
    "check now finds nothing, or far fewer headlines: the headlines of its last check\n"
    "that found any (the newest five that still stand on the page) are the examples of\n"
    "a suggestion on today's page. The old and the new templates are shown, and the\n"
    "headlines before beside those the new templates give now.\n"
    "\n"
    "  --page FILE      today's page, as downloaded, instead of the site's Data URL\n"
    "  --charset NAME   the page's encoding, in place of what the page says of itself\n"
    "  --yes            save the new templates without asking\n"
    "\n"
    "Without --yes the command asks before it saves when it reads from a terminal, and\n"
    "otherwise saves nothing. A site without headlines from an earlier check, or none\n"
    "of whose headlines stand on the page, ends the command with exit code 1.\n";

constexpr std::size_t kColumn = 38;  // characters of a headline in the side-by-side list

// |text| in at most |width| characters, "…" where it was cut.
std::string Fitted(const std::string& text, std::size_t width) {
  // Cut and measured after Readable, since its result is what fills the column. The loop stops at
  // the start of the last character that fits, because only the rest of the text tells whether
  // that place goes to the character or to the ellipsis.
  std::string shown = Readable(text);
  std::size_t characters = 0;
  std::size_t at = 0;
  for (; at < shown.size(); ++at) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character. Skipping them counts characters
    // instead of bytes and keeps a cut from falling inside one.
    if ((static_cast<unsigned char>(shown[at]) & 0xC0) == 0x80) continue;
    if (characters == width - 1) break;
    ++characters;
  }
  if (at < shown.size()) {
    std::size_t rest = 0;
    for (std::size_t i = at; i < shown.size(); ++i) rest += (static_cast<unsigned char>(shown[i]) & 0xC0) != 0x80;
    // With a width of 38, a text of 40 characters stops after 37 with 3 left, so it is cut there
    // and the ellipsis is the 38th. A text of exactly 38 has 1 left, which fits, and stays whole.
    if (rest > 1) {
      shown = shown.substr(0, at) + "\xE2\x80\xA6";
      ++characters;
    } else {
      characters += rest;
    }
  }
  // Padded by hand because a printf width counts bytes, which would shift the second column after
  // an accented letter or the ellipsis.
  if (characters < width) shown.append(width - characters, ' ');
  return shown;
}

void PrintTemplates(const char* when, const std::string& page_template, const std::string& headline_template,
                    const std::string& news_template) {
  std::printf("%s page template:\n%s\n", when, Readable(page_template).c_str());
  std::printf("%s headline template: %s\n", when, Readable(headline_template).c_str());
  std::printf("%s news template: %s\n\n", when, Readable(news_template).c_str());
}

// Filled by the parser through the bindings AddRepairVerb makes. page_given is the option itself,
// whose count tells whether --page was given at all, whatever its value.
struct RepairOptions {
  std::string name;
  std::string page_file;
  std::string charset;
  bool yes = false;
  CLI::Option* page_given = nullptr;
};

// Only the first character decides, so "yes" counts as y. A bare Enter and the end of input both
// mean no.
bool AskToSave(const std::string& name) {
  std::printf("save the new templates of '%s'? [y/N] ", Readable(name).c_str());
  // The prompt ends without a newline, so it could stay in the buffer while fgets waits.
  std::fflush(stdout);
  char answer[16] = {};
  if (std::fgets(answer, sizeof answer, stdin) == nullptr) return false;
  return answer[0] == 'y' || answer[0] == 'Y';
}

// Returns the exit code: 2 for an unknown charset label, or settings or a page file that cannot be
// read; 1 when the site, the download, the suggestion or the save fails; 0 otherwise, also when
// the user declines to save.
int Repair(const RepairOptions& options) {
  const std::string command = "site repair";
  if (!CharsetLabelIsKnown(command, options.charset)) return 2;
  // The settings are read, and let go while the page is downloaded.
  Site site;
  {
    HeadlessSettings settings;
    if (!settings.LockAndLoad(command, SettingsLock::Use::Read)) return 2;
    std::size_t named = 0;
    auto sites = settings.collections.Sites();
    for (const auto& candidate : *sites) {
      if (candidate->Name != options.name) continue;
      // A copy, because site is used long after settings has gone. Counting goes on past the first
      // match so that two sites of one name are refused instead of the first being repaired.
      if (++named == 1) site = *candidate;
    }
    if (named != 1) {
      std::fprintf(stderr, named == 0 ? "tarvo %s: no site is named '%s'\n"
                                      : "tarvo %s: more than one site is named '%s'; rename one of them first\n",
                   command.c_str(), Readable(options.name).c_str());
      return 1;
    }
  }
  std::vector<std::string> before = ExampleTextsOf(site);
  // Without stored example texts, the headlines saved with the site serve instead, as visible text
  // without markup; those with nothing visible are dropped.
  if (before.empty()) {
    for (const Headline& headline : site.Headlines) {
      std::string text = VisibleText(headline.Text);
      if (!text.empty()) before.push_back(std::move(text));
    }
  }
  if (before.empty()) {
    std::fprintf(stderr,
                 "tarvo %s: site '%s' has no headlines of an earlier check to repair from; give one with "
                 "'tarvo suggest --site NAME --example TEXT'\n",
                 command.c_str(), Readable(options.name).c_str());
    return 1;
  }

  // The site's own charset unless --charset names another.
  const std::string& charset = options.charset.empty() ? site.Charset : options.charset;
  SuggestPage page;
  if (options.page_given->count() > 0) {
    if (!ReadSuggestPage(command, options.page_file, charset, page)) return 2;
    // A page from a file brings no address, so the one kept with the site, or else its Data URL,
    // is what links are resolved against.
    page.Address = site.PageAddress.empty() ? site.DataUrl : site.PageAddress;
  } else if (!DownloadSuggestPage(command, site.DataUrl, charset, page)) {
    return 1;
  }

  // The old templates run on the same page, so the count printed below compares like with like.
  const std::size_t old_now =
      BuildHeadlines(site.HeadlineTemplate, MatchFields(page.Text, site.Template), page.Address).size();
  const TemplateRepair repair = RepairTemplate(page.Text, before, page.Address);
  // Refers into repair, which therefore has to live as long as s is used, down to the save.
  const TemplateSuggestion& s = repair.Suggestion;
  if (!s.Found) {
    std::fprintf(stderr, "tarvo %s: no new templates for '%s': %s\n", command.c_str(), Readable(options.name).c_str(),
                 s.Missing.Reason.c_str());
    return 1;
  }

  std::printf("site '%s': its templates give %zu %s on the page now; the examples are the newest of its last %zu "
              "headlines that stand there\n",
              Readable(options.name).c_str(), old_now, old_now == 1 ? "headline" : "headlines", before.size());
  std::printf("examples:");
  for (const std::string& example : repair.Examples) std::printf(" %s", Readable(example, true).c_str());
  std::printf("\n\n");
  PrintTemplates("old", site.Template, site.HeadlineTemplate, site.InternalNewsTemplate);
  PrintTemplates("new", s.PageTemplate, s.HeadlineTemplate, s.NewsTemplate);
  std::printf("%zu %s; written %zu times; %zu of the %zu newest headlines that stand on the page come back\n",
              s.Stories, s.Stories == 1 ? "story" : "stories", s.Copies, repair.Recovered, repair.OnPage.size());
  std::printf("      %s  %s\n", Fitted("before", kColumn).c_str(), "now");
  // Rows pair the two lists by position only, so one row need not show the same story twice. With
  // 14 headlines before and 10 now there are 14 rows, the last four empty on the right.
  const std::size_t rows = std::max(before.size(), s.Texts.size());
  for (std::size_t i = 0; i < rows; ++i) {
    const std::string left = i < before.size() ? before[i] : "";
    const std::string right = i < s.Texts.size() ? s.Texts[i] : "";
    std::printf("%4zu  %s  %s\n", i + 1, Fitted(left, kColumn).c_str(), Readable(right).c_str());
  }
  for (const LeftOutBlock& block : s.LeftOut) {
    std::printf("check: %s: %s\n", Readable(block.What).c_str(), Readable(block.Reason).c_str());
  }

  if (!options.yes) {
    // With no one to answer, the command acts as a preview: it saves nothing and still ends with
    // 0.
    if (!StandardInputIsTerminal()) {
      std::printf("nothing was saved; run again with --yes to save the new templates\n");
      return 0;
    }
    if (!AskToSave(options.name)) {
      std::printf("nothing was saved\n");
      return 0;
    }
  }
  // Loaded afresh after the answer, this time not just for reading, so the save starts from the
  // settings as they are now and not as they were before the download.
  HeadlessSettings settings;
  if (!settings.LockAndLoad(command)) return 2;
  // Null until a name matches. The test below looks at named first, so a null pointer is never
  // followed.
  Site* saved = nullptr;
  std::size_t named = 0;
  {
    auto sites = settings.collections.Sites();
    for (const auto& candidate : *sites) {
      if (candidate->Name == options.name && ++named == 1) saved = candidate.get();
    }
  }
  // Another command or the program may have changed the site meanwhile: never over it.
  if (named != 1 || saved->Template != site.Template || saved->HeadlineTemplate != site.HeadlineTemplate ||
      saved->InternalNewsTemplate != site.InternalNewsTemplate) {
    std::fprintf(stderr, "tarvo %s: site '%s' changed while the page was read; nothing was saved\n", command.c_str(),
                 Readable(options.name).c_str());
    return 1;
  }
  // Only the three templates are replaced; the site's other fields stay as just loaded.
  saved->Template = s.PageTemplate;
  saved->HeadlineTemplate = s.HeadlineTemplate;
  saved->InternalNewsTemplate = s.NewsTemplate;
  if (!settings.SaveOrSay(command)) return 1;
  std::printf("repaired site '%s'\n", Readable(options.name).c_str());
  return 0;
}

}  // namespace

// Each --example takes a single value, so words after it are left for the verb's other arguments.
// The parser writes into options later, so it must outlive the parsing.
void AddExampleOptions(CLI::App& add_verb, ExampleOptions& options) {
  add_verb.add_option("--example", options.examples)->allow_extra_args(false);
  add_verb.add_flag("--dry-run", options.dry_run);
}

// Returns 2 for too many examples and 1 when the download or the suggestion fails. site is
// untouched in those cases, as its fields are set only once templates were found. dry_run is not
// looked at here.
int SuggestForSite(const std::string& command, Site& site, const ExampleOptions& options) {
  if (options.examples.size() > 2) {
    std::fprintf(stderr, "tarvo %s: give one or two --example\n", command.c_str());
    return 2;
  }
  // The page is read in the site's own charset (--charset, a field of the site) when it names one.
  SuggestPage page;
  if (!DownloadSuggestPage(command, site.DataUrl, site.Charset, page)) return 1;
  const TemplateSuggestion s = SuggestTemplate(page.Text, options.examples, page.Address);
  if (!s.Found) {
    PrintMissingExample(command, s, options.examples);
    return 1;
  }
  PrintSuggestion(s);
  std::printf("\n");
  site.Template = s.PageTemplate;
  site.HeadlineTemplate = s.HeadlineTemplate;
  site.InternalNewsTemplate = s.NewsTemplate;
  // Kept so that a later repair with --page has an address to resolve links against.
  site.PageAddress = page.Address;
  // Stores the texts of all suggested headlines, not just the one or two examples given, which
  // leaves a later repair more to work from.
  SetExampleTexts(site, s.Texts);
  return 0;
}

// The options are shared with the returned function because parsing fills them after this call has
// returned. The function gives -1 when the command line did not name this verb, which no exit code
// of Repair can be mistaken for.
CommandRun AddRepairVerb(CLI::App& site_command) {
  CLI::App* verb = AddCommand(site_command, "repair", "new templates for a site whose page changed", kRepairUsage);
  auto options = std::make_shared<RepairOptions>();
  verb->add_option("NAME", options->name)->required();
  options->page_given = verb->add_option("--page", options->page_file);
  verb->add_option("--charset", options->charset);
  verb->add_flag("--yes", options->yes);
  return [=]() -> int { return verb->parsed() ? Repair(*options) : -1; };
}
