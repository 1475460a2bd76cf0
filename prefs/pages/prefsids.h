// Resource ids of the Preferences sheet: its page dialogs, their controls and
// its texts (prefs/resources/prefs.rc).
#pragma once

// Page dialogs.
#define IDD_PREFS_GENERAL 199
#define IDD_PREFS_DISPLAY 414
#define IDD_PREFS_INTERNAL 163

// Controls the pages share.
#define IDC_PREFS_LIST 1082          // the General page's check list, the Internal page's rows
#define IDC_PREFS_DEFAULTS 1178      // all to default
// The General page.
#define IDC_PREFS_RECENT_BOX 1448
#define IDC_PREFS_RECENT_EDIT 1450
#define IDC_PREFS_RECENT_SPIN 1452
#define IDC_PREFS_TEMP_FOLDER 1316
#define IDC_PREFS_TEMP_SPACE 1454
#define IDC_PREFS_TEMP_BROWSE 1182
// The Internal page.
#define IDC_PREFS_FILTER 1087
#define IDC_PREFS_VALUE 1088         // the chosen row's value
#define IDC_PREFS_VALUE_LABEL 1089

// Texts.
#define IDS_PREFS_SHEET_TITLE 16027
#define IDS_PREFS_PAGE_GENERAL 16022
#define IDS_PREFS_PAGE_DISPLAY 16023
#define IDS_PREFS_PAGE_INTERNAL 16025
#define IDS_PREFS_RESTART 2824
#define IDS_PREFS_NOTICE_CAPTION 2825
#define IDS_PREFS_REOPEN 2826
#define IDS_PREFS_TEMP_FOLDER_TITLE 16151
#define IDS_PREFS_NOT_A_NUMBER 46250  // "%s" is not a number
#define IDS_PREFS_COLUMN_NAME 46251
#define IDS_PREFS_COLUMN_VALUE 46252
#define IDS_PREFS_COLUMN_DEFAULT 46253

// The Video page.
#define IDD_PREFS_VIDEO 200
#define IDS_PREFS_PAGE_VIDEO 16145
#define IDC_PREFS_RAM_EDIT 1537
#define IDC_PREFS_RAM_SPIN 1315      // kPrefsRamPreviewSpin
#define IDC_PREFS_RAM_LIMIT 1796
#define IDC_PREFS_THREADS_EDIT 1538
#define IDC_PREFS_THREADS_SPIN 1316  // kPrefsRenderThreadsSpin
#define IDC_PREFS_ACTION_EDIT 1534
#define IDC_PREFS_ACTION_SPIN 1307   // kPrefsActionSafeSpin
#define IDC_PREFS_TITLE_EDIT 1285
#define IDC_PREFS_TITLE_SPIN 1303    // kPrefsTitleSafeSpin
#define IDC_PREFS_TAKE_NAMES 1415
#define IDC_PREFS_TAKE_NUMBERS 1416
#define IDS_PREFS_RAM_LIMIT 2830

// The Editing page.
#define IDD_PREFS_EDITING 239
#define IDS_PREFS_PAGE_EDITING 16251
#define IDC_PREFS_LOOP_EVENTS 1740
#define IDC_PREFS_KEEP_PITCH 1742
#define IDC_PREFS_FADE_EDIT 1456
#define IDC_PREFS_FADE_SPIN 1458
#define IDC_PREFS_OVERLAP_EDIT 1583
#define IDC_PREFS_OVERLAP_SPIN 1596
#define IDC_PREFS_OVERLAP_ALIGN 1601
#define IDS_PREFS_ALIGN_FIRST 16878  // 16878 to 16880: -1 to 1
