// What a control-surface driver's requests do to the program: named functions
// and transport requests made from a driver's own thread reach the frame,
// which carries them out on the main timeline over the transport on the
// clocked silent output.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "audio/mixer/surroundpanner.h"
#include "audio/transportoperations.h"
#include "controlsurface/channels/channellist.h"
#include "controlsurface/functions/functionlist.h"
#include "controlsurface/functions/functiontable.h"
#include "controlsurface/hostservices/hostservices.h"
#include "controlsurface/tests/surfacetestframe.h"
#include "framework/appprefs.h"
#include "framework/engineprefs.h"
#include "model/core/projectaccessors.h"
#include "model/edit/buses.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/mixervisibility.h"
#include "model/services/fxwindows.h"
#include "shell/tests/frametransportfixture.h"
#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/markers.h"
#include "timeline/edit/busrows/busrowlookup.h"
#include "timeline/headers/trackheight.h"
#include "timeline/rulers/markerbar.h"
#include "timeline/view/layout/eventkeyfocus.h"
#include "timeline/view/layout/timerulertext.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/trackviewplayback.h"

namespace framefixture {
namespace {

class SurfaceFunctionsTest : public FrameTransportFixture {
 protected:
  void SetUp() override {
    FrameTransportFixture::SetUp();
    ASSERT_NE(ToneTrack(10 * int64_t(kRate)), nullptr);
    ASSERT_EQ(CMPCtrlFunctionList::Create(frame, &functions), S_OK);
    ASSERT_EQ(CSurfaceHostServices::Create(frame, nullptr, &host), S_OK);
  }
  void TearDown() override {
    functions->Release();
    host->Release();
    FrameTransportFixture::TearDown();
  }
  // Runs the named function from a thread of the driver's own.
  HRESULT RunFromDriver(const std::wstring& name, float value = 0.0f, bool withValue = false) {
    ControlFunctionId id{};
    for (int32_t g = 1; g <= kControlFunctionGroupCount && !id.group; ++g)
      for (int32_t r = 1; r <= kControlFunctionGroups[g - 1].rowCount; ++r)
        if (name == kControlFunctionGroups[g - 1].rows[r - 1].name) id = {g, r};
    EXPECT_NE(id.group, 0) << "no function named so";
    HRESULT hr = E_FAIL;
    std::thread([&] { hr = withValue ? functions->ExecuteValue(&id, value) : functions->Execute(&id, 0); }).join();
    return hr;
  }
  // Runs the frame until it has carried out every driver request posted to it.
  bool PumpRequests() {
    HWND target = frame;
    return Pump([target]() -> bool {
      MSG m;
      return !PeekMessageW(&m, target, kSurfaceFrameMessage, kSurfaceFrameMessage, PM_NOREMOVE);
    });
  }

  CMPCtrlFunctionList* functions = nullptr;
  CSurfaceHostServices* host = nullptr;
};

TEST_F(SurfaceFunctionsTest, TransportPlayFromADriverStartsTheTransportAndStopEndsIt) {
  ASSERT_EQ(RunFromDriver(L"Transport.Play"), S_OK);
  EXPECT_FALSE(Playing()) << "nothing happens on the driver's thread";
  ASSERT_TRUE(Pump([] { return Playing(); }));
  ASSERT_TRUE(PumpBlocks(4)) << "the clock plays the project";
  EXPECT_TRUE(TrackView_IsPlaying(Strip()));
  uint32_t state = 0;
  ASSERT_EQ(host->GetTransportState(&state), S_OK);
  EXPECT_EQ(state & (kSurfaceTransportPlaying | kSurfaceTransportRecording), kSurfaceTransportPlaying);
  ASSERT_EQ(RunFromDriver(L"Transport.Stop"), S_OK);
  ASSERT_TRUE(Pump([] { return Stopped(); }));
  ASSERT_EQ(host->GetTransportState(&state), S_OK);
  EXPECT_EQ(state & kSurfaceTransportPlaying, 0u);
}

TEST_F(SurfaceFunctionsTest, ShuttleForwardStepsTheRateAndStopsAtTheTop) {
  g_appPrefs.audioSpeedUpperBound = 4.0f;
  ASSERT_EQ(RunFromDriver(L"Transport.Play"), S_OK);
  ASSERT_TRUE(Pump([] { return Playing(); }));
  ASSERT_EQ(TransportClient_SetRate(3.95), S_OK);
  const struct {
    double before, after;
  } steps[] = {{3.95, 4.00}, {4.00, 4.00}};
  for (const auto& s : steps) {
    ASSERT_NEAR(TransportClient_GetRate(), s.before, 1e-9);
    ASSERT_EQ(RunFromDriver(L"Transport.ShuttleFwd"), S_OK);
    ASSERT_TRUE(PumpRequests());
    EXPECT_NEAR(TransportClient_GetRate(), s.after, 1e-9) << "from " << s.before;
  }
  // The float value of Transport.Shuttle reaches its handler: half the top rate.
  ASSERT_EQ(RunFromDriver(L"Transport.Shuttle", 0.5f, true), S_OK);
  ASSERT_TRUE(PumpRequests());
  EXPECT_NEAR(TransportClient_GetRate(), 2.0, 1e-9);
}

TEST_F(SurfaceFunctionsTest, ATransportRequestThatTogglesDoesNothingWhileStoppedAndPlayAlonePlays) {
  ASSERT_EQ(host->PostTransportCommand(kSurfaceRequestPlay | kSurfaceRequestPlayToggles), S_OK);
  ASSERT_TRUE(PumpRequests());
  EXPECT_FALSE(Playing());
  EXPECT_FALSE(TrackView_IsPlaying(Strip()));
  ASSERT_EQ(host->PostTransportCommand(kSurfaceRequestPlay), S_OK);
  ASSERT_TRUE(Pump([] { return Playing(); }));
  // The same toggle while playing stops; loop playback follows bit 0x10 of every request.
  ASSERT_EQ(host->PostTransportCommand(kSurfaceRequestPlay | kSurfaceRequestPlayToggles | kSurfaceRequestLoop), S_OK);
  ASSERT_TRUE(Pump([] { return Stopped(); }));
  EXPECT_TRUE(TrackView_IsLoopOn(Strip()));
  ASSERT_EQ(host->PostTransportCommand(0), S_OK);
  ASSERT_TRUE(PumpRequests());
  EXPECT_FALSE(TrackView_IsLoopOn(Strip()));
}

TEST_F(SurfaceFunctionsTest, ADriverMovesTheCursorAndTheLoopRegion) {
  ASSERT_EQ(host->SetPosition(2 * kSecond), S_OK);
  ASSERT_TRUE(PumpRequests());
  EXPECT_EQ(TrackView_GetCursorTime(Strip()), 2 * kSecond);
  SurfaceTimeValue position{};
  ASSERT_EQ(host->GetPosition(&position), S_OK);
  EXPECT_EQ(position.time, 2 * kSecond);
  // Go to start is the frame's command, not a cursor move to 0.
  ASSERT_EQ(host->SetPosition(0), S_OK);
  ASSERT_TRUE(Pump([&] { return TrackView_GetCursorTime(Strip()) == 0; }));
  // A range given backwards is the same region.
  const SurfaceTimeRange range{3 * kSecond, kSecond, 1};
  ASSERT_EQ(host->SetTimeSelection(&range), S_OK);
  ASSERT_TRUE(PumpRequests());
  EXPECT_EQ(Strip()->loopStart, kSecond);
  EXPECT_EQ(Strip()->loopLength, 2 * kSecond);
}

// Every handler row through the real frame, from a driver's thread: nothing
// fails, every block a driver hands over is freed, and the rows whose effect
// the project or the strip shows have it. The posted commands and posting
// handlers and the take names row, whose table test records them
// (controlsurface/tests), are left out here, as are the record rows: they would run the frame's own commands
// and dialogs.
TEST_F(SurfaceFunctionsTest, EveryHandlerRowRunsFromADriversThreadAndFreesItsBlock) {
  CountingMallocSpy spy;
  ASSERT_TRUE(spy.registered());
  int ran = 0;
  for (int32_t g = 1; g <= kControlFunctionGroupCount; ++g) {
    for (int32_t r = 1; r <= kControlFunctionGroups[g - 1].rowCount; ++r) {
      const ControlFunctionRow& row = kControlFunctionGroups[g - 1].rows[r - 1];
      if (row.message == kPostCommand || row.handler == ControlHandler::kPost ||
          row.handler == ControlHandler::kTakeNames || row.handler == ControlHandler::kRecord ||
          row.handler == ControlHandler::kToggleRecord)
        continue;
      const ControlFunctionId id{g, r};
      void* block = nullptr;
      if (row.message == kBlockRow) {
        block = CoTaskMemAlloc(32);
        memset(block, 0, 32);
      }
      HRESULT hr = E_FAIL;
      std::thread([&] { hr = functions->Execute(&id, reinterpret_cast<intptr_t>(block)); }).join();
      EXPECT_TRUE(SUCCEEDED(hr)) << (row.name ? std::string(row.name, row.name + wcslen(row.name)) : "") << " " << g
                                 << "/" << r;
      ASSERT_TRUE(PumpRequests());
      ++ran;
    }
  }
  EXPECT_EQ(ran, 278 - 127 - 10 - 1 - 2);
  StopTransport();
  ASSERT_TRUE(Pump([] { return Stopped(); }));
  EXPECT_EQ(spy.Outstanding(), 0) << "every block and queued copy came back";
}

TEST_F(SurfaceFunctionsTest, HandlerRowsChangeWhatTheStripAndTheProjectShow) {
  TrackViewContext* strip = Strip();
  ASSERT_NE(strip, nullptr);
  const int64_t length = Project_GetLength(project);
  ASSERT_GT(length, 0);
  const struct {
    const wchar_t* name;
    std::function<bool()> holds;
  } rows[] = {
      {L"TrackView.CursorEnd", [&] { return TrackView_GetCursorTime(strip) == length; }},
      {L"TrackView.CursorHome", [&] { return TrackView_GetCursorTime(strip) == 0; }},
      {L"Transport.ToggleLoop", [&] { return TrackView_IsLoopOn(strip) != 0; }},
      {L"Transport.ToggleLoop", [&] { return TrackView_IsLoopOn(strip) == 0; }},
      {L"Mixer.Surround", [&] { return Project_GetMasterBusMode(project) == kMasterModeSurround; }},
      {L"Mixer.ToggleSurround", [&] { return Project_GetMasterBusMode(project) == kMasterModeStereo; }},
  };
  for (const auto& row : rows) {
    ASSERT_EQ(RunFromDriver(row.name), S_OK);
    ASSERT_TRUE(PumpRequests());
    EXPECT_TRUE(row.holds()) << std::string(row.name, row.name + wcslen(row.name));
  }
  // Zoom in and out step the strip's zoom level (it starts zoomed out as far as the project allows).
  const int before = strip->panes[kPaneHorizontalBar]->data.horizontal.zoomLevel;
  ASSERT_EQ(RunFromDriver(L"TrackView.Zoom.In"), S_OK);
  ASSERT_TRUE(PumpRequests());
  EXPECT_EQ(strip->panes[kPaneHorizontalBar]->data.horizontal.zoomLevel, before - 1);
  ASSERT_EQ(RunFromDriver(L"TrackView.Zoom.Out"), S_OK);
  ASSERT_TRUE(PumpRequests());
  EXPECT_EQ(strip->panes[kPaneHorizontalBar]->data.horizontal.zoomLevel, before);
}

// The cursor rows from a driver, each after the state it reads: the mark in
// and out are the time selection's ends, the loop edges the loop region's
// (on the frame that holds them) while the loop is on and nothing is
// selected, a frame step right from a frame and back left lands where it
// started (with the selection rows extending the selection), and the
// minimum height row minimises every track and, again, gives them back; the
// ruler's zero row puts the ruler's zero at the cursor, and the cursor
// preview plays the preview length around the cursor.
TEST_F(SurfaceFunctionsTest, CursorAndTrackHeightRowsLandWhereTheSelectionTheLoopAndTheRowsSay) {
  TrackViewContext* strip = Strip();
  ASSERT_NE(strip, nullptr);
  const int64_t offsetBefore = g_appPrefs.defaultTime.rulerOffset;
  const int64_t twoOnFrame = TrackView_QuantizeToFrame(strip, 2 * kSecond);
  const int64_t fourOnFrame = TrackView_QuantizeToFrame(strip, 4 * kSecond);
  auto select = [&] { TrackView_SetCursorAndSelection(strip, kSecond, 2 * kSecond, 0); };
  auto loop = [&] {
    TrackView_SetCursorAndSelection(strip, 5 * kSecond, 0, 0);
    TrackView_SetLoopRegion(strip, 2 * kSecond, 2 * kSecond);
    TrackView_SetLoop(strip, 1);
  };
  auto cursorAt = [&](int64_t t) { return [&, t] { return TrackView_GetCursorTime(strip) == t; }; };
  const struct {
    std::function<void()> before;
    const wchar_t* name;
    std::function<bool()> holds;
    const char* what;
  } rows[] = {
      {select, L"TrackView.CursorTo.MarkIn", cursorAt(kSecond), "the selection's start"},
      {select, L"TrackView.CursorTo.MarkOut", cursorAt(3 * kSecond), "the selection's end"},
      {loop, L"TrackView.CursorTo.LoopHome", cursorAt(twoOnFrame), "the loop's start"},
      {loop, L"TrackView.CursorTo.LoopEnd", cursorAt(fourOnFrame), "the loop's end"},
      {[&] { TrackView_SetCursorAndSelection(strip, twoOnFrame, 0, 0); }, L"TrackView.CursorTo.RightByFrame",
       [&] { return TrackView_GetCursorTime(strip) > twoOnFrame && strip->selectionLength == 0; }, "a frame on"},
      {nullptr, L"TrackView.CursorTo.LeftByFrame", cursorAt(twoOnFrame), "and back"},
      {nullptr, L"TrackView.SelectCursorTo.RightByFrame",
       [&] { return TrackView_GetCursorTime(strip) > twoOnFrame && strip->selectionLength != 0; },
       "the selection follows"},
      {nullptr, L"TrackView.Track.MinTrackHeight", [&] { return TrackView_AreAllTracksMinimized(strip); },
       "minimised"},
      {nullptr, L"TrackView.Track.MinTrackHeight", [&] { return !TrackView_AreAllTracksMinimized(strip); },
       "again, back"},
      {[&] { TrackView_SetCursorAndSelection(strip, twoOnFrame, 0, 0); }, L"TrackView.Track.SetTimeAtCursorToZero",
       [&] { return strip->timeFormat.rulerOffset == twoOnFrame && g_appPrefs.defaultTime.rulerOffset == twoOnFrame; },
       "the ruler's zero at the cursor, kept for the next project"},
      {[&] { TrackView_SetCursorAndSelection(strip, 5 * kSecond, 0, 0); }, L"TrackView.CursorPreview",
       [&] {
         int64_t start = 0, length = 0;
         TrackView_GetSelection(strip, &start, &length);
         const int64_t half = g_appPrefs.editing.cursorPreviewLength / 2;
         return Pump([] { return Playing(); }) &&
                start == TrackView_QuantizeToFrame(strip, 5 * kSecond - half) &&
                start + length == TrackView_QuantizeToFrame(strip, 5 * kSecond + half);
       },
       "the preview's length around the cursor selected and playing"},
  };
  for (const auto& row : rows) {
    if (row.before) row.before();
    ASSERT_EQ(RunFromDriver(row.name), S_OK);
    ASSERT_TRUE(PumpRequests());
    EXPECT_TRUE(row.holds()) << std::string(row.name, row.name + wcslen(row.name)) << ": " << row.what
                               << " (cursor " << TrackView_GetCursorTime(strip) << ", selection "
                               << strip->selectionLength << ")";
  }
  g_appPrefs.defaultTime.rulerOffset = offsetBefore;
  StopTransport();
  ASSERT_TRUE(Pump([] { return Stopped(); }));
}

// The marker bar's markers and regions as (position, length, region) rows.
using MarkerRow = std::tuple<int64_t, int64_t, bool>;
std::vector<MarkerRow> MarkerRows(TrackViewContext* strip) {
  std::vector<MarkerRow> rows;
  tQZLIST* list = MarkerBar_GetList(strip, strip->panes[kPaneMarkerBar]);
  for (int i = 0; list && i < list->count; ++i) {
    const _qzmarker* m = *QzList_Item<_qzmarker*>(list, i);
    rows.push_back({m->position, (m->flags & QZMARKER_F_REGION) ? m->length : 0, (m->flags & QZMARKER_F_REGION) != 0});
  }
  return rows;
}

// The marker rows from a driver: markers and regions inserted at the edit
// time and the selection, the cursor moved to the next marker (extending the
// selection with SelectCursorTo), a marker removed where the cursor stands and
// the region that is the time selection; the loop region selected, the focus
// moved down and up the tracks (extending the track selection), and the focus
// track maximised. The times are frames of the project, as the edit
// time is.
TEST_F(SurfaceFunctionsTest, MarkerRowsInsertFindAndRemoveMarkersAndRegions) {
  TrackViewContext* strip = Strip();
  ASSERT_NE(strip, nullptr);
  // Thirty frames of the project's 30000/1001 fps: markers go in on frames.
  constexpr int64_t kStep = 10010000;
  auto run = [&](const wchar_t* name) {
    ASSERT_EQ(RunFromDriver(name), S_OK);
    ASSERT_TRUE(PumpRequests());
  };
  TrackView_SetCursorAndSelection(strip, 2 * kStep, 0, 0);
  run(L"TrackView.Insert.Marker");
  TrackView_SetCursorAndSelection(strip, 5 * kStep, 0, 0);
  run(L"TrackView.Insert.Marker");
  run(L"TrackView.Insert.Marker");  // one marker at a time
  EXPECT_EQ(MarkerRows(strip), (std::vector<MarkerRow>{{2 * kStep, 0, false}, {5 * kStep, 0, false}}));

  TrackView_SetCursorAndSelection(strip, kStep, 0, 0);
  run(L"TrackView.CursorTo.RightByMarker");
  EXPECT_EQ(TrackView_GetCursorTime(strip), 2 * kStep);
  run(L"TrackView.SelectCursorTo.RightByMarker");
  int64_t start = 0, length = 0;
  TrackView_GetSelection(strip, &start, &length);
  EXPECT_EQ(start, 2 * kStep);
  EXPECT_EQ(length, 3 * kStep) << "the selection reaches the next marker";
  TrackView_SetCursorAndSelection(strip, 5 * kStep, 0, 0);
  run(L"TrackView.CursorTo.LeftByMarker");
  EXPECT_EQ(TrackView_GetCursorTime(strip), 2 * kStep);

  TrackView_SetCursorAndSelection(strip, 5 * kStep, 0, 0);
  run(L"TrackView.Remove.Marker");
  EXPECT_EQ(MarkerRows(strip), (std::vector<MarkerRow>{{2 * kStep, 0, false}}));
  TrackView_SetCursorAndSelection(strip, 3 * kStep, 0, 0);
  run(L"TrackView.Remove.Marker");  // none at the cursor
  EXPECT_EQ(MarkerRows(strip).size(), 1u);

  TrackView_SetCursorAndSelection(strip, 6 * kStep, 2 * kStep, 0);
  run(L"TrackView.Insert.Region");
  EXPECT_EQ(MarkerRows(strip),
            (std::vector<MarkerRow>{{2 * kStep, 0, false}, {6 * kStep, 2 * kStep, true}}));
  run(L"TrackView.Remove.Region");
  EXPECT_EQ(MarkerRows(strip), (std::vector<MarkerRow>{{2 * kStep, 0, false}}));

  strip->loopStart = kStep;
  strip->loopLength = 4 * kStep;
  run(L"TrackView.Select.Loop");
  TrackView_GetSelection(strip, &start, &length);
  EXPECT_EQ(start, kStep);
  EXPECT_EQ(length, 4 * kStep);

  // The focus moves down and back up a second track; SelectFocus takes both tracks.
  ASSERT_NE(ToneTrack(10 * int64_t(kRate)), nullptr);
  strip->focusTrack = 0;
  run(L"TrackView.Track.FocusDown");
  EXPECT_EQ(strip->focusTrack, 1);
  run(L"TrackView.Track.SelectFocusUp");
  EXPECT_EQ(strip->focusTrack, 0);
  int selected = 0;
  for (int i = 0; i < Project_GetTrackCount(project); ++i)
    selected += (Project_GetTrackAt(project, i)->flags & QZTRACK_F_SELECTED) ? 1 : 0;
  EXPECT_EQ(selected, 2) << "extending, both tracks are selected";
  run(L"TrackView.Track.FocusUp");
  EXPECT_EQ(strip->focusTrack, 0) << "no track above the first";
  // The selected tracks move one place: the first alone down below the second, then back up.
  QZTRACK* top = Project_GetTrackAt(project, 0);
  run(L"TrackView.Track.FocusDown");
  run(L"TrackView.Track.FocusUp");  // the first track alone selected
  ASSERT_EQ(Project_GetTrackAt(project, 1)->flags & QZTRACK_F_SELECTED, 0u);
  run(L"TrackView.Move.SelectTracksDown");
  EXPECT_EQ(Project_GetTrackAt(project, 1), top) << "moved below the second";
  run(L"TrackView.Move.SelectTracksDown");
  EXPECT_EQ(Project_GetTrackAt(project, 1), top) << "the last track goes no further";
  run(L"TrackView.Move.SelectTracksUp");
  EXPECT_EQ(Project_GetTrackAt(project, 0), top) << "and back up";

  strip->focusTrack = 0;
  ASSERT_FALSE(TrackView_IsTrackMaximized(strip));
  run(L"TrackView.Track.MaxTrackHeight");
  EXPECT_TRUE(TrackView_IsTrackMaximized(strip));
  run(L"TrackView.Track.MaxTrackHeight");
  EXPECT_FALSE(TrackView_IsTrackMaximized(strip)) << "again, the track goes back";
}

// The edge rows from a driver: the cursor to the focus track's event edges
// (extending the selection with SelectCursorTo), to markers by their
// numbers as the digit keys reach them (one digit alone, two as a chord),
// and the trim mode: the key focus on the event's end, trimmed a frame to
// the left in one step, and dropped again.
TEST_F(SurfaceFunctionsTest, EdgeRowsGoToEventEdgesAndNumberedMarkersAndTrimTheFocusEdge) {
  TrackViewContext* strip = Strip();
  ASSERT_NE(strip, nullptr);
  QZTRACK* track = Project_GetTrackAt(project, 0);
  ASSERT_TRUE(track && track->events && track->events->count == 1);
  QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, 0);
  const int64_t end = event->start + event->length;
  strip->focusTrack = 0;
  auto run = [&](const wchar_t* name) {
    ASSERT_EQ(RunFromDriver(name), S_OK);
    ASSERT_TRUE(PumpRequests());
  };
  constexpr int64_t kFrame = 333667;  // a frame of the project's 30000/1001 fps, rounded up
  TrackView_SetCursorAndSelection(strip, 2 * kSecond, 0, 0);
  run(L"TrackView.CursorTo.RightByEdit");
  EXPECT_EQ(TrackView_GetCursorTime(strip), end);
  run(L"TrackView.SelectCursorTo.LeftByEdit");
  int64_t start = 0, length = 0;
  TrackView_GetSelection(strip, &start, &length);
  EXPECT_EQ(start, event->start);
  EXPECT_EQ(length, end - event->start) << "the selection reaches back to the event's start";

  // Markers numbered 1 and 2 in the order they go in.
  constexpr int64_t kStep = 10010000;
  for (int64_t at : {3 * kStep, 6 * kStep}) {
    TrackView_SetCursorAndSelection(strip, at, 0, 0);
    run(L"TrackView.Insert.Marker");
  }
  const struct {
    const wchar_t* name;
    int64_t cursor;
  } markers[] = {{L"TrackView.CursorTo.Marker2", 6 * kStep},
                 {L"TrackView.CursorTo.Marker01", 3 * kStep},
                 {L"TrackView.CursorTo.Marker02", 6 * kStep},
                 {L"TrackView.CursorTo.Marker1", 3 * kStep},
                 {L"TrackView.CursorTo.Marker9", 3 * kStep}};  // no marker 9: the cursor stays
  for (const auto& m : markers) {
    run(m.name);
    EXPECT_EQ(TrackView_GetCursorTime(strip), m.cursor) << std::string(m.name, m.name + wcslen(m.name));
  }

  TrackView_SetCursorAndSelection(strip, 0, 0, 0);
  run(L"TrackView.EventTrimMode.SelectRight");
  QZEVENT* focus = nullptr;
  ASSERT_EQ(TrackView_GetFocusEvent(strip, &focus), 1) << "the end edge holds the key focus";
  EXPECT_EQ(focus, event);
  run(L"TrackView.EventTrimMode.TrimLeftByFrame");
  const int64_t trimmed = event->start + event->length;
  EXPECT_LT(trimmed, end);
  EXPECT_GE(trimmed, end - kFrame) << "at most a frame off the end (on the frame grid)";
  EXPECT_EQ(event->start, 0);
  run(L"TrackView.EventTrimMode.ToggleEventTrimMode");
  EXPECT_EQ(TrackView_GetFocusEvent(strip, nullptr), 0) << "the trim mode is off again";
  run(L"TrackView.EventTrimMode.TrimRightByFrame");
  EXPECT_EQ(event->start + event->length, trimmed) << "no edge holds the focus";
  run(L"TrackView.EventTrimMode.ToggleEventTrimMode");
  EXPECT_EQ(TrackView_GetFocusEvent(strip, nullptr), -1) << "on at the start edge";
}

// A scrub from a driver: jog clicks move the scrub by the scrub step each,
// clicks the other way move it back (the scrub runs on at its slowest speed
// meanwhile); without a scrub the clicks do nothing.
TEST_F(SurfaceFunctionsTest, ScrubJogRowsStepTheScrubWhileItRuns) {
  TrackView_SetCursorAndSelection(Strip(), 2 * kSecond, 0, 0);
  ASSERT_EQ(RunFromDriver(L"Transport.ScrubFwd"), S_OK);
  ASSERT_TRUE(PumpRequests());
  EXPECT_FALSE(TransportClient_IsScrubbing());
  ASSERT_EQ(RunFromDriver(L"Transport.ToggleScrub"), S_OK);
  ASSERT_TRUE(Pump([] { return TransportClient_IsScrubbing() != FALSE; }));
  ASSERT_EQ(TransportClient_SetScrubSpeed(project, 0, kScrubSpeedMin), S_OK);
  constexpr int kClicks = 10;
  const int64_t step = int64_t(kSurfaceScrubStep) * kSecond / kRate;
  const int64_t from = TransportClient_GetPosition(0);
  for (int i = 0; i < kClicks; ++i) ASSERT_EQ(RunFromDriver(L"Transport.ScrubFwd"), S_OK);
  ASSERT_TRUE(PumpRequests());
  const int64_t forward = TransportClient_GetPosition(0);
  EXPECT_GE(forward, from + kClicks * step) << "from " << from;
  for (int i = 0; i < kClicks; ++i) ASSERT_EQ(RunFromDriver(L"Transport.ScrubRev"), S_OK);
  ASSERT_TRUE(PumpRequests());
  EXPECT_LT(TransportClient_GetPosition(0), forward) << "the clicks back moved it back";
  EXPECT_TRUE(TransportClient_IsScrubbing());
  ASSERT_EQ(RunFromDriver(L"Transport.ToggleScrub"), S_OK);
  ASSERT_TRUE(Pump([] { return TransportClient_IsScrubbing() == FALSE; }));
}

// The surround panner from a driver's block naming an audio track of the
// 5.1 master; a block naming no channel binds nothing.
TEST_F(SurfaceFunctionsTest, TheSurroundPannerRowOpensThePannerOnTheBlocksTrack) {
  ASSERT_EQ(RunFromDriver(L"Mixer.Surround"), S_OK);
  ASSERT_TRUE(PumpRequests());
  ASSERT_EQ(Project_GetMasterBusMode(project), kMasterModeSurround);
  // The panner's window as the mixer's tool window holds it.
  ASSERT_NE(SurroundPanner_Create(frame, RECT{0, 0, 400, 300}), nullptr);
  ControlFunctionId id{};
  for (int32_t g = 1; g <= kControlFunctionGroupCount && !id.group; ++g)
    for (int32_t r = 1; r <= kControlFunctionGroups[g - 1].rowCount; ++r)
      if (!wcscmp(kControlFunctionGroups[g - 1].rows[r - 1].name, L"View.SurroundPanner")) id = {g, r};
  ASSERT_NE(id.group, 0);
  for (const uint32_t handle : {0x1u, ChannelList_HandleOf(Project_GetTrackAt(project, 0))}) {
    auto* block = static_cast<uint32_t*>(CoTaskMemAlloc(16));
    memset(block, 0, 16);
    block[0] = handle;
    HRESULT hr = E_FAIL;
    std::thread([&] { hr = functions->Execute(&id, reinterpret_cast<intptr_t>(block)); }).join();
    ASSERT_EQ(hr, S_OK);
    ASSERT_TRUE(PumpRequests());
    SurroundPannerTarget target{};
    const bool open = SurroundPanner_GetTarget(&target) != FALSE && target.object == Project_GetTrackAt(project, 0);
    EXPECT_EQ(open, handle != 0x1u) << "handle " << handle;
  }
  SurroundPanner_Destroy();
}

// The user at a driver's menu, from a thread of its own (the menu runs its
// loop on the program's thread): when the program's popup menu is up, the
// menu window's place is noted, the mouse leaves it and the keys are typed
// into it (the arrows to the item of `command` when one is named, in a
// submenu too, then `keys`).
class MenuUser {
 public:
  MenuUser(UINT command, std::vector<WORD> keys)
      : command_(command), keys_(std::move(keys)), thread_([this] { Run(); }) {}
  ~MenuUser() {
    done_ = true;
    thread_.join();
  }
  bool Shown() const { return shown_; }
  POINT At() const { return {x_, y_}; }

 private:
  void Run() {
    const DWORD deadline = GetTickCount() + 20000;
    while (!done_ && GetTickCount() < deadline) {
      HWND menu = nullptr;
      for (HWND w = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); w && !menu;
           w = FindWindowExW(nullptr, w, L"#32768", nullptr)) {
        DWORD process = 0;
        GetWindowThreadProcessId(w, &process);
        if (process == GetCurrentProcessId() && IsWindowVisible(w)) menu = w;
      }
      if (!menu) {
        Sleep(2);
        continue;
      }
      RECT r{};
      GetWindowRect(menu, &r);
      x_ = r.left;
      y_ = r.top;
      shown_ = true;
      SetCursorPos(r.right + 40, r.bottom + 40);
      Sleep(30);
      std::vector<WORD> typed;
      if (command_ && !KeysTo(reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0)), false, &typed))
        typed = {VK_ESCAPE};  // not offered: the menu closes and the check fails
      typed.insert(typed.end(), keys_.begin(), keys_.end());
      for (WORD key : typed) {
        PostMessageW(menu, WM_KEYDOWN, key, 0);
        Sleep(30);
      }
      return;
    }
  }
  // The keys from a menu's open state to the command's item: a Down key for
  // each item up to it (but the first of a submenu, selected as it opens),
  // Right into the submenu that holds it. False when the menu has it not.
  bool KeysTo(HMENU items, bool opened, std::vector<WORD>* keys) const {
    bool first = true;
    for (int i = 0, n = items ? GetMenuItemCount(items) : 0; i < n; ++i) {
      MENUITEMINFOW info{sizeof info, MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU};
      GetMenuItemInfoW(items, static_cast<UINT>(i), TRUE, &info);
      if (info.fType & MFT_SEPARATOR) continue;
      if (!(opened && first)) keys->push_back(VK_DOWN);
      first = false;
      if (info.wID == command_ && !info.hSubMenu) return true;
      std::vector<WORD> inner{VK_RIGHT};
      if (info.hSubMenu && KeysTo(info.hSubMenu, true, &inner)) {
        keys->insert(keys->end(), inner.begin(), inner.end());
        return true;
      }
    }
    return false;
  }

  UINT command_;
  std::vector<WORD> keys_;
  std::atomic<bool> done_{false}, shown_{false};
  std::atomic<LONG> x_{0}, y_{0};
  std::thread thread_;
};

// The driver's window, which hears the choices the context menu leaves to it.
struct DriverWindow {
  static std::vector<std::pair<WPARAM, uint32_t>> heard;  // the choice, the block's channel word
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kSurfaceMsgChannelCommand) {
      heard.emplace_back(wParam, lParam ? *reinterpret_cast<const uint32_t*>(lParam) : 0u);
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
};
std::vector<std::pair<WPARAM, uint32_t>> DriverWindow::heard;

// The channel menus' rows from a driver's thread: the menu opens at the
// driver's point of its window, on the program's thread; the track's record
// input menu takes its last item (the right channel) by key, the track's
// context menu leaves a rename to the driver's window with the block's channel,
// and a block naming no channel, or asking for no menu, opens nothing.
TEST_F(SurfaceFunctionsTest, TheChannelMenuRowsOpenAtTheDriversPointAndCarryOutTheChoice) {
  QZTRACK* track = Project_GetTrackAt(project, 0);
  const uint32_t handle = ChannelList_HandleOf(track);
  WNDCLASSW wc{};
  wc.lpfnWndProc = DriverWindow::Proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"SurfaceFunctionsTest.Driver";
  RegisterClassW(&wc);
  HWND driver = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 100, 120, 200, 100, nullptr, nullptr,
                                wc.hInstance, nullptr);
  ASSERT_NE(driver, nullptr);
  constexpr POINT kClient{30, 40};
  POINT screen = kClient;
  ClientToScreen(driver, &screen);
  DriverWindow::heard.clear();
  constexpr int32_t kInputRow = 1, kContextRow = 4;
  const struct {
    int32_t row;
    uint32_t channel;
    uint32_t flags;
    UINT command;
    std::vector<WORD> keys;
    bool opens;
    std::function<bool()> holds;
  } cases[] = {
      {kInputRow, handle, kControlMenuAtPoint, CMD_TRACK_INPUT_DEFAULT_RIGHT, {VK_RETURN}, true,
       [&] { return track->audio.recordChannelMode == 2; }},
      {kContextRow, handle, kControlMenuAtPoint, CMD_TRACK_VIEW_TRACK_RENAME, {VK_RETURN}, true,
       [&] { return DriverWindow::heard == std::vector<std::pair<WPARAM, uint32_t>>{{kChannelCommandRename, handle}}; }},
      {kInputRow, 0x1u, kControlMenuAtPoint, 0, {VK_ESCAPE}, false, [] { return true; }},
      {kContextRow, handle, 0x04, 0, {VK_ESCAPE}, false, [] { return true; }},
  };
  for (const auto& c : cases) {
    const std::string label = "row " + std::to_string(c.row) + " channel " + std::to_string(c.channel);
    MenuUser user(c.command, c.keys);
    auto* block = static_cast<ControlMenuBlock*>(CoTaskMemAlloc(sizeof(ControlMenuBlock)));
    *block = ControlMenuBlock{c.channel, c.flags, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(driver)),
                              kClient.x, kClient.y};
    const ControlFunctionId id{kControlFunctionGroupCount, c.row};
    HRESULT hr = E_FAIL;
    std::thread([&] { hr = functions->Execute(&id, reinterpret_cast<intptr_t>(block)); }).join();
    EXPECT_EQ(hr, S_OK) << label;
    ASSERT_TRUE(PumpRequests()) << label;
    EXPECT_EQ(user.Shown(), c.opens) << label;
    if (c.opens) {
      EXPECT_EQ(user.At().x, screen.x) << label;
      EXPECT_EQ(user.At().y, screen.y) << label;
    }
    EXPECT_TRUE(c.holds()) << label;
  }
  DestroyWindow(driver);
  UnregisterClassW(wc.lpszClassName, wc.hInstance);
}

// The context menu row on a bus: the bus row's menu with the mixer strip's
// choices at the driver's point; hiding the strip and each of its three widths
// go to the driver's window with the bus's channel (its console shows the
// strip, the bus stays shown in the program's mixer), another choice runs as
// the bus row's own (the automation controls show).
TEST_F(SurfaceFunctionsTest, TheContextMenuRowOnABusLeavesTheStripsWidthsAndHidingToTheDriver) {
  ASSERT_EQ(Project_AddBus(project, kMixerBus, nullptr, FALSE), S_OK);
  Project_SetChanged(project, QZCHANGE_BUSES);
  ASSERT_TRUE(PumpRequests());
  MixerChannel* bus = Project_GetBus(project, 0);
  ASSERT_NE(bus, nullptr);
  const uint32_t handle = ChannelList_HandleOf(bus);
  WNDCLASSW wc{};
  wc.lpfnWndProc = DriverWindow::Proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"SurfaceFunctionsTest.BusDriver";
  RegisterClassW(&wc);
  HWND driver = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 100, 120, 200, 100, nullptr, nullptr,
                                wc.hInstance, nullptr);
  ASSERT_NE(driver, nullptr);
  constexpr int32_t kContextRow = 4;
  using Heard = std::vector<std::pair<WPARAM, uint32_t>>;
  const struct {
    UINT command;
    Heard heard;
  } cases[] = {
      {CMD_BUS_HIDE_IN_MIXER, {{kChannelCommandHide, handle}}},
      {CMD_BUS_STRIP_NARROW, {{kChannelCommandNarrow, handle}}},
      {CMD_BUS_STRIP_STANDARD, {{kChannelCommandStandard, handle}}},
      {CMD_BUS_STRIP_WIDE, {{kChannelCommandWide, handle}}},
      {CMD_TRACK_VIEW_TRACK_SHOW_AUTOMATION_CONTROLS, {}},
  };
  for (const auto& c : cases) {
    const std::string label = "command " + std::to_string(c.command);
    DriverWindow::heard.clear();
    MenuUser user(c.command, {VK_RETURN});
    auto* block = static_cast<ControlMenuBlock*>(CoTaskMemAlloc(sizeof(ControlMenuBlock)));
    *block = ControlMenuBlock{handle, kControlMenuAtPoint, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(driver)),
                              30, 40};
    const ControlFunctionId id{kControlFunctionGroupCount, kContextRow};
    HRESULT hr = E_FAIL;
    std::thread([&] { hr = functions->Execute(&id, reinterpret_cast<intptr_t>(block)); }).join();
    EXPECT_EQ(hr, S_OK) << label;
    ASSERT_TRUE(PumpRequests()) << label;
    EXPECT_TRUE(user.Shown()) << label;
    EXPECT_EQ(DriverWindow::heard, c.heard) << label;
    EXPECT_FALSE(Bus_IsHiddenInMixer(project, bus)) << label << ": the program's mixer hid the strip";
  }
  const STrackViewBusContext* row = BusRows_ContextForBus(Strip(), bus);
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->showAutomationControls) << "the bus row's own choice did not run";
  DestroyWindow(driver);
  UnregisterClassW(wc.lpszClassName, wc.hInstance);
}

// The FX windows as the plug-in rows open them: which chain, on which plug-in.
class RecordingFxWindows final : public IModelFxWindows {
 public:
  HRESULT ShowTrackFx(void*, QZTRACK* track, const RECT*, int32_t, int32_t, int32_t, int32_t, int32_t index) override {
    shown.push_back({track, nullptr, index});
    return S_OK;
  }
  HRESULT ShowBusFx(MixerChannel* bus, const RECT*, int32_t, int32_t, int32_t, int32_t index) override {
    shown.push_back({nullptr, bus, index});
    return S_OK;
  }
  HRESULT OpenVideoFx(const VideoFxTarget*, int64_t) override { return E_NOTIMPL; }
  BOOL GetOpenVideoFx(int32_t, VideoFxTarget*) override { return FALSE; }
  HRESULT RetargetVideoFx(const VideoFxTarget*) override { return E_NOTIMPL; }
  struct Shown {
    QZTRACK* track;
    MixerChannel* bus;
    int32_t index;
    bool operator==(const Shown&) const = default;
  };
  std::vector<Shown> shown;
};

// The plug-in rows from a driver: the chain window of the block's audio
// track on its first plug-in (the block's effect is none of the chain's),
// nothing for a block naming no channel.
TEST_F(SurfaceFunctionsTest, ThePlugInRowsOpenTheChainWindowOfTheBlocksChannel) {
  RecordingFxWindows windows;
  IModelFxWindows* before = ModelServices_GetFxWindows();
  ModelServices_SetFxWindows(&windows);
  QZTRACK* track = Project_GetTrackAt(project, 0);
  const ControlFunctionId edit{6, 2};  // Tools.Audio.EditTrackFX, number 2
  ASSERT_EQ(kControlFunctionGroups[edit.group - 1].rows[edit.row - 1].handler, ControlHandler::kEditTrackFx);
  for (const uint32_t handle : {0x1u, ChannelList_HandleOf(track)}) {
    auto* block = static_cast<uint32_t*>(CoTaskMemAlloc(16));
    memset(block, 0, 16);
    block[0] = handle;
    block[1] = 0x1234;
    HRESULT hr = E_FAIL;
    std::thread([&] { hr = functions->Execute(&edit, reinterpret_cast<intptr_t>(block)); }).join();
    ASSERT_EQ(hr, S_OK);
    ASSERT_TRUE(PumpRequests());
  }
  ModelServices_SetFxWindows(before);
  EXPECT_EQ(windows.shown, (std::vector<RecordingFxWindows::Shown>{{track, nullptr, 0}}));
}

// The audio setup and the video output's state a driver reads: the master's
// mode and channels, the project's rate, depth and track counts; the
// preview's switches.
TEST_F(SurfaceFunctionsTest, ADriverReadsTheAudioSetupAndTheVideoOutputState) {
  SurfaceAudioSetup setup{};
  setup.size = sizeof setup;
  EXPECT_EQ(host->GetData(kSurfaceDataAudioSetup, sizeof setup + 1, &setup), E_INVALIDARG);
  ASSERT_EQ(host->GetData(kSurfaceDataAudioSetup, sizeof setup, &setup), S_OK);
  EXPECT_EQ(setup.master, kSurfaceMasterStereo);
  EXPECT_EQ(setup.outputChannels, 2u);
  EXPECT_EQ(setup.sampleRate, kRate);
  EXPECT_EQ(setup.bitDepth, project->audioProps->bitDepth);
  EXPECT_EQ(setup.audioTracks, 1u);
  EXPECT_EQ(setup.videoTracks, uint32_t(Project_GetTrackCount(project) - 1));
  EXPECT_EQ(setup.limits[3], 26u);
  EXPECT_EQ(setup.limits[4], 32u);
  ASSERT_EQ(RunFromDriver(L"Mixer.Surround"), S_OK);
  ASSERT_TRUE(PumpRequests());
  const int32_t dim = g_enginePrefs.dimMixerOutput;
  g_enginePrefs.dimMixerOutput = 1;
  ASSERT_EQ(host->GetData(kSurfaceDataAudioSetup, sizeof setup, &setup), S_OK);
  g_enginePrefs.dimMixerOutput = dim;
  EXPECT_EQ(setup.master, kSurfaceMasterSurround | kSurfaceMasterDimmed);
  EXPECT_EQ(setup.outputChannels, 6u);

  SurfaceVideoOutputState video{};
  const int32_t bypass = g_appPrefs.video.bypassSelectionOn;
  for (const int32_t on : {0, 1}) {
    g_appPrefs.video.bypassSelectionOn = on;
    video.bits = 0xFFFF;
    ASSERT_EQ(host->GetData(kSurfaceDataVideoOutput, sizeof video, &video), S_OK);
    EXPECT_EQ(video.bits, on ? kSurfaceVideoBypassSelection : 0u) << "no preview window in this frame";
  }
  g_appPrefs.video.bypassSelectionOn = bypass;
  EXPECT_EQ(host->SetData(kSurfaceDataVideoOutput, sizeof video, &video), E_INVALIDARG) << "read only";
}

// The time display a driver reads: the strip's format, its place in the
// menu and the number of formats offered (no CD tracks: 14), the ruler
// offset, the cursor less the offset and its value in the format's units.
TEST_F(SurfaceFunctionsTest, ADriverReadsTheTimeDisplayInTheRulersFormat) {
  TrackViewContext* strip = Strip();
  ASSERT_NE(strip, nullptr);
  const QZTIMESETTINGS before = strip->timeFormat;
  strip->timeFormat.tempo = 120.0;
  strip->timeFormat.beatsPerMeasure = 4;
  strip->timeFormat.sampleRate = int32_t(kRate);
  TrackView_SetCursorAndSelection(strip, 25 * kSecond / 10, 0, 0);
  SurfaceTimeDisplay display{};
  auto read = [&](int32_t format, int64_t offset) {
    strip->timeFormat.timeFormat = format;
    strip->timeFormat.rulerOffset = offset;
    memset(&display, 0xCD, sizeof display);
    display.request = kSurfaceTimeText | kSurfaceTimeFormatName;
    return host->GetData(kSurfaceDataTimeDisplay, sizeof display, &display);
  };
  ASSERT_EQ(read(kTimeFormatSamples, 0), S_OK);
  EXPECT_EQ(display.format, kTimeFormatSamples);
  EXPECT_EQ(display.formatCount, 14u);
  EXPECT_EQ(display.menuPosition, 0u);
  EXPECT_EQ(display.shown, 25 * kSecond / 10);
  EXPECT_EQ(display.value.count, 120000);
  EXPECT_EQ(display.text, 0u) << "no text through a 32-bit slot";
  EXPECT_EQ(display.formatName, 0u);

  ASSERT_EQ(read(kTimeFormatSeconds, kSecond), S_OK);
  EXPECT_EQ(display.menuPosition, 2u);
  EXPECT_EQ(display.rulerOffset, kSecond);
  EXPECT_EQ(display.shown, 15 * kSecond / 10);
  EXPECT_DOUBLE_EQ(display.value.real, 1.5);

  ASSERT_EQ(read(kTimeFormatSmpteEbu, 0), S_OK);
  EXPECT_EQ(display.menuPosition, 10u);
  EXPECT_EQ(std::vector<int32_t>(display.value.words, display.value.words + 5),
            (std::vector<int32_t>{kSmpteEbu25, 0, 0, 2, 12}));
  ASSERT_EQ(read(kTimeFormatMeasures, 0), S_OK);  // 5 beats at 120 bpm: measure 2, beat 2
  EXPECT_EQ(display.value.words[0], 2);
  EXPECT_EQ(display.value.words[1], 2);
  EXPECT_EQ(display.value.words[3], 0);
  ASSERT_EQ(read(kTimeFormatFeet35mm, 0), S_OK);  // the frame that holds 2.5 s (74 at 29.97): 4 feet and 10 frames
  const int64_t frames = int64_t(std::floor(2.5 * strip->timeFormat.frameRate + 1e-5));
  EXPECT_EQ(display.value.words[0], frames % 16);
  EXPECT_EQ(display.value.words[1], frames / 16);
  EXPECT_EQ(host->GetData(kSurfaceDataTimeDisplay, sizeof display - 1, &display), E_INVALIDARG);
  strip->timeFormat = before;
}

}  // namespace
}  // namespace framefixture
