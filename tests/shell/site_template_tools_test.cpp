// The site dialog's system menu tools, driven as a user drives them, on pages of the
// scripted server: each answer waits in a stall until the download dialog is seen, and
// each step waits for the dialog it is meant for (one that ends may still be shown for a
// tick while the next one opens).
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialogs/program_dialogs.h"
#include "dialogs/site_dialog.h"
#include "resources/resource.h"
#include "tests/shell/gui_helpers.h"
#include "tests/support/scripted_http_server.h"

using gui_test::DialogDriver;

namespace {

// Runs each step on the first visible, enabled dialog of this thread that has the step's
// control, a tick of a thread timer apart; dialogs without it are passed over.
class ToolDriver {
 public:
  struct Step {
    int control;  // the dialog must have it: IDC_SITE_DATA_URL, IDC_EXAMPLE_FIRST, ...
    std::function<void(HWND)> run;
  };
  // A timer without a window posts to this thread's queue, so its ticks are delivered by whichever
  // dialog loop is running. The driver must therefore exist before the blocking Show call, and its
  // steps run inside that call.
  explicit ToolDriver(std::vector<Step> steps) : steps_(std::move(steps)) {
    // The timer callback is given no pointer of the caller's, so the driver is found through this
    // static. That allows one ToolDriver at a time.
    current_ = this;
    timer_ = ::SetTimer(nullptr, 0, 10, &ToolDriver::OnTimer);
  }
  ~ToolDriver() {
    ::KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  // The static holds this object's address and the destructor kills its timer, so a copy would end
  // the original's ticks.
  ToolDriver(const ToolDriver&) = delete;
  ToolDriver& operator=(const ToolDriver&) = delete;

  bool done() const { return next_ == steps_.size(); }

 private:
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    // Ticks still arriving after the last step must not reach Find, which would index past the end
    // of steps_.
    if (current_ != nullptr && !current_->done()) {
      ::EnumThreadWindows(::GetCurrentThreadId(), &ToolDriver::Find, reinterpret_cast<LPARAM>(current_));
    }
  }
  static BOOL CALLBACK Find(HWND window, LPARAM self) {
    // A longer class name is cut to fit, which does no harm: a cut name has 15 characters and
    // cannot equal the seven of "#32770", the class of Windows dialogs.
    char class_name[16] = {};
    ::GetClassNameA(window, class_name, sizeof class_name);
    auto* driver = reinterpret_cast<ToolDriver*>(self);
    const Step& step = driver->steps_[driver->next_];
    // A modal dialog disables its owner, so the enabled check passes over the site dialog while a
    // tool's dialog stands on it, although both are visible.
    if (lstrcmpA(class_name, "#32770") != 0 || !::IsWindowVisible(window) || !::IsWindowEnabled(window) ||
        ::GetDlgItem(window, step.control) == nullptr) {
      return TRUE;
    }
    ++driver->next_;  // first: the step may end the dialog, whose loop then runs no further ticks
    // The reference stays good although next_ has moved on, since steps_ is not changed after
    // construction. If the step runs a message loop of its own, a tick there already looks for the
    // following step.
    step.run(window);
    // Ends the enumeration, so a tick runs one step at most, even when another open dialog would
    // suit the next one.
    return FALSE;
  }

  std::vector<Step> steps_;
  // Index of the step being waited for; equal to the number of steps once all have been started.
  std::size_t next_ = 0;
  UINT_PTR timer_ = 0;
  static ToolDriver* current_;
};
ToolDriver* ToolDriver::current_ = nullptr;

// A dialog is recognised by a control that it has, so these four stand for the site, example,
// download and result dialogs in the step lists.
constexpr int kSite = IDC_SITE_DATA_URL;
constexpr int kExamples = IDC_EXAMPLE_FIRST;
constexpr int kDownload = IDC_DOWNLOAD_TEXT;
constexpr int kResult = IDC_RESULT_TEXT;

// Two lists on purpose: the menu has two links and the news three, so the counts in the report
// tell which list was taken. The second story has a tag inside its text, so an example typed as
// plain words must be matched across markup.
const std::string kPage =
    "<html><body><ul class=\"menu\"><li><a href=\"/\">Home</a></li><li><a href=\"/w\">World</a></li></ul>\n"
    "<ul class=\"news\"><li><a href=\"/1\">Harbour bridge opens</a></li>\n"
    "<li><a href=\"/2\">Tram line <b>extended</b></a></li>\n<li><a href=\"/3\">Ferry strike ends</a></li></ul>\n"
    "</body></html>\n";

// The page, held back in a stall until the test lets it go.
HttpScript StalledPage(const std::string& body) {
  // The head goes out at once with the full length, but the body waits, so the download has begun
  // and cannot finish before ReleaseStalls.
  return HttpScript()
      .Head(200, "OK", {{"Content-Type", "text/html"}, {"Content-Length", std::to_string(body.size())},
                        {"Connection", "close"}})
      .Stall()
      .Send(body);
}

void SetText(HWND dialog, int control, const std::string& text) { ::SetDlgItemTextA(dialog, control, text.c_str()); }
// Posted, not sent: the step returns at once and the dialog's loop takes up the command later. A
// sent message would keep the timer callback waiting until the command had been handled.
void Choose(HWND dialog, UINT item) { ::PostMessageA(dialog, WM_SYSCOMMAND, item, 0); }

Site SiteAt(const std::string& url) {
  // The template values are easy to recognise, so a test can tell a field that was left alone from
  // one that a tool filled in.
  Site site;
  site.Name = "Daily";
  site.DataUrl = url;
  site.Template = "<p>%i</p>";
  site.HeadlineTemplate = "%n1%";
  site.InternalNewsTemplate = "old";
  return site;
}

TEST(SiteTemplateTools, TheSystemMenuOffersBothTools) {
  SiteDialog dialog;
  Site site = SiteAt("http://127.0.0.1:1/");
  std::vector<std::string> items;
  DialogDriver driver({[&](HWND d) {
    // FALSE asks for the menu the window is using now; TRUE would put the standard menu back and
    // lose the added items.
    items = gui_test::MenuItems(::GetSystemMenu(d, FALSE));
    DialogDriver::Click(d, IDC_CANCEL);
  }});
  EXPECT_FALSE(dialog.Show(nullptr, site));
  // An assertion, because the next line subtracts 2 from the size and a shorter list would be read
  // out of bounds.
  ASSERT_GE(items.size(), 3u);
  EXPECT_EQ(items[items.size() - 2], "&Find Template from Example...|" + std::to_string(IDM_SITE_FIND_TEMPLATE));
  EXPECT_EQ(items.back(), "&Test Templates...|" + std::to_string(IDM_SITE_TEST_TEMPLATES));
}

TEST(SiteTemplateTools, FindTemplateFromExampleFillsTheTemplateBoxesWhenTheUserTakesThem) {
  ScriptedHttpServer server;
  ASSERT_TRUE(server.Listening());
  // Declared after the server and so destroyed before it, also when a failed assertion leaves the
  // test early.
  StallsReleasedAtExit released(server);
  server.Serve("/news", StalledPage(kPage));
  SiteDialog dialog;
  Site site = SiteAt(server.Url("/news"));
  // The steps write to these by reference from inside Show, so they are declared before the driver
  // and outlive it.
  std::string downloading, shown;
  ToolDriver driver({
      {kSite, [&](HWND d) { Choose(d, IDM_SITE_FIND_TEMPLATE); }},
      {kExamples,
       [&](HWND d) {
         // Other case and extra spaces than the page's "Tram line extended": the match must
         // overlook both.
         SetText(d, IDC_EXAMPLE_FIRST, "tram line   EXTENDED");
         DialogDriver::Click(d, IDC_OK);
       }},
      {kDownload,
       [&](HWND d) {
         downloading = DialogDriver::Text(d, IDC_DOWNLOAD_TEXT);
         server.ReleaseStalls();
       }},
      {kResult,
       [&](HWND d) {
         shown = DialogDriver::Text(d, IDC_RESULT_TEXT);
         DialogDriver::Click(d, IDC_OK);
       }},
      {kSite, [&](HWND d) { DialogDriver::Click(d, IDC_OK); }},
  });
  EXPECT_TRUE(dialog.Show(nullptr, site));
  EXPECT_TRUE(driver.done());
  EXPECT_EQ(downloading, "Downloading " + server.Url("/news"));
  EXPECT_NE(shown.find("3 stories; written 8 times"), std::string::npos) << shown;
  // The page only says "/2"; the report is expected to show the address completed with the
  // server's.
  EXPECT_NE(shown.find("   2  Tram line extended\r\n      " + server.Url("/2")), std::string::npos) << shown;
  EXPECT_NE(shown.find("check: 2 links under <ul class=\"menu\">"), std::string::npos) << shown;
  EXPECT_EQ(site.HeadlineTemplate, "<a href=\"%u1%\">%n2%</a>");
  EXPECT_EQ(site.InternalNewsTemplate, "%n2%");
  EXPECT_NE(site.Template.find("<a href=\"%i\"%s>%i</a>%s"), std::string::npos) << site.Template;
  // Taking the templates leaves the other fields of the site as they were.
  EXPECT_EQ(site.DataUrl, server.Url("/news"));
}

TEST(SiteTemplateTools, AnExampleNotOnThePageIsExplainedAndNothingChanges) {
  ScriptedHttpServer server;
  ASSERT_TRUE(server.Listening());
  StallsReleasedAtExit released(server);
  server.Serve("/news", StalledPage(kPage));
  SiteDialog dialog;
  Site site = SiteAt(server.Url("/news"));
  std::string shown;
  ToolDriver driver({
      {kSite, [&](HWND d) { Choose(d, IDM_SITE_FIND_TEMPLATE); }},
      {kExamples,
       [&](HWND d) {
         // Only the last word differs from a headline on the page, which gives the report a
         // nearest text to name.
         SetText(d, IDC_EXAMPLE_FIRST, "Harbour bridge closes");
         DialogDriver::Click(d, IDC_OK);
       }},
      {kDownload, [&](HWND) { server.ReleaseStalls(); }},
      {kResult,
       [&](HWND d) {
         shown = DialogDriver::Text(d, IDC_RESULT_TEXT);
         DialogDriver::Click(d, IDC_OK);
       }},
      {kSite, [&](HWND d) { DialogDriver::Click(d, IDC_OK); }},
  });
  EXPECT_TRUE(dialog.Show(nullptr, site));
  EXPECT_TRUE(driver.done());
  EXPECT_NE(shown.find("\"Harbour bridge closes\" was not found in the page"), std::string::npos) << shown;
  EXPECT_NE(shown.find("The nearest text the page has: \"Harbour bridge opens\""), std::string::npos) << shown;
  EXPECT_EQ(site.Template, "<p>%i</p>");
}

// No step releases the stall, so the body has not arrived when Cancel is clicked and the cancel
// alone has to end the download.
TEST(SiteTemplateTools, CancellingTheDownloadEndsItAndChangesNothing) {
  ScriptedHttpServer server;
  ASSERT_TRUE(server.Listening());
  StallsReleasedAtExit released(server);
  server.Serve("/news", StalledPage(kPage));
  SiteDialog dialog;
  Site site = SiteAt(server.Url("/news"));
  ToolDriver driver({
      {kSite, [&](HWND d) { Choose(d, IDM_SITE_FIND_TEMPLATE); }},
      {kExamples,
       [&](HWND d) {
         SetText(d, IDC_EXAMPLE_FIRST, "Ferry strike ends");
         DialogDriver::Click(d, IDC_OK);
       }},
      {kDownload, [&](HWND d) { DialogDriver::Click(d, IDC_CANCEL); }},
      // The site dialog is back: nothing was offered.
      {kSite,
       [&](HWND d) {
         // Looks at the box before OK is clicked, so a template put into the dialog by mistake is
         // caught there and not only in the saved site.
         EXPECT_EQ(DialogDriver::Text(d, IDC_SITE_TEMPLATE), "<p>%i</p>");
         DialogDriver::Click(d, IDC_OK);
       }},
  });
  // True although the download was cancelled: that ended the tool alone, and the site dialog was
  // then accepted with OK.
  EXPECT_TRUE(dialog.Show(nullptr, site));
  EXPECT_TRUE(driver.done());
  EXPECT_EQ(site.Template, "<p>%i</p>");
  EXPECT_EQ(site.InternalNewsTemplate, "old");
}

TEST(SiteTemplateTools, TestTemplatesShowsTheHeadlinesOrHowTheWalkWent) {
  // The first template asks for two links and meets the menu's first, so the News line is "Home"
  // and not a story. The second asks for a class that no list item on the page has, so its very
  // first piece fails and the report must say where.
  const struct {
    const char* name;
    std::string page_template;
    std::vector<std::string> parts;  // "URL" stands for the server's address
  } cases[] = {
      {"templates that fit", "<li><a href=\"%i\">%i</a>%s<li><a href=\"%i\">%i</a>",
       {"The templates give 2 headlines; the News line is \"Home\".", "1  <a href=\"URL/\">Home</a>"}},
      {"a template that does not", "<li class=\"story\">%i</li>",
       {"The templates give 0 headlines", "piece 1 (template line 1) is not in the page"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A server of its own: the stall of each holds until its download dialog is seen.
    ScriptedHttpServer server;
    ASSERT_TRUE(server.Listening());
    StallsReleasedAtExit released(server);
    server.Serve("/news", StalledPage(kPage));
    SiteDialog dialog;
    Site site = SiteAt(server.Url("/news"));
    site.Template = c.page_template;
    site.HeadlineTemplate = "<a href=\"%u1%\">%n2%</a>";
    site.InternalNewsTemplate = "%n2%";
    std::string shown;
    ToolDriver driver({
        {kSite, [&](HWND d) { Choose(d, IDM_SITE_TEST_TEMPLATES); }},
        {kDownload, [&](HWND) { server.ReleaseStalls(); }},
        {kResult,
         [&](HWND d) {
           shown = DialogDriver::Text(d, IDC_RESULT_TEXT);
           DialogDriver::Click(d, IDC_OK);
         }},
        {kSite, [&](HWND d) { DialogDriver::Click(d, IDC_CANCEL); }},
    });
    // The site dialog is left with Cancel, which shows that a test of the templates works on what
    // the boxes hold without saving it.
    EXPECT_FALSE(dialog.Show(nullptr, site));
    EXPECT_TRUE(driver.done());
    // A copy of each part, because the placeholder in it is replaced below while the table stays
    // constant.
    for (std::string part : c.parts) {
      if (const std::size_t at = part.find("URL"); at != std::string::npos) part.replace(at, 3, server.Url(""));
      EXPECT_NE(shown.find(part), std::string::npos) << shown;
    }
  }
}

TEST(SiteTemplateTools, CloseOpenDialogEndsTheToolBeforeTheSiteDialog) {
  ScriptedHttpServer server;
  ASSERT_TRUE(server.Listening());
  StallsReleasedAtExit released(server);
  server.Serve("/news", StalledPage(kPage));
  // The whole set of dialogs is used here instead of a SiteDialog, since CloseOpenDialog is asked
  // of it while its own call to ShowSiteDialog is still running.
  ProgramDialogs dialogs;
  Site site = SiteAt(server.Url("/news"));
  bool first = false, second = false;
  ToolDriver driver({
      {kSite, [&](HWND d) { Choose(d, IDM_SITE_TEST_TEMPLATES); }},
      // The download dialog stands over the site dialog: the first close ends it, the
      // second the site dialog.
      {kDownload, [&](HWND) { first = dialogs.CloseOpenDialog(); }},
      {kSite, [&](HWND) { second = dialogs.CloseOpenDialog(); }},
  });
  // A dialog closed from outside counts as not accepted, as with Cancel.
  EXPECT_FALSE(dialogs.ShowSiteDialog(nullptr, site));
  EXPECT_TRUE(driver.done());
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  // With both dialogs gone there is nothing left to close, and the answer must say so.
  EXPECT_FALSE(dialogs.CloseOpenDialog());
}

}  // namespace
