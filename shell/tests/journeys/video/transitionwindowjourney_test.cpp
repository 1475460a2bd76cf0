// The Video Event FX window following the transition of the edge it shows:
// two DV clips touch on the timeline; with the second standard transition
// stored as the test plug-ins' wipe, the keys take the edit cursor to the
// cut and Insert.Transition2 (numeric *) makes the overlap with the wipe;
// the transition submenu's "Other" item opens the window on it. Then
// Insert.Transition1 (numeric /) makes the overlap a plain crossfade: the
// window names no transition any more, and the keys stay with the timeline;
// Insert.Transition2 again and the window names the new wipe. A wipe
// dragged out of the plug-in explorer onto the window takes the place of
// the edge's own. A wipe dropped on the timeline over the overlap of the
// two events becomes its transition, and the Video Preview goes on showing
// the frames the cursor asks for (the drop held its outputs while it
// changed the edge, and let them go).
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "model/core/track.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/journeypackages.h"
#include "shell/tests/journeys/harness/previewshownframe.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/scripts/scriptruns.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kEdgeWindowStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kEdgeWindowLabel[] = L"Video Event FX";
constexpr wchar_t kEdgeWindowShowsWipe[] = L"Video Event FX: Soft Wipe";
constexpr wchar_t kEdgeWindowStandardSecondMetric[] = L"11237";  // "Standard Transition 2"
constexpr wchar_t kEdgeWindowStandardFirstMetric[] = L"11236";   // "Standard Transition 1"
constexpr wchar_t kEdgeWindowAlignmentMetric[] = L"11235";       // "Default Transition Alignment"
constexpr wchar_t kEdgeWindowLengthMetric[] = L"10367";          // "Default Transition Size"
// Where an earlier version kept "Standard Transition 2" (the stereoscopic switch's
// id), and the mark that a store has the transitions at their own ids.
constexpr wchar_t kEdgeWindowEarlierStandardSecondMetric[] = L"11206";
constexpr wchar_t kEdgeWindowTransitionsMovedMetric[] = L"11244";
constexpr wchar_t kEdgeWindowWipeId[] = L"{Plume:net.tavro.test.wipe}";
constexpr wchar_t kEdgeWindowWipeName[] = L"net.tavro.test.wipe";  // as the project stores the plug-in
constexpr int kEdgeWindowZoomInSteps = 3;
constexpr double kEdgeWindowClipSeconds = 2.0;        // make_transition_media.sh
constexpr int64_t kEdgeWindowSecond = 10000000;       // 100-ns units
// The cut lies a clip's length in, within a second either way (the clips' frames).
constexpr int64_t kEdgeWindowCutEarliest = kEdgeWindowSecond;
constexpr int64_t kEdgeWindowCutLatest = 3 * kEdgeWindowSecond;
constexpr LONG kEdgeWindowButtonInset = 11;          // an FX button's centre lies this far inside its event's end
constexpr LONG kEdgeWindowIntoEdge = 1;       // pixels into an event's start edge (which counts 4 pixels either side)


std::wstring EdgeWindowCopy(const std::wstring& file, const std::wstring& folder, const std::wstring& name) {
  const std::wstring to = folder + name;
  CopyFileW(file.c_str(), to.c_str(), FALSE);
  return to;
}

// The program's video FX window (floating or docked), or null.
HWND EdgeWindow(const RunningProgram& program) {
  return FindShownProgramWindowTitled(program, kEdgeWindowLabel);
}

// The title of the program's video FX window, or empty.
std::wstring EdgeWindowTitle(const RunningProgram& program) {
  wchar_t text[200] = {};
  if (HWND found = EdgeWindow(program)) GetWindowTextW(found, text, 200);
  return text;
}

// The main timeline's cursor as the Video Preview's record tells it (100-ns
// units), or -1 when no record came.
int64_t EdgeWindowPreviewCursor(RunningProgram& program) {
  const std::vector<uint8_t> record = program.AskPreviewPicture();
  PreviewPictureHeader head{};
  std::vector<uint32_t> shown, engine;
  if (!SplitPreviewPicture(record, &head, &shown, &engine)) return -1;
  return head.cursor;
}

ULONGLONG EdgeWindowWriteTime(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// Saves with Ctrl+S (again until the file is written: an edit typed just
// before may still be on its way); the bytes saved, empty when none were.
std::string EdgeWindowSave(RunningProgram& program, const std::wstring& saved) {
  constexpr int kTries = 10;
  constexpr DWORD kTryMs = 3000;
  const ULONGLONG before = EdgeWindowWriteTime(saved);
  for (int i = 0; i < kTries && EdgeWindowWriteTime(saved) == before; ++i) {
    program.PressKeys({VK_CONTROL, 'S'});
    program.WaitUntil([&] { return EdgeWindowWriteTime(saved) != before; }, kTryMs);
  }
  std::string bytes;
  const bool read = program.WaitUntil([&] {
    HANDLE f = CreateFileW(saved.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    GetFileSizeEx(f, &size);
    bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    const BOOL ok = ReadFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(f);
    return ok && got == bytes.size();
  });
  return read && EdgeWindowWriteTime(saved) != before ? bytes : std::string();
}

// Saves as EdgeWindowSave does and tells whether the project holds the wipe.
bool EdgeWindowSavedWithWipe(RunningProgram& program, const std::wstring& saved) {
  const std::string bytes = EdgeWindowSave(program, saved);
  const std::wstring id = kEdgeWindowWipeName;
  const std::string wide(reinterpret_cast<const char*>(id.data()), id.size() * sizeof(wchar_t));
  return bytes.find(wide) != std::string::npos;
}

// The test plug-ins for the program, and the second standard transition
// stored as their wipe, both taken back afterwards.
// The journeys read the keys' transitions as the program's defaults make
// them (the plain crossfade, centred on the cut, of the default length: the
// first event then ends inside the second): a store an earlier run left
// with another alignment or length would have the keys move the second
// event, or make no overlap. The store comes back as it was.
struct EdgeWindowSettings {
  EdgeWindowSettings() {
    const std::wstring programFolder = ProgramPath().substr(0, ProgramPath().find_last_of(L'\\') + 1);
    folder = programFolder + L"..\\plumeengine\\OFX Video Plug-Ins";
    SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", folder.c_str());
    for (const wchar_t* metric : {kEdgeWindowStandardFirstMetric, kEdgeWindowAlignmentMetric, kEdgeWindowLengthMetric})
      DeleteStored(metric);
    StoreText(kEdgeWindowStandardSecondMetric, kEdgeWindowWipeId);
  }
  ~EdgeWindowSettings() { SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr); }
  EdgeWindowSettings(const EdgeWindowSettings&) = delete;
  EdgeWindowSettings& operator=(const EdgeWindowSettings&) = delete;
  const StoreSnapshot store;  // taken before the changes above, put back after the journey
  std::wstring folder;
};

// The two DV clips saved as a project in `work` (its path in `saved`).
void MakeEdgeProject(const std::wstring& work, std::wstring* saved) {
  const std::wstring bars = EdgeWindowCopy(MediaFolder() + L"bars.dv", work, L"bars.dv");
  const std::wstring brighter = EdgeWindowCopy(MediaFolder() + L"brighter.dv", work, L"brighter.dv");
  *saved = work + L"cut.tav";
  RunningProgram maker;
  ASSERT_TRUE(maker.Start(Quoted(bars) + L" " + Quoted(brighter) + L" -SAVEAS:" +
                          Quoted(*saved) + L" -EXIT"))
      << maker.Failure();
  ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
  ASSERT_EQ(maker.WaitForExit(), 0u);
}

// The program on the project: the wipe made at the cut with the keys and the
// window opened on it from the transition submenu; `strip` the timeline.
void OpenWindowOnWipe(RunningProgram& program, const std::wstring& saved, HWND* strip) {
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  *strip = program.FindChild(kEdgeWindowStripClass);
  ASSERT_NE(*strip, nullptr);
  program.PressKeys({VK_MENU, '0'});  // Alt+0 gives the timeline the keys
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == *strip; }), program);
  // The cursor to the cut, the wipe there, and the window opened on it.
  program.PressKeys({VK_HOME});
  program.PressKeys({VK_CONTROL, VK_MENU, VK_RIGHT});
  program.PressKeys({VK_MULTIPLY});
  // Typed keys arrive after posted messages: the menu item waits until
  // the saved project holds the wipe.
  ASSERT_TRUE(EdgeWindowSavedWithWipe(program, saved)) << "Insert.Transition2 made no wipe: " << program.Failure();
  // The transition submenu's "Other" item, as its click arrives.
  PostMessageW(*strip, WM_COMMAND, MAKEWPARAM(CMD_EVENT_OTHER_TRANSITION, 0), 0);
  ASSERT_STEP(program.WaitUntil([&] { return EdgeWindowTitle(program) == kEdgeWindowShowsWipe; }), program)
      << "no window opened on the wipe at the cut; its title: " << testing::PrintToString(EdgeWindowTitle(program));
}

// The edge project made in a work folder of `folder`'s name and opened in a
// program started for it, the window shown on the wipe at its cut. The
// program is made only once the project's maker has gone: the program's
// messages reach the one made last, and none once that one goes.
void MakeAndOpenOnWipe(const wchar_t* folder, const EdgeWindowSettings& settings,
                       std::unique_ptr<RunningProgram>* program, std::wstring* saved, HWND* strip) {
  ASSERT_TRUE(FileExists(settings.folder + L"\\wipe.ofx"));
  ASSERT_NO_FATAL_FAILURE(MakeEdgeProject(WorkFolder(folder), saved));
  *program = std::make_unique<RunningProgram>();
  ASSERT_NO_FATAL_FAILURE(OpenWindowOnWipe(**program, *saved, strip));
}

TEST(TransitionWindowJourney, TheVideoEventFxWindowFollowsTheTransitionOfItsEdge) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const EdgeWindowSettings settings;
  std::unique_ptr<RunningProgram> started;
  std::wstring saved;
  HWND strip = nullptr;
  ASSERT_NO_FATAL_FAILURE(MakeAndOpenOnWipe(L"TransitionWindow", settings, &started, &saved, &strip));
  RunningProgram& program = *started;
  auto timelineHasKeys = [&] {
    program.PressKeys({VK_MENU, '0'});  // Alt+0 gives the timeline the keys
    return program.WaitUntil([&] { return program.FocusWindow() == strip; });
  };

  // A plain crossfade there: the window shows the edge without a plug-in.
  ASSERT_STEP(timelineHasKeys(), program);
  program.PressKeys({VK_DIVIDE});
  EXPECT_TRUE(program.WaitUntil([&] { return EdgeWindowTitle(program) == kEdgeWindowLabel; }))
      << "the window still names the replaced transition: " << testing::PrintToString(EdgeWindowTitle(program));
  EXPECT_EQ(program.FocusWindow(), strip) << "the keys left the timeline";

  // The wipe again: the window names it, the keys still with the timeline.
  program.PressKeys({VK_MULTIPLY});
  EXPECT_TRUE(program.WaitUntil([&] { return EdgeWindowTitle(program) == kEdgeWindowShowsWipe; }))
      << "the window did not take the new wipe up: " << testing::PrintToString(EdgeWindowTitle(program));
  EXPECT_EQ(program.FocusWindow(), strip) << "the keys left the timeline";

  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// A store an earlier version left, with the second standard transition at
// its earlier id: the program moves it to its own id at start, so the
// transition key makes the wipe there and the earlier id is left empty.
TEST(TransitionWindowJourney, AStandardTransitionStoredAtItsEarlierIdIsMadeAfterTheMove) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot store;
  const EdgeWindowSettings settings;
  ASSERT_TRUE(FileExists(settings.folder + L"\\wipe.ofx"));
  std::wstring saved;
  ASSERT_NO_FATAL_FAILURE(MakeEdgeProject(WorkFolder(L"TransitionWindowMoved"), &saved));
  DeleteStored(kEdgeWindowStandardSecondMetric);
  DeleteStored(kEdgeWindowTransitionsMovedMetric);
  StoreText(kEdgeWindowEarlierStandardSecondMetric, kEdgeWindowWipeId);

  RunningProgram program;
  HWND strip = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenWindowOnWipe(program, saved, &strip));
  EXPECT_EQ(StoredText(kEdgeWindowStandardSecondMetric), kEdgeWindowWipeId);
  EXPECT_EQ(StoredText(kEdgeWindowEarlierStandardSecondMetric), L"") << "the earlier id still holds the transition";
  EXPECT_EQ(StoredNumber(kEdgeWindowTransitionsMovedMetric), 1);

  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// A transition dragged out of the plug-in explorer onto the window of an
// edge that has one takes its place: the drop is taken without a box (the
// frame round the tabs promised the replacement), the window goes on naming
// the wipe and the saved project holds it.
TEST(TransitionWindowJourney, ATransitionDroppedOnTheWindowOfAnEdgeReplacesItsTransition) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const EdgeWindowSettings settings;
  std::unique_ptr<RunningProgram> started;
  std::wstring saved;
  HWND strip = nullptr;
  ASSERT_NO_FATAL_FAILURE(MakeAndOpenOnWipe(L"TransitionWindowDrop", settings, &started, &saved, &strip));
  RunningProgram& program = *started;
  HWND window = EdgeWindow(program);
  ASSERT_NE(window, nullptr);
  RECT client{};
  GetClientRect(window, &client);
  IDataObject* wipe = EffectDrag(kEdgeWindowWipeId, L"Soft Wipe", kVideoFxKindTransition);
  ASSERT_NE(wipe, nullptr);
  EXPECT_EQ(program.DropData(window, POINT{client.right / 2, client.bottom / 2}, wipe), S_OK) << program.Failure();
  wipe->Release();
  EXPECT_TRUE(program.Failure().empty()) << program.Failure();
  EXPECT_EQ(EdgeWindowTitle(program), kEdgeWindowShowsWipe);
  EXPECT_TRUE(EdgeWindowSavedWithWipe(program, saved)) << "the edge lost its wipe: " << program.Failure();
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// Where the keys' crossfade at the cut lies on the strip, in its pixels.
struct EdgeWindowOverlap {
  double start = 0, end = 0;  // the second event's start, the first event's end
  double secondPixels = 0;    // the pixels of a second
  RECT row{};                 // the event area of the video row
};

// What the program shows when the keys made no overlap, so that a failure
// tells a lost key (the keys elsewhere, the cursor away from the cut) from an
// edit that moved the other event (a stored alignment at the cut's end) or
// none (a stored transition length of nothing).
std::string EdgeWindowOverlapState(RunningProgram& program, HWND strip, int64_t cut, LONG first, LONG second) {
  LONG now[2] = {-1, -1};
  for (int item = 0; item < 2; ++item) {
    RECT r{item, 0, 0, 0};
    if (program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &r)) now[item] = (r.left + r.right) / 2;
  }
  return "the keys go to " + std::string(program.FocusWindow() == strip ? "the timeline" : "another window") +
         ", the cursor stands at " + std::to_string(EdgeWindowPreviewCursor(program)) + " (the cut at " +
         std::to_string(cut) + "), the FX buttons at x " + std::to_string(now[0]) + " and " + std::to_string(now[1]) +
         " (before: " + std::to_string(first) + " and " + std::to_string(second) + "); stored alignment " +
         std::to_string(StoredNumber(kEdgeWindowAlignmentMetric)) + ", length " + std::to_string(StoredNumber(kEdgeWindowLengthMetric)) +
         ", first transition '" + Narrow(StoredText(kEdgeWindowStandardFirstMetric)) + "'";
}

// The FX button centre of the video row's event `item` (0 the first), false
// while the strip shows none.
bool EdgeWindowButtonCentre(RunningProgram& program, HWND strip, int item, LONG* x) {
  RECT r{item, 0, 0, 0};
  if (!program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &r)) return false;
  *x = (r.left + r.right) / 2;
  return true;
}

// The program on the project with the edit cursor at the cut and the view
// zoomed in round it; `first` and `second` the two events' FX button
// centres once the zoom has settled.
void ZoomedAtTheCut(RunningProgram& program, const std::wstring& saved, HWND* stripOut, int64_t* cutOut,
                    LONG* firstOut, LONG* secondOut) {
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  HWND strip = program.FindChild(kEdgeWindowStripClass);
  ASSERT_NE(strip, nullptr);
  *stripOut = strip;
  program.PressKeys({VK_MENU, '0'});  // Alt+0 gives the timeline the keys
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
  // The cursor to the cut, the view zoomed in round it. The preview tells
  // where the cursor is: the cut is the only place between the project's
  // ends it stands on before the zoom; a frame's step after the zoom keys
  // shows that the program has taken them all, and the edit before puts the
  // cursor on the cut again, the view as the zoom left it.
  program.PressKeys({VK_HOME});
  program.PressKeys({VK_CONTROL, VK_MENU, VK_RIGHT});
  int64_t cut = -1;
  ASSERT_STEP(program.WaitUntil([&] {
                const int64_t at = EdgeWindowPreviewCursor(program);
                if (at <= kEdgeWindowCutEarliest || at >= kEdgeWindowCutLatest) return false;
                cut = at;
                return true;
              }),
              program)
      << "CursorTo.RightByEdit did not take the cursor to the cut";
  for (int k = 0; k < kEdgeWindowZoomInSteps; ++k) program.PressKeys({VK_UP});
  program.PressKeys({VK_MENU, VK_RIGHT});  // CursorTo.RightByFrame
  ASSERT_STEP(program.WaitUntil([&] { return EdgeWindowPreviewCursor(program) > cut; }), program)
      << "the cursor took no frame's step after the zoom";
  program.PressKeys({VK_CONTROL, VK_MENU, VK_LEFT});  // CursorTo.LeftByEdit
  int64_t back = -1;
  ASSERT_STEP(program.WaitUntil([&] { return (back = EdgeWindowPreviewCursor(program)) == cut; }), program)
      << "the cursor did not go back to the cut at " << cut << " but stands at " << back;
  LONG first = 0, second = 0;
  ASSERT_STEP(program.WaitUntil([&] {
                LONG a = 0, b = 0;
                const bool both = EdgeWindowButtonCentre(program, strip, 0, &a) &&
                                  EdgeWindowButtonCentre(program, strip, 1, &b) && b > a;
                if (both && a == first && b == second) return true;  // the zoom has settled
                first = a, second = b;
                return false;
              }),
              program)
      << "the events show no FX buttons";
  *cutOut = cut;
  *firstOut = first;
  *secondOut = second;
}

// The program on the project with the edit cursor at the cut, the view
// zoomed in round it, and Insert.Transition1 (numeric /) typed: a plain
// crossfade makes the first event end inside the second.
void CrossfadeAtTheCut(RunningProgram& program, const std::wstring& saved, HWND* stripOut,
                       EdgeWindowOverlap* overlapOut) {
  int64_t cut = 0;
  LONG first = 0, second = 0;
  ASSERT_NO_FATAL_FAILURE(ZoomedAtTheCut(program, saved, stripOut, &cut, &first, &second));
  HWND strip = *stripOut;
  auto centreOf = [&](int item, LONG* x) { return EdgeWindowButtonCentre(program, strip, item, x); };
  // The FX buttons sit at the events' ends, the clips two seconds each: the
  // pixels of a second are half the distance between the two buttons.
  EdgeWindowOverlap& overlap = *overlapOut;
  overlap.secondPixels = (second - first) / kEdgeWindowClipSeconds;
  // A plain crossfade at the cut: the first event now ends inside the second.
  program.PressKeys({VK_DIVIDE});
  LONG moved = first;
  ASSERT_STEP(program.WaitUntil([&] { return centreOf(0, &moved) && moved > first; }), program)
      << "Insert.Transition1 made no overlap at the cut: " << EdgeWindowOverlapState(program, strip, cut, first, second);
  // The overlap runs from the second event's start (its end less the clip's
  // two seconds) to the first event's end.
  LONG secondAfter = 0;
  ASSERT_TRUE(centreOf(1, &secondAfter));
  overlap.start = secondAfter + kEdgeWindowButtonInset - overlap.secondPixels * kEdgeWindowClipSeconds;
  overlap.end = moved + kEdgeWindowButtonInset;
  std::printf("a second is %.1f pixels; the overlap from x %.1f to %.1f\n", overlap.secondPixels, overlap.start,
              overlap.end);
  ASSERT_LT(overlap.start, overlap.end) << "the events do not overlap";
  overlap.row = RECT{0, 0, 0, 0};
  ASSERT_TRUE(program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &overlap.row));
}

// A wipe dragged out of the plug-in explorer onto the timeline, over the
// crossfade the keys made at the cut, becomes the overlap's transition (the
// saved project holds it); the Video Preview goes on following the cursor
// afterwards, as it would not if the drop kept its outputs held.
TEST(TransitionWindowJourney, AWipeDroppedOnTheTimelineOverlapBecomesItsTransition) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const EdgeWindowSettings settings;
  ASSERT_TRUE(FileExists(settings.folder + L"\\wipe.ofx"));
  std::wstring saved;
  ASSERT_NO_FATAL_FAILURE(MakeEdgeProject(WorkFolder(L"TransitionTimelineDrop"), &saved));
  RunningProgram program;
  HWND strip = nullptr;
  EdgeWindowOverlap crossfade;
  ASSERT_NO_FATAL_FAILURE(CrossfadeAtTheCut(program, saved, &strip, &crossfade));
  // Near the second event's start edge, where the overlap begins.
  const POINT overlap{LONG(std::lround(crossfade.start)) + kEdgeWindowIntoEdge,
                      (crossfade.row.top + crossfade.row.bottom) / 2};

  IDataObject* wipe = EffectDrag(kEdgeWindowWipeId, L"Soft Wipe", kVideoFxKindTransition);
  ASSERT_NE(wipe, nullptr);
  EXPECT_EQ(program.DropData(strip, overlap, wipe), S_OK) << program.Failure();
  wipe->Release();
  EXPECT_TRUE(EdgeWindowSavedWithWipe(program, saved)) << "the overlap took no wipe: " << program.Failure();

  // The preview shows the frame at the project's start once the cursor goes there.
  program.PressKeys({VK_MENU, '0'});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
  program.PressKeys({VK_HOME});
  int width = 0, height = 0;
  std::vector<uint32_t> shown;
  std::string state;
  EXPECT_TRUE(program.WaitUntil([&] {
    return PreviewShowsCursorFrame(program.AskPreviewPicture(), &width, &height, &shown, &state) &&
           state.find(", cursor 0,") != std::string::npos;
  })) << "the preview did not follow the cursor after the drop: " << state << "; " << program.Failure();
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The R, G, B bytes of columns [from, to) of a decoded picture `width` wide.
std::vector<uint8_t> EdgeWindowColumns(const std::vector<uint8_t>& rgb, int width, int from, int to) {
  return RgbPixelsWithin(rgb, width, [&](long x, long) { return x >= from && x < to; });
}

// A wipe let go in the middle of the crossfade the keys made at the cut
// (away from the overlap's edges) takes the crossfade's place: the saved
// project holds it, and tavro.exe's render of the frame in the middle of
// the overlap shows the second clip on its left and the first on its right,
// each as ffmpeg decodes it (PSNR of the outer thirds; the crossfade there
// shows neither).
TEST(TransitionWindowJourney, AWipeDroppedInsideTheCrossfadeReplacesItInTheRender) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  constexpr double kNtscRate = 30000.0 / 1001.0;
  constexpr double kUnitsPerSecond = 1e7;
  constexpr int kWidth = 720;
  constexpr int kOuterColumns = 200;  // the wipe's edge stays in the middle third around half way
  constexpr double kSideMinPsnr = 30.0;
  constexpr DWORD kSettleMs = 300;
  const EdgeWindowSettings settings;
  ASSERT_TRUE(FileExists(settings.folder + L"\\wipe.ofx"));
  const std::wstring work = WorkFolder(L"TransitionInsideDrop");
  std::wstring saved;
  ASSERT_NO_FATAL_FAILURE(MakeEdgeProject(work, &saved));
  int middleFrame = 0;
  {
    RunningProgram program;
    HWND strip = nullptr;
    EdgeWindowOverlap crossfade;
    ASSERT_NO_FATAL_FAILURE(CrossfadeAtTheCut(program, saved, &strip, &crossfade));
    // Where the overlap lies: the saved project's two video events.
    ASSERT_FALSE(EdgeWindowSave(program, saved).empty()) << program.Failure();
    const ProjectSeen seen = ReadProject(saved);
    std::vector<EventSeen> video;
    int itemsBefore = 0;  // the FX button items of the tracks before the video track
    for (const EventSeen& e : seen.events)
      if (e.trackType == QZTRACK_VIDEO) video.push_back(e);
    ASSERT_EQ(video.size(), 2u);
    for (const EventSeen& e : seen.events)
      if (e.trackIndex < video[0].trackIndex) ++itemsBefore;
    const int64_t firstEnd = video[0].start + video[0].length, secondEnd = video[1].start + video[1].length;
    ASSERT_LT(video[1].start, firstEnd) << "the events do not overlap";
    // The strip's x of a time, from the two events' FX buttons (each a fixed
    // inset inside its event's end), once the view has settled.
    LONG first = 0, second = 0;
    auto centreOf = [&](int item, LONG* x) {
      RECT r{itemsBefore + item, 0, 0, 0};
      if (!program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &r)) return false;
      *x = (r.left + r.right) / 2;
      return true;
    };
    ASSERT_STEP(program.WaitUntil([&] {
                  LONG a = 0, b = 0;
                  const bool both = centreOf(0, &a) && centreOf(1, &b) && b > a;
                  const bool settled = both && a == first && b == second;
                  first = a, second = b;
                  if (!settled) Sleep(kSettleMs);
                  return settled;
                }),
                program);
    const double pixelsPerUnit = double(second - first) / double(secondEnd - firstEnd);
    auto xOf = [&](int64_t t) { return first + kEdgeWindowButtonInset + pixelsPerUnit * double(t - firstEnd); };
    const int64_t middle = (video[1].start + firstEnd) / 2;
    const POINT inside{LONG(std::lround(xOf(middle))), (crossfade.row.top + crossfade.row.bottom) / 2};
    middleFrame = static_cast<int>(std::lround(double(middle) / kUnitsPerSecond * kNtscRate));
    std::printf("the overlap from x %.1f to %.1f; dropped at x %ld, frame %d\n", xOf(video[1].start), xOf(firstEnd),
                inside.x, middleFrame);
    constexpr LONG kEdgeZone = 4;  // pixels either side of an edge that count as on it
    ASSERT_GT(inside.x, LONG(xOf(video[1].start)) + kEdgeZone) << "the overlap is too narrow to drop inside";
    IDataObject* wipe = EffectDrag(kEdgeWindowWipeId, L"Soft Wipe", kVideoFxKindTransition);
    ASSERT_NE(wipe, nullptr);
    EXPECT_EQ(program.DropData(strip, inside, wipe), S_OK) << "the overlap refused the wipe: " << program.Failure();
    wipe->Release();
    EXPECT_TRUE(EdgeWindowSavedWithWipe(program, saved)) << "the crossfade took no wipe: " << program.Failure();
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  const std::wstring rendered = work + L"wiped.avi";
  ASSERT_NO_FATAL_FAILURE(RenderUncompressedNtsc(saved, rendered));
  const std::vector<uint8_t> frame = DecodedRgbFrame(rendered, middleFrame, work);
  const std::vector<uint8_t> firstClip = DecodedRgbFrame(work + L"bars.dv", 0, work);
  const std::vector<uint8_t> secondClip = DecodedRgbFrame(work + L"brighter.dv", 0, work);
  ASSERT_FALSE(frame.empty()) << "no frame " << middleFrame << " in the render";
  ASSERT_EQ(frame.size(), firstClip.size());
  ASSERT_EQ(frame.size(), secondClip.size());
  const double left = RgbPsnr(EdgeWindowColumns(frame, kWidth, 0, kOuterColumns),
                                     EdgeWindowColumns(secondClip, kWidth, 0, kOuterColumns));
  const double right = RgbPsnr(EdgeWindowColumns(frame, kWidth, kWidth - kOuterColumns, kWidth),
                                      EdgeWindowColumns(firstClip, kWidth, kWidth - kOuterColumns, kWidth));
  std::printf("frame %d: left against the second clip %.1f dB, right against the first %.1f dB\n", middleFrame,
              left, right);
  EXPECT_GE(left, kSideMinPsnr) << "the left of the wiped frame is not the second clip";
  EXPECT_GE(right, kSideMinPsnr) << "the right of the wiped frame is not the first clip";
}

// The recent transitions as the program stores them at its end, from its
// defaults, once a transition that is in none of them has been used: it
// leads, the defaults move down a place, the last falls off.
struct EdgeWindowRecentCase {
  const wchar_t* metric;
  const wchar_t* id;
};
constexpr EdgeWindowRecentCase kEdgeWindowRecentAfterWipe[] = {
    {L"11239", kEdgeWindowWipeId},                             // "MRU Transition 1"
    {L"11240", L"{b520e402-3dee-11d3-afd4-00c04f6b807e}"},     // the default first
    {L"11241", L"{f611a8e3-d63c-11d2-8305-00c04f68f454}"},     // the default second
    {L"11242", L"{f611a8e7-d63c-11d2-8305-00c04f68f454}"},     // the default third
    {L"11243", L""},  // the default fourth, the null id, is the fifth's own default: nothing stored (the fifth fell off)
};

void ExpectEdgeWindowRecentAfterWipe(const char* when) {
  for (const EdgeWindowRecentCase& c : kEdgeWindowRecentAfterWipe)
    EXPECT_EQ(StoredText(c.metric), c.id) << "metric " << Narrow(c.metric) << " " << when;
}

// A wipe dragged out of the plug-in explorer onto the cut between the two
// touching events (within the 4 pixels that count as the cut) makes them
// overlap and gives the second event the wipe on its fade-in edge: the
// saved project holds the wipe and the first event ends inside the second
// (the second cannot start before its media). The wipe, no standard
// transition, now leads the recent transitions, stored, and still there
// after the program has been started again.
TEST(TransitionWindowJourney, AWipeDroppedOnACutMakesTheOverlapAndLeadsTheRecentTransitions) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const EdgeWindowSettings settings;
  ASSERT_TRUE(FileExists(settings.folder + L"\\wipe.ofx"));
  DeleteStored(kEdgeWindowStandardSecondMetric);  // the wipe no standard transition: it may enter the list
  for (const EdgeWindowRecentCase& c : kEdgeWindowRecentAfterWipe) DeleteStored(c.metric);
  std::wstring saved;
  ASSERT_NO_FATAL_FAILURE(MakeEdgeProject(WorkFolder(L"TransitionCutDrop"), &saved));
  {
    RunningProgram program;
    HWND strip = nullptr;
    int64_t cut = 0;
    LONG first = 0, second = 0;
    ASSERT_NO_FATAL_FAILURE(ZoomedAtTheCut(program, saved, &strip, &cut, &first, &second));
    RECT row{0, 0, 0, 0};
    ASSERT_TRUE(program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &row));
    const POINT atCut{first + kEdgeWindowButtonInset, (row.top + row.bottom) / 2};
    IDataObject* wipe = EffectDrag(kEdgeWindowWipeId, L"Soft Wipe", kVideoFxKindTransition);
    ASSERT_NE(wipe, nullptr);
    EXPECT_EQ(program.DropData(strip, atCut, wipe), S_OK) << "the cut refused the wipe: " << program.Failure();
    wipe->Release();
    ASSERT_TRUE(EdgeWindowSavedWithWipe(program, saved)) << "the cut took no wipe: " << program.Failure();
    // The first event now ends past the cut, inside the second, whose end
    // stays where it was (its FX button with it).
    LONG firstAfter = first, secondAfter = 0;
    EXPECT_TRUE(program.WaitUntil([&] {
      return EdgeWindowButtonCentre(program, strip, 0, &firstAfter) && firstAfter > first;
    })) << "the drop made no overlap at the cut: the first event's FX button stays at x " << firstAfter;
    ASSERT_TRUE(EdgeWindowButtonCentre(program, strip, 1, &secondAfter));
    EXPECT_EQ(secondAfter, second) << "the second event's end moved";
    std::printf("cut at %lld, x %ld; the first event's end from x %ld to %ld\n", static_cast<long long>(cut),
                atCut.x, first + kEdgeWindowButtonInset, firstAfter + kEdgeWindowButtonInset);
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  ExpectEdgeWindowRecentAfterWipe("after the program ended");
  RunningProgram again;
  ASSERT_STEP(again.StartIdle(L""), again);
  EXPECT_EQ(again.Close(), 0u) << again.Failure();
  ExpectEdgeWindowRecentAfterWipe("after the program was started again");
}

}  // namespace
}  // namespace journey
