/*
 * Runs two tools on what the site dialog's boxes hold now, not on the stored site. Each takes its
 * input, downloads the page through Download, decodes it using charset_ and shows an account in
 * result_. FindFromExample goes from headlines to templates, while TestTemplates goes from
 * templates to headlines. SetCharset has to come before either one, since charset_ decides how the
 * page's bytes are read. An accepted suggestion changes only the boxes, so the site still waits
 * for the site dialog's own OK.
 */
#include "dialogs/site_template_tools.h"

#include "engine/page_text.h"

#include <string>
#include <vector>

#include "cli/try_explain.h"
#include "fetch/charset.h"
#include "resources/resource.h"
#include "shell/resource_text.h"
#include "templates/reference_template.h"
#include "templates/suggestion_text.h"
#include "templates/template_explain.h"
#include "templates/template_matching.h"
#include "templates/template_suggestion.h"

void SiteTemplateTools::AddToSystemMenu(HWND dialog) {
  // FALSE asks for the window's own copy of the menu, which may be changed; TRUE would reset it to
  // the standard one.
  HMENU menu = ::GetSystemMenu(dialog, FALSE);
  if (menu == nullptr) return;
  ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuA(menu, MF_STRING, IDM_SITE_FIND_TEMPLATE, ResourceText(IDS_FIND_TEMPLATE_ITEM).c_str());
  ::AppendMenuA(menu, MF_STRING, IDM_SITE_TEST_TEMPLATES, ResourceText(IDS_TEST_TEMPLATES_ITEM).c_str());
}

bool SiteTemplateTools::Download(HWND dialog, const std::string& caption, PageDownloadDialog::Result& page) {
  std::string url;
  GetDlgItemString(dialog, IDC_SITE_DATA_URL, url);
  page = download_.Download(dialog, url);
  // A cancel is tested before a failure because the user caused it and needs no message; only a
  // failed download is explained.
  if (page.Cancelled) return false;
  if (!page.Complete) {
    result_.Show(dialog, caption, ResourceText(IDS_DOWNLOAD_FAILED, {url, page.Why}), false);
    return false;
  }
  return true;
}

void SiteTemplateTools::FindFromExample(HWND dialog) {
  const std::string caption = ResourceText(IDS_FIND_TEMPLATE_CAPTION);
  std::vector<std::string> examples;
  // The examples are asked for first, so leaving that dialog costs no download.
  if (!examples_.Ask(dialog, examples)) return;
  PageDownloadDialog::Result page;
  if (!Download(dialog, caption, page)) return;
  // Read in its charset, as a check and the command's suggestion read it: the example was
  // typed in UTF-8 whatever the page's encoding.
  const std::string text = DecodePage(page.Page, page.ContentType, charset_, false).Text;
  const TemplateSuggestion suggestion = SuggestTemplate(text, examples, page.Address);
  if (!suggestion.Found) {
    const MissingExample& missing = suggestion.Missing;
    // Example counts from 1, and a number outside the list falls back to the first entry. With two
    // examples, 2 gives index 1, while 0 or 3 gives index 0. The list must hold at least one entry
    // for that index to be valid.
    const std::size_t which = missing.Example >= 1 && missing.Example <= examples.size() ? missing.Example - 1 : 0;
    std::string account = ResourceText(IDS_NO_EXAMPLE_FOUND, {examples[which], missing.Reason});
    if (!missing.Nearest.empty()) account += "\n\n" + ResourceText(IDS_NEAREST_TEXT, {missing.Nearest});
    result_.Show(dialog, caption, account, false);
    return;
  }
  // Declining the offer returns here, before the boxes are touched, so the user's own templates
  // stay.
  if (!result_.Show(dialog, caption, SuggestionText(suggestion), true)) return;
  ::SetDlgItemTextA(dialog, IDC_SITE_TEMPLATE, suggestion.PageTemplate.c_str());
  ::SetDlgItemTextA(dialog, IDC_SITE_HEADLINE_TEMPLATE, suggestion.HeadlineTemplate.c_str());
  ::SetDlgItemTextA(dialog, IDC_SITE_NEWS_TEMPLATE, suggestion.NewsTemplate.c_str());
}

void SiteTemplateTools::TestTemplates(HWND dialog) {
  const std::string caption = ResourceText(IDS_TEST_TEMPLATES_CAPTION);
  std::string page_template;
  std::string headline_template;
  std::string news_template;
  GetDlgItemString(dialog, IDC_SITE_TEMPLATE, page_template);
  GetDlgItemString(dialog, IDC_SITE_HEADLINE_TEMPLATE, headline_template);
  GetDlgItemString(dialog, IDC_SITE_NEWS_TEMPLATE, news_template);
  PageDownloadDialog::Result page;
  if (!Download(dialog, caption, page)) return;
  // The page as a check sees it: in UTF-8, unless the templates are in a legacy code page.
  const PageText decoded = DecodePage(page.Page, page.ContentType, charset_,
                                      TemplatesInLegacyCodePage(page_template, headline_template, news_template));
  // The fields matched here feed both the headlines and the news, so a page template that matches
  // nothing affects both.
  const FieldList fields = MatchFields(decoded.Text, page_template);
  const std::vector<std::string> headlines = BuildHeadlines(headline_template, fields, page.Address);
  const std::string news = BuildNews(news_template, fields, page.Address);
  std::string account = ResourceText(IDS_TEMPLATES_GIVE, {std::to_string(headlines.size()), news}) + "\n\n";
  for (std::size_t i = 0; i < headlines.size(); ++i) account += std::to_string(i + 1) + "  " + headlines[i] + "\n";
  // How the page template walked the page is added only when no headline came out; otherwise the
  // numbered list is the whole answer.
  if (headlines.empty()) {
    const CharsetAccount charset = CharsetAccountOf(decoded, "as the site names it");
    account += ExplanationText(ExplainTemplate(decoded.Text, page_template), charset, decoded.Text, page_template);
  }
  result_.Show(dialog, caption, account, false);
}

bool SiteTemplateTools::CancelOpen() {
  // The innermost first: the result or the download stands over the examples.
  for (ModalDialog* open : std::initializer_list<ModalDialog*>{&result_, &download_, &examples_}) {
    // Stops at the first dialog that Cancel ended, so one call closes one dialog and leaves those
    // below it open.
    if (open->Cancel()) return true;
  }
  return false;
}
