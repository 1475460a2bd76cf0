// What a control-surface driver's requests do to the program: named functions
// and transport requests made from a driver's own thread reach the frame,
// which carries them out on the main timeline over the transport on the
// clocked silent output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "controlsurface/channels/channellist.h"
#include "controlsurface/functions/functionlist.h"
#include "controlsurface/functions/functiontable.h"
#include "controlsurface/hostservices/hostservices.h"
#include "controlsurface/tests/surfacetestframe.h"
#include "framework/appprefs.h"
#include "model/mixer/audioproperties.h"
#include "shell/tests/frametransportfixture.h"
#include "kernel/base/qzlist.h"
#include "model/core/markers.h"
#include "timeline/headers/trackheight.h"
#include "timeline/rulers/markerbar.h"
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
// handlers, whose table test records them (controlsurface/tests), are left
// out here, as are the record rows: they would run the frame's own commands
// and dialogs.
TEST_F(SurfaceFunctionsTest, EveryHandlerRowRunsFromADriversThreadAndFreesItsBlock) {
  CountingMallocSpy spy;
  ASSERT_TRUE(spy.registered());
  int ran = 0;
  for (int32_t g = 1; g <= kControlFunctionGroupCount; ++g) {
    for (int32_t r = 1; r <= kControlFunctionGroups[g - 1].rowCount; ++r) {
      const ControlFunctionRow& row = kControlFunctionGroups[g - 1].rows[r - 1];
      if (row.message == kPostCommand || row.handler == ControlHandler::kPost ||
          row.handler == ControlHandler::kRecord || row.handler == ControlHandler::kToggleRecord)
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
  EXPECT_EQ(ran, 278 - 127 - 10 - 2);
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
  // Thirty frames of the project's 29.97 fps: markers go in on frames.
  constexpr int64_t kStep = 10010010;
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

}  // namespace
}  // namespace framefixture
