// The resources are linked into this test program, so they load from its own module just
// as the program loads them from its own.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "resources/resource.h"

namespace {

HINSTANCE Module() { return ::GetModuleHandleA(nullptr); }

// One line per item: "text|id", "text|popup" for a submenu, "-" for a separator; " checked",
// " default" and " grayed" follow for those states.
std::vector<std::string> Describe(HMENU menu) {
  std::vector<std::string> lines;
  const int count = ::GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    char text[128] = {};
    MENUITEMINFOA info{};
    info.cbSize = sizeof(info);
    // Only the fields named here are filled in, so each one read below needs its flag.
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_STRING | MIIM_SUBMENU;
    info.dwTypeData = text;
    // Windows reads the buffer size from this field and writes the text length back into it, so it
    // is set anew for each item.
    info.cch = sizeof(text);
    // TRUE looks the item up by position. On failure "?" takes its place, so the lines after it
    // still match their positions.
    if (!::GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info)) {
      lines.push_back("?");
      continue;
    }
    if (info.fType & MFT_SEPARATOR) {  // loaded grayed by Windows itself
      // Skipping the rest keeps the grayed state out of the line, and the expected lists can
      // simply say "-".
      lines.push_back("-");
      continue;
    }
    std::string line = text;
    line += info.hSubMenu != nullptr ? "|popup" : "|" + std::to_string(info.wID);
    // The order of these three is part of the format: an item with two states would read "text|id
    // checked grayed".
    if (info.fState & MFS_CHECKED) line += " checked";
    if (info.fState & MFS_DEFAULT) line += " default";
    if (info.fState & MFS_GRAYED) line += " grayed";
    lines.push_back(line);
  }
  return lines;
}

// One expected popup: the title without "|popup", which ExpectMenu adds, and its items in the
// format of Describe.
struct Popup {
  std::string title;
  std::vector<std::string> items;
};

// Compares the menu bar first and then each popup by its position. An ASSERT in here leaves only
// this function, not the test that called it.
void ExpectMenu(int id, const std::vector<Popup>& expected) {
  HMENU menu = ::LoadMenuA(Module(), MAKEINTRESOURCEA(id));
  ASSERT_NE(menu, nullptr);
  std::vector<std::string> titles;
  for (const Popup& popup : expected) titles.push_back(popup.title + "|popup");
  EXPECT_EQ(Describe(menu), titles);
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].title);
    // The popup belongs to |menu| and goes with it in DestroyMenu, so it is not destroyed
    // separately.
    HMENU popup = ::GetSubMenu(menu, static_cast<int>(i));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(Describe(popup), expected[i].items);
  }
  ::DestroyMenu(menu);
}

struct Pixels {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;  // top row first, 0x00RRGGBB
  // Does not check its arguments: x must be below width and y below height. In a picture 48 wide,
  // at(5, 2) is element 2 * 48 + 5 = 101.
  uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

Pixels Read(HBITMAP bitmap) {
  BITMAP info{};
  ::GetObjectA(bitmap, sizeof(info), &info);
  Pixels pixels;
  pixels.width = info.bmWidth;
  pixels.height = info.bmHeight;
  pixels.rgb.resize(static_cast<size_t>(info.bmWidth) * info.bmHeight);
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof(format.bmiHeader);
  format.bmiHeader.biWidth = info.bmWidth;
  // A negative height asks for the top row first. With a positive one the rows would come bottom
  // up and at() would read the picture upside down.
  format.bmiHeader.biHeight = -info.bmHeight;
  format.bmiHeader.biPlanes = 1;
  // With 32 bits a row needs no padding, so width * height elements are exactly what GetDIBits
  // fills.
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  HDC screen = ::GetDC(nullptr);
  ::GetDIBits(screen, bitmap, 0, static_cast<UINT>(info.bmHeight), pixels.rgb.data(), &format, DIB_RGB_COLORS);
  ::ReleaseDC(nullptr, screen);
  // The top byte is no part of the colour. Clearing it lets pixels be compared as whole numbers.
  for (uint32_t& p : pixels.rgb) p &= 0xFFFFFF;
  return pixels;
}

Pixels ReadBitmap(int id) {
  HBITMAP bitmap = static_cast<HBITMAP>(
      ::LoadImageA(Module(), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  // A failed load gives an empty picture of width 0, which the caller has to check before it calls
  // at().
  if (bitmap == nullptr) return {};
  Pixels pixels = Read(bitmap);
  ::DeleteObject(bitmap);
  return pixels;
}

// The colour image of an icon loaded at |size| pixels square.
Pixels ReadIcon(int id, int size) {
  HICON icon =
      static_cast<HICON>(::LoadImageA(Module(), MAKEINTRESOURCEA(id), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
  if (icon == nullptr) return {};
  // GetIconInfo creates copies of both bitmaps, which have to be deleted in addition to the icon.
  ICONINFO info{};
  ::GetIconInfo(icon, &info);
  Pixels pixels = Read(info.hbmColor);
  ::DeleteObject(info.hbmColor);
  ::DeleteObject(info.hbmMask);
  ::DestroyIcon(icon);
  return pixels;
}

// The sizes an icon resource holds, from its group directory, so that a size Windows
// would only scale from another one counts as missing.
std::set<int> IconSizes(int id) {
  std::set<int> sizes;
  HRSRC found = ::FindResourceA(Module(), MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(14));  // RT_GROUP_ICON
  if (found == nullptr) return sizes;
  const auto* directory = static_cast<const BYTE*>(::LockResource(::LoadResource(Module(), found)));
  // The directory starts with 6 bytes, the last two of which are the number of pictures, low byte
  // first.
  const int count = directory[4] | directory[5] << 8;
  for (int i = 0; i < count; ++i) {
    // Entries of 14 bytes follow the header, so the third one starts at 6 + 14 * 2 = 34.
    const BYTE* entry = directory + 6 + 14 * i;
    // The width is a single byte, in which 256 does not fit and is stored as 0.
    sizes.insert(entry[0] == 0 ? 256 : entry[0]);
    EXPECT_EQ(entry[0], entry[1]) << "icon " << id << " has a picture that is not square";
  }
  return sizes;
}

// Sum of the differences in red, green and blue, from 0 for equal colours to 765 for black and
// white. 0xC0C0C0 and 0xC0C0B0 are 16 apart.
int Distance(uint32_t a, uint32_t b) {
  return std::abs(static_cast<int>(a >> 16 & 0xFF) - static_cast<int>(b >> 16 & 0xFF)) +
         std::abs(static_cast<int>(a >> 8 & 0xFF) - static_cast<int>(b >> 8 & 0xFF)) +
         std::abs(static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF));
}

// Counts over the length of the shorter picture. An icon that failed to load is empty and gives 0,
// which fails the tests that ask for a difference.
int DifferentPixels(const Pixels& a, const Pixels& b) {
  int count = 0;
  for (size_t i = 0; i < a.rgb.size() && i < b.rgb.size(); ++i) count += a.rgb[i] != b.rgb[i];
  return count;
}

}  // namespace

TEST(ResourcesMenus, MenuBarHasItsPopupsItemsAndMnemonics) {
  ExpectMenu(IDR_MAIN_MENU,
             {{"&File",
               {"&Load Settings|40004", "&Save Settings|40005", "-", "I&mport from File...|40007",
                "Exp&ort Selected...|40006", "-", "&Options...|40009", "&Mark News as Read|40008", "-", "E&xit|40003"}},
              // rebuilt when it opens; until then it is the menu for an empty selection
              {"&Edit", {"&New|40011", "-", "Check A&ll Sites|40010", "&Abort|40015"}},
              {"&View",
               {"&Status Bar|40016 checked", "-", "Lar&ge Icons|40017", "S&mall Icons|40018", "&List|40019",
                "&Details|40020", "-", "Si&tes|40021", "Output &Files|40022", "Document &Templates|40023"}},
              {"&Help", {"&Contents...|40025", "&Search...|40027", "&Index...|40026", "-", "&About...|40024"}}});
}

TEST(ResourcesMenus, TrayMenuHasOpenAsItsDefaultAndExit) {
  ExpectMenu(IDR_TRAY_MENU, {{"Tray", {"&Open Tarvo|40001 default", "-", "E&xit Tarvo|40002"}}});
}

TEST(ResourcesStrings, EveryToolbarCommandHasItsToolTip) {
  // A tip's string has the same number as its command. The numbers are written out, so a change in
  // the resource header alone makes this test fail.
  const std::pair<int, const char*> tips[] = {
      {40011, "Create New Item"},
      {40012, "Remove Selected Item(s)"},
      {40013, "Edit Selected Item"},
      {40007, "Load Settings from a File"},
      {40006, "Save Selected Items to a File"},
      {40008, "Mark All News as Read"},
      {40010, "Check All Sites"},
      {40014, "Check Site/Make Output File"},
      {40015, "Stop Checking Sites"},
      {40021, "View Site List"},
      {40022, "View File List"},
      {40023, "View Template List"},
      {40017, "View Large Icons"},
      {40018, "View Small Icons"},
      {40019, "View List"},
      {40020, "View Details"},
  };
  for (const auto& [command, tip] : tips) {
    SCOPED_TRACE(command);
    char text[256] = {};
    EXPECT_GT(::LoadStringA(Module(), static_cast<UINT>(command), text, sizeof(text)), 0);
    EXPECT_STREQ(text, tip);
  }
  // Covers the whole range of commands, including numbers the table above leaves out. LoadStringA
  // returns 0 for a missing string.
  for (int command = ID_FILE_EXPORT; command <= ID_VIEW_TEMPLATES; ++command) {
    char text[256] = {};
    EXPECT_GT(::LoadStringA(Module(), static_cast<UINT>(command), text, sizeof(text)), 0) << command;
  }
}

// The program's own icon also has the 48 and 256 pixels of Explorer's large icons and of Alt+Tab.
TEST(ResourcesIcons, EveryIconHasItsOwn16And32PixelPicturesAndTheProgramsAlso48And256) {
  for (int id = IDI_APPLICATION_ICON; id <= IDI_PROGRESS_3; ++id) {
    SCOPED_TRACE(id);
    const std::set<int> sizes =
        id == IDI_APPLICATION_ICON ? std::set<int>{16, 32, 48, 256} : std::set<int>{16, 32};
    EXPECT_EQ(IconSizes(id), sizes);
    for (int size : sizes) {
      // LoadImageA scales when a size is missing, so this alone would not prove that the picture
      // exists. IconSizes has settled that, and here the picture has to load.
      const Pixels picture = ReadIcon(id, size);
      EXPECT_EQ(picture.width, size);
      EXPECT_EQ(picture.height, size);
    }
  }
}

TEST(ResourcesIcons, TrayPicturesDifferAndTheDownloadOnesFillUp) {
  std::vector<Pixels> tray;
  // Element i is the icon IDI_IDLE + i. The lookups below rely on that, so the IDs must stay
  // consecutive and in this order.
  for (int id = IDI_IDLE; id <= IDI_PROGRESS_3; ++id) tray.push_back(ReadIcon(id, 16));
  for (size_t a = 0; a < tray.size(); ++a) {
    for (size_t b = a + 1; b < tray.size(); ++b) {
      EXPECT_GT(DifferentPixels(tray[a], tray[b]), 16) << "icons " << IDI_IDLE + a << " and " << IDI_IDLE + b;
    }
  }
  // Each quarter is further from the first than the quarter before it.
  const Pixels& first = tray[IDI_PROGRESS_0 - IDI_IDLE];
  // Starting from 0 makes the first quarter differ from the empty picture as well. Counts of 40,
  // 80 and 120 would pass, 40, 40 and 120 would not.
  int before = 0;
  for (int id = IDI_PROGRESS_1; id <= IDI_PROGRESS_3; ++id) {
    const int distance = DifferentPixels(first, tray[id - IDI_IDLE]);
    EXPECT_GT(distance, before) << "icon " << id;
    before = distance;
  }
}

TEST(ResourcesBitmaps, HaveTheSizesTheProgramCutsThemInto) {
  struct Case {
    int id, width, height, bits;
  };
  const Case cases[] = {
      {IDB_SMALL_ITEMS, 48, 16, 4}, {IDB_LARGE_ITEMS, 96, 32, 4}, {IDB_TOOLBAR, 256, 15, 4},
      {IDB_ABOUT, 32, 32, 4},       {IDB_SPLASH, 400, 240, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    HBITMAP bitmap = static_cast<HBITMAP>(
        ::LoadImageA(Module(), MAKEINTRESOURCEA(c.id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    ASSERT_NE(bitmap, nullptr);
    DIBSECTION section{};
    // GetObjectA reports the full size of a DIBSECTION only for a bitmap loaded as one. A plain
    // bitmap would return less and leave the colour depth below unset.
    ASSERT_EQ(::GetObjectA(bitmap, sizeof(section), &section), static_cast<int>(sizeof(section)));
    EXPECT_EQ(section.dsBm.bmWidth, c.width);
    EXPECT_EQ(section.dsBm.bmHeight, c.height);
    // The depth in the table is an upper limit, so a picture with fewer colours passes.
    EXPECT_LE(section.dsBmih.biBitCount, c.bits);
    ::DeleteObject(bitmap);
  }

  // The image lists as the main window loads them.
  const std::pair<int, int> lists[] = {{IDB_SMALL_ITEMS, 16}, {IDB_LARGE_ITEMS, 32}, {IDB_TOOLBAR, 16}};
  // Matches |lists| by index. The counts follow from the widths: 48 / 16 and 96 / 32 are both 3,
  // and the toolbar's 256 / 16 is 16.
  const int images[] = {3, 3, TOOLBAR_IMAGE_COUNT};
  for (size_t i = 0; i < 3; ++i) {
    HIMAGELIST list = ::ImageList_LoadImageA(Module(), MAKEINTRESOURCEA(lists[i].first), lists[i].second, 0,
                                             CLR_DEFAULT, IMAGE_BITMAP, LR_DEFAULTCOLOR);
    ASSERT_NE(list, nullptr) << lists[i].first;
    EXPECT_EQ(::ImageList_GetImageCount(list), images[i]) << lists[i].first;
    ::ImageList_Destroy(list);
  }
}

// Drawn pictures on a transparent ground: the ground is exactly the masked colour (no
// blended fringe that would show as a halo), and every image has both ground and picture.
TEST(ResourcesBitmaps, ImagesStandOnAnExactTransparentColour) {
  struct Case {
    int id, image_width;
    bool top_left_key;  // else light grey, which the toolbar maps to the button face
  };
  for (const Case& c :
       {Case{IDB_SMALL_ITEMS, 16, true}, Case{IDB_LARGE_ITEMS, 32, true}, Case{IDB_TOOLBAR, 16, false}}) {
    SCOPED_TRACE(c.id);
    const Pixels pixels = ReadBitmap(c.id);
    // Has to stop the test, because at(0, 0) on an empty picture would read outside the vector.
    ASSERT_GT(pixels.width, 0);
    const uint32_t key = c.top_left_key ? pixels.at(0, 0) : 0xC0C0C0;
    for (int image = 0; image < pixels.width / c.image_width; ++image) {
      SCOPED_TRACE(image);
      int ground = 0, fringe = 0;
      for (int y = 0; y < pixels.height; ++y) {
        // The images lie side by side: with a width of 16, image 1 covers the columns 16 to 31.
        for (int x = image * c.image_width; x < (image + 1) * c.image_width; ++x) {
          const int distance = Distance(pixels.at(x, y), key);
          ground += distance == 0;
          // A distance of 1 to 59 counts as fringe, and from 60 on a pixel belongs to the picture.
          fringe += distance > 0 && distance < 60;
        }
      }
      // For a small item this is 16 * 16 = 256 pixels, so more than 25 must be ground and more
      // than 32 must be picture.
      const int area = c.image_width * pixels.height;
      EXPECT_EQ(fringe, 0) << "pixels almost of the transparent colour";
      EXPECT_GT(ground, area / 10) << "hardly any transparent ground";
      EXPECT_GT(area - ground, area / 8) << "hardly any picture";
    }
  }
}

namespace {
// FALSE leaves every message to the default handling of dialogs, so the splash shows just what its
// template says.
INT_PTR CALLBACK IgnoringProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
// |children| carries a pointer to the caller's vector. TRUE keeps the enumeration going to the
// last child.
BOOL CALLBACK Collect(HWND child, LPARAM children) {
  reinterpret_cast<std::vector<HWND>*>(children)->push_back(child);
  return TRUE;
}
}  // namespace

TEST(ResourcesDialogs, SplashIsAFramelessPopupShowingTheSplashPicture) {
  HWND splash = ::CreateDialogParamA(Module(), MAKEINTRESOURCEA(IDD_SPLASH), nullptr, &IgnoringProc, 0);
  ASSERT_NE(splash, nullptr);
  const LONG style = ::GetWindowLongA(splash, GWL_STYLE);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_TRUE(style & WS_VISIBLE);
  // The style must contain none of these bits, so a single one of them is enough to fail.
  EXPECT_EQ(style & (WS_CAPTION | WS_THICKFRAME | WS_BORDER | WS_DLGFRAME | WS_SYSMENU), 0);

  std::vector<HWND> children;
  ::EnumChildWindows(splash, &Collect, reinterpret_cast<LPARAM>(&children));
  ASSERT_EQ(children.size(), 1u);
  char kind[32] = {};
  ::GetClassNameA(children[0], kind, sizeof(kind));
  EXPECT_STREQ(kind, "Static");
  // IDC_STATIC is -1, while the control may report its ID as 65535. Cut to 16 bits, both are
  // 0xFFFF.
  EXPECT_EQ(static_cast<WORD>(::GetDlgCtrlID(children[0])), static_cast<WORD>(IDC_STATIC));
  // The low bits of a static control's style hold one type number and not separate flags, so they
  // are masked and compared as a whole.
  EXPECT_EQ(::GetWindowLongA(children[0], GWL_STYLE) & SS_TYPEMASK, SS_BITMAP);
  // The picture stays with the control, so it is only measured here and not deleted.
  HBITMAP picture = reinterpret_cast<HBITMAP>(::SendMessageA(children[0], STM_GETIMAGE, IMAGE_BITMAP, 0));
  ASSERT_NE(picture, nullptr);
  BITMAP size{};
  ::GetObjectA(picture, sizeof(size), &size);
  EXPECT_EQ(size.bmWidth, 400);
  EXPECT_EQ(size.bmHeight, 240);
  ::DestroyWindow(splash);
}
