// The main window at another DPI: the pictures drawn for it and every pixel size scaled.
// Wine's screen has one DPI, so a change of screen is a WM_DPICHANGED sent by the test.
#include "shell/dpi_scale.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

#include "persistence/file_option_store.h"
#include "persistence/settings_writer.h"
#include "resources/resource.h"
#include "shell/main_window.h"
#include "tests/persistence/persistence_fixtures.h"

using persistence_test::Store;
using persistence_test::TestFolder;

namespace {

// Stubs out every dialog so that no test can stop in a modal loop; the questions answer false and
// the editors leave their argument as it was.
class NoDialogs : public DialogSeams {
 public:
  bool ShowSiteDialog(HWND, Site&) override { return false; }
  void ShowOutputFileDialog(HWND, OutputFile&, const ItemCollections::TemplateList&) override {}
  void ShowTemplateDialog(HWND, DocumentTemplate&) override {}
  void ShowOptionsDialog(HWND, Options&) override {}
  void ShowAboutBox(HWND) override {}
  bool ChooseImportFile(HWND, std::string&) override { return false; }
  bool ChooseExportFile(HWND, std::string&) override { return false; }
  bool CloseOpenDialog() override { return false; }
};

// The fields come in the order width, height, count, so {32, 30, 16} means sixteen pictures of
// 32x30. PrintTo is found by googletest, which then prints a mismatch as "16 of 32x30" instead of
// raw bytes.
struct ImageSize {
  int width = 0, height = 0, count = 0;
  bool operator==(const ImageSize&) const = default;
  friend void PrintTo(const ImageSize& size, std::ostream* out) {
    *out << size.count << " of " << size.width << "x" << size.height;
  }
};

// A null list gives "0 of 0x0", so a control that has no image list fails the comparison with a
// readable message.
ImageSize SizeOf(HIMAGELIST images) {
  ImageSize size;
  if (images != nullptr) {
    ::ImageList_GetIconSize(images, &size.width, &size.height);
    size.count = ::ImageList_GetImageCount(images);
  }
  return size;
}

class DpiScaleTest : public testing::Test {
 protected:
  void SetUp() override {
    // The settings file is written before the window is made, so that the one site is there when
    // the window starts.
    ItemCollections items;
    items.AddSite().Name = "Alpha";
    Store(folder_.File("tarvo.cfg"), WriteSettingsFile(items));
    window_ = std::make_unique<MainWindow>(dialogs_, SettingsPaths::InFolder(folder_.path()),
                                           std::make_unique<FileOptionStore>(folder_.File("options.ini")));
    window_->FillClassRecord(::GetModuleHandleA(nullptr));
    window_->RegisterWindowClass();
    MainWindow::CreationData data{"", SW_HIDE};
    // A fatal failure in SetUp keeps the test body from running, but TearDown still runs; that is
    // why it tests both the pointer and the handle.
    ASSERT_NE(window_->Create(MainWindow::kTitle, WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr,
                              ::GetModuleHandleA(nullptr), &data),
              nullptr);
  }
  void TearDown() override {
    if (window_ && ::IsWindow(window_->handle())) ::DestroyWindow(window_->handle());
    MSG message;
    // Leftover messages are dropped without being dispatched: the next test runs on the same
    // thread and would otherwise receive them.
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  // WM_DPICHANGED carries the horizontal and vertical DPI in the two words of wParam and a pointer
  // to the proposed window rectangle in lParam. SendMessage returns only after the window has
  // handled it, so pointing at the by-value parameter is enough.
  void MoveToDpi(int dpi, RECT proposed) {
    ::SendMessageA(hwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&proposed));
  }
  HWND hwnd() const { return window_->handle(); }
  HWND list() const { return window_->list().handle(); }
  HWND toolbar() const { return window_->toolbar(); }
  std::vector<int> ColumnWidths() const {
    // The number of columns is asked of the header control inside the list; the widths then come
    // from the list itself.
    HWND header = reinterpret_cast<HWND>(::SendMessageA(list(), LVM_GETHEADER, 0, 0));
    std::vector<int> widths;
    const int count = static_cast<int>(::SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
      widths.push_back(static_cast<int>(::SendMessageA(list(), LVM_GETCOLUMNWIDTH, i, 0)));
    return widths;
  }
  int StatusPartEnd() const {
    // SB_GETPARTS gives right edges, not widths. The first part starts at the left border, so its
    // edge is also the size that has to scale.
    int parts[2] = {};
    ::SendMessageA(window_->status_bar(), SB_GETPARTS, 2, reinterpret_cast<LPARAM>(parts));
    return parts[0];
  }
  ImageSize Buttons() const {
    return SizeOf(reinterpret_cast<HIMAGELIST>(::SendMessageA(toolbar(), TB_GETIMAGELIST, 0, 0)));
  }
  ImageSize Items(int which) const {
    return SizeOf(reinterpret_cast<HIMAGELIST>(::SendMessageA(list(), LVM_GETIMAGELIST, which, 0)));
  }
  int ToolbarHeight() const {
    RECT at{};
    ::GetWindowRect(toolbar(), &at);
    return at.bottom - at.top;
  }
  int ListTop() const {
    // The rectangle arrives in screen coordinates. Mapping it as two points turns it into client
    // coordinates of the main window, where the toolbar's height can be compared with it directly.
    RECT at{};
    ::GetWindowRect(list(), &at);
    ::MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&at), 2);
    return at.top;
  }

  // Members are destroyed in reverse order, so the window goes before the dialogs and the folder
  // it was made with.
  TestFolder folder_;
  NoDialogs dialogs_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace

TEST_F(DpiScaleTest, EachScreenDpiGetsItsPicturesAndItsPixelSizes) {
  // The test screen is at 96 DPI: the sizes of the window's own description.
  EXPECT_EQ(window_->dpi(), 96);
  EXPECT_EQ(ColumnWidths(), (std::vector<int>{128, 128, 128, 128, 128}));
  EXPECT_EQ(StatusPartEnd(), 128);
  EXPECT_EQ(Buttons(), (ImageSize{16, 15, 16}));
  // The three item pictures and the failing sites' warning sign.
  EXPECT_EQ(Items(LVSIL_SMALL), (ImageSize{16, 16, 4}));
  EXPECT_EQ(Items(LVSIL_NORMAL), (ImageSize{32, 32, 4}));
  const int toolbar_height_at_96 = ToolbarHeight();

  // Each row is worked out from the sizes at 96 DPI: at 144 a column is 128 * 144 / 96 = 192.
  // Columns scale exactly, but pictures come in drawn sizes only, so 120 DPI has 160-pixel columns
  // beside the same 24-pixel pictures as 144. The order goes to the largest first and ends at 96,
  // so that sizes must also shrink back.
  const struct {
    int dpi;
    int column, part;
    ImageSize buttons, small_items, large_items;
  } screens[] = {
      {192, 256, 256, {32, 30, 16}, {32, 32, 4}, {64, 64, 4}},
      {144, 192, 192, {24, 23, 16}, {24, 24, 4}, {48, 48, 4}},
      {120, 160, 160, {24, 23, 16}, {24, 24, 4}, {48, 48, 4}},  // 125 %: halfway, the larger pictures
      {96, 128, 128, {16, 15, 16}, {16, 16, 4}, {32, 32, 4}},
  };
  for (const auto& screen : screens) {
    SCOPED_TRACE(screen.dpi);
    // The proposed size differs for each DPI (576x432 at 144), so a frame left over from the
    // previous round cannot pass the check below.
    MoveToDpi(screen.dpi, RECT{10, 20, 10 + screen.dpi * 4, 20 + screen.dpi * 3});
    EXPECT_EQ(window_->dpi(), screen.dpi);
    EXPECT_EQ(ColumnWidths(), std::vector<int>(5, screen.column));
    EXPECT_EQ(StatusPartEnd(), screen.part);
    EXPECT_EQ(Buttons(), screen.buttons);
    EXPECT_EQ(Items(LVSIL_SMALL), screen.small_items);
    EXPECT_EQ(Items(LVSIL_NORMAL), screen.large_items);
    // The buttons keep their room around the picture; the list starts below them.
    const LRESULT button = ::SendMessageA(toolbar(), TB_GETBUTTONSIZE, 0, 0);
    // The room around the picture is 7 pixels at 96 DPI and scales too: at 192 it is 14, making a
    // button 32 + 14 = 46 wide and 30 + 14 = 44 high.
    EXPECT_EQ(LOWORD(button), screen.buttons.width + ScaleToDpi(7, screen.dpi));
    EXPECT_EQ(HIWORD(button), screen.buttons.height + ScaleToDpi(7, screen.dpi));
    EXPECT_EQ(ListTop(), ToolbarHeight());
    if (screen.dpi > 120) {
      EXPECT_GT(ToolbarHeight(), toolbar_height_at_96);
    }
    // The window took the size Windows proposed for the new screen.
    RECT frame{};
    ::GetWindowRect(hwnd(), &frame);
    EXPECT_EQ(frame.right - frame.left, screen.dpi * 4);
    EXPECT_EQ(frame.bottom - frame.top, screen.dpi * 3);
  }
  // After the round trip the height must be the first one again, with no rounding error gathered
  // on the way.
  EXPECT_EQ(ToolbarHeight(), toolbar_height_at_96);
}

TEST_F(DpiScaleTest, ColumnsMadeAfterAChangeAreScaledAndADraggedWidthKeepsItsShare) {
  MoveToDpi(192, RECT{0, 0, 800, 600});
  ::SendMessageA(hwnd(), WM_COMMAND, ID_VIEW_OUTPUT_FILES, 0);
  // The output file columns did not exist when the DPI changed; they must be made at 2 * 128 = 256
  // from the start.
  EXPECT_EQ(ColumnWidths(), (std::vector<int>{256, 256}));
  ::SendMessageA(list(), LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(300, 0));  // as the user drags it
  MoveToDpi(96, RECT{0, 0, 640, 480});
  // The dragged column goes from 300 to 300 * 96 / 192 = 150, not back to its default of 128 as
  // its neighbour does.
  EXPECT_EQ(ColumnWidths(), (std::vector<int>{128, 150}));
  ::SendMessageA(hwnd(), WM_COMMAND, ID_VIEW_SITES, 0);
  EXPECT_EQ(ColumnWidths(), std::vector<int>(5, 128));
}

TEST(DpiScale, PixelSizesRoundAndTrayIconsTakeThePictureDrawnForTheirSize) {
  EXPECT_EQ(ScaleToDpi(128, 96), 128);
  EXPECT_EQ(ScaleToDpi(15, 144), 23);  // 22.5 rounds up
  EXPECT_EQ(ScaleToDpi(128, 120), 160);
  EXPECT_EQ(TrayIconResource(IDI_IDLE, 16), IDI_IDLE);
  // Only the 24-pixel size switches to the separately drawn icon; 16 and 32 keep the plain
  // resource, and so does the application icon even at 24.
  EXPECT_EQ(TrayIconResource(IDI_PROGRESS_3, 24), IDI_PROGRESS_3_150);
  EXPECT_EQ(TrayIconResource(IDI_CONNECTING, 32), IDI_CONNECTING);
  EXPECT_EQ(TrayIconResource(IDI_APPLICATION_ICON, 24), IDI_APPLICATION_ICON);
}

TEST(DpiScale, TheLargerPicturesHaveTheSizesTheyAreCutInto) {
  struct Case {
    int id, width, height;
  };
  // Each bitmap is a strip that is cut into equal pictures: 72 / 24 = 3 item pictures, and 384 /
  // 24 = 512 / 32 = 16 buttons. A strip of another width would give another number of pictures.
  const Case bitmaps[] = {
      {IDB_SMALL_ITEMS_150, 72, 24}, {IDB_SMALL_ITEMS_200, 96, 32}, {IDB_LARGE_ITEMS_150, 144, 48},
      {IDB_LARGE_ITEMS_200, 192, 64}, {IDB_TOOLBAR_150, 384, 23},   {IDB_TOOLBAR_200, 512, 30},
  };
  for (const Case& c : bitmaps) {
    SCOPED_TRACE(c.id);
    // LR_CREATEDIBSECTION keeps the colour depth of the resource. Without it the bitmap would be
    // converted for the screen, and the depth checked below would be the screen's.
    HBITMAP bitmap = static_cast<HBITMAP>(
        ::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(c.id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    ::GetObjectA(bitmap, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, c.width);
    EXPECT_EQ(info.bmHeight, c.height);
    // The image lists may hold only 16 colours.
    EXPECT_EQ(info.bmBitsPixel, 4);
    ::DeleteObject(bitmap);
  }
  // The loop relies on the resource numbers of the 24-pixel icons being consecutive, from the idle
  // icon to the last progress icon.
  for (int id = IDI_IDLE_150; id <= IDI_PROGRESS_3_150; ++id) {
    SCOPED_TRACE(id);
    // Zero sizes without LR_DEFAULTSIZE load the icon at its own size, so the width measured below
    // is that of the drawing and not a system setting.
    HICON icon = static_cast<HICON>(::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_ICON, 0, 0,
                                                 LR_DEFAULTCOLOR));
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    // GetIconInfo makes two new bitmaps that belong to the caller; destroying the icon does not
    // free them.
    ASSERT_TRUE(::GetIconInfo(icon, &info));
    BITMAP colour{};
    ::GetObjectA(info.hbmColor, sizeof colour, &colour);
    EXPECT_EQ(colour.bmWidth, 24);
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    ::DestroyIcon(icon);
  }
}
