// The project-properties sheet's pages: a page's opening over the working
// copy and the summary page's controls, filled from a summary and read back.
#include <gtest/gtest.h>

#include <string>

#include "shell/files/projectproperties/projectpropertiespage.h"

namespace {

// Runs the page functions against a plain popup window whose child edits carry the summary control
// IDs, so no real property sheet is needed. gtest builds a new fixture for each test, so the
// window, the summary and the zeroed working copy never carry state from one test to the next.
class SummaryPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QzSummary_Create(&summary), S_OK);
    page = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(page, nullptr);
    // The starting text "old" tells a field that was cleared from one that was never touched. For
    // a child window the menu argument holds the control ID, which the dialog-item calls look up.
    for (int id : {IDC_SUMMARY_TITLE, IDC_SUMMARY_ARTIST, IDC_SUMMARY_ENGINEER, IDC_SUMMARY_COPYRIGHT,
                   IDC_SUMMARY_COMMENTS})
      ASSERT_NE(CreateWindowExW(0, L"EDIT", L"old", WS_CHILD | ES_AUTOHSCROLL, 0, 0, 100, 20, page,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr),
                nullptr);
  }
  void TearDown() override {
    // Destroying the parent destroys its child edits too.
    DestroyWindow(page);
    QzSummary_Destroy(summary);
  }
  std::wstring Text(int id) {
    // Larger than the 1024-character comments limit, so text of that length comes back whole.
    wchar_t text[1100] = {};
    GetDlgItemTextW(page, id, text, ARRAYSIZE(text));
    return text;
  }
  HWND page = nullptr;
  HQZSUMMARY summary = nullptr;
  ProjectPropertiesWorkingCopy work{};
};

TEST_F(SummaryPageTest, FieldsShowItemsAndEmptyTextForMissingOnesAndReadBack) {
  QzSummary_SetItem(summary, QzSummaryCode("INAM"), L"Title");
  QzSummary_SetItem(summary, QzSummaryCode("ICMT"), L"Comment");
  QzSummary_SetItem(summary, QzSummaryCode("IART"), nullptr);
  ASSERT_EQ(SummaryPage_Fill(page, summary), S_OK);
  EXPECT_EQ(Text(IDC_SUMMARY_TITLE), L"Title");
  EXPECT_EQ(Text(IDC_SUMMARY_ARTIST), L"");
  EXPECT_EQ(Text(IDC_SUMMARY_COMMENTS), L"Comment");
  // An edit's limit restrains typing, not text set by code, so it has to be queried directly.
  EXPECT_EQ(SendDlgItemMessageW(page, IDC_SUMMARY_COMMENTS, EM_GETLIMITTEXT, 0, 0), 1024);
  EXPECT_EQ(SendDlgItemMessageW(page, IDC_SUMMARY_TITLE, EM_GETLIMITTEXT, 0, 0), 260);

  SetDlgItemTextW(page, IDC_SUMMARY_ARTIST, L"Artist");
  SetDlgItemTextW(page, IDC_SUMMARY_TITLE, L"");
  // A second, new summary proves that the values come from the controls and not from the earlier
  // SetItem calls.
  HQZSUMMARY read = nullptr;
  ASSERT_EQ(QzSummary_Create(&read), S_OK);
  ASSERT_EQ(SummaryPage_Read(page, read), S_OK);
  EXPECT_STREQ(QzSummary_GetItem(read, QzSummaryCode("IART")), L"Artist");
  // An emptied edit reads back as a missing item, not as an empty string.
  EXPECT_EQ(QzSummary_GetItem(read, QzSummaryCode("INAM")), nullptr);
  EXPECT_STREQ(QzSummary_GetItem(read, QzSummaryCode("ICMT")), L"Comment");
  QzSummary_Destroy(read);
  // No child has ID 9999.
  EXPECT_EQ(SummaryPage_SetField(summary, QzSummaryCode("INAM"), page, 9999), E_INVALIDARG);
  EXPECT_EQ(SummaryPage_Read(page, nullptr), E_POINTER);
}

TEST_F(SummaryPageTest, InitPageKeepsTheWorkingCopyAndCentresOnce) {
  PROPSHEETPAGEW sheetPage{};
  sheetPage.dwSize = sizeof(sheetPage);
  sheetPage.lParam = reinterpret_cast<LPARAM>(&work);
  HWND child = GetDlgItem(page, IDC_SUMMARY_TITLE);
  EXPECT_EQ(ProjectProperties_InitPage(&sheetPage, child), &work);
  EXPECT_EQ(GetWindowLongPtrW(child, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&work));
  EXPECT_EQ(work.centred, 1);
  RECT placed{};
  GetWindowRect(page, &placed);
  // With centred already 1, the second page sharing this working copy must leave the window at
  // left 3.
  MoveWindow(page, 3, 4, 400, 300, FALSE);
  EXPECT_EQ(ProjectProperties_InitPage(&sheetPage, GetDlgItem(page, IDC_SUMMARY_ARTIST)), &work);
  RECT after{};
  GetWindowRect(page, &after);
  EXPECT_EQ(after.left, 3);  // not centred a second time
  sheetPage.lParam = 0;
  EXPECT_EQ(ProjectProperties_InitPage(&sheetPage, child), nullptr);
  EXPECT_EQ(ProjectProperties_InitPage(nullptr, nullptr), nullptr);
}

}  // namespace
