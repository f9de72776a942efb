// Resource, control and command numbers, shared by tarvo.rc and the code. The numbers are
// the program's own and fixed: tests and other programs address them. Plain defines,
// so that windres reads this file too.
#pragma once

// Menus
#define IDR_MAIN_MENU 100
#define IDR_TRAY_MENU 4000

// Icons: the program, then the tray's idle, connecting and four download quarters
#define IDI_APPLICATION_ICON 101
#define IDI_IDLE 102
#define IDI_CONNECTING 103
#define IDI_PROGRESS_0 104
#define IDI_PROGRESS_1 105
#define IDI_PROGRESS_2 106
#define IDI_PROGRESS_3 107
// The same six tray pictures at 24 pixels, for 150 %; at 200 % the tray takes the 32-pixel
// picture of the icons above
#define IDI_IDLE_150 140
#define IDI_CONNECTING_150 141
#define IDI_PROGRESS_0_150 142
#define IDI_PROGRESS_1_150 143
#define IDI_PROGRESS_2_150 144
#define IDI_PROGRESS_3_150 145

// Bitmaps
#define IDB_SMALL_ITEMS 108  // 3 images of 16 x 16, transparent where the top-left pixel's colour is
#define IDB_LARGE_ITEMS 109  // the same 3 images at 32 x 32
#define IDB_TOOLBAR 110      // 16 images of 16 x 15, light grey is the button face
#define IDB_ABOUT 111        // 32 x 32, 16 colours, on light grey
#define IDB_SPLASH 122       // 400 x 240, 256 colours
// The item and toolbar bitmaps drawn again for 150 and 200 %, image for image
#define IDB_SMALL_ITEMS_150 130  // 3 images of 24 x 24
#define IDB_SMALL_ITEMS_200 131  // 3 images of 32 x 32
#define IDB_LARGE_ITEMS_150 132  // 3 images of 48 x 48
#define IDB_LARGE_ITEMS_200 133  // 3 images of 64 x 64
#define IDB_TOOLBAR_150 134      // 16 images of 24 x 23
#define IDB_TOOLBAR_200 135      // 16 images of 32 x 30

// Images of the item bitmaps, as the items report them
#define IMAGE_SITE 0
#define IMAGE_OUTPUT_FILE 1
#define IMAGE_TEMPLATE 2

// Images of the toolbar bitmap, left to right
#define TOOLBAR_IMAGE_NEW 0
#define TOOLBAR_IMAGE_REMOVE 1
#define TOOLBAR_IMAGE_IMPORT 2
#define TOOLBAR_IMAGE_EXPORT 3
#define TOOLBAR_IMAGE_PROPERTIES 4
#define TOOLBAR_IMAGE_CHECK_ALL 5
#define TOOLBAR_IMAGE_GET 6
#define TOOLBAR_IMAGE_ABORT 7
#define TOOLBAR_IMAGE_SITES 8
#define TOOLBAR_IMAGE_OUTPUT_FILES 9
#define TOOLBAR_IMAGE_TEMPLATES 10
#define TOOLBAR_IMAGE_LARGE_ICONS 11
#define TOOLBAR_IMAGE_SMALL_ICONS 12
#define TOOLBAR_IMAGE_LIST 13
#define TOOLBAR_IMAGE_DETAILS 14
#define TOOLBAR_IMAGE_MARK_READ 15
#define TOOLBAR_IMAGE_COUNT 16

// Dialogs
#define IDD_OUTPUT_FILE 113
#define IDD_TEMPLATE 114
#define IDD_SITE 115
#define IDD_ABOUT 116
#define IDD_OPTIONS 117
#define IDD_SPLASH 119
// The site dialog's system menu opens these.
#define IDD_EXAMPLES 140
#define IDD_PAGE_DOWNLOAD 141
#define IDD_TEMPLATE_RESULT 142

// Controls of the main window
#define IDC_TOOLBAR 110
#define IDC_ITEM_LIST 1000
#define IDC_STATUS_BAR 1010

// Controls of the dialogs. OK and Cancel are 1001 and 1002 in every dialog, not IDOK
// and IDCANCEL; labels and the splash picture are IDC_STATIC.
#define IDC_STATIC (-1)
#define IDC_OK 1001
#define IDC_CANCEL 1002
#define IDC_NAME 1003  // site, output file and template dialogs
// site (115)
#define IDC_SITE_DATA_URL 1004
#define IDC_SITE_LINK_URL 1005
#define IDC_SITE_TEMPLATE 1006
#define IDC_SITE_HEADLINE_TEMPLATE 1011
#define IDC_SITE_NEWS_TEMPLATE 1024
// output file (113)
#define IDC_OUTPUT_FILE_PATH 1007
#define IDC_OUTPUT_FILE_STYLE 1010
// document template (114)
#define IDC_TEMPLATE_SECTION 1008
#define IDC_TEMPLATE_TEXT 1009
// options (117)
#define IDC_OPTIONS_TIMER_ENABLED 1014
#define IDC_OPTIONS_TIMER_INTERVAL 1015
#define IDC_OPTIONS_EXECUTE 1021
#define IDC_OPTIONS_AUTO_SAVE 1022
// about box (116)
#define IDC_ABOUT_PICTURE 1016
#define IDC_ABOUT_NAME 1017
#define IDC_ABOUT_TEXT 1018
#define IDC_ABOUT_BUILD 1023

#define IDC_EXAMPLE_FIRST 1100
#define IDC_EXAMPLE_SECOND 1101
#define IDC_DOWNLOAD_TEXT 1102
#define IDC_RESULT_TEXT 1103

// Items the site dialog adds to its system menu: multiples of 16 below 0xF000, since
// WM_SYSCOMMAND's low four bits are the system's.
#define IDM_SITE_FIND_TEMPLATE 0x0110
#define IDM_SITE_TEST_TEMPLATES 0x0120

// Strings; the tool tips of the toolbar are the strings numbered like the commands
#define IDS_ABOUT_TEXT 2016
// Notices: a message box's text, and the short text of the balloon a silent run shows
// instead. %1 is the settings file's path, %2 the reason.
#define IDS_RECOVERY_BALLOON 3201
#define IDS_DAMAGED_BALLOON 3202
#define IDS_DAMAGED_COPIED_BALLOON 3203  // %2: the copy's path
#define IDS_UNREADABLE_TEXT 3204
#define IDS_UNREADABLE_BALLOON 3205
#define IDS_SAVE_FAILED_TEXT 3206
#define IDS_SAVE_FAILED_BALLOON 3207
#define IDS_SAVE_FAILED_STATUS 3208
#define IDS_EXIT_ANYWAY_TEXT 3209
// Balloons of the checks: %1 the site's name, %2 a count or a time, %3 the time, %4 the reason.
#define IDS_FAILING_BALLOON 3210
#define IDS_FAILED_ONCE_BALLOON 3211  // %2 the time, %3 the reason
#define IDS_WORKS_AGAIN_BALLOON 3212
#define IDS_NEW_HEADLINES_BALLOON 3213
#define IDS_NEW_HEADLINE_BALLOON 3214

// Texts of the templates from an example and the template test
#define IDS_FIND_TEMPLATE_ITEM 3301
#define IDS_TEST_TEMPLATES_ITEM 3302
#define IDS_FIND_TEMPLATE_CAPTION 3303
#define IDS_TEST_TEMPLATES_CAPTION 3304
#define IDS_USE_TEMPLATES 3305
#define IDS_CLOSE 3306
#define IDS_DOWNLOADING 3307        // %1: the address
#define IDS_DOWNLOAD_FAILED 3308    // %1: the address, %2: why
#define IDS_NO_EXAMPLE_FOUND 3309   // %1: the example, %2: why
#define IDS_NEAREST_TEXT 3310       // %1: the page's text
#define IDS_TEMPLATES_GIVE 3311     // %1: how many headlines, %2: the News line

// Commands
#define ID_TRAY_OPEN 40001
#define ID_TRAY_EXIT 40002
#define ID_FILE_EXIT 40003
#define ID_FILE_LOAD 40004
#define ID_FILE_SAVE 40005
#define ID_FILE_EXPORT 40006
#define ID_FILE_IMPORT 40007
#define ID_FILE_MARK_READ 40008
#define ID_FILE_OPTIONS 40009
#define ID_EDIT_CHECK_ALL 40010
#define ID_EDIT_NEW 40011
#define ID_EDIT_REMOVE 40012
#define ID_EDIT_PROPERTIES 40013
#define ID_EDIT_GET 40014  // "Get" for sites, "Make" for output files
#define ID_EDIT_ABORT 40015
#define ID_VIEW_STATUS_BAR 40016
#define ID_VIEW_LARGE_ICONS 40017
#define ID_VIEW_SMALL_ICONS 40018
#define ID_VIEW_LIST 40019
#define ID_VIEW_DETAILS 40020
#define ID_VIEW_SITES 40021
#define ID_VIEW_OUTPUT_FILES 40022
#define ID_VIEW_TEMPLATES 40023
#define ID_HELP_ABOUT 40024
#define ID_HELP_CONTENTS 40025
#define ID_HELP_INDEX 40026
#define ID_HELP_SEARCH 40027
#define ID_EDIT_VIEW 40029  // opens a site's link or an output file's document

#ifndef RC_INVOKED
// Ranges the code walks or radio-checks as a whole.
static_assert(IDI_PROGRESS_3 - IDI_PROGRESS_0 == 3, "the four quarters are in a row");
static_assert(IDI_PROGRESS_3_150 - IDI_IDLE_150 == IDI_PROGRESS_3 - IDI_IDLE, "the tray's 150 % icons in its order");
static_assert(ID_VIEW_DETAILS - ID_VIEW_LARGE_ICONS == 3, "the view modes are in a row");
static_assert(ID_VIEW_TEMPLATES - ID_VIEW_SITES == 2, "the lists are in a row");
static_assert(IMAGE_TEMPLATE - IMAGE_SITE == 2, "one item image for each list, in list order");
static_assert(TOOLBAR_IMAGE_MARK_READ + 1 == TOOLBAR_IMAGE_COUNT, "the toolbar images end with Mark Read");
#endif
