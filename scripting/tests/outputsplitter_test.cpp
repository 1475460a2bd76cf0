// The bar above the script editor's output pane, as the user drags it:
// mouse messages sent to a real editor in a parent window, then the output
// pane's height read from its window; the template button's menu, and where
// the toolbar and the texts beside it lie.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "kernel/tests/menuletters.h"
#include "kernel/vocabulary/commandids.h"
#include "scripting/editor/outputsplitter.h"
#include "scripting/editor/scripteditor.h"

namespace {

constexpr wchar_t kParentClass[] = L"Tavro.Tests.ScriptEditorHost";
constexpr int kParentWidth = 640, kParentHeight = 480;

class OutputSplitterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OutputSplitter_Reset();
    WNDCLASSW cls{};
    cls.lpfnWndProc = &DefWindowProcW;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = kParentClass;
    RegisterClassW(&cls);
    parent_ = CreateWindowExW(0, kParentClass, L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, kParentWidth, kParentHeight,
                              nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(parent_, nullptr);
    ASSERT_NO_FATAL_FAILURE(Open());
  }
  void TearDown() override {
    if (parent_) DestroyWindow(parent_);  // the editor with it
    UnregisterClassW(kParentClass, GetModuleHandleW(nullptr));
    OutputSplitter_Reset();
  }
  void Open() {
    editor_ = ScriptEditor_Create(parent_, 0);
    ASSERT_NE(editor_, nullptr);
  }
  void Reopen() {
    DestroyWindow(editor_);
    ASSERT_NO_FATAL_FAILURE(Open());
  }
  RECT Pane(int id) const {
    RECT r{};
    GetWindowRect(GetDlgItem(editor_, id), &r);
    MapWindowPoints(nullptr, editor_, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  int OutputHeight() const { return Pane(IDC_SCRIPT_OUTPUT).bottom - Pane(IDC_SCRIPT_OUTPUT).top; }
  // The middle of the bar: between the code pane's bottom and the output pane's top.
  POINT Bar() const {
    const RECT code = Pane(IDC_SCRIPT_CODE), output = Pane(IDC_SCRIPT_OUTPUT);
    return POINT{kParentWidth / 2, (code.bottom + output.top) / 2};
  }
  void Send(UINT message, WPARAM keys, POINT at) { SendMessageW(editor_, message, keys, MAKELPARAM(at.x, at.y)); }
  void DragBar(int dy) {
    const POINT from = Bar();
    Send(WM_LBUTTONDOWN, MK_LBUTTON, from);
    Send(WM_MOUSEMOVE, MK_LBUTTON, POINT{from.x, from.y + dy / 2});
    Send(WM_MOUSEMOVE, MK_LBUTTON, POINT{from.x, from.y + dy});
    Send(WM_LBUTTONUP, 0, POINT{from.x, from.y + dy});
  }

  HWND parent_ = nullptr;
  HWND editor_ = nullptr;
};

TEST_F(OutputSplitterTest, DraggingTheBarUpGrowsTheOutputPaneAndAReopenedEditorKeepsTheHeight) {
  const int least = OutputHeight();
  DragBar(-80);
  EXPECT_EQ(OutputHeight(), least + 80);
  EXPECT_EQ(GetCapture(), nullptr) << "the release lets the mouse go";
  const RECT code = Pane(IDC_SCRIPT_CODE), output = Pane(IDC_SCRIPT_OUTPUT);
  EXPECT_EQ(output.top - code.bottom, OutputSplitter_BarThickness()) << "the code pane ends at the bar";
  ASSERT_NO_FATAL_FAILURE(Reopen());
  EXPECT_EQ(OutputHeight(), least + 80);
}

// Presses and moves that leave the height as it was: each row from a fresh editor.
struct StillCase {
  const char* name;
  int pressFromBar;  // pixels below the bar's middle
  int move;          // then the mouse moves this far down, and is let go
  bool loseCapture;  // the capture taken away before the release
};
const StillCase kStillCases[] = {
    {"APressAwayFromTheBar", 40, -60, false},
    {"AMoveWithinTheDragRectangle", 0, 1, false},
    {"ACaptureLostMidDrag", 0, -60, true},
};

TEST_F(OutputSplitterTest, PressesThatDoNotDragTheBarKeepTheHeight) {
  for (const StillCase& row : kStillCases) {
    SCOPED_TRACE(row.name);
    OutputSplitter_Reset();
    ASSERT_NO_FATAL_FAILURE(Reopen());
    const int before = OutputHeight();
    POINT at = Bar();
    at.y += row.pressFromBar;
    Send(WM_LBUTTONDOWN, MK_LBUTTON, at);
    Send(WM_MOUSEMOVE, MK_LBUTTON, POINT{at.x, at.y + row.move});
    if (row.loseCapture) {
      ReleaseCapture();
      EXPECT_EQ(OutputHeight(), before) << "the height from before the press";
    }
    Send(WM_LBUTTONUP, 0, POINT{at.x, at.y + row.move});
    EXPECT_EQ(OutputHeight(), before);
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(OutputHeight(), before) << "nothing kept";
  }
}

TEST_F(OutputSplitterTest, TheBarStaysTwoFramesFromEitherEnd) {
  const int frame = OutputSplitter_BarThickness();  // a frame's thickness
  DragBar(-kParentHeight);
  EXPECT_GE(Pane(IDC_SCRIPT_CODE).bottom - Pane(IDC_SCRIPT_CODE).top, 2 * frame - 1);
  EXPECT_LE(Pane(IDC_SCRIPT_CODE).bottom - Pane(IDC_SCRIPT_CODE).top, 2 * frame + 1);
  DragBar(kParentHeight);
  EXPECT_EQ(OutputHeight(), 2 * frame);
}

TEST_F(OutputSplitterTest, ADoubleClickOnTheBarSwitchesBetweenTheLeastAndTheMostHeight) {
  const int least = OutputHeight();
  Send(WM_LBUTTONDBLCLK, MK_LBUTTON, Bar());
  const int most = OutputHeight();
  EXPECT_GT(most, least);
  const int frame = OutputSplitter_BarThickness();
  EXPECT_LE(Pane(IDC_SCRIPT_CODE).bottom - Pane(IDC_SCRIPT_CODE).top, 2 * frame + 1) << "the code pane at its least";
  Send(WM_LBUTTONDBLCLK, MK_LBUTTON, Bar());
  EXPECT_EQ(OutputHeight(), least);
  // From a dragged height, to the least.
  DragBar(-50);
  Send(WM_LBUTTONDBLCLK, MK_LBUTTON, Bar());
  EXPECT_EQ(OutputHeight(), least);
}

// The toolbar sits right in the top strip with the file name and the
// arguments line left of it; in an editor too narrow for both, the texts
// take a strip of their own below the toolbar, above the code pane.
TEST_F(OutputSplitterTest, TheToolbarSitsRightOfTheTextsOrAboveThemWhenTheEditorIsNarrow) {
  // Narrow: room for the toolbar and a little more, not for the texts beside it.
  constexpr int kWide = 1600, kNarrowBeyondToolbar = 100;
  MoveWindow(editor_, 0, 0, kWide, kParentHeight, FALSE);
  const int narrow = Pane(IDC_SCRIPT_TOOLBAR).right - Pane(IDC_SCRIPT_TOOLBAR).left + kNarrowBeyondToolbar;
  for (const int width : {kWide, narrow}) {
    MoveWindow(editor_, 0, 0, width, kParentHeight, FALSE);
    const RECT bar = Pane(IDC_SCRIPT_TOOLBAR), name = Pane(IDC_SCRIPT_FILE_NAME), line = Pane(IDC_SCRIPT_ARGUMENTS);
    const RECT code = Pane(IDC_SCRIPT_CODE);
    EXPECT_LE(bar.right, width) << width;
    EXPECT_GE(bar.right, width - 8) << width << ": the toolbar is right-aligned";
    EXPECT_GT(bar.right - bar.left, 0) << width;
    if (width == kWide) {
      EXPECT_LT(name.top, bar.bottom) << "the texts share the toolbar's strip";
      EXPECT_LE(line.right, bar.left) << "the arguments line ends left of the toolbar";
    } else {
      EXPECT_GE(name.top, bar.bottom) << "the texts take a second strip";
      EXPECT_GT(line.right, bar.left) << "the arguments line takes the second strip's width";
    }
    EXPECT_GE(code.top, line.bottom) << width;
    EXPECT_GE(code.top, bar.bottom) << width;
  }
}

std::vector<std::string> g_templateMenuClashes;
int g_templateMenuItems = -1;

// Runs inside the menu's loop: reads the open popup and closes it.
void CALLBACK ReadTemplateMenu(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND popup = FindWindowW(L"#32768", nullptr);
  HMENU menu = popup ? reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0)) : nullptr;
  if (!menu) return;  // not open yet: the next tick looks again
  KillTimer(nullptr, timer);
  g_templateMenuItems = 0;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    wchar_t text[128] = {};
    GetMenuStringW(menu, UINT(i), text, 128, MF_BYPOSITION);
    if (!menuletters::LetterOf(text)) g_templateMenuClashes.push_back(menuletters::PlainText(text) + " has no letter");
    ++g_templateMenuItems;
  }
  for (const std::string& clash : menuletters::Clashes(menu, "template menu")) g_templateMenuClashes.push_back(clash);
  EndMenu();
}

// The template button's menu (one item for each language) gives each
// language a letter of its own.
TEST_F(OutputSplitterTest, TheTemplateButtonsMenuGivesEachLanguageALetterOfItsOwn) {
  g_templateMenuClashes.clear();
  g_templateMenuItems = -1;
  const UINT_PTR timer = SetTimer(nullptr, 0, 10, &ReadTemplateMenu);
  // A press on the New Script button's drop-down arrow.
  HWND toolbar = GetDlgItem(editor_, IDC_SCRIPT_TOOLBAR);
  RECT button{};
  ASSERT_TRUE(SendMessageW(toolbar, TB_GETRECT, CMD_SCRIPT_NEW_TEMPLATE, reinterpret_cast<LPARAM>(&button)));
  const LPARAM arrow = MAKELPARAM(button.right - 4, (button.top + button.bottom) / 2);
  SendMessageW(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, arrow);
  SendMessageW(toolbar, WM_LBUTTONUP, 0, arrow);
  KillTimer(nullptr, timer);
  EXPECT_EQ(g_templateMenuItems, 3) << "the menu opened with its three languages";
  for (const std::string& clash : g_templateMenuClashes) ADD_FAILURE() << clash;
}

}  // namespace
