// A volume envelope's point given its value by typing: the user right-clicks
// the track's volume line and chooses Add Point, right-clicks the new point
// (past the event's end: a track's automation has no end, and the point
// shows where it was added) and chooses Set Value..., types -6 in the box
// that opens over it and presses Enter. Saved with Ctrl+S, the project's point holds the gain of
// -6.0 dB (10^(-60/200)) and the first point stays at unity. A text that
// holds no number shows the error box and leaves the point as it was.
//
// The line's menu flips and thins all points: on a rising ramp of volume
// points (ten steps 10 ms apart, then ten 20 ms apart), with the stored
// "Thinning gap threshold (ms)" at 15, Flip All Points turns every value v
// into maximum - (v - minimum), and Thin All Points takes out the points of
// the 10 ms steps between the ramp's first point and the first pair farther
// apart than the gap, which become one smooth segment; Ctrl+Z brings them back.
// A point dragged to just past the sound's end stays on its last unit; the
// envelope tool's click lands on a point near it.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/cursorbox.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/menustate.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/savedprojectedit.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/tooltips.h"
#include "shell/tests/journeys/harness/undohistory.h"
#include "shell/tests/journeys/timeline/trackheadermenu.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define VALUE_JOURNEY_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kValueJourneyTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr DWORD kValueJourneyMenuWaitMs = 5000;
constexpr DWORD kValueJourneyRestMs = 1000;
constexpr int kValueJourneyHoverStep = 3;
constexpr int kValueJourneyIntoTheBand = 3;
constexpr LONG kValueJourneyFirstHeaderItem = 0x10000;  // the track list's first header, as a whole
constexpr int kValueJourneyTrackListWidth = 250;  // the track list's default width, left of the events
constexpr int kValueJourneyIntoTheEvent = 40;     // pixels into the two-second event  // from the first hovered row to within the point's box


ULONGLONG ValueJourneyWriteTime(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// The first track's volume points as the saved file holds them.
struct ValueJourneyPoints {
  HRESULT opened = E_FAIL;
  bool present = false;
  std::vector<float> values;
  std::vector<int64_t> times;
  std::vector<int32_t> curves;
  int64_t eventEnd = -1;  // the track's first event's
};

ValueJourneyPoints ValueJourneyRead(const std::wstring& path) {
  ValueJourneyPoints seen;
  QZPROJECT* project = nullptr;
  seen.opened = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(seen.opened) || !project) return seen;
  if (QZTRACK* track = Project_GetTrackAt(project, 0)) {
    if (Envelope* e = EnvelopeList_Find(&track->envelopes, kEnvVolume)) {
      seen.present = true;
      for (int32_t i = 0; i < Envelope_PointCount(e); ++i) {
        seen.values.push_back(Envelope_Points(e)[i].value);
        seen.times.push_back(Envelope_Points(e)[i].time);
        seen.curves.push_back(Envelope_Points(e)[i].curve);
      }
    }
    if (track->events && track->events->count > 0) {
      const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, 0);
      seen.eventEnd = event->start + event->length;
    }
  }
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

std::string ValueJourneyWindowName(HWND window) {
  if (!window) return "none";
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return Narrow(name) + " \"" + Narrow(WindowText(window)) + "\"";
}

// Where the keys of a save that was not written went.
std::string ValueJourneyKeysWent(RunningProgram& program) {
  const GUITHREADINFO info = FrameThreadInfo(program);
  return "; focus " + ValueJourneyWindowName(info.hwndFocus) + ", active " + ValueJourneyWindowName(info.hwndActive) +
         ", capture " + ValueJourneyWindowName(info.hwndCapture) + ", foreground " +
         ValueJourneyWindowName(GetForegroundWindow()) + ", menu mode " +
         std::to_string((info.flags & GUI_INMENUMODE) != 0) + ", frame \"" + Narrow(WindowText(program.Frame())) + "\"";
}

bool ValueJourneySave(RunningProgram& program, const std::wstring& saved, ValueJourneyPoints* seen) {
  const ULONGLONG before = ValueJourneyWriteTime(saved);
  program.PressKeys({VK_CONTROL, 'S'});
  const bool written = program.WaitUntil([&] {
    if (ValueJourneyWriteTime(saved) == before) return false;
    *seen = ValueJourneyRead(saved);
    return SUCCEEDED(seen->opened);
  });
  if (!written) ADD_FAILURE() << "Ctrl+S wrote no project" << ValueJourneyKeysWent(program);
  return written;
}

// The user rests the pointer down the column until the tooltip of the line
// or of a point on it shows; the row where it showed first, or -1. The line
// lies in the first track's row: the rows above and below it (the ruler and
// the bars, the empty rows under the track), where no tooltip of the line
// can show and each rest would last its whole time, are not rested on.
int ValueJourneyFindTheLine(RunningProgram& program, HWND strip, int x, int from, int to) {
  RECT header{};
  const bool shown = program.WaitUntil([&] {
    header = RECT{kValueJourneyFirstHeaderItem, 0, 0, 0};
    return program.AskRect(strip, kMsgPaneItemRect, kPaneTrackList, &header);
  });
  if (!shown) {
    ADD_FAILURE() << "the track list shows no first header; " << program.Failure();
    return -1;
  }
  // The rows the whole column would rest on, from the first the track's row holds.
  if (header.top > from) from += (static_cast<int>(header.top) - from + kValueJourneyHoverStep - 1) / kValueJourneyHoverStep * kValueJourneyHoverStep;
  to = std::min(to, static_cast<int>(header.bottom));
  for (int y = from; y <= to; y += kValueJourneyHoverStep) {
    if (RestAndReadToolTip(program, strip, POINT{x, y}, kValueJourneyRestMs).rfind(L"Volume", 0) == 0) return y;
    RestAndReadToolTip(program, strip, POINT{x + 1, y}, 0);
  }
  return -1;
}

// The keyboard is in the in-place box (a rich edit control of the program).
bool ValueJourneyBoxHasTheKeys(RunningProgram& program) {
  const GUITHREADINFO info = FrameThreadInfo(program);
  wchar_t name[32] = {};
  if (info.hwndFocus) GetClassNameW(info.hwndFocus, name, 32);
  return _wcsnicmp(name, L"RichEdit", 8) == 0;
}

// Right click at the point, the menu's item chosen by its mnemonic.
bool ValueJourneyChoose(RunningProgram& program, HWND strip, POINT at, WORD mnemonic) {
  SetForegroundWindow(program.Frame());
  program.RightClick(strip, at);
  if (!program.WaitUntil([] { return MenuOpen(); }, kValueJourneyMenuWaitMs)) return false;
  TapKeys({mnemonic});
  return program.WaitUntil([] { return !MenuOpen(); }, kValueJourneyMenuWaitMs);
}

// The tone's project made from the command line as `saved` (the tone copied
// beside it); the maker ends before the journey's own program starts.
void ValueJourneyMakeToneProject(const std::wstring& saved) {
  const std::wstring tone = saved.substr(0, saved.find_last_of(L"\\/") + 1) + L"tone.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), tone.c_str(), FALSE));
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(tone) + L" -SAVEAS:" + Quoted(saved) + L" -EXIT"))
        << maker.Failure();
    VALUE_JOURNEY_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
}

// The project opened and Shift+V on its first track: its volume envelope,
// saved with Ctrl+S.
void ValueJourneyOpenWithVolume(RunningProgram& program, const std::wstring& saved, HWND* strip,
                                ValueJourneyPoints* seen) {
  ASSERT_TRUE(program.Start(Quoted(saved))) << program.Failure();
  VALUE_JOURNEY_STEP(program.WaitForStatus(L"Init Complete"), program);
  VALUE_JOURNEY_STEP(program.WaitForStatus(L"Idle"), program);
  *strip = program.FindChild(kValueJourneyTrackViewClass);
  ASSERT_NE(*strip, nullptr);
  program.PressKeys({VK_MENU, '0'});
  VALUE_JOURNEY_STEP(program.WaitUntil([&] { return program.FocusWindow() == *strip; }), program);
  program.PressKeys({VK_TAB});
  program.PressKeys({VK_HOME});
  program.PressKeys({VK_SHIFT, 'V'});
  ASSERT_TRUE(ValueJourneySave(program, saved, seen)) << program.Failure();
  ASSERT_TRUE(seen->present) << "Shift+V put no volume envelope on the track";
}

TEST(EnvelopeValueJourney, TypedDecibelsSetThePointAndABadTextShowsTheErrorBox) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot kept;  // the envelopes shown on tracks (10158) are stored as the program ends
  const std::wstring saved = WorkFolder(L"EnvelopeValueJourney") + L"value.tav";
  ASSERT_NO_FATAL_FAILURE(ValueJourneyMakeToneProject(saved));
  RunningProgram program;
  HWND strip = nullptr;
  ValueJourneyPoints seen;
  ASSERT_NO_FATAL_FAILURE(ValueJourneyOpenWithVolume(program, saved, &strip, &seen));
  ASSERT_EQ(seen.values.size(), 1u);

  RECT client{};
  GetClientRect(strip, &client);
  const int x = client.right / 2;
  const int found = ValueJourneyFindTheLine(program, strip, x, 20, client.bottom - 12);
  ASSERT_GE(found, 0) << "no row of the column shows the volume line's tooltip";
  // Past the event's end: a track's envelope has no end, so its point is
  // drawn (and right-clicked) where it was added.
  const POINT at{x, found + kValueJourneyIntoTheBand};

  // Add Point on the line's menu.
  ASSERT_TRUE(ValueJourneyChoose(program, strip, at, 'A')) << "the line's menu did not open or close";
  ASSERT_TRUE(ValueJourneySave(program, saved, &seen)) << program.Failure();
  ASSERT_EQ(seen.values.size(), 2u) << "Add Point added no point";
  EXPECT_FLOAT_EQ(seen.values[1], 1.0f) << "the new point does not carry the line's value";

  // Set Value... on the point's menu: -6 typed over the box's text.
  ASSERT_TRUE(ValueJourneyChoose(program, strip, at, 'V')) << "the point's menu did not open or close";
  VALUE_JOURNEY_STEP(program.WaitUntil([&] { return ValueJourneyBoxHasTheKeys(program); }), program);
  TypeOverField(L"-6");
  TapKeys({VK_RETURN});
  VALUE_JOURNEY_STEP(program.WaitUntil([&] { return !ValueJourneyBoxHasTheKeys(program); }), program);
  ASSERT_TRUE(ValueJourneySave(program, saved, &seen)) << program.Failure();
  ASSERT_EQ(seen.values.size(), 2u);
  EXPECT_FLOAT_EQ(seen.values[0], 1.0f) << "the first point moved";
  EXPECT_NEAR(seen.values[1], std::pow(10.0, -60.0 / 200.0), 1e-5) << "the point is not at -6.0 dB";
  const float typed = seen.values[1];

  // A text with no number: the error box, and the point keeps its value.
  // The point is lower now: the user finds it again.
  const int lowered = ValueJourneyFindTheLine(program, strip, x, found, client.bottom - 12);
  ASSERT_GT(lowered, found) << "the point at -6 dB shows no lower than at unity";
  program.AllowBoxes(true);
  ASSERT_TRUE(ValueJourneyChoose(program, strip, POINT{x, lowered + kValueJourneyIntoTheBand}, 'V'));
  VALUE_JOURNEY_STEP(program.WaitUntil([&] { return ValueJourneyBoxHasTheKeys(program); }), program);
  TypeOverField(L"loud");
  TapKeys({VK_RETURN});
  HWND box = nullptr;
  VALUE_JOURNEY_STEP(program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr; }), program);
  EXPECT_NE(program.BoxText(box).find(L"loud"), std::wstring::npos)
      << "the box does not name the text: " << Narrow(program.BoxText(box));
  program.ClickBoxButton(box, IDOK);
  VALUE_JOURNEY_STEP(program.WaitUntil([&] { return !IsWindow(box); }), program);
  program.AllowBoxes(false);
  ASSERT_TRUE(ValueJourneySave(program, saved, &seen)) << program.Failure();
  ASSERT_EQ(seen.values.size(), 2u);
  EXPECT_FLOAT_EQ(seen.values[1], typed) << "a text with no number changed the point";

  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// Where a point was added past the sound's end: the sound's box, the point
// the line was right-clicked at and the line's first row there.
struct ValueJourneyAddedPoint {
  RECT sound{};
  POINT at{};
  int line = -1;
};

// Add Point on the volume line `pastTheEnd` pixels right of the sound's end
// (`room` pixels more must fit in the strip), saved: the second point.
void ValueJourneyAddPointPastTheEnd(RunningProgram& program, HWND strip, const std::wstring& saved, int pastTheEnd,
                                    int room, ValueJourneyPoints* seen, ValueJourneyAddedPoint* added) {
  constexpr LONG kFirstEventBox = 0x20000;
  RECT& box = added->sound;
  VALUE_JOURNEY_STEP(program.WaitUntil([&] {
    box = RECT{kFirstEventBox, 0, 0, 0};
    return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &box);
  }), program);
  RECT client{};
  GetClientRect(strip, &client);
  const int x = box.right + pastTheEnd;
  ASSERT_LT(x + room, client.right) << "the sound's end is too near the strip's edge";
  added->line = ValueJourneyFindTheLine(program, strip, x, 20, client.bottom - 12);
  ASSERT_GE(added->line, 0) << "no row of the column shows the volume line's tooltip";
  added->at = POINT{x, added->line + kValueJourneyIntoTheBand};
  ASSERT_TRUE(ValueJourneyChoose(program, strip, added->at, 'A')) << "the line's menu did not open or close";
  ASSERT_TRUE(ValueJourneySave(program, saved, seen)) << program.Failure();
  ASSERT_EQ(seen->times.size(), 2u) << "Add Point added no point";
  ASSERT_GT(seen->times[1], seen->eventEnd) << "the point was not added past the sound's end";
}

// A volume point dragged to just past the sound's end lands on the last unit
// of the sound (the envelope's event boundary), so that it stays over the
// sound: Shift+V, Add Point on the line well past the end, then the point
// dragged to a few pixels (within the snap width) past the end. The saved
// point lies one unit (100 ns) before the end the saved event has.
TEST(EnvelopeValueJourney, APointDraggedNearTheSoundsEndStaysOnItsLastUnit) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  constexpr int kPastTheEnd = 60;  // pixels: where the point is added
  constexpr int kNearTheEnd = 3;   // pixels: where it is dragged, within the 7-pixel snap width
  const StoreSnapshot kept;
  const std::wstring saved = WorkFolder(L"EnvelopeBoundaryJourney") + L"boundary.tav";
  ASSERT_NO_FATAL_FAILURE(ValueJourneyMakeToneProject(saved));
  RunningProgram program;
  HWND strip = nullptr;
  ValueJourneyPoints seen;
  ASSERT_NO_FATAL_FAILURE(ValueJourneyOpenWithVolume(program, saved, &strip, &seen));
  ASSERT_GT(seen.eventEnd, 0);
  ValueJourneyAddedPoint added;
  ASSERT_NO_FATAL_FAILURE(ValueJourneyAddPointPastTheEnd(program, strip, saved, kPastTheEnd, 0, &seen, &added));

  program.Drag(strip, added.at, POINT{added.sound.right + kNearTheEnd, added.at.y});
  ASSERT_TRUE(ValueJourneySave(program, saved, &seen)) << program.Failure();
  ASSERT_EQ(seen.times.size(), 2u);
  EXPECT_EQ(seen.times[1], seen.eventEnd - 1) << "the point did not land on the sound's last unit";

  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// With the envelope tool (D from the normal tool) a click in the track's row
// a little way right of a volume point puts the edit cursor on the point; with
// the normal tool the same click leaves it where the click was. The snap
// width is stored wide (40 pixels) and the grid and the other events are no
// targets, so that the point is the one target in reach.
TEST(EnvelopeValueJourney, TheEnvelopeToolsClickLandsOnTheVolumePointNearIt) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  constexpr int kPastTheEnd = 60;     // pixels: where the point is added
  constexpr int kSnapWidth = 40;      // pixels, stored
  constexpr int kAboveTheLine = 8;    // pixels over the line's band: the row, not the line
  constexpr double kFrameRate = 30000.0 / 1001.0;
  const StoreSnapshot kept;
  StoreNumber(L"10150", kSnapWidth);  // "Snap Width (in pixels)"
  StoreNumber(L"10062", 0);           // snap to grid
  StoreNumber(L"10934", 0);           // snap to all events
  struct ToolCase {
    const char* name;
    bool envelopeTool;
  };
  for (const ToolCase& c : {ToolCase{"the envelope tool", true}, ToolCase{"the normal tool", false}}) {
    SCOPED_TRACE(c.name);
    const std::wstring saved =
        WorkFolder(c.envelopeTool ? L"EnvelopeToolSnapJourney" : L"NormalToolNoPointSnapJourney") + L"toolsnap.tav";
    ASSERT_NO_FATAL_FAILURE(ValueJourneyMakeToneProject(saved));
    RunningProgram program;
    HWND strip = nullptr;
    ValueJourneyPoints seen;
    ASSERT_NO_FATAL_FAILURE(ValueJourneyOpenWithVolume(program, saved, &strip, &seen));
    // Two frames' width, within the snap width: the click's own time is frames off the point's.
    const double seconds = static_cast<double>(seen.eventEnd) / kSecond;
    ValueJourneyAddedPoint added;
    ASSERT_NO_FATAL_FAILURE(ValueJourneyAddPointPastTheEnd(program, strip, saved, kPastTheEnd, kSnapWidth, &seen, &added));
    const double pixelsPerSecond = (added.sound.right - added.sound.left) / seconds;
    const int offset = static_cast<int>(2.0 / kFrameRate * pixelsPerSecond) + 2;
    ASSERT_LT(offset, kSnapWidth) << "the view is zoomed too far in";
    const double point = static_cast<double>(seen.times[1]) / kSecond;
    if (c.envelopeTool) program.PressKeys({'D'});
    program.Click(strip, POINT{added.at.x + offset, added.line - kAboveTheLine});
    const double cursor = CursorBoxSeconds(program, strip, kFrameRate);
    ASSERT_GT(cursor, 0.0) << "no cursor time read";
    if (c.envelopeTool)
      EXPECT_NEAR(cursor, point, 1.0 / kFrameRate) << "the click did not land on the point's frame";
    else
      EXPECT_GT(cursor, point + 1.0 / kFrameRate) << "the normal tool's click snapped to the point";
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

// The ramp: 0 to 100 ms in 10 ms steps, then to 300 ms in 20 ms steps, each
// step 0.05 higher, from 0.2; the volume's range is 0 to 2.
constexpr int64_t kRampMs = 10000;
constexpr int kRampFineSteps = 10, kRampCoarseSteps = 10;
constexpr float kRampFirstValue = 0.2f, kRampStep = 0.05f, kRampMinimum = 0.0f, kRampMaximum = 2.0f;
constexpr wchar_t kThinningGapSetting[] = L"10792";  // "Thinning gap threshold (ms)"
constexpr DWORD kRampThinningGapMs = 15;              // between the fine and the coarse steps
constexpr wchar_t kShownEnvelopesSetting[] = L"10158";  // bit n: the envelopes of kind n shown on tracks
constexpr DWORD kVolumeShown = 1u << kEnvVolume;

std::vector<tQZENVELOPE_PT> ValueJourneyRamp() {
  std::vector<tQZENVELOPE_PT> ramp;
  int64_t t = 0;
  for (int i = 0; i <= kRampFineSteps + kRampCoarseSteps; ++i) {
    tQZENVELOPE_PT p{};
    p.time = t;
    p.value = kRampFirstValue + kRampStep * static_cast<float>(i);
    p.curve = kCurveLinear;
    ramp.push_back(p);
    t += (i < kRampFineSteps ? 10 : 20) * kRampMs;
  }
  return ramp;
}

// The saved one-track project with the points as its track's volume envelope.
HRESULT ValueJourneyPutVolumePoints(const std::wstring& path, const std::vector<tQZENVELOPE_PT>& points) {
  return EditSavedProject(path, [&points](QZPROJECT* project) {
    QZTRACK* track = Project_GetTrackAt(project, 0);
    return track ? EnvelopeList_Add(&track->envelopes, 0, kEnvelopeEndless, kRampMinimum, kRampMaximum, 1.0f,
                                    kEnvVolume, static_cast<int32_t>(points.size()), points.data())
                 : E_FAIL;
  });
}

TEST(EnvelopeValueJourney, FlipAndThinAllPointsFromTheLinesMenuByTheStoredThinningGap) {
  const std::wstring media = MediaFolder();
  if (media.empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot kept;
  StoreNumber(kThinningGapSetting, kRampThinningGapMs);
  StoreNumber(kShownEnvelopesSetting, kVolumeShown);
  const std::wstring work = WorkFolder(L"EnvelopeThinJourney");
  const std::wstring saved = work + L"ramp.tav";
  ASSERT_NO_FATAL_FAILURE(ValueJourneyMakeToneProject(saved));
  const std::vector<tQZENVELOPE_PT> ramp = ValueJourneyRamp();
  ASSERT_EQ(ValueJourneyPutVolumePoints(saved, ramp), S_OK);

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(saved))) << program.Failure();
  VALUE_JOURNEY_STEP(program.WaitForStatus(L"Init Complete"), program);
  VALUE_JOURNEY_STEP(program.WaitForStatus(L"Idle"), program);
  HWND strip = program.FindChild(kValueJourneyTrackViewClass);
  ASSERT_NE(strip, nullptr);
  RECT client{};
  GetClientRect(strip, &client);
  // Past the ramp's end the line goes on at its last value.
  const int x = client.right / 2;
  const int found = ValueJourneyFindTheLine(program, strip, x, 20, client.bottom - 12);
  ASSERT_GE(found, 0) << "no row of the column shows the volume line's tooltip";

  // Flip All Points (no point selected, no time selection: every point).
  ASSERT_TRUE(ValueJourneyChoose(program, strip, POINT{x, found + kValueJourneyIntoTheBand}, 'N'))
      << "the line's menu did not open or close";
  ValueJourneyPoints seen;
  ASSERT_TRUE(ValueJourneySave(program, saved, &seen)) << program.Failure();
  ASSERT_EQ(seen.values.size(), ramp.size()) << "Flip All Points changed the number of points";
  for (size_t i = 0; i < ramp.size(); ++i)
    EXPECT_NEAR(seen.values[i], kRampMaximum - (ramp[i].value - kRampMinimum), 1e-5) << "point " << i;
  const std::vector<float> flipped = seen.values;

  // Thin All Points: the flipped line (lower now) found again.
  const int lowered = ValueJourneyFindTheLine(program, strip, x, found, client.bottom - 12);
  ASSERT_GT(lowered, found) << "the flipped line shows no lower than before";
  ASSERT_TRUE(ValueJourneyChoose(program, strip, POINT{x, lowered + kValueJourneyIntoTheBand}, 'T'))
      << "the line's menu did not open or close";
  ASSERT_TRUE(ValueJourneySave(program, saved, &seen)) << program.Failure();
  // Kept: the first point, the last of the fine steps and every coarse one
  // (each pair of them farther apart than the 15 ms gap).
  std::vector<int64_t> keptTimes{0};
  for (int i = kRampFineSteps; i < static_cast<int>(ramp.size()); ++i) keptTimes.push_back(ramp[i].time);
  EXPECT_EQ(seen.times, keptTimes) << "the thinning did not keep the points the stored gap keeps";
  ASSERT_FALSE(seen.curves.empty());
  EXPECT_EQ(seen.curves[0], kCurveSmooth) << "the thinned segment is not smooth";
  if (seen.values.size() == keptTimes.size()) {
    for (size_t i = 1; i < keptTimes.size(); ++i)
      EXPECT_FLOAT_EQ(seen.values[i], flipped[static_cast<size_t>(kRampFineSteps) + i - 1]) << "kept point " << i;
  }

  // Ctrl+Z: the thinning was one step; the points come back. The undo runs
  // as a job behind the busy overlay, which lets no key through, and the
  // "Idle" heard after Ctrl+Z may be the save job's, still on its way: the
  // save is typed once the toolbar's Redo list offers the step taken back
  // (the keys typed then find the overlay, if it is still up, and wait).
  ASSERT_TRUE(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'})) << "Ctrl+Z; " << program.Failure();
  std::vector<std::wstring> redoable;
  VALUE_JOURNEY_STEP(program.WaitUntil([&] {
    HWND redo = OpenUndoHistoryList(program, CMD_EDIT_REDO);
    if (!redo) return false;
    redoable = UndoHistoryLines(redo);
    CloseUndoHistoryList(program, redo);
    return !redoable.empty();
  }), program) << "Redo's list offers nothing after Ctrl+Z";
  ASSERT_EQ(redoable.size(), 1u) << "Ctrl+Z did not take back one step";
  ASSERT_TRUE(ValueJourneySave(program, saved, &seen)) << program.Failure();
  EXPECT_EQ(seen.values, flipped) << "Ctrl+Z did not bring the thinned points back";

  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// With the stored "Enable Envelope Painting" off, a Shift-drag on the volume
// line paints nothing: it adds one point where the press was and drags it
// (the saved envelope holds the first point and that one, lower than the
// line). With painting on, the same drag paints points along its way.
constexpr wchar_t kPaintingSetting[] = L"11318";  // "Enable Envelope Painting"
constexpr int kShiftDragAcross = 40, kShiftDragDown = 24;

std::vector<float> ValueJourneyShiftDragOnTheLine(bool painting) {
  const StoreSnapshot kept;
  StoreNumber(kShownEnvelopesSetting, kVolumeShown);
  StoreNumber(kPaintingSetting, painting ? 1 : 0);
  const std::wstring work = WorkFolder(painting ? L"EnvelopePaintOnJourney" : L"EnvelopePaintOffJourney");
  const std::wstring saved = work + L"painted.tav";
  std::vector<float> none;
  ValueJourneyMakeToneProject(saved);
  if (testing::Test::HasFatalFailure()) return none;
  tQZENVELOPE_PT unity{};
  unity.value = 1.0f;
  unity.curve = kCurveLinear;
  EXPECT_EQ(ValueJourneyPutVolumePoints(saved, {unity}), S_OK);
  RunningProgram program;
  if (!program.Start(Quoted(saved)) || !program.WaitForStatus(L"Idle")) {
    ADD_FAILURE() << program.Failure();
    return none;
  }
  HWND strip = program.FindChild(kValueJourneyTrackViewClass);
  RECT client{};
  GetClientRect(strip, &client);
  const int x = client.right / 2;
  const int found = ValueJourneyFindTheLine(program, strip, x, 20, client.bottom - 12);
  if (found < 0) {
    ADD_FAILURE() << "no row of the column shows the volume line's tooltip";
    return none;
  }
  SetForegroundWindow(program.Frame());
  INPUT shift = KeyInput(VK_SHIFT, false);
  SendInput(1, &shift, sizeof(INPUT));
  program.Drag(strip, POINT{x, found + kValueJourneyIntoTheBand},
               POINT{x + kShiftDragAcross, found + kValueJourneyIntoTheBand + kShiftDragDown});
  shift = KeyInput(VK_SHIFT, true);
  SendInput(1, &shift, sizeof(INPUT));
  ValueJourneyPoints seen;
  EXPECT_TRUE(ValueJourneySave(program, saved, &seen)) << program.Failure();
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  return seen.values;
}

TEST(EnvelopeValueJourney, WithPaintingOffAShiftDragAddsOnePointAndDragsIt) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::vector<float> unpainted = ValueJourneyShiftDragOnTheLine(false);
  ASSERT_EQ(unpainted.size(), 2u) << "with painting off the Shift-drag did not add exactly one point";
  EXPECT_FLOAT_EQ(unpainted[0], 1.0f) << "the first point moved";
  EXPECT_LT(unpainted[1], 1.0f) << "the added point was not dragged down";
  const std::vector<float> painted = ValueJourneyShiftDragOnTheLine(true);
  EXPECT_GT(painted.size(), 2u) << "with painting on the Shift-drag painted no points";
}

}  // namespace
}  // namespace journey
