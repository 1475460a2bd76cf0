// The Explorer pane as a user drives it: a folder of real media files shown
// filtered, a file's summary, a double click that adds media to the project,
// a rename in place that takes the side files along, a delete that asks, and
// a file written into the shown folder appearing at once.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "kernel/ui/qzexplorer.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "mediapool/explorer/explorerpane.h"
#include "mediapool/tests/poolfixture.h"
#include "mediapool/tests/windowshot.h"

namespace {

class ExplorerPaneTest : public PoolTest {
 protected:
  void SetUp() override {
    PoolTest::SetUp();
    wav = Wav(L"drums.wav");
    png = Png(L"still.png");
    Write(folder_.Path() + L"\\notes.xyz");
    pane = ExplorerPane_Create(nullptr, project, nullptr, nullptr);
    ASSERT_NE(pane, nullptr);
    SetWindowPos(pane, nullptr, 0, 0, 800, 500, SWP_NOZORDER);
    control = ExplorerPane_Control();
    ASSERT_NE(control, nullptr);
    list = QzExplorer_Child(control, 1);
    SendMessageW(control, QZEXM_NAVIGATE, 0, reinterpret_cast<LPARAM>(folder_.Path().c_str()));
    Pump();
  }
  void TearDown() override {
    if (pane) DestroyWindow(pane);
    EXPECT_EQ(ExplorerPane_Window(), nullptr);
    PoolTest::TearDown();
  }
  void Write(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(h);
  }
  std::vector<std::wstring> Rows() {
    std::vector<std::wstring> out;
    for (int i = 0; i < ListView_GetItemCount(list); ++i) {
      wchar_t text[MAX_PATH] = {};
      ListView_GetItemText(list, i, 0, text, MAX_PATH);
      out.push_back(text);
    }
    return out;
  }
  int RowOf(const wchar_t* name) {
    const std::vector<std::wstring> rows = Rows();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i] == name) return static_cast<int>(i);
    return -1;
  }
  POINT RowPoint(int row) {
    RECT r{};
    ListView_GetItemRect(list, row, &r, LVIR_LABEL);
    return POINT{r.left + 4, (r.top + r.bottom) / 2};
  }
  void ClickRow(int row) { Click(list, RowPoint(row)); }
  std::wstring Summary() {
    wchar_t text[1024] = {};
    GetWindowTextW(QzExplorer_Child(control, 2), text, 1024);
    return text;
  }

  HWND pane = nullptr, control = nullptr, list = nullptr;
  std::wstring wav, png;
};

TEST_F(ExplorerPaneTest, ShowsTheFolderFilteredWithASummaryOfTheClickedFile) {
  EXPECT_EQ(std::wstring(QzExplorer_CurrentFolder(control)), folder_.Path());
  EXPECT_GE(RowOf(L"drums.wav"), 0);
  EXPECT_GE(RowOf(L"still.png"), 0);
  EXPECT_EQ(RowOf(L"notes.xyz"), -1);  // not a kind the program reads
  ClickRow(RowOf(L"drums.wav"));
  EXPECT_NE(Summary().find(L"Audio: 44100 Hz"), std::wstring::npos) << testing::PrintToString(Summary());
  SaveWindowShot(pane, L"explorer-pane");
  // All files: the unknown kind shows too.
  SendMessageW(control, WM_COMMAND, QZEXC_ALL_FILES, 0);
  Pump();
  EXPECT_GE(RowOf(L"notes.xyz"), 0);
}

TEST_F(ExplorerPaneTest, DoubleClickingMediaAddsThemToTheProject) {
  const int before = project->mediaList.GetCount();
  DoubleClick(list, RowPoint(RowOf(L"drums.wav")));
  Pump();
  EXPECT_EQ(project->mediaList.GetCount(), before + 1);
  EXPECT_NE(Media_FindInList(project, wav.c_str()), nullptr);
}

TEST_F(ExplorerPaneTest, RenamingInPlaceTakesThePeakFileAlong) {
  Write(folder_.Path() + L"\\drums.qzk");
  ClickRow(RowOf(L"drums.wav"));
  Key(list, VK_F2);
  HWND edit = ListView_GetEditControl(list);
  ASSERT_NE(edit, nullptr);
  SetWindowTextW(edit, L"groove.wav");
  Key(edit, VK_RETURN);
  Pump();
  EXPECT_GE(RowOf(L"groove.wav"), 0);
  EXPECT_EQ(RowOf(L"drums.wav"), -1);
  EXPECT_NE(GetFileAttributesW((folder_.Path() + L"\\groove.qzk").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ExplorerPaneTest, DeleteAsksAndAWrittenFileAppears) {
  ClickRow(RowOf(L"still.png"));
  answer = IDNO;
  Key(list, VK_DELETE);
  EXPECT_GE(RowOf(L"still.png"), 0);
  answer = IDYES;
  Key(list, VK_DELETE);
  EXPECT_EQ(RowOf(L"still.png"), -1);
  // A render writes into the shown folder: the program tells the pane.
  const std::wstring rendered = Wav(L"render.wav");
  EXPECT_EQ(RowOf(L"render.wav"), -1);
  Explorer_NotifyFileWritten(rendered.c_str(), FALSE);
  EXPECT_GE(RowOf(L"render.wav"), 0);
  // A network path refreshes only when forced.
  Explorer_NotifyFileWritten(L"\\\\server\\share\\x.wav", FALSE);
}

}  // namespace
