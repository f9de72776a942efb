// The dialogs, shown in-process from their templates in this test program's own module
// and driven from a thread timer as a user would drive them.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "dialogs/about_dialog.h"
#include "dialogs/document_template_dialog.h"
#include "dialogs/options_dialog.h"
#include "dialogs/output_file_dialog.h"
#include "dialogs/site_dialog.h"
#include "resources/resource.h"
#include "dialogs/program_dialogs.h"
#include "tests/shell/gui_helpers.h"

using gui_test::DialogDriver;

namespace {

void SetText(HWND dialog, int control, const std::string& text) { ::SetDlgItemTextA(dialog, control, text.c_str()); }
// The control a dialog gives the focus when it opens: its first tab stop. Asking for the
// focus itself would depend on which window of the display is active, which tests run in
// parallel take from each other.
int FocusId(HWND dialog) {
  // With no control to start from, the search begins at the top of the dialog, so the result
  // follows the control order of the template. Id 0 stands for a dialog without tab stops.
  HWND first = ::GetNextDlgTabItem(dialog, nullptr, FALSE);
  return first != nullptr ? ::GetDlgCtrlID(first) : 0;
}
// Posts the system command that the close box itself gives. As it is posted, the step returns
// before the dialog starts to close.
void PressCloseBox(HWND dialog) { ::PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }
// Both ends of the selection lie past any text used here, and the edit control cuts them back to
// the text's end. That leaves an empty selection there, so typed input is appended and replaces
// nothing.
void CaretToEnd(HWND dialog, int control) { ::SendDlgItemMessageA(dialog, control, EM_SETSEL, 0x7FFFFFFF, 0x7FFFFFFF); }

// The two ways a user ends a dialog without OK.
struct Ending {
  // Goes to SCOPED_TRACE, so that a failure inside the loop says which ending it belongs to.
  const char* name;
  std::function<void(HWND)> end;
};
// Each dialog's cancel test loops over this table, so both endings have to leave the edited object
// alone.
const Ending kCancelEndings[] = {
    {"Cancel", [](HWND dialog) { DialogDriver::Click(dialog, IDC_CANCEL); }},
    {"close box", &PressCloseBox},
};

// Posted keys leave the keyboard state as a test set it.
struct ControlKeyReleased {
  // As a destructor this also runs when a test is left early. Only the Ctrl entry changes; the
  // other 255 are written back as they were read.
  ~ControlKeyReleased() {
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    // Zero clears both the "down" bit and the toggle bit of the key. With Ctrl left down, a plain
    // Enter in a later test on this thread would count as Ctrl+Enter.
    keys[VK_CONTROL] = 0;
    ::SetKeyboardState(keys);
  }
};

// --- Site properties ---

Site SampleSite() {
  Site site;
  site.Name = "Daily";
  site.DataUrl = "http://example.test/news";
  site.LinkUrl = "http://example.test/";
  site.Template = "<li>{headline}</li>";
  site.HeadlineTemplate = "<b>{text}</b>";
  site.InternalNewsTemplate = "*";
  // No control of the dialog shows this field, so a test can tell whether OK overwrites more than
  // the user could edit.
  site.LastChecked = "kept";
  return site;
}

// Compares the six fields that have a control. LastChecked is left out, and the one test that
// cares about it checks it separately.
void ExpectSameUserFields(const Site& actual, const Site& expected) {
  EXPECT_EQ(actual.Name, expected.Name);
  EXPECT_EQ(actual.DataUrl, expected.DataUrl);
  EXPECT_EQ(actual.LinkUrl, expected.LinkUrl);
  EXPECT_EQ(actual.Template, expected.Template);
  EXPECT_EQ(actual.HeadlineTemplate, expected.HeadlineTemplate);
  EXPECT_EQ(actual.InternalNewsTemplate, expected.InternalNewsTemplate);
}

// An empty name and a data URL that is no address must both be stored as typed. The link URL,
// headline and news fields are not touched, so they must come back through their controls
// unchanged.
TEST(SiteDialog, ShowsTheFieldsAndStoresWhatWasTypedWithoutChecking) {
  SiteDialog dialog;
  Site site = SampleSite();
  std::vector<std::string> shown;
  int focus = 0;
  // Show does not return until the dialog ends, so the driver has to exist before it is called.
  // Everything the step captures by reference lives in this function and outlasts the dialog.
  DialogDriver driver({[&](HWND d) {
    // The order of these ids is the order of the expected strings below.
    for (int id : {IDC_NAME, IDC_SITE_DATA_URL, IDC_SITE_LINK_URL, IDC_SITE_TEMPLATE, IDC_SITE_HEADLINE_TEMPLATE,
                   IDC_SITE_NEWS_TEMPLATE}) {
      shown.push_back(DialogDriver::Text(d, id));
    }
    focus = FocusId(d);
    SetText(d, IDC_NAME, "");
    SetText(d, IDC_SITE_DATA_URL, "not an address");
    SetText(d, IDC_SITE_TEMPLATE, "<p>\r\n{headline}\r\n</p>");
    DialogDriver::Click(d, IDC_OK);
  }});
  EXPECT_TRUE(dialog.Show(nullptr, site));
  EXPECT_TRUE(driver.done());
  EXPECT_EQ(shown, (std::vector<std::string>{"Daily", "http://example.test/news", "http://example.test/",
                                             "<li>{headline}</li>", "<b>{text}</b>", "*"}));
  EXPECT_EQ(focus, IDC_OK);
  Site expected = SampleSite();
  expected.Name = "";
  expected.DataUrl = "not an address";
  expected.Template = "<p>\r\n{headline}\r\n</p>";
  ExpectSameUserFields(site, expected);
  EXPECT_EQ(site.LastChecked, "kept");
}

// Takes two steps because the key press is only posted: the line break is in the box once the
// first step has returned and the dialog has handled its messages. The text grows from "one" to
// "one\r\n" to "one\r\ntwo", and then the plain Enter ends the dialog as OK.
TEST(SiteDialog, EnterInTheTemplateBoxPressesOkAndCtrlEnterBreaksTheLine) {
  // Declared first, so it is destroyed last, after the driver and the dialog are gone.
  ControlKeyReleased released;
  SiteDialog dialog;
  Site site = SampleSite();
  DialogDriver driver({[&](HWND d) {
                         SetText(d, IDC_SITE_TEMPLATE, "one");
                         CaretToEnd(d, IDC_SITE_TEMPLATE);
                         DialogDriver::PressEnter(d, IDC_SITE_TEMPLATE, true);
                       },
                       [&](HWND d) {
                         ::SendDlgItemMessageA(d, IDC_SITE_TEMPLATE, EM_REPLACESEL, TRUE,
                                               reinterpret_cast<LPARAM>("two"));
                         DialogDriver::PressEnter(d, IDC_SITE_TEMPLATE);
                       }});
  EXPECT_TRUE(dialog.Show(nullptr, site));
  EXPECT_TRUE(driver.done());
  EXPECT_EQ(site.Template, "one\r\ntwo");
}

// Each ending gets a new dialog and a new site, so an edit that slipped through under one ending
// cannot show up under the other.
TEST(SiteDialog, CancelAndTheCloseBoxKeepTheSite) {
  for (const Ending& ending : kCancelEndings) {
    SCOPED_TRACE(ending.name);
    SiteDialog dialog;
    Site site = SampleSite();
    DialogDriver driver({[&](HWND d) {
      SetText(d, IDC_NAME, "changed");
      SetText(d, IDC_SITE_TEMPLATE, "changed");
      ending.end(d);
    }});
    EXPECT_FALSE(dialog.Show(nullptr, site));
    EXPECT_TRUE(driver.done());
    ExpectSameUserFields(site, SampleSite());
  }
}

// --- Output file properties ---

class OutputFileDialogTest : public testing::Test {
 protected:
  // Each template is allocated on its own, so a pointer taken from Template() stays good when
  // later additions make the list move its elements.
  void AddTemplate(const std::string& name) {
    templates_.push_back(std::make_unique<DocumentTemplate>());
    templates_.back()->Name = name;
  }
  // The pointer belongs to templates_ and is meant for comparing with, or setting, the style of
  // file_.
  const DocumentTemplate* Template(std::size_t at) const { return templates_[at].get(); }

  // Shows the dialog; |act| runs once it is open. |entries| gets "name|item data" each.
  void Show(const DialogDriver::Step& act) {
    // The list, the selection and the focus are read before |act| runs, since |act| normally
    // changes or ends the dialog.
    DialogDriver driver({[&](HWND d) {
      HWND list = ::GetDlgItem(d, IDC_OUTPUT_FILE_STYLE);
      const auto count = ::SendMessageA(list, CB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < count; ++i) {
        // CB_GETLBTEXT is given no buffer size, so the names used in these tests have to stay
        // under 64 characters.
        char text[64] = {};
        ::SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        // Entries are added and never cleared, so a test that calls Show twice gathers both
        // showings. The second template, "Fancy", gives "Fancy|1" when its item data is its
        // position.
        entries_.push_back(std::string(text) + "|" +
                           std::to_string(::SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
      }
      // CB_ERR, which is -1, means that nothing is selected, as with an empty list.
      selected_ = static_cast<int>(::SendMessageA(list, CB_GETCURSEL, 0, 0));
      focus_ = FocusId(d);
      act(d);
    }});
    dialog_.Show(nullptr, file_, templates_);
    EXPECT_TRUE(driver.done());
  }

  OutputFileDialog dialog_;
  ItemCollections::TemplateList templates_;
  OutputFile file_;
  std::vector<std::string> entries_;
  // Neither a position nor CB_ERR, so a step that did not run cannot pass for "nothing selected".
  int selected_ = -2;
  int focus_ = 0;
};

// Index and style agree here, both naming the second template, so OK must store the same pair
// again while taking the new name and path.
TEST_F(OutputFileDialogTest, ListsTheTemplatesWithTheFilesStyleChosenAndOkKeepsIt) {
  AddTemplate("Plain");
  AddTemplate("Fancy");
  file_.StyleIndex = 1;
  file_.Style = Template(1);
  Show([](HWND d) {
    SetText(d, IDC_NAME, "");
    SetText(d, IDC_OUTPUT_FILE_PATH, "c:\\out\\news.html");
    DialogDriver::Click(d, IDC_OK);
  });
  EXPECT_EQ(entries_, (std::vector<std::string>{"Plain|0", "Fancy|1"}));
  EXPECT_EQ(selected_, 1);
  // The resource lists Cancel before Ok, and tab order follows that list, so Cancel is the first
  // tab stop although Ok is the default button.
  EXPECT_EQ(focus_, IDC_CANCEL);
  EXPECT_EQ(file_.StyleIndex, 1);
  EXPECT_EQ(file_.Style, Template(1));
  EXPECT_EQ(file_.Name, "");
  EXPECT_EQ(file_.File, "c:\\out\\news.html");
}

// The index and the pointer describe one choice, so picking position 1 has to change both of them.
TEST_F(OutputFileDialogTest, ChoosingAStyleStoresItsPositionAndTemplate) {
  AddTemplate("Plain");
  AddTemplate("Fancy");
  file_.Style = Template(0);
  Show([](HWND d) {
    DialogDriver::Choose(d, IDC_OUTPUT_FILE_STYLE, 1);
    DialogDriver::Click(d, IDC_OK);
  });
  EXPECT_EQ(file_.StyleIndex, 1);
  EXPECT_EQ(file_.Style, Template(1));
}

// Index 0 says "Plain" and the pointer says "Fancy". The pointer wins, so position 1 is shown, and
// OK brings the index into line with it.
TEST_F(OutputFileDialogTest, TheStyleItselfIsChosenOverADisagreeingIndex) {
  AddTemplate("Plain");
  AddTemplate("Fancy");
  file_.StyleIndex = 0;
  file_.Style = Template(1);
  Show([](HWND d) { DialogDriver::Click(d, IDC_OK); });
  EXPECT_EQ(selected_, 1);
  EXPECT_EQ(file_.StyleIndex, 1);
  EXPECT_EQ(file_.Style, Template(1));
}

// The address of a template that was never added stands for a style deleted from the collection.
// No entry matches it, so index 0 decides, and OK replaces the stale pointer with the first
// template.
TEST_F(OutputFileDialogTest, AStyleNoLongerInTheCollectionFallsToTheTemplateAtItsIndex) {
  AddTemplate("Plain");
  AddTemplate("Fancy");
  DocumentTemplate removed;
  file_.StyleIndex = 0;
  file_.Style = &removed;
  Show([](HWND d) { DialogDriver::Click(d, IDC_OK); });
  EXPECT_EQ(selected_, 0);
  EXPECT_EQ(file_.StyleIndex, 0);
  EXPECT_EQ(file_.Style, Template(0));
}

// Neither the stale pointer nor index 3 can be met by an empty list. OK must not keep either of
// them: the pair becomes 0 and null.
TEST_F(OutputFileDialogTest, WithNoTemplatesOkStoresIndexZeroAndNoStyle) {
  DocumentTemplate removed;
  file_.StyleIndex = 3;
  file_.Style = &removed;
  Show([](HWND d) { DialogDriver::Click(d, IDC_OK); });
  EXPECT_TRUE(entries_.empty());
  EXPECT_EQ(selected_, CB_ERR);
  EXPECT_EQ(file_.StyleIndex, 0);
  EXPECT_EQ(file_.Style, nullptr);
}

// Both endings work on the same file_, so the checks are made after each showing. The name is
// compared with that of a fresh OutputFile, because the test never sets one.
TEST_F(OutputFileDialogTest, CancelAndTheCloseBoxChangeNothing) {
  AddTemplate("Plain");
  AddTemplate("Fancy");
  file_.StyleIndex = 0;
  file_.Style = Template(0);
  for (const Ending& ending : kCancelEndings) {
    SCOPED_TRACE(ending.name);
    Show([&](HWND d) {
      SetText(d, IDC_NAME, "changed");
      DialogDriver::Choose(d, IDC_OUTPUT_FILE_STYLE, 1);
      ending.end(d);
    });
    EXPECT_EQ(file_.Name, OutputFile().Name);
    EXPECT_EQ(file_.StyleIndex, 0);
    EXPECT_EQ(file_.Style, Template(0));
  }
}

// --- Document template ---

DocumentTemplate SampleTemplate() {
  DocumentTemplate sample;
  sample.Name = "Page";
  // Each section has its own text, so one that is stored in the wrong place or shown for another
  // is noticed.
  for (int i = 0; i < DocumentTemplate::kSectionCount; ++i) sample.section(i) = "section " + std::to_string(i);
  return sample;
}

// Collects the sections in index order, so that one comparison covers them all and a failure
// prints the whole list.
std::vector<std::string> Sections(const DocumentTemplate& document_template) {
  std::vector<std::string> sections;
  for (int i = 0; i < DocumentTemplate::kSectionCount; ++i) sections.push_back(document_template.section(i));
  return sections;
}

// Follows one edit through a change of section and back. "new heading" goes into section 0,
// section 5 is shown and edited, and on return section 0 must show the new text. OK is pressed
// with section 0 in the box, so "new closing" can only come from what the dialog kept.
TEST(DocumentTemplateDialog, KeepsEditsAcrossSectionsAndStoresAllSixOnOk) {
  DocumentTemplateDialog dialog;
  DocumentTemplate edited = SampleTemplate();
  std::vector<std::string> entries;
  std::vector<std::string> seen;
  std::string caption;
  DialogDriver driver({[&](HWND d) {
    HWND chooser = ::GetDlgItem(d, IDC_TEMPLATE_SECTION);
    for (LRESULT i = 0; i < ::SendMessageA(chooser, CB_GETCOUNT, 0, 0); ++i) {
      char text[64] = {};
      ::SendMessageA(chooser, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      entries.push_back(text);
    }
    char text[64] = {};
    ::GetWindowTextA(d, text, sizeof text);
    caption = text;
    seen.push_back(DialogDriver::Text(d, IDC_NAME));
    seen.push_back(DialogDriver::Text(d, IDC_TEMPLATE_TEXT));
    SetText(d, IDC_TEMPLATE_TEXT, "new heading");
    DialogDriver::Choose(d, IDC_TEMPLATE_SECTION, 5);
    // Read straight after the choice in the same step, so the box must already hold section 5 by
    // the time Choose returns.
    seen.push_back(DialogDriver::Text(d, IDC_TEMPLATE_TEXT));
    SetText(d, IDC_TEMPLATE_TEXT, "new closing");
    DialogDriver::Choose(d, IDC_TEMPLATE_SECTION, 0);
    seen.push_back(DialogDriver::Text(d, IDC_TEMPLATE_TEXT));
    SetText(d, IDC_NAME, "");
    DialogDriver::Click(d, IDC_OK);
  }});
  dialog.Show(nullptr, edited);
  EXPECT_TRUE(driver.done());
  EXPECT_EQ(caption, "Dialog Template Properties");
  EXPECT_EQ(entries, (std::vector<std::string>{"Heading", "Site Heading", "New Headline", "Old Headline",
                                               "Site Closing", "Closing"}));
  EXPECT_EQ(seen, (std::vector<std::string>{"Page", "section 0", "section 5", "new heading"}));
  EXPECT_EQ(Sections(edited), (std::vector<std::string>{"new heading", "section 1", "section 2", "section 3",
                                                        "section 4", "new closing"}));
  EXPECT_EQ(edited.Name, "");
}

// Covers edits in both places they can be: sections 1 and 3 have been left for another section,
// while the text of section 4 is still only in the box when the dialog ends.
TEST(DocumentTemplateDialog, CancelAndTheCloseBoxDropEveryEdit) {
  for (const Ending& ending : kCancelEndings) {
    SCOPED_TRACE(ending.name);
    DocumentTemplateDialog dialog;
    DocumentTemplate edited = SampleTemplate();
    DialogDriver driver({[&](HWND d) {
      SetText(d, IDC_NAME, "changed");
      for (int section : {1, 3, 4}) {
        DialogDriver::Choose(d, IDC_TEMPLATE_SECTION, section);
        SetText(d, IDC_TEMPLATE_TEXT, "changed");
      }
      ending.end(d);
    }});
    dialog.Show(nullptr, edited);
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(Sections(edited), Sections(SampleTemplate()));
    EXPECT_EQ(edited.Name, "Page");

    // The next showing starts from the template, not from the dropped edits.
    DialogDriver again({[](HWND d) { DialogDriver::Click(d, IDC_OK); }});
    // The same dialog object is shown again and ended with OK, which stores whatever it holds. A
    // "changed" left over from the cancelled showing would land in the template here.
    dialog.Show(nullptr, edited);
    EXPECT_EQ(Sections(edited), Sections(SampleTemplate()));
  }
}

// The key is posted, so OK waits for a second step; clicked in the first, it could end the dialog
// before the line break is in the text. Unlike the template box of the site dialog, this box takes
// Enter for itself, so "<html>" becomes "<html>\r\n".
TEST(DocumentTemplateDialog, EnterInTheSectionBoxBreaksTheLine) {
  DocumentTemplateDialog dialog;
  DocumentTemplate edited = SampleTemplate();
  DialogDriver driver({[](HWND d) {
                         SetText(d, IDC_TEMPLATE_TEXT, "<html>");
                         CaretToEnd(d, IDC_TEMPLATE_TEXT);
                         DialogDriver::PressEnter(d, IDC_TEMPLATE_TEXT);
                       },
                       [](HWND d) { DialogDriver::Click(d, IDC_OK); }});
  dialog.Show(nullptr, edited);
  EXPECT_TRUE(driver.done());
  EXPECT_EQ(edited.section(0), "<html>\r\n");
}

// --- Options ---

Options SampleOptions() {
  // The two switches start out different, so controls that were swapped would show. ViewMode has
  // no control in the dialog and must come through OK untouched.
  Options options;
  options.TimerEnabled = false;
  options.AutoSave = true;
  options.TimerInterval = 90;
  options.ViewMode = 3;
  options.Execute = "notify.exe";
  return options;
}

TEST(OptionsDialog, ShowsTheOptionsAndOkStoresEveryControl) {
  // Unsigned: a minus sign is no digit, so "-5" is not converted either.
  const struct {
    // Text put into the interval box, and below it the number OK must store. 4000000000 is above
    // the signed 32-bit limit of 2147483647 but fits unsigned; text that does not convert, the
    // empty one included, gives 0.
    const char* typed;
    std::uint32_t interval;
  } cases[] = {{"45", 45}, {"4000000000", 4000000000u}, {"abc", 0}, {"-5", 0}, {"", 0}};
  // Long enough that reading the box into a fixed buffer of 4096 bytes or less would cut it.
  const std::string long_command(5000, 'x');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    OptionsDialog dialog;
    Options options = SampleOptions();
    std::vector<std::string> shown;
    DialogDriver driver({[&](HWND d) {
      // All values are turned into strings so that one comparison covers them: a check box gives
      // "0" when clear and "1" when checked. They are read before the edits below.
      shown = {DialogDriver::Text(d, IDC_OPTIONS_TIMER_INTERVAL), DialogDriver::Text(d, IDC_OPTIONS_EXECUTE),
               std::to_string(::IsDlgButtonChecked(d, IDC_OPTIONS_TIMER_ENABLED)),
               std::to_string(::IsDlgButtonChecked(d, IDC_OPTIONS_AUTO_SAVE)), std::to_string(FocusId(d))};
      SetText(d, IDC_OPTIONS_TIMER_INTERVAL, c.typed);
      SetText(d, IDC_OPTIONS_EXECUTE, long_command);
      ::SendDlgItemMessageA(d, IDC_OPTIONS_TIMER_ENABLED, BM_CLICK, 0, 0);
      ::SendDlgItemMessageA(d, IDC_OPTIONS_AUTO_SAVE, BM_CLICK, 0, 0);
      DialogDriver::Click(d, IDC_OK);
    }});
    dialog.Show(nullptr, options);
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(shown, (std::vector<std::string>{"90", "notify.exe", "0", "1", std::to_string(IDC_OK)}));
    EXPECT_EQ(options.TimerInterval, c.interval);
    // Each box was clicked once, which flips it: the timer goes from off to on, and automatic
    // saving from on to off.
    EXPECT_TRUE(options.TimerEnabled);
    EXPECT_FALSE(options.AutoSave);
    EXPECT_EQ(options.Execute, long_command);
    EXPECT_EQ(options.ViewMode, 3);
  }
}

TEST(OptionsDialog, CancelAndTheCloseBoxLeaveTheOptions) {
  for (const Ending& ending : kCancelEndings) {
    SCOPED_TRACE(ending.name);
    OptionsDialog dialog;
    Options options = SampleOptions();
    DialogDriver driver({[&](HWND d) {
      SetText(d, IDC_OPTIONS_TIMER_INTERVAL, "5");
      SetText(d, IDC_OPTIONS_EXECUTE, "other");
      ::SendDlgItemMessageA(d, IDC_OPTIONS_TIMER_ENABLED, BM_CLICK, 0, 0);
      ::SendDlgItemMessageA(d, IDC_OPTIONS_AUTO_SAVE, BM_CLICK, 0, 0);
      ending.end(d);
    }});
    dialog.Show(nullptr, options);
    EXPECT_TRUE(driver.done());
    // Compares the whole object, so fields without a control are covered as well.
    EXPECT_EQ(options, SampleOptions());
  }
}

// --- About box ---

TEST(AboutDialog, BuildStampIsMonthDayYearAndTimeWithoutThePaddingBlank) {
  // The arguments have the form of __DATE__ and __TIME__. __DATE__ pads a day below 10 with a
  // blank, so "Jan  3 2027" has two blanks after the month, of which one must go.
  EXPECT_EQ(FormatBuildStamp("Jun 23 2000", "13:25:15"), "Built Jun 23 2000, 13:25:15.");
  EXPECT_EQ(FormatBuildStamp("Jan  3 2027", "09:05:01"), "Built Jan 3 2027, 09:05:01.");
  // The real stamp differs from build to build, so only its shape is checked. The day has to start
  // with 1 to 9, which rejects both a padding blank and a leading zero.
  EXPECT_TRUE(std::regex_match(BuildStamp(),
                               std::regex(R"(Built [A-Z][a-z]{2} [1-9][0-9]? [0-9]{4}, [0-9]{2}:[0-9]{2}:[0-9]{2}\.)")))
      << BuildStamp();
}

TEST(AboutDialog, TextHasItsOpeningParagraphsAndClosingOnLawfulUse) {
  char buffer[2048] = {};
  // The buffer is twice the size the text may fill, so a text that is too long reaches the size
  // check below at more than 1023 characters instead of being cut to fit. The returned length
  // leaves out the terminating zero.
  const int length = ::LoadStringA(::GetModuleHandleA(nullptr), IDS_ABOUT_TEXT, buffer, sizeof buffer);
  const std::string text(buffer, static_cast<std::size_t>(length));
  EXPECT_LE(text.size(), 1023u);
  EXPECT_EQ(text.rfind("Thank you for using Tarvo Brindlewick 2000 Version 1.3.\r\n\r\n", 0), 0u) << text;
  const std::size_t last = text.rfind("\r\n\r\n");
  // Has to stop the test: npos + 4 wraps round to 3, and the closing would then be taken from near
  // the start of the text.
  ASSERT_NE(last, std::string::npos);
  // Skips the four characters CR LF CR LF of the last blank line, leaving just the final
  // paragraph.
  const std::string closing = text.substr(last + 4);
  EXPECT_NE(closing.find("not responsible"), std::string::npos) << closing;
  EXPECT_NE(closing.find("lawful"), std::string::npos) << closing;
  // Paragraphs are apart by exactly one blank line, and every line break is CR LF.
  EXPECT_EQ(text.find("\r\n\r\n\r\n"), std::string::npos);
  // Finds a line feed after anything but a carriage return, or a carriage return before anything
  // but a line feed.
  EXPECT_EQ(std::regex_search(text, std::regex("[^\r]\n|\r[^\n]")), false);
}

TEST(AboutDialog, ShowsTheTextAndTheStampAndEndsOnOk) {
  AboutDialog dialog;
  std::string text, stamp, name;
  int focus = 0;
  DialogDriver driver({[&](HWND d) {
    text = DialogDriver::Text(d, IDC_ABOUT_TEXT);
    stamp = DialogDriver::Text(d, IDC_ABOUT_BUILD);
    name = DialogDriver::Text(d, IDC_ABOUT_NAME);
    focus = FocusId(d);
    DialogDriver::Click(d, IDC_OK);
  }});
  dialog.Show(nullptr);
  EXPECT_TRUE(driver.done());
  // Room for 1023 characters and the terminating zero, the most the text may have according to the
  // test above.
  char expected[1024] = {};
  ::LoadStringA(::GetModuleHandleA(nullptr), IDS_ABOUT_TEXT, expected, sizeof expected);
  EXPECT_EQ(text, expected);
  EXPECT_EQ(stamp, BuildStamp());
  EXPECT_EQ(name, "Tarvo Brindlewick");
  EXPECT_EQ(focus, IDC_OK);
}

// --- The program's dialogs ---

TEST(ProgramDialogs, CloseOpenDialogEndsTheOpenDialogAsCancel) {
  ProgramDialogs dialogs;
  Site site = SampleSite();
  OutputFile file;
  ItemCollections::TemplateList templates;
  DocumentTemplate document_template = SampleTemplate();
  Options options = SampleOptions();
  // Wraps the five differing calls as one kind of function. Each call blocks until its dialog is
  // closed, so the driver in the loop must be set up before it.
  const struct {
    const char* name;
    std::function<void()> show;
  } seams[] = {
      {"site", [&] { EXPECT_FALSE(dialogs.ShowSiteDialog(nullptr, site)); }},
      {"output file", [&] { dialogs.ShowOutputFileDialog(nullptr, file, templates); }},
      {"template", [&] { dialogs.ShowTemplateDialog(nullptr, document_template); }},
      {"options", [&] { dialogs.ShowOptionsDialog(nullptr, options); }},
      {"about", [&] { dialogs.ShowAboutBox(nullptr); }},
  };
  // With nothing open there is nothing to close, and the answer must be false.
  EXPECT_FALSE(dialogs.CloseOpenDialog());
  for (const auto& seam : seams) {
    SCOPED_TRACE(seam.name);
    bool closed = false;
    DialogDriver driver({[&](HWND d) {
      // No dialog has all three controls and the about box has none. Setting the text of a control
      // that is missing fails without effect, so one list serves every dialog.
      for (int id : {IDC_NAME, IDC_TEMPLATE_TEXT, IDC_OPTIONS_EXECUTE}) SetText(d, id, "changed");
      closed = dialogs.CloseOpenDialog();
    }});
    seam.show();
    EXPECT_TRUE(driver.done());
    EXPECT_TRUE(closed);
    // Once the showing is over the dialog must no longer count as open, or the next call would act
    // on a window that is gone.
    EXPECT_FALSE(dialogs.CloseOpenDialog());
  }
  ExpectSameUserFields(site, SampleSite());
  EXPECT_EQ(file.Name, OutputFile().Name);
  EXPECT_EQ(Sections(document_template), Sections(SampleTemplate()));
  EXPECT_EQ(options, SampleOptions());
}

// --- The templates as stored in the module ---

// One dialog template read back from the resource, DLGTEMPLATE or DLGTEMPLATEEX.
struct Control {
  // The initialisers in kDialogs fill these members by position, so their order must not change
  // without the table.
  int id;
  std::string kind;
  std::string text;
  int x, y, width, height;
  // Compares every member, which lets two lists of controls be compared in one go, order included.
  friend bool operator==(const Control&, const Control&) = default;
};
// What ReadTemplate found. The default values are also its answer when the resource does not
// exist.
struct Template {
  std::string caption;
  int width = 0, height = 0;
  int points = 0;
  std::string font;
  DWORD style = 0;
  std::vector<Control> controls;
};

// Walks through the template from front to back, each read moving the position past what it
// returned. It is given no length, so the caller has to read the items in exactly their stored
// order and number.
class TemplateReader {
 public:
  explicit TemplateReader(const BYTE* data) : at_(data), start_(data) {}
  WORD Word() {
    WORD value;
    // Copied rather than read through a cast pointer, because a DWORD may follow at an address
    // that is not a multiple of four.
    memcpy(&value, at_, sizeof value);
    at_ += sizeof value;
    return value;
  }
  DWORD Dword() {
    DWORD value;
    memcpy(&value, at_, sizeof value);
    at_ += sizeof value;
    return value;
  }
  // Positions and sizes are signed 16-bit values: 0xFFFF is -1, not 65535.
  short Short() { return static_cast<short>(Word()); }
  // A string, or "#n" for an ordinal; empty for none.
  std::string StringOrOrdinal() {
    // The first word decides the form. 0 means none, 0xFFFF means that an ordinal follows, and
    // anything else is already the first character of a zero-terminated string. So 0xFFFF 0x0080
    // gives "#128".
    const WORD first = Word();
    if (first == 0xFFFF) return "#" + std::to_string(Word());
    std::string text;
    for (WORD c = first; c != 0; c = Word()) text += static_cast<char>(c);
    return text;
  }
  // Counts from the start of the template, not from the memory address. An offset of 30 moves to
  // 32, and one of 32 stays.
  void AlignToDword() {
    while ((at_ - start_) % 4 != 0) ++at_;
  }
  void Skip(std::size_t bytes) { at_ += bytes; }

 private:
  const BYTE* at_;
  const BYTE* start_;
};

// A short name for what a control is, from its class and styles; anything unexpected
// names its bits.
std::string KindOf(std::string window_class, DWORD style, DWORD extended) {
  // A class is stored as its name, in any case, or as the atom of a predefined class.
  static const char* const kAtoms[] = {"button", "edit", "static", "listbox", "scrollbar", "combobox"};
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : window_class) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  // Atoms 0x80 to 0x85 were read as "#128" to "#133". "#133" takes entry 5 and becomes "combobox",
  // after which a class stored as an atom and one stored by name are treated alike.
  for (int atom = 0x80; atom <= 0x85; ++atom) {
    if (window_class == "#" + std::to_string(atom)) window_class = kAtoms[atom - 0x80];
  }
  const bool tab = (style & WS_TABSTOP) != 0;
  // The low 16 bits belong to the control's class; general window styles such as WS_TABSTOP and
  // WS_VSCROLL lie above them and need tests of their own.
  const DWORD own = style & 0xFFFF;
  // This text equals none of the kinds in kDialogs, so an unexpected style fails the comparison
  // and shows its bits in the message.
  auto odd = [&] {
    char text[80];
    snprintf(text, sizeof text, "%s style %08lx ex %08lx", window_class.c_str(), static_cast<unsigned long>(style),
             static_cast<unsigned long>(extended));
    return std::string(text);
  };
  if ((style & (WS_CHILD | WS_VISIBLE)) != (WS_CHILD | WS_VISIBLE)) return odd();
  if (window_class == "button") {
    if (own == BS_DEFPUSHBUTTON && tab && extended == 0) return "default button";
    if (own == BS_PUSHBUTTON && tab && extended == 0) return "button";
    if (own == BS_AUTOCHECKBOX && tab && extended == 0) return "check box";
  } else if (window_class == "edit") {
    const DWORD line = WS_BORDER | ES_AUTOHSCROLL;
    const DWORD box = WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL;
    // Keeps the border, the scroll bar and all edit styles. Comparing them for equality means that
    // one bit too many is noticed as well as one too few.
    const DWORD bits = style & (WS_BORDER | WS_VSCROLL | 0xFFFF);
    if (bits == line && tab && extended == 0) return "line";
    if (bits == box && tab && extended == 0) return "box";
    if (bits == (box | ES_WANTRETURN) && tab && extended == 0) return "box with returns";
    if (bits == (WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY) && !tab && extended == WS_EX_STATICEDGE) {
      return "read-only box";
    }
  } else if (window_class == "static" && !tab) {
    if (own == SS_LEFT && extended == 0) return "label";
    if (own == SS_CENTER && extended == 0) return "centred label";
    if (own == (SS_CENTER | SS_CENTERIMAGE) && extended == 0) return "centred label, centred up and down";
    if (own == SS_BITMAP && extended == WS_EX_TRANSPARENT) return "transparent picture";
  } else if (window_class == "combobox" && tab && extended == 0) {
    if ((style & WS_VSCROLL) != 0 && own == CBS_DROPDOWNLIST) return "drop-down list";
    if ((style & WS_VSCROLL) != 0 && own == (CBS_DROPDOWNLIST | CBS_NOINTEGRALHEIGHT)) {
      return "drop-down list, any height";
    }
  }
  return odd();
}

// Reads the fields in the order in which they are stored. Those not needed are still read, since
// skipping one would shift everything after it.
Template ReadTemplate(int id) {
  Template read;
  HRSRC found = ::FindResourceA(nullptr, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5) /* RT_DIALOG */);
  if (found == nullptr) return read;
  TemplateReader in(static_cast<const BYTE*>(::LockResource(::LoadResource(nullptr, found))));
  // An extended template starts with the words 1 and 0xFFFF. The second word is read only if the
  // first one matches, so in the older form the position depends on the data; that branch
  // therefore starts again with a new reader.
  const bool extended = in.Word() == 1 && in.Word() == 0xFFFF;
  if (extended) {
    in.Dword();  // help id
    in.Dword();  // extended style
    read.style = in.Dword();
  } else {
    in = TemplateReader(static_cast<const BYTE*>(::LockResource(::LoadResource(nullptr, found))));
    read.style = in.Dword();
    in.Dword();
  }
  const WORD count = in.Word();
  in.Short();
  in.Short();
  read.width = in.Short();
  read.height = in.Short();
  in.StringOrOrdinal();  // menu
  in.StringOrOrdinal();  // class
  read.caption = in.StringOrOrdinal();
  // The font fields are stored only when this style bit is set. Reading them without it would take
  // the first control for a font.
  if (read.style & DS_SETFONT) {
    read.points = in.Word();
    if (extended) in.Skip(4);  // weight, italic, character set
    read.font = in.StringOrOrdinal();
  }
  for (WORD i = 0; i < count; ++i) {
    // Each control starts on a DWORD boundary, while the strings before it can end on any word.
    in.AlignToDword();
    Control control{};
    DWORD style, extended_style;
    // The two forms store style and extended style in opposite order, and only the extended one
    // has a help id in front.
    if (extended) {
      in.Dword();  // help id
      extended_style = in.Dword();
      style = in.Dword();
    } else {
      style = in.Dword();
      extended_style = in.Dword();
    }
    control.x = in.Short();
    control.y = in.Short();
    control.width = in.Short();
    control.height = in.Short();
    // The id is a DWORD in the extended form and a WORD in the older one. Going through short
    // makes a stored 0xFFFF come out as -1, the same as 0xFFFFFFFF in the extended form.
    control.id = extended ? static_cast<int>(in.Dword()) : static_cast<short>(in.Word());
    const std::string window_class = in.StringOrOrdinal();
    control.text = in.StringOrOrdinal();
    in.Skip(in.Word());  // creation data
    control.kind = KindOf(window_class, style, extended_style);
    read.controls.push_back(control);
  }
  return read;
}

// GoogleTest finds this by argument type and uses it to print a mismatch in readable form instead
// of as raw bytes.
void PrintTo(const Control& c, std::ostream* out) {
  *out << c.id << " " << c.kind << " \"" << c.text << "\" " << c.x << "," << c.y << "," << c.width << "," << c.height;
}

struct ExpectedDialog {
  int id;
  const char* caption;
  int width, height;
  std::vector<Control> controls;
};

// Controls stand in the order of the resource, which is also their tab order, so moving a row
// changes the control that FocusId reports. The four numbers are x, y, width and height in dialog
// units, and the picture's text is its bitmap's ordinal, written "#n".
const ExpectedDialog kDialogs[] = {
    {IDD_SITE, "Site Properties", 227, 250,
     {{IDC_OK, "default button", "OK", 60, 228, 45, 15},
      {IDC_CANCEL, "button", "Cancel", 113, 228, 50, 15},
      {IDC_STATIC, "label", "Name", 7, 11, 53, 9},
      {IDC_STATIC, "label", "Data URL", 7, 30, 53, 12},
      {IDC_STATIC, "label", "Link URL", 7, 50, 53, 12},
      {IDC_NAME, "line", "", 60, 11, 160, 12},
      {IDC_SITE_DATA_URL, "line", "", 60, 30, 160, 12},
      {IDC_SITE_LINK_URL, "line", "", 60, 50, 160, 12},
      {IDC_SITE_TEMPLATE, "box", "", 7, 80, 213, 97},
      {IDC_SITE_HEADLINE_TEMPLATE, "line", "", 60, 185, 160, 13},
      {IDC_STATIC, "label", "Headline\nTemplate", 7, 185, 46, 20},
      {IDC_STATIC, "label", "Template", 7, 69, 213, 11},
      {IDC_STATIC, "label", "Internal News Template", 7, 205, 53, 23},
      {IDC_SITE_NEWS_TEMPLATE, "line", "", 60, 205, 160, 12}}},
    {IDD_OUTPUT_FILE, "Output File Properties", 186, 87,
     {{IDC_CANCEL, "button", "&Cancel", 94, 64, 42, 16},
      {IDC_OK, "default button", "&Ok", 50, 64, 40, 16},
      {IDC_STATIC, "label", "Name", 7, 7, 43, 12},
      {IDC_NAME, "line", "", 55, 7, 124, 12},
      {IDC_STATIC, "label", "File", 7, 25, 43, 12},
      {IDC_OUTPUT_FILE_PATH, "line", "", 55, 25, 124, 12},
      {IDC_OUTPUT_FILE_STYLE, "drop-down list", "", 55, 44, 124, 57},
      {IDC_STATIC, "label", "Style", 7, 44, 43, 12}}},
    {IDD_TEMPLATE, "Dialog Template Properties", 226, 209,
     {{IDC_OK, "default button", "&Ok", 60, 188, 50, 14},
      {IDC_CANCEL, "button", "&Cancel", 116, 188, 50, 14},
      {IDC_TEMPLATE_SECTION, "drop-down list, any height", "", 7, 25, 212, 113},
      {IDC_STATIC, "label", "Name", 7, 7, 28, 13},
      {IDC_NAME, "line", "", 40, 7, 179, 13},
      {IDC_TEMPLATE_TEXT, "box with returns", "", 7, 44, 212, 136}}},
    {IDD_OPTIONS, "Tarvo Options", 186, 135,
     {{IDC_OK, "default button", "&Ok", 42, 111, 50, 17},
      {IDC_CANCEL, "button", "&Cancel", 98, 111, 50, 17},
      {IDC_OPTIONS_TIMER_ENABLED, "check box", "Automatically check next site every", 20, 7, 146, 13},
      {IDC_OPTIONS_TIMER_INTERVAL, "line", "", 20, 20, 50, 13},
      {IDC_STATIC, "label", "seconds.", 74, 20, 92, 13},
      {IDC_STATIC, "label", "After checking a site, run:", 19, 72, 146, 13},
      {IDC_OPTIONS_EXECUTE, "line", "", 20, 85, 146, 13},
      {IDC_OPTIONS_AUTO_SAVE, "check box", "Automatically save settings", 20, 46, 146, 13}}},
    {IDD_ABOUT, "About Tarvo Brindlewick", 215, 158,
     {{IDC_OK, "default button", "&OK", 179, 7, 29, 14},
      {IDC_ABOUT_PICTURE, "transparent picture", "#" + std::to_string(IDB_ABOUT), 17, 7, 21, 20},
      {IDC_ABOUT_NAME, "centred label", "Tarvo Brindlewick", 51, 7, 114, 20},
      {IDC_ABOUT_TEXT, "read-only box", "", 7, 45, 201, 106},
      {IDC_ABOUT_BUILD, "centred label, centred up and down", "## Build Time/Date ##", 51, 27, 114, 10}}},
};

TEST(ResourcesDialogs, EachDialogTemplateHasItsCaptionSizeFontFrameAndControlsInOrder) {
  for (const ExpectedDialog& expected : kDialogs) {
    SCOPED_TRACE(expected.caption);
    // A missing resource gives an empty Template, so the checks below fail under the dialog's
    // caption and the loop goes on to the next one.
    const Template read = ReadTemplate(expected.id);
    EXPECT_EQ(read.caption, expected.caption);
    EXPECT_EQ(read.width, expected.width);
    EXPECT_EQ(read.height, expected.height);
    EXPECT_EQ(read.points, 8);
    EXPECT_EQ(read.font, "MS Sans Serif");
    const DWORD frame = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    // The mask keeps the wanted bits together with the unwanted ones. Equality with |frame| then
    // demands that all four frame styles are set and that the sizing border, the initial
    // visibility and the minimize and maximize boxes are not.
    EXPECT_EQ(read.style & (frame | WS_THICKFRAME | WS_VISIBLE | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), frame);
    EXPECT_EQ(read.controls, expected.controls);
  }
}

}  // namespace
