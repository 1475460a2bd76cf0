// The shell's answers to the model's window calls, on real windows: the tool
// windows that follow the current event hear of a changed event and the focus
// stays where it was, a new project closes the frame's three tool windows,
// the wait cursor shows and goes back, and the model's questions and the
// project files' error boxes are the kernel's boxes.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "shell/startup/programservices.h"
#include "shell/frame/toolwindowsmodelservice.h"
#include "shell/app/waitcursormodelservice.h"
#include "kernel/tests/fakeerrorbox.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/services/userquestions.h"
#include "persistence/projectfile.h"
#include "persistence/projectsave.h"

namespace {

// Every window of the class logs the messages of interest; a follower takes
// the focus while it updates, as a tool window refreshing its controls does.
std::map<HWND, std::vector<UINT>> g_heard;
LPARAM g_lastEvent = 0;

LRESULT CALLBACK ToolProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == TOOLWINDOW_MSG_EVENT_CHANGED) {
    g_heard[window].push_back(message);
    g_lastEvent = lParam;
    SetFocus(window);
    return 0;
  }
  if (message == WM_CLOSE) {
    g_heard[window].push_back(message);
    return 0;  // stays open: the test destroys it
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

class ToolWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ToolProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"ToolWindowsTestTool";
    RegisterClassW(&windowClass);
    g_heard.clear();
    savedTable = MainFrame_ToolWindows;
    ProgramServices_InstallShellServices();
  }
  void TearDown() override {
    ProgramServices_UninstallShellServices();
    for (HWND& slot : MainFrame_WindowTable) slot = nullptr;
    MainFrame_ToolWindows = savedTable;
    for (HWND window : made) DestroyWindow(window);
  }
  HWND Tool(DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, HWND parent = nullptr) {
    HWND window = CreateWindowW(L"ToolWindowsTestTool", L"tool", style, 0, 0, 200, 100, parent, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    EXPECT_NE(window, nullptr);
    if (!parent) made.push_back(window);  // children go with their parent
    return window;
  }
  MainFrameToolWindows savedTable{};
  std::vector<HWND> made;
};

TEST_F(ToolWindowsTest, FollowingWindowsHearOfTheEventAndTheFocusStays) {
  // The tool windows sit in the frame beside the box that has the focus.
  HWND frame = Tool();
  HWND owner = CreateWindowW(L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, frame, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(owner, nullptr);
  SetForegroundWindow(frame);
  SetFocus(owner);
  ASSERT_EQ(GetFocus(), owner);

  // Slots 23, 25 and 30 follow the event; 26 (video motion) does not.
  const DWORD docked = WS_CHILD | WS_VISIBLE;
  HWND followers[] = {Tool(docked, frame), Tool(docked, frame), Tool(docked, frame)};
  MainFrame_WindowTable[23] = followers[0];
  MainFrame_WindowTable[25] = followers[1];
  MainFrame_WindowTable[30] = followers[2];
  HWND other = Tool(docked, frame);
  MainFrame_WindowTable[26] = other;
  int event = 0;
  ToolWindows_NotifyEventChanged(reinterpret_cast<QZEVENT*>(&event));
  for (HWND follower : followers) EXPECT_EQ(g_heard[follower], std::vector<UINT>{TOOLWINDOW_MSG_EVENT_CHANGED});
  EXPECT_TRUE(g_heard[other].empty());
  EXPECT_EQ(g_lastEvent, reinterpret_cast<LPARAM>(&event));
  EXPECT_EQ(GetFocus(), owner);  // taken by each follower, given back

  // With no follower open nothing is sent and the focus is not touched.
  for (HWND& slot : MainFrame_WindowTable) slot = nullptr;
  g_heard.clear();
  ToolWindows_NotifyEventChanged(reinterpret_cast<QZEVENT*>(&event));
  EXPECT_TRUE(g_heard.empty());
}

TEST_F(ToolWindowsTest, ANewProjectClosesTheThreeToolWindowsOnlyWithAFrame) {
  MainFrame_ToolWindows = {nullptr, Tool(), Tool(), Tool()};
  ToolWindows_CloseProjectWindows();
  EXPECT_TRUE(g_heard.empty());  // no frame yet
  EXPECT_EQ(ToolWindows_GetMainFrame(), nullptr);

  HWND frame = Tool();
  MainFrame_ToolWindows.frame = frame;
  MainFrame_ToolWindows.mediaGenerator = nullptr;  // not open
  EXPECT_EQ(ToolWindows_GetMainFrame(), frame);
  ToolWindows_CloseProjectWindows();
  EXPECT_EQ(g_heard[MainFrame_ToolWindows.videoFx], std::vector<UINT>{WM_CLOSE});
  EXPECT_EQ(g_heard[MainFrame_ToolWindows.trackMotion], std::vector<UINT>{WM_CLOSE});
  EXPECT_TRUE(g_heard[frame].empty());
  EXPECT_EQ(g_heard.size(), 3u);
}

TEST_F(ToolWindowsTest, TheWaitCursorShowsAndGoesBack) {
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  SetCursor(arrow);
  {
    ModelWaitCursor wait;
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
  }
  EXPECT_EQ(GetCursor(), arrow);
  ProgramServices_UninstallShellServices();
  {
    ModelWaitCursor quiet;  // nothing installed: the cursor stays
    EXPECT_EQ(GetCursor(), arrow);
  }
  EXPECT_EQ(ModelServices_GetWaitCursor(), nullptr);
  EXPECT_EQ(ModelServices_GetToolWindows(), nullptr);
}

// The model asks through the shell's service: the kernel's box (here a box
// of the test's in place of the system's) shows the question and its answer
// comes back; a failed save with its error shown tells the path and the
// code's text. With nothing installed nothing is shown and the question gets
// the cautious answer.
TEST_F(ToolWindowsTest, TheModelsQuestionsAndErrorsAreTheKernelsBoxes) {
  std::vector<std::wstring> texts;
  std::vector<UINT> styles;
  FakeErrorBox box{[&](HWND, const wchar_t*, const wchar_t* text, UINT style) {
    texts.push_back(text);
    styles.push_back(style);
    return (style & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
  }};
  IQzErrorBox* previous = QzErrorHandler_InstallBox(&box);
  EXPECT_EQ(ModelQuestions_Ask(L"Switch the project to 5.1?", MB_YESNO | MB_ICONQUESTION), IDYES);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], L"Switch the project to 5.1?");
  EXPECT_EQ(styles[0], UINT(MB_YESNO | MB_ICONQUESTION));

  QZPROJECT* project = Project_Create(TRUE, 0);
  ASSERT_NE(project, nullptr);
  const std::wstring path = L"C:\\no such folder here\\saved.tav";
  const HRESULT hr = Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, TRUE);
  EXPECT_TRUE(FAILED(hr));
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[1].find(path), std::wstring::npos) << "the box names the file";
  EXPECT_NE(texts[1].find(QzErrorHandler_CodeText(hr)), std::wstring::npos) << "and says what went wrong";
  EXPECT_EQ(styles[1] & MB_ICONMASK, UINT(MB_ICONERROR));

  ProgramServices_UninstallShellServices();
  EXPECT_EQ(ModelQuestions_Ask(L"Switch?", MB_YESNO), IDNO);
  EXPECT_EQ(ModelQuestions_Ask(L"Go on?", MB_OKCANCEL), IDCANCEL);
  EXPECT_TRUE(FAILED(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, TRUE)));
  EXPECT_EQ(texts.size(), 2u) << "nothing shown without the shell";
  Project_Destroy(project, TRUE, TRUE);
  QzErrorHandler_InstallBox(previous);
}

}  // namespace
