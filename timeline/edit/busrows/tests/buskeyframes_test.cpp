// The keyframe lanes of a bus row that feeds the 5.1 master, by mouse
// messages to the bus rows pane: Shift+click adds a keyframe, a drag moves
// it, a Ctrl+drag leaves a copy behind and the context menu deletes one,
// each one undo step; undoing them all gives the bus's envelopes back byte
// for byte (the points' selection marks apart); the video bus row's output
// FX keyframes open their plug-in and name their steps after it. With TAVRO_BUS_ROWS_SHOT
// naming a path prefix the strip with the lanes is saved (prefix + "-lanes.bmp").
#include "timeline/edit/busrows/tests/busrowsfixture.h"

#include <cstdlib>
#include <string>

#include "kernel/vocabulary/commandids.h"
#include "model/core/videoeffectchain.h"
#include "model/services/fxwindows.h"
#include "model/tests/keyframedeffect.h"
#include "model/tests/recordfakes.h"
#include "persistence/undocommands.h"
#include "model/core/envelope.h"
#include "model/storage/envelopestream.h"
#include "model/storage/records/enveloperecords.h"
#include "timeline/edit/busrows/buscommands.h"
#include "timeline/edit/busrows/busrowlookup.h"
#include "timeline/edit/busrows/busrowselection.h"
#include "timeline/edit/keyframes/hostkeyframerows.h"
#include "timeline/edit/keyframes/keyframehosts.h"
#include "timeline/headers/surroundpanneropen.h"

namespace {

using namespace busrows_test;

UINT g_menuChoice = 0;
UINT ChooseMenu(HMENU) { return g_menuChoice; }

class BusKeyframesTest : public BusRowsTest {
 protected:
  void SetUp() override {
    BusRowsTest::SetUp();
    project->audioProps->masterBusMode = kMasterModeSurround;
    g_appPrefs.audioKeyframeDisplay |= 0x2;
    HostKeyframeRows_ChooseMenu = &ChooseMenu;
  }
  void TearDown() override {
    HostKeyframeRows_ChooseMenu = nullptr;
    BusRowsTest::TearDown();
  }
  // The envelopes' bytes without the view state the clicks and the pointer
  // change outside the steps: the points' selection and focus marks and the
  // list's header (its display words and hot envelope).
  std::string EnvelopeBytes(MixerChannel* bus) {
    EnvelopeList* list = &Context(bus)->envelopes;
    std::vector<std::vector<uint32_t>> marks;
    for (int32_t i = 0; i < EnvelopeList_Count(list); ++i) {
      Envelope* envelope = EnvelopeList_At(list, i);
      marks.emplace_back();
      for (int32_t j = 0; j < Envelope_PointCount(envelope); ++j) {
        auto* point = const_cast<tQZENVELOPE_PT*>(Envelope_Points(envelope) + j);
        marks.back().push_back(point->flags);
        point->flags &= ~(kLanePointSelected | kLanePointFocus);
      }
    }
    IQzMemoryBufferStream* stream = nullptr;
    EXPECT_EQ(QzMemoryBufferStream_Create(&stream), S_OK);
    EXPECT_EQ(EnvelopeList_Persist(list, stream, TRUE), S_OK);
    for (int32_t i = 0; i < EnvelopeList_Count(list); ++i) {
      Envelope* envelope = EnvelopeList_At(list, i);
      for (int32_t j = 0; j < Envelope_PointCount(envelope); ++j)
        const_cast<tQZENVELOPE_PT*>(Envelope_Points(envelope) + j)->flags = marks[i][j];
    }
    return StreamBytes(stream).substr(kEnvelopeListRecordSize);
  }
  int64_t PointTime(KeyframeHost* host, int row, int index) {
    int64_t time = -1;
    host->GetPoint(row, index, nullptr, &time, nullptr, nullptr, nullptr);
    return time;
  }
};

TEST_F(BusKeyframesTest, LaneKeyframesAreAddedMovedCopiedAndDeletedInOneStepEach) {
  MixerChannel* a = Bus(0);
  ASSERT_TRUE(Project_BusFeedsSurroundMaster(project, a));
  // The surround pan envelopes give the bus its three keyframe rows.
  ASSERT_EQ(BusCommand_Execute(ctx, nullptr, CMD_INSERT_ENVELOPE_TRACK_PAN, 1, a), 0);
  KeyframeHost* host = Context(a)->keyframeHost;
  ASSERT_NE(host, nullptr);
  ASSERT_EQ(host->GetRowCount(), kSurroundKeyframeRows);
  BusCommand_Execute(ctx, nullptr, kBusPartKeyframeToggle, 0, a);
  ASSERT_TRUE(host->IsExpanded());
  TrackView_RelayoutPanes(ctx);
  Pump();
  BusHeaderArea_LayoutHeaders(ctx);
  const RECT lanes = Record(a)->keyframeRect;
  ASSERT_TRUE(Shown(lanes));
  const int laneHeight = (lanes.bottom - lanes.top - 1) / kSurroundKeyframeRows;
  const int y = lanes.top + laneHeight / 2;
  const std::string before = EnvelopeBytes(a);
  const int steps = UndoSteps();
  const int points = host->GetPointCount(0);
  auto x = [&](double seconds) { return BusRowsPane_TimeToX(ctx, static_cast<int64_t>(seconds * kSecond)); };
  g_appPrefs.editing.enableSnapping = 0;
  // Shift+click on the row: a keyframe there.
  {
    strip_input::ScopedModifiers shift(true, false);
    ClickAt(POINT{x(2), y}, MK_SHIFT);
  }
  ASSERT_EQ(host->GetPointCount(0), points + 1);
  EXPECT_NEAR(static_cast<double>(PointTime(host, 0, points)), 2.0 * kSecond, static_cast<double>(PixelTime(1)));
  EXPECT_EQ(UndoSteps(), steps + 1);
  // Dragged from 2 s to 3 s.
  Press(POINT{x(2), y});
  MoveHeld(POINT{x(2.5), y});
  MoveHeld(POINT{x(3), y});
  Release(POINT{x(3), y});
  EXPECT_EQ(host->GetPointCount(0), points + 1);
  EXPECT_NEAR(static_cast<double>(PointTime(host, 0, points)), 3.0 * kSecond, static_cast<double>(PixelTime(1)));
  EXPECT_EQ(UndoSteps(), steps + 2);
  // Ctrl+drag to 4 s: the keyframe at 3 s stays.
  {
    strip_input::ScopedModifiers ctrl(false, true);
    Press(POINT{x(3), y}, MK_CONTROL);
    MoveHeld(POINT{x(3.5), y}, MK_CONTROL);
    MoveHeld(POINT{x(4), y}, MK_CONTROL);
    Release(POINT{x(4), y}, MK_CONTROL);
  }
  ASSERT_EQ(host->GetPointCount(0), points + 2);
  EXPECT_EQ(UndoSteps(), steps + 3);
  if (const char* path = std::getenv("TAVRO_BUS_ROWS_SHOT")) SaveStripBitmap(window, (std::string(path) + "-lanes.bmp").c_str());
  // The context menu deletes the keyframe under the pointer.
  g_menuChoice = CMD_KEYFRAME_LANE_DELETE;
  Mouse(WM_MOUSEMOVE, x(4), y);
  Mouse(WM_RBUTTONDOWN, x(4), y, MK_RBUTTON);
  Mouse(WM_RBUTTONUP, x(4), y);
  EXPECT_EQ(host->GetPointCount(0), points + 1);
  EXPECT_EQ(UndoSteps(), steps + 4);
  for (int i = 0; i < 4; ++i) Undo();
  EXPECT_TRUE(EnvelopeBytes(a) == before) << "every lane edit undid";
}

// A video output effect with one row of keyframes kept in a vector.
class OutputKeyedEffect : public FakeInstance, public KeyframeVector {
 public:
  OutputKeyedEffect(const wchar_t* name, std::vector<int64_t> times) : FakeInstance(41), name_(name) {
    for (int64_t t : times) keys.push_back({t, 0, 0, 0});
  }
  CVideoPluginInstance* CreateCopy(HRESULT* hr) const override {
    if (hr) *hr = S_OK;
    return new OutputKeyedEffect(name_, Times());
  }
  bool IsHidden() const override { return false; }
  void GetRowName(wchar_t* buffer, int size) const override { lstrcpynW(buffer, name_, size); }
  bool IsRowBypassed() const override { return false; }
  HRESULT SetRowBypass(bool) override { return S_OK; }
  HRESULT InsertKeyframe(int, int64_t, int*) override { return E_NOTIMPL; }

 private:
  const wchar_t* name_;
};

// The video FX window as the rows ask for it: the targets it was opened on.
class OpenedOutputFx final : public IModelFxWindows {
 public:
  HRESULT ShowTrackFx(void*, QZTRACK*, const RECT*, int32_t, int32_t, int32_t, int32_t, int32_t) override {
    return S_FALSE;
  }
  HRESULT ShowBusFx(MixerChannel*, const RECT*, int32_t, int32_t, int32_t, int32_t) override { return S_FALSE; }
  HRESULT OpenVideoFx(const VideoFxTarget* target, int64_t) override {
    opened.push_back(*target);
    return S_OK;
  }
  BOOL GetOpenVideoFx(int32_t, VideoFxTarget*) override { return FALSE; }
  HRESULT RetargetVideoFx(const VideoFxTarget*) override { return S_FALSE; }
  std::vector<VideoFxTarget> opened;
};

// The video bus row's output FX keyframes by mouse messages: a double click
// on a keyframe of the second plug-in's row opens the video FX window on that
// plug-in of the output chain, and a keyframe dragged along the first row is
// one undo step named after its plug-in.
TEST_F(BusKeyframesTest, OutputFxKeyframesOpenTheirPlugInAndTheirDragIsAStepNamedAfterIt) {
  FakeFormats formats;
  delete project->videoOutputFx;
  project->videoOutputFx = new CVideoEffectChain();
  project->videoOutputFx->InsertInstance(new OutputKeyedEffect(L"First Look", {kSecond, 3 * kSecond}));
  project->videoOutputFx->InsertInstance(new OutputKeyedEffect(L"Second Look", {2 * kSecond}));
  OpenedOutputFx windows;
  ModelServices_SetFxWindows(&windows);
  ASSERT_TRUE(BusRows_IsVideoRow(ctx, 0, nullptr, TRUE));
  KeyframeHost* host = BusRows_HostOfRow(ctx, 0);
  ASSERT_NE(host, nullptr);
  ASSERT_EQ(host->GetRowCount(), 2);
  host->SetExpanded(TRUE);
  TrackView_RelayoutPanes(ctx);
  Pump();
  BusHeaderArea_LayoutHeaders(ctx);
  const BusRowRecord* record = BusRows_RecordForRow(ctx, 0);
  ASSERT_NE(record, nullptr);
  const RECT lanes = record->keyframeRect;
  ASSERT_TRUE(Shown(lanes)) << "the video bus row shows no keyframe rows";
  const int laneHeight = (lanes.bottom - lanes.top - 1) / 2;
  auto x = [&](double seconds) { return BusRowsPane_TimeToX(ctx, static_cast<int64_t>(seconds * kSecond)); };
  const int second = lanes.top + laneHeight + laneHeight / 2;
  g_appPrefs.editing.enableSnapping = 0;
  Mouse(WM_MOUSEMOVE, x(2), second);
  Mouse(WM_LBUTTONDOWN, x(2), second, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, x(2), second);
  Mouse(WM_LBUTTONDBLCLK, x(2), second, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, x(2), second);
  ASSERT_EQ(windows.opened.size(), 1u) << "the double click opened no video FX window";
  EXPECT_EQ(windows.opened[0].kind, kVideoFxOutputChain);
  EXPECT_EQ(windows.opened[0].owner, project);
  EXPECT_EQ(windows.opened[0].chainIndex, 1) << "not the keyframe's plug-in";
  ModelServices_SetFxWindows(nullptr);
  // The first row's keyframe at 3 s dragged to 4 s.
  const int first = lanes.top + laneHeight / 2;
  const int steps = UndoSteps();
  Sleep(GetDoubleClickTime() + 50);
  Press(POINT{x(3), first});
  MoveHeld(POINT{x(3.5), first});
  MoveHeld(POINT{x(4), first});
  Release(POINT{x(4), first});
  EXPECT_EQ(UndoSteps(), steps + 1);
  wchar_t text[200] = {};
  ASSERT_TRUE(SUCCEEDED(Undo_GetHistoryText(project, kCmdEditUndo, 0, text, 200)));
  EXPECT_NE(std::wstring(text).find(L"First Look"), std::wstring::npos)
      << "the step reads " << std::string(text, text + wcslen(text));
}

// What the panner service was asked to open.
struct PannerCalls final : ITimelineSurroundPanner {
  struct Call {
    MixerChannel* bus;
    HWND anchor;
    RECT rect;
    BOOL automation;
  };
  std::vector<Call> calls;
  HRESULT OpenTrack(QZTRACK*, HWND, const RECT*, BOOL) override { return E_UNEXPECTED; }
  HRESULT OpenBus(MixerChannel* bus, HWND anchor, const RECT* rect, BOOL automation) override {
    calls.push_back(Call{bus, anchor, rect ? *rect : RECT{-1, -1, -1, -1}, automation});
    return S_OK;
  }
};

// The surround panner opens on the bus from a double click on the header's
// pan control, from a double click on a surround keyframe and from the bus
// command, anchored where it came from; without the panner the user is told
// so in the error box and nothing changes.
TEST_F(BusKeyframesTest, TheSurroundPannerOpensOnTheBusFromItsPanControlLanesAndCommand) {
  MixerChannel* a = Bus(0);
  ASSERT_EQ(BusCommand_Execute(ctx, nullptr, CMD_INSERT_ENVELOPE_TRACK_PAN, 1, a), 0);
  BusCommand_Execute(ctx, nullptr, kBusPartKeyframeToggle, 0, a);
  TrackView_RelayoutPanes(ctx);
  Pump();
  BusHeaderArea_LayoutHeaders(ctx);
  const RECT pan = Header(a).panControl;
  ASSERT_TRUE(Shown(pan));
  ASSERT_FALSE(Header(a).panControlButton);
  KeyframeHost* host = Context(a)->keyframeHost;
  ASSERT_NE(host, nullptr);
  g_appPrefs.editing.enableSnapping = 0;
  const RECT lanes = Record(a)->keyframeRect;
  const int laneHeight = (lanes.bottom - lanes.top - 1) / kSurroundKeyframeRows;
  const int y = lanes.top + laneHeight / 2;
  const int x = BusRowsPane_TimeToX(ctx, 2 * kSecond);
  const int points = host->GetPointCount(0);
  {
    strip_input::ScopedModifiers shift(true, false);
    ClickAt(POINT{x, y}, MK_SHIFT);
  }
  ASSERT_EQ(host->GetPointCount(0), points + 1);
  const std::string before = BusBytes(a);
  const int steps = UndoSteps();
  PannerCalls panner;
  ITimelineSurroundPanner* previous = TimelinePanner_Install(&panner);
  Mouse(WM_MOUSEMOVE, Centre(pan).x, Centre(pan).y);
  Mouse(WM_LBUTTONDBLCLK, Centre(pan).x, Centre(pan).y, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, Centre(pan).x, Centre(pan).y);
  EXPECT_EQ(panner.calls.size(), 1u) << "the pan control";
  Mouse(WM_MOUSEMOVE, x, y);
  Mouse(WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, x, y);
  EXPECT_EQ(panner.calls.size(), 2u) << "the keyframe";
  EXPECT_EQ(BusCommand_Execute(ctx, nullptr, kBusPartPanControl, 0, a), 0);
  TimelinePanner_Install(nullptr);
  ASSERT_EQ(panner.calls.size(), 3u);
  for (const auto& call : panner.calls) {
    EXPECT_EQ(call.bus, a);
    EXPECT_EQ(call.anchor, window);
    EXPECT_FALSE(call.automation);
  }
  EXPECT_TRUE(EqualRect(&panner.calls[0].rect, &pan)) << "from the pan control";
  EXPECT_EQ(panner.calls[1].rect.left, x) << "from the keyframe, in the strip's client coordinates";
  EXPECT_EQ(panner.calls[1].rect.top, y);
  EXPECT_FALSE(HostKeyframeRows_Dragging()) << "the double click starts no drag";
  // Without a panner the box says it is not there.
  {
    ScopedBoxCounter boxes;
    EXPECT_EQ(BusCommand_Execute(ctx, nullptr, kBusPartPanControl, 0, a), E_NOTIMPL);
    EXPECT_EQ(boxes.boxes, 1);
    EXPECT_NE(boxes.text.find(L"surround panner"), std::wstring::npos);
  }
  TimelinePanner_Install(previous);
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_TRUE(BusBytes(a) == before);
}

}  // namespace
