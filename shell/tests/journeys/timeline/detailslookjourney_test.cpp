// The Edit Details window as the user sees it: What's This (Shift+F1) and a
// click anywhere on it, its grid or its top strip, names the window's help
// topic in the status bar; under a skin, the strip behind the "Show:" label
// takes the skin's face colour, the label its text colour and the layout
// box's edit field its window colour; the grid draws its cells and empty area
// on the skin's window colour, a row's texts in its text colour and the
// column header on its face colour; a locked event's texts are greyed in its
// grey text colour.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>

#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/skins/skinfiles.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kDetailsLookClass[] = L"Tavro.Class.EditDetails";
constexpr wchar_t kDetailsLookGridClass[] = L"Tavro.Class.DetailsGrid";
constexpr wchar_t kDetailsLookTopic[] = L"Help topic 99206";

// Opens the window from the View menu's command; the window and its grid.
bool OpenDetails(RunningProgram& program, HWND* details, HWND* grid) {
  PostMessageW(program.Frame(), WM_COMMAND, CMD_VIEW_EDIT_DETAILS, 0);
  return program.WaitUntil([&] {
    *details = FindProgramWindow(program, kDetailsLookClass);
    *grid = *details ? FindDescendant(*details, kDetailsLookGridClass) : nullptr;
    return *grid && IsWindowVisible(*grid);
  });
}

bool DetailsLookHelpCaptured(RunningProgram& program) {
  const DWORD thread = GetWindowThreadProcessId(program.Frame(), nullptr);
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(thread, &info) && info.hwndCapture == program.Frame();
}

struct DetailsHelpCase {
  const char* where;
  bool onGrid;  // else the strip above it
  POINT (*at)(const RECT& client);
};

const DetailsHelpCase kDetailsHelpCases[] = {
    {"a grid cell", true, [](const RECT& c) { return POINT{c.right / 2, c.bottom / 2}; }},
    {"the strip's label", false, [](const RECT&) { return POINT{6, 8}; }},
};

TEST(DetailsLookJourney, WhatsThisOnTheWindowNamesItsTopic) {
  RunningProgram program;
  ASSERT_STEP(program.StartIdle(L""), program);
  HWND bar = program.FindChild(L"QzStatusBar");
  ASSERT_NE(bar, nullptr);
  HWND details = nullptr, grid = nullptr;
  ASSERT_STEP(OpenDetails(program, &details, &grid), program);
  for (const DetailsHelpCase& c : kDetailsHelpCases) {
    SCOPED_TRACE(c.where);
    HWND target = c.onGrid ? grid : details;
    RECT client{};
    GetClientRect(target, &client);
    const POINT at = c.at(client);
    POINT screen = at;
    ClientToScreen(target, &screen);
    ASSERT_EQ(WindowFromPoint(screen), target) << "another window covers the point";
    program.PressKeys({VK_SHIFT, VK_F1});
    ASSERT_STEP(program.WaitUntil([&] { return DetailsLookHelpCaptured(program); }), program)
        << "What's This did not start";
    program.Click(target, at);
    ASSERT_STEP(program.WaitUntil([&] { return WindowText(bar).rfind(kDetailsLookTopic, 0) == 0; }), program)
        << Narrow(WindowText(bar));
    EXPECT_FALSE(DetailsLookHelpCaptured(program)) << "the help mode ends with the click";
    SendMessageW(bar, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));  // the next case names it anew
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// Colours no system scheme of the test desktop has.
constexpr uint32_t kDetailsLookFace = 0x20A040;
constexpr uint32_t kDetailsLookText = 0xC01010;
constexpr uint32_t kDetailsLookWindow = 0x1030C0;
constexpr uint32_t kDetailsLookGrey = 0xB04090;
const char kDetailsLookSkin[] =
    "<?xml version=\"1.0\"?>\n"
    "<Skyns version=\"1.0\">\n"
    "  <SKYN-LIST>\n"
    "    <SKYN type=\"Color\" name=\"System.Color.ButtonFace\"><COLOR>#20A040</COLOR></SKYN>\n"
    "    <SKYN type=\"Color\" name=\"System.Color.WindowText\"><COLOR>#C01010</COLOR></SKYN>\n"
    "    <SKYN type=\"Color\" name=\"System.Color.Window\"><COLOR>#1030C0</COLOR></SKYN>\n"
    "    <SKYN type=\"Color\" name=\"System.Color.ButtonText\"><COLOR>#C01010</COLOR></SKYN>\n"
    "    <SKYN type=\"Color\" name=\"System.Color.GrayText\"><COLOR>#B04090</COLOR></SKYN>\n"
    "  </SKYN-LIST>\n"
    "</Skyns>\n";

// A child's rectangle in the client coordinates of `window`.
RECT RectIn(HWND window, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

TEST(DetailsLookJourney, UnderASkinTheStripLabelAndLayoutBoxTakeTheSkinsColours) {
  const std::wstring skins = SkinsFolder();
  CreateDirectoryW(skins.c_str(), nullptr);
  ASSERT_TRUE(WriteSkinFolder(L"Journey Details Look", kDetailsLookSkin));
  struct RemovedAtTheEnd {
    ~RemovedAtTheEnd() { RemoveSkinFolder(L"Journey Details Look"); }
  } removed;
  SkinPreference preference;
  ASSERT_TRUE(preference.Name("Journey Details Look"));
  for (uint32_t colour : {kDetailsLookFace, kDetailsLookText, kDetailsLookWindow}) {
    ASSERT_NE(colour, SystemColour(COLOR_BTNFACE));
    ASSERT_NE(colour, SystemColour(COLOR_WINDOW));
    ASSERT_NE(colour, SystemColour(COLOR_BTNTEXT));
  }

  RunningProgram program;
  ASSERT_STEP(program.Start(L"") && program.WaitForStatus(L"Idle"), program);
  EXPECT_EQ(nullptr, program.OpenBox()) << "the skin loads without a box";
  HWND details = nullptr, grid = nullptr;
  ASSERT_STEP(OpenDetails(program, &details, &grid), program);
  HWND viewBox = FindWindowExW(details, nullptr, L"COMBOBOX", nullptr);
  HWND layoutBox = viewBox ? FindWindowExW(details, viewBox, L"COMBOBOX", nullptr) : nullptr;
  HWND layoutEdit = layoutBox ? FindWindowExW(layoutBox, nullptr, L"Edit", nullptr) : nullptr;
  ASSERT_NE(layoutEdit, nullptr) << "the layout box has no edit field";
  const RECT box = RectIn(details, viewBox);
  const RECT strip{0, 0, box.left, box.bottom};  // behind the label, left of the view box
  RECT edit{};

  // The edit field is a child window of its own, painted after the strip:
  // the picture is read again until both have drawn, where they lie then.
  Picture picture;
  const auto drawn = [&](const Picture& p) {
    edit = RectIn(details, layoutEdit);
    return CountIn(p, strip, kDetailsLookFace) > static_cast<size_t>(Area(strip) / 2) &&
           CountIn(p, edit, kDetailsLookWindow) > static_cast<size_t>(Area(edit) / 2);
  };
  ASSERT_STEP(ReadWindowUntil(program, details, drawn, &picture), program)
      << CountIn(picture, strip, kDetailsLookFace) << " of " << Area(strip)
      << " pixels of the strip show the skin's face, " << CountIn(picture, edit, kDetailsLookWindow) << " of "
      << Area(edit) << " of the layout box's edit field its window colour";
  EXPECT_GT(CountIn(picture, strip, kDetailsLookText), 0u) << "the label is not drawn in the skin's text colour";
  EXPECT_EQ(CountIn(picture, strip, SystemColour(COLOR_BTNFACE)), 0u) << "the system's face shows in the strip";
  EXPECT_GT(CountIn(picture, edit, kDetailsLookWindow), static_cast<size_t>(Area(edit) / 2))
      << "the layout box's edit field is not on the skin's window colour";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The skin installed for one test and removed at its end.
struct DetailsLookSkin {
  DetailsLookSkin() {
    const std::wstring skins = SkinsFolder();
    CreateDirectoryW(skins.c_str(), nullptr);
    written = WriteSkinFolder(L"Journey Details Grid", kDetailsLookSkin) && preference.Name("Journey Details Grid");
  }
  ~DetailsLookSkin() { RemoveSkinFolder(L"Journey Details Grid"); }
  SkinPreference preference;
  bool written = false;
};

constexpr int kDetailsLookHeaderHeight = 20;  // the grid's column header
constexpr int kDetailsLookRowHeight = 18;
constexpr int kDetailsLookRowHeaderLeft = 24;  // right of the row headers

TEST(DetailsLookJourney, UnderASkinTheGridDrawsInTheSkinsColours) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  DetailsLookSkin skin;
  ASSERT_TRUE(skin.written);
  RunningProgram program;
  // A wave file opened from the command line: one event, one row of the Events view.
  ASSERT_STEP(program.Start(L"\"" + MediaFolder() + L"tone.wav\"") && program.WaitForStatus(L"Idle"), program);
  HWND details = nullptr, grid = nullptr;
  ASSERT_STEP(OpenDetails(program, &details, &grid), program);
  RECT client{};
  GetClientRect(grid, &client);
  ASSERT_GT(client.bottom, kDetailsLookHeaderHeight + 4 * kDetailsLookRowHeight) << "the grid is too small to see";
  const RECT header{kDetailsLookRowHeaderLeft, 2, client.right, kDetailsLookHeaderHeight - 2};
  const RECT row{kDetailsLookRowHeaderLeft, kDetailsLookHeaderHeight,
                 client.right, kDetailsLookHeaderHeight + kDetailsLookRowHeight - 1};
  const RECT empty{0, kDetailsLookHeaderHeight + 2 * kDetailsLookRowHeight, client.right, client.bottom};

  Picture picture;
  ASSERT_STEP(ReadWindowUntil(program, grid, [&](const Picture& p) {
    return CountIn(p, empty, kDetailsLookWindow) > static_cast<size_t>(Area(empty) * 9 / 10) &&
           CountIn(p, row, kDetailsLookText) > 0;
  }, &picture), program) << CountIn(picture, empty, kDetailsLookWindow) << " of " << Area(empty)
                         << " pixels below the rows show the skin's window colour; "
                         << CountIn(picture, row, kDetailsLookText) << " of the row's show its text colour";
  EXPECT_EQ(CountIn(picture, empty, SystemColour(COLOR_WINDOW)), 0u) << "the system's window colour shows";
  EXPECT_GT(CountIn(picture, row, kDetailsLookWindow), static_cast<size_t>(Area(row) / 2))
      << "the row's cells are not on the skin's window colour";
  EXPECT_GT(CountIn(picture, header, kDetailsLookFace), static_cast<size_t>(Area(header) / 2))
      << "the column header is not on the skin's face colour";
  EXPECT_GT(CountIn(picture, header, kDetailsLookText), 0u) << "the column names are not in the skin's text colour";
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The tone's project with its one event locked, as a saved project holds it.
void MakeLockedToneProject(const std::wstring& path) {
  MakeProjectOf(L"\"" + MediaFolder() + L"tone.wav\"", path);
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(path.c_str(), &project, FALSE)) && project);
  QZTRACK* track = project->tracks && project->tracks->count ? *QzList_Item<QZTRACK*>(project->tracks, 0) : nullptr;
  QZEVENT* event = track && track->events && track->events->count ? *QzList_Item<QZEVENT*>(track->events, 0) : nullptr;
  ASSERT_NE(event, nullptr);
  event->flags |= QZEVENT_F_LOCKED;
  EXPECT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

TEST(DetailsLookJourney, UnderASkinALockedEventsTextsTakeTheSkinsGreyText) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring project = WorkFolder(L"DetailsLookLocked") + L"locked.tav";
  ASSERT_NO_FATAL_FAILURE(MakeLockedToneProject(project));
  DetailsLookSkin skin;
  ASSERT_TRUE(skin.written);
  RunningProgram program;
  ASSERT_STEP(program.Start(L"\"" + project + L"\"") && program.WaitForStatus(L"Idle"), program);
  HWND details = nullptr, grid = nullptr;
  ASSERT_STEP(OpenDetails(program, &details, &grid), program);
  RECT client{};
  GetClientRect(grid, &client);
  const RECT row{kDetailsLookRowHeaderLeft, kDetailsLookHeaderHeight,
                 client.right, kDetailsLookHeaderHeight + kDetailsLookRowHeight - 1};
  Picture picture;
  ASSERT_STEP(ReadWindowUntil(program, grid, [&](const Picture& p) { return CountIn(p, row, kDetailsLookGrey) > 0; },
                              &picture), program) << "the locked event's row shows no text in the skin's grey";
  EXPECT_EQ(CountIn(picture, row, kDetailsLookText), 0u) << "a locked event's text is in the normal text colour";
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
