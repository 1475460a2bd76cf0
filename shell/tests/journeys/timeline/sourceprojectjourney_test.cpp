// Edit Source Project on the timeline's selected event. A sound whose link
// (the side file a render with a path reference leaves) names the project it
// was made from: the command opens that project in place of the current one
// (a project with changes asks about them first), and the program then holds
// the project's own event. A sound that names no project, or names one that
// is gone: the command shows a box that names the file, and the project stays
// as it was. A project file dropped with the right button: the drop's menu
// opens it the same way.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "kernel/fileio/qzprojectlinkriff.h"
#include "kernel/vocabulary/commandids.h"
#include "mediapool/mediapoolsettings.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectlinkfile.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/rightbuttondrop.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr UINT kEditSourceProject = CMD_TRACK_VIEW_EVENT_EDIT_SOURCE_PROJECT;
constexpr WORD kOpenProjectKey = 'J';  // the underlined key of the drop menu's Open Pro&ject


std::wstring SourceProjectFileName(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

bool SameFile(const std::wstring& a, const std::wstring& b) {
  return lstrcmpiW(SourceProjectFileName(a).c_str(), SourceProjectFileName(b).c_str()) == 0;
}

// The project as the program holds it now (File > Save As from a command line handed over).
ProjectSeen SourceProjectSavedNow(RunningProgram& program, const std::wstring& path) {
  DeleteFileW(path.c_str());
  if (!program.HandOverAndWait(L"-SAVEAS:" + Quoted(path))) return ProjectSeen{};
  ProjectSeen seen;
  program.WaitUntil([&] {
    seen = ReadProject(path);
    return SUCCEEDED(seen.opened);
  });
  return seen;
}

TEST(SourceProjectJourney, EditSourceProjectOpensTheProjectTheMediaWasMadeFromOrSaysWhyNot) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"source project");
  const std::wstring source = work + L"source.tav";
  const std::wstring made = work + L"made.wav";
  const std::wstring plain = work + L"plain.wav";
  const std::wstring moved = work + L"moved.wav";
  const std::wstring saved = work + L"saved.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"ramp.png"), source));
  for (const std::wstring& copy : {made, plain, moved})
    ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), copy.c_str(), FALSE));
  DeleteFileW((plain + kQzProjectLinkSuffix).c_str());
  ASSERT_TRUE(WriteProjectLinkBeside(made, source));
  DeleteFileW((work + L"gone.tav").c_str());
  ASSERT_TRUE(WriteProjectLinkBeside(moved, work + L"gone.tav"));

  const struct {
    const char* name;
    std::wstring media;
    const wchar_t* boxNames;  // the file the box names, null: the source project opens
    const wchar_t* boxSays;
  } cases[] = {
      {"a sound that names no project", plain, L"plain.wav", L"names no project"},
      {"a sound whose project is gone", moved, L"gone.tav", L"could not be opened"},
      {"a sound made from the project", made, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(c.media))) << program.Failure();
    const ProjectSeen before = SourceProjectSavedNow(program, saved);
    ASSERT_TRUE(SUCCEEDED(before.opened)) << program.Failure();
    ASSERT_EQ(before.events.size(), 1u);
    ASSERT_TRUE(SameFile(before.events[0].mediaPath, c.media));
    // The program's added event is the selected one the command takes.
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });

    if (c.boxNames) {
      program.AllowBoxes(true);
      PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(kEditSourceProject, 0), 0);
      HWND box = nullptr;
      ASSERT_STEP(program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr; }), program) << "no box";
      const std::wstring text = program.BoxText(box);
      EXPECT_NE(text.find(c.boxNames), std::wstring::npos) << Narrow(text);
      EXPECT_NE(text.find(c.boxSays), std::wstring::npos) << Narrow(text);
      program.ClickBoxButton(box, IDOK);
      ASSERT_STEP(program.WaitUntil([&] { return program.OpenBox() == nullptr; }), program);
      program.AllowBoxes(false);
      const ProjectSeen after = SourceProjectSavedNow(program, saved);
      ASSERT_TRUE(SUCCEEDED(after.opened)) << program.Failure();
      ASSERT_EQ(after.events.size(), 1u) << "the project changed";
      EXPECT_TRUE(SameFile(after.events[0].mediaPath, c.media));
    } else {
      PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(kEditSourceProject, 0), 0);
      ASSERT_STEP(program.WaitUntil([&] { return WindowText(program.Frame()).find(L"source") != std::wstring::npos; }),
                  program)
          << "the frame does not show the source project: " << Narrow(WindowText(program.Frame()));
      const ProjectSeen opened = SourceProjectSavedNow(program, saved);
      ASSERT_TRUE(SUCCEEDED(opened.opened)) << program.Failure();
      ASSERT_EQ(opened.events.size(), 1u);
      EXPECT_TRUE(SameFile(opened.events[0].mediaPath, L"ramp.png")) << Narrow(opened.events[0].mediaPath);
    }
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

// A project dropped onto the timeline beside a sound plays as a nested
// project's events (its picture and its sound), selected as the drop made
// them: their source is that project, which the command opens.
TEST(SourceProjectJourney, EditSourceProjectOfANestedProjectOpensIt) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"source project nested");
  const std::wstring source = work + L"nested source.tav";
  const std::wstring saved = work + L"saved.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"ramp.png"), source));
  const std::wstring sound = work + L"sound.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), sound.c_str(), FALSE));
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(sound))) << program.Failure();
  HWND strip = program.FindChild(L"UlvoFerrantInc_TrackView");
  ASSERT_NE(strip, nullptr);
  RECT client{};
  GetClientRect(strip, &client);
  ASSERT_EQ(program.DropFiles(strip, POINT{client.right / 2, client.bottom / 2}, {source}), S_OK) << program.Failure();
  ProjectSeen nested;
  ASSERT_STEP(program.WaitUntil([&] {
    nested = SourceProjectSavedNow(program, saved);
    return SUCCEEDED(nested.opened) && nested.events.size() > 1;
  }),
              program)
      << "the dropped project made no event";
  int ofNested = 0;
  for (const EventSeen& e : nested.events) ofNested += SameFile(e.mediaPath, source) ? 1 : 0;
  ASSERT_GT(ofNested, 0) << "no event plays the dropped project";

  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(kEditSourceProject, 0), 0);
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(program.Frame()).find(L"nested source") != std::wstring::npos; }),
              program)
      << "the frame does not show the nested project: " << Narrow(WindowText(program.Frame()));
  const ProjectSeen opened = SourceProjectSavedNow(program, saved);
  ASSERT_TRUE(SUCCEEDED(opened.opened)) << program.Failure();
  ASSERT_EQ(opened.events.size(), 1u);
  EXPECT_TRUE(SameFile(opened.events[0].mediaPath, L"ramp.png")) << Narrow(opened.events[0].mediaPath);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The Project Media window's view as the settings store keeps it, and the
// list view it then shows (the details view is a report-style list).
constexpr wchar_t kPoolViewModeMetric[] = L"3706";
// The view mode is read only beside the layout version the pool writes with
// it (a store without it gives the pool its default view).
constexpr wchar_t kPoolLayoutVersionMetric[] = L"3711";
constexpr DWORD kPoolViewThumbnails = 0;
constexpr DWORD kPoolViewDetails = 2;
constexpr wchar_t kPoolWindowClass[] = L"Tavro.MediaPoolParent";

// Whether the Project Media window shows the list view of the style asked for.
bool PoolShowsView(HWND frame, DWORD listStyle) {
  struct Look {
    DWORD style;
    bool seen;
  } look{listStyle, false};
  EnumChildWindows(
      frame,
      [](HWND w, LPARAM l) -> BOOL {
        auto* look = reinterpret_cast<Look*>(l);
        wchar_t name[64] = {};
        GetClassNameW(w, name, 64);
        if (lstrcmpW(name, WC_LISTVIEWW) != 0 || !IsWindowVisible(w)) return TRUE;
        GetClassNameW(GetParent(w), name, 64);
        if (lstrcmpW(name, kPoolWindowClass) != 0) return TRUE;
        look->seen = (static_cast<DWORD>(GetWindowLongPtrW(w, GWL_STYLE)) & LVS_TYPEMASK) == look->style;
        return !look->seen;
      },
      reinterpret_cast<LPARAM>(&look));
  return look.seen;
}

// A project file dragged onto the timeline with the right button: the drop's
// menu offers Open Project, which opens it in place of the current project
// (nothing of the drop lands in the one it replaces), whichever view the
// Project Media window shows meanwhile.
TEST(SourceProjectJourney, TheRightButtonDropMenuOpensADroppedProject) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const struct {
    const char* name;
    DWORD viewMode;
    DWORD listStyle;
  } views[] = {
      {"the thumbnails view", kPoolViewThumbnails, LVS_ICON},
      {"the details view", kPoolViewDetails, LVS_REPORT},
  };
  for (const auto& view : views) {
    SCOPED_TRACE(view.name);
    const StoreSnapshot store;
    StoreNumber(kPoolLayoutVersionMetric, kPoolLayoutVersion);
    StoreNumber(kPoolViewModeMetric, view.viewMode);
    const std::wstring work = WorkFolder(L"dropped project");
    const std::wstring source = work + L"dropped source.tav";
    const std::wstring saved = work + L"saved.tav";
    const std::wstring sound = work + L"sound.wav";
    ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"ramp.png"), source));
    ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), sound.c_str(), FALSE));
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(sound))) << program.Failure();
    ASSERT_STEP(program.WaitUntil([&] { return PoolShowsView(program.Frame(), view.listStyle); }), program)
        << "Project Media does not show the view";
    // Saved, the project has no changes to ask about while the drop's menu runs.
    const ProjectSeen before = SourceProjectSavedNow(program, saved);
    ASSERT_TRUE(SUCCEEDED(before.opened)) << program.Failure();
    HWND strip = program.FindChild(L"UlvoFerrantInc_TrackView");
    ASSERT_NE(strip, nullptr);
    RECT client{};
    GetClientRect(strip, &client);
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
    IDataObject* data = NewShellFileDrag({source});
    ASSERT_NE(data, nullptr);
    bool clicked = false;
    {
      DropMenuHand hand(program.Process(), kOpenProjectKey);
      POINT at{client.right / 2, client.bottom / 2};
      ClientToScreen(strip, &at);
      SetCursorPos(at.x, at.y);
      RightButtonDropSource dragging(strip, at);
      DWORD effect = DROPEFFECT_NONE;
      DoDragDrop(data, &dragging, DROPEFFECT_COPY | DROPEFFECT_LINK, &effect);
      RightButtonDropSource::Hold(false);
      clicked = hand.Chosen();
    }
    data->Release();
    ASSERT_TRUE(clicked) << "no drop menu with Open Project";
    ASSERT_STEP(program.WaitUntil([&] { return WindowText(program.Frame()).find(L"dropped source") != std::wstring::npos; }),
                program)
        << "the frame does not show the dropped project: " << Narrow(WindowText(program.Frame()));
    const ProjectSeen opened = SourceProjectSavedNow(program, saved);
    ASSERT_TRUE(SUCCEEDED(opened.opened)) << program.Failure();
    ASSERT_EQ(opened.events.size(), 1u);
    EXPECT_TRUE(SameFile(opened.events[0].mediaPath, L"ramp.png")) << Narrow(opened.events[0].mediaPath);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

}  // namespace
}  // namespace journey
