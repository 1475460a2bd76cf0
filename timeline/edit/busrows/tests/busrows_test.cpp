// The bus rows below the tracks, by real mouse messages to the timeline's
// window: the rows' placement and hit parts, the headers' fader, buttons and
// menus editing the bus in one undo step each that gives the bus back byte
// for byte, selection, focus, heights, minimise and maximise, reordering by
// dragging headers, the bus row commands, and a bus's envelope points shown
// and moved at their own times (a bus has no end). With TAVRO_BUS_ROWS_SHOT
// naming a bitmap path the strip with its bus rows is saved (with
// TAVRO_BUS_SEND_SHOT, the strip with bus A's send before its fader).
#include "timeline/edit/busrows/tests/busrowsfixture.h"
#include "timeline/edit/busrows/tests/busmenupicker.h"

#include <cstdlib>
#include <vector>

#include "kernel/ui/qzslider.h"
#include "kernel/ui/qzuifont.h"
#include "kernel/vocabulary/commandids.h"
#include "model/video/videooutputfx.h"
#include "kernel/text/qzlang.h"
#include "model/video/videocontext.h"
#include "persistence/undocommands.h"
#include "timeline/view/paint/gainlevels.h"
#include "model/core/envelope.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlength.h"
#include "model/mixer/channeledits.h"
#include "timeline/busrows.h"
#include "timeline/edit/busrows/buscommands.h"
#include "timeline/edit/busrows/busvalueedit.h"
#include "timeline/edit/envelopetoolmouse.h"
#include "timeline/edit/eventselection.h"
#include "timeline/envelopes/envelopeedit.h"
#include "timeline/envelopes/envelopepaint.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/trackviewwindow.h"
#include "timeline/edit/busrows/busrowselection.h"
#include "timeline/edit/busrows/videobusheader.h"
#include "timeline/headers/tracklist.h"
#include "timeline/headers/tracklistfocus.h"
#include "timeline/headers/trackcontrol.h"
#include "audio/transportclient.h"
#include "model/automation/videobusautomation.h"
#include "model/core/automationmodes.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewrange.h"

namespace {

using namespace busrows_test;

uint32_t ListPart(uint32_t part) { return (static_cast<uint32_t>(kPaneTrackList) << 16) | part; }
uint32_t PanePart(uint32_t part) { return (static_cast<uint32_t>(kPaneBusRows) << 16) | part; }

TEST_F(BusRowsTest, RowsLieBelowTheTracksInTheirOrderWithHeadersAndParts) {
  const TrackViewPane& pane = *ctx->panes[kPaneBusRows];
  ASSERT_GT(pane.height, 0);
  EXPECT_EQ(pane.rect.top + pane.height, ctx->panes[kPaneHorizontalBar]->rect.top);
  ASSERT_EQ(BusRows_Count(ctx, TRUE), 5) << "the video bus row and four audio rows";
  // Row 0 the video bus, then the master and the buses by their positions.
  EXPECT_TRUE(BusRows_IsVideoRow(ctx, 0, nullptr, TRUE));
  int y = pane.rect.top + kBusRowsSplitter;
  for (int row = 0; row < 5; ++row) {
    const BusRowRecord* record = BusRows_RecordForRow(ctx, row);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->rowRect.top, y) << row;
    EXPECT_EQ(record->rowRect.bottom - record->rowRect.top, BusRows_RowHeight(ctx, row)) << row;
    if (record->rowRect.top < pane.rect.top + pane.height)
      EXPECT_EQ(BusRowsPane_RowAtY(ctx, record->rowRect.top), row);
    y = record->rowRect.bottom;
  }
  EXPECT_EQ(BusRows_BusForRow(ctx, RowOf(Bus(0)), TRUE), Bus(0));
  // The clipboard, the range edits and the envelope tool find the same rows.
  ASSERT_EQ(BusRows_GetCount(ctx, TRUE), 5);
  int videoRow = -1;
  EXPECT_TRUE(BusRows_GetVideoBus(ctx, 0, &videoRow, TRUE));
  EXPECT_EQ(BusRows_GetContext(ctx, RowOf(Bus(2)), TRUE), Context(Bus(2)));
  // The header of bus A: its name, buttons and fader inside its row.
  const BusHeader& h = Header(Bus(0));
  const BusRowRecord* record = Record(Bus(0));
  for (const RECT* r : {&h.nameBox, &h.mute, &h.solo, &h.fader.rect, &h.numberBox}) {
    ASSERT_TRUE(Shown(*r));
    EXPECT_GE(r->top, record->rowRect.top);
    EXPECT_LE(r->bottom, record->rowRect.bottom);
  }
  struct Case {
    POINT at;
    uint32_t code;
  } const cases[] = {
      {Centre(h.mute), ListPart(kBusPartMute)},
      {Centre(h.solo), ListPart(kBusPartSolo)},
      {Centre(h.fader.rect), ListPart(kBusPartFader)},
      {Centre(h.nameBox), ListPart(kBusPartName)},
      {POINT{h.rect.left + 20, record->rowRect.bottom - 1}, ListPart(kBusPartRowEdge)},
      {POINT{h.rect.left + 20, pane.rect.top + 1}, ListPart(kBusPartAreaSplitter)},
      {POINT{pane.rect.left + 40, pane.rect.top + 2}, PanePart(kBusRowPartSplitter)},
      {POINT{pane.rect.left + 40, (record->rowRect.top + record->rowRect.bottom) / 2}, PanePart(kBusRowPartRow)},
  };
  for (const Case& c : cases) EXPECT_EQ(HitAt(c.at), c.code) << c.at.x << "," << c.at.y;
  if (const char* path = std::getenv("TAVRO_BUS_ROWS_SHOT")) SaveStripBitmap(window, path);
}

// The track list's width and minimised state, preferences a test changes, given back at its end.
struct KeptListPrefs {
  int32_t width = g_appPrefs.editing.trackListWidth;
  int32_t minimized = g_appPrefs.editing.trackListMinimized;
  ~KeptListPrefs() {
    g_appPrefs.editing.trackListWidth = width;
    g_appPrefs.editing.trackListMinimized = minimized;
  }
};

// A bus header's button names its action through the strip's hover tool
// (shown once the pointer rests); a slider without a value box shows its
// value at once under the pointer, until the pointer leaves that slider.
TEST_F(BusRowsTest, BusHeaderTipsNameButtonsAfterARestAndShowValuesAtOnce) {
  MixerChannel* a = Bus(0);
  const POINT mute = Centre(Header(a).mute);
  Mouse(WM_MOUSEMOVE, mute.x, mute.y);
  EXPECT_TRUE(ctx->state & kStateHitWantsTooltip);
  EXPECT_STRNE(ctx->tooltipText, L"");
  EXPECT_FALSE(ctx->trackingToolAdded) << "a button's name showed at once";
  EXPECT_TRUE(EqualRect(&ctx->toolInfo.rect, &ctx->panes[kPaneTrackList]->rect));
  // Narrower lists drop the value boxes: the sliders then show their values.
  // (The width is a preference: it is given back at the end.)
  const KeptListPrefs keep;
  int width = 250;
  for (; width > 60 && Shown(Header(a).volumeText); width -= 10) {
    TrackView_SetTrackListWidth(ctx, width);
    Pump();
  }
  ASSERT_FALSE(Shown(Header(a).volumeText)) << "no list width leaves the fader without its value box";
  const RECT fader = Header(a).fader.rect;
  Mouse(WM_MOUSEMOVE, Centre(fader).x, Centre(fader).y);
  EXPECT_TRUE(ctx->trackingToolAdded) << "the fader's value did not show at once";
  EXPECT_NE(std::wstring(ctx->trackingText).find(L"dB"), std::wstring::npos) << "not the fader's volume";
  EXPECT_TRUE(EqualRect(&ctx->tooltipHideRect, &fader)) << "the tip would outlive the slider";
  EXPECT_STREQ(ctx->tooltipText, L"") << "the hover tool would show over the value";
  // Back on the mute button: the value goes at once, the name waits.
  Mouse(WM_MOUSEMOVE, Centre(Header(a).mute).x, Centre(Header(a).mute).y);
  EXPECT_FALSE(ctx->trackingToolAdded);
  EXPECT_STRNE(ctx->tooltipText, L"");
}

TEST_F(BusRowsTest, TheFaderDragIsOneUndoStepThatGivesTheBusBack) {
  MixerChannel* bus = Bus(0);
  const std::string before = BusBytes(bus);
  const int steps = UndoSteps();
  const BusHeader& h = Header(bus);
  const int32_t start = BusHeader_SliderValue(Context(bus), h, kBusPartFader);
  EXPECT_EQ(start, 0) << "0 dB";
  const POINT thumb = {QzSlider_XOfValue(&h.fader.rect, h.fader.minimum, h.fader.maximum, start), Centre(h.fader.rect).y};
  Press(thumb);
  MoveHeld(POINT{thumb.x - 25, thumb.y});
  MoveHeld(POINT{thumb.x - 40, thumb.y});
  Release(POINT{thumb.x - 40, thumb.y});
  const int32_t now = BusHeader_SliderValue(Context(bus), Header(bus), kBusPartFader);
  EXPECT_LT(now, start);
  EXPECT_NEAR(bus->GetLevel(0), TenthsDbToGain(now, -600), 1e-6) << "the bus's own level follows the static fader";
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_TRUE(BusBytes(bus) == before) << "the undo gives the bus back";
  EXPECT_EQ(BusHeader_SliderValue(Context(bus), Header(bus), kBusPartFader), start);
}

TEST_F(BusRowsTest, MuteAndSoloButtonsActOnTheReleaseOverThem) {
  MixerChannel* a = Bus(0);
  MixerChannel* b = Bus(1);
  ClickAt(Centre(Header(a).mute));
  EXPECT_TRUE(a->GetMute());
  // Dragged off before the release: nothing.
  Press(Centre(Header(a).mute));
  MoveHeld(POINT{Header(a).mute.right + 30, Centre(Header(a).mute).y});
  Release(POINT{Header(a).mute.right + 30, Centre(Header(a).mute).y});
  EXPECT_TRUE(a->GetMute());
  ClickAt(Centre(Header(a).mute));
  EXPECT_FALSE(a->GetMute());
  ClickAt(Centre(Header(b).solo));
  EXPECT_TRUE(b->GetSolo());
  // Ctrl: solo exclusively.
  {
    strip_input::ScopedModifiers ctrl(false, true);
    ClickAt(Centre(Header(a).solo), MK_CONTROL);
  }
  EXPECT_TRUE(a->GetSolo());
  EXPECT_FALSE(b->GetSolo());
  // While the automation controls read the envelope, mute does nothing.
  STrackViewBusContext* context = Context(a);
  context->showAutomationControls = 1;
  context->automation->SetAutomationState(kAutomationRead, FALSE);
  ClickAt(Centre(Header(a).mute));
  EXPECT_EQ(context->automation->GetValue(kParamMute, 0), 0.0f);
}

// A header button under the pointer (no button held) gets a hover frame: its
// edge drawn over the button (a repaint keeps it), taken away (the button
// painted again) when the pointer goes to another button, another row, the
// row's body or presses.
TEST_F(BusRowsTest, TheButtonUnderThePointerShowsAHoverFrame) {
  MixerChannel* a = Bus(0);
  MixerChannel* b = Bus(1);
  const RECT mute = Header(a).mute, solo = Header(a).solo, otherMute = Header(b).mute;
  ASSERT_TRUE(Shown(mute) && Shown(solo) && Shown(otherMute));
  Pump();
  auto pixels = [&](const RECT& r) {
    std::vector<COLORREF> out;
    HDC dc = GetDC(window);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) out.push_back(GetPixel(dc, x, y));
    ReleaseDC(window, dc);
    return out;
  };
  const std::vector<COLORREF> plain = pixels(mute);
  struct Step {
    const char* name;
    POINT at;
    const RECT* framed;  // null: no frame
  };
  const POINT rowBody{Header(a).mute.left - 2, Header(a).mute.bottom + 4};
  const Step steps[] = {
      {"over a's mute", Centre(mute), &mute},
      {"over a's solo", Centre(solo), &solo},
      {"over b's mute", Centre(otherMute), &otherMute},
      {"back over a's mute", Centre(mute), &mute},
      {"off the buttons", rowBody, nullptr},
  };
  uint32_t lastId = 0;
  for (const Step& k : steps) {
    SCOPED_TRACE(k.name);
    Mouse(WM_MOUSEMOVE, k.at.x, k.at.y);
    Pump();
    if (!k.framed) {
      EXPECT_EQ(ctx->hoverId, 0u);
      continue;
    }
    EXPECT_NE(ctx->hoverId, 0u);
    EXPECT_NE(ctx->hoverId, lastId) << "each button of each row has a frame of its own";
    lastId = ctx->hoverId;
    EXPECT_TRUE(EqualRect(&ctx->hoverRect, k.framed));
  }
  // On screen: a's mute framed shows its edge changed and its inside as it was.
  Mouse(WM_MOUSEMOVE, Centre(mute).x, Centre(mute).y);
  Pump();
  const std::vector<COLORREF> framed = pixels(mute);
  const int w = mute.right - mute.left, h = mute.bottom - mute.top;
  int edgeChanged = 0;
  for (int x = 0; x < w; ++x) edgeChanged += framed[x] != plain[x];
  EXPECT_GT(edgeChanged, w / 2) << "the frame's top edge";
  EXPECT_EQ(framed[(h / 2) * w + w / 2], plain[(h / 2) * w + w / 2]) << "the button's inside";
  // A repaint of the whole strip keeps it.
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
  EXPECT_TRUE(pixels(mute) == framed) << "the repaint took the frame away";
  // Off the button the frame goes and the button is painted as it was.
  Mouse(WM_MOUSEMOVE, rowBody.x, rowBody.y);
  Pump();
  EXPECT_TRUE(pixels(mute) == plain);
  // A press takes the frame away.
  Mouse(WM_MOUSEMOVE, Centre(mute).x, Centre(mute).y);
  ASSERT_NE(ctx->hoverId, 0u);
  Press(Centre(mute));
  EXPECT_EQ(ctx->hoverId, 0u);
  Release(rowBody);
}

TEST_F(BusRowsTest, ClicksSelectAndFocusRowsAndTheEdgesSizeThem) {
  MixerChannel* a = Bus(0);
  MixerChannel* b = Bus(1);
  ClickAt(Centre(Header(a).nameBox));
  EXPECT_TRUE(Context(a)->selected);
  EXPECT_EQ(TrackView_GetFocusedBus(ctx), a);
  {
    strip_input::ScopedModifiers ctrl(false, true);
    ClickAt(Centre(Header(b).nameBox), MK_CONTROL);
  }
  EXPECT_TRUE(Context(a)->selected && Context(b)->selected);
  ClickAt(Centre(Header(b).nameBox));
  EXPECT_FALSE(Context(a)->selected);
  EXPECT_TRUE(Context(b)->selected);
  // The keys of the focused row move the focus.
  TrackView_OnBusRowKey(ctx, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(TrackView_GetFocusedBus(ctx), a);
  // The row's edge drags its height; short of 34 pixels the row is minimised.
  const int height = Context(a)->rowHeight;
  const BusRowRecord* record = Record(a);
  const POINT edge = {Header(a).rect.left + 30, record->rowRect.bottom - 1};
  ASSERT_EQ(HitAt(edge), ListPart(kBusPartRowEdge));
  Press(edge);
  MoveHeld(POINT{edge.x, edge.y + 12});
  MoveHeld(POINT{edge.x, edge.y + 20});
  Release(POINT{edge.x, edge.y + 20});
  EXPECT_EQ(Context(a)->rowHeight, height + 20);
  const POINT edge2 = {edge.x, Record(a)->rowRect.bottom - 1};
  ASSERT_EQ(HitAt(edge2), ListPart(kBusPartRowEdge));
  Press(edge2);
  MoveHeld(POINT{edge2.x, Record(a)->rowRect.top + 10});
  Release(POINT{edge2.x, Record(a)->rowRect.top + 10});
  EXPECT_EQ(Context(a)->minimized, 1);
  EXPECT_EQ(Context(a)->rowHeight, height + 20) << "a minimised row keeps its height";
  EXPECT_EQ(BusRows_RowHeight(ctx, RowOf(a)), kBusRowMinimized);
  // The minimise button restores it; maximise twice returns to the plain rows.
  ClickAt(Centre(Header(a).minimize));
  EXPECT_EQ(Context(a)->minimized, 0);
  ClickAt(Centre(Header(a).maximize));
  EXPECT_TRUE(BusRows_State(ctx)->fillMode);
  EXPECT_EQ(BusRows_RowHeight(ctx, RowOf(b)), BusRows_State(ctx)->visibleHeight);
  BusCommand_Execute(ctx, nullptr, kBusPartMaximize, 0, a);
  EXPECT_FALSE(BusRows_State(ctx)->fillMode);
  // The splitter above the rows sizes the pane.
  const int paneHeight = ctx->panes[kPaneBusRows]->height;
  const POINT splitter = {ctx->panes[kPaneBusRows]->rect.left + 60, ctx->panes[kPaneBusRows]->rect.top + 2};
  ASSERT_EQ(HitAt(splitter), PanePart(kBusRowPartSplitter));
  Press(splitter);
  MoveHeld(POINT{splitter.x, splitter.y - 10});
  MoveHeld(POINT{splitter.x, splitter.y - 30});
  Release(POINT{splitter.x, splitter.y - 30});
  EXPECT_EQ(ctx->panes[kPaneBusRows]->height, paneHeight + 30);
}

// A track that takes the focus takes it from the bus rows, even the track
// that was the focus track before the bus row was clicked.
TEST_F(BusRowsTest, AClickOnATrackHeaderTakesTheFocusFromTheBusRows) {
  TrackView_SetFocusTrack(ctx, 0, 0, FALSE);
  MixerChannel* a = Bus(0);
  ClickAt(Centre(Header(a).nameBox));
  ASSERT_EQ(TrackView_GetFocusedBus(ctx), a);
  ASSERT_TRUE(BusRows_State(ctx)->focusValid);
  const HeaderLayout* header = TrackList_HeaderAt(ctx, 0);
  ASSERT_NE(header, nullptr);
  ClickAt(Centre(header->numberBox));
  EXPECT_EQ(ctx->focusTrack, 0);
  EXPECT_FALSE(BusRows_State(ctx)->focusValid) << "the bus row kept the focus";
  EXPECT_FALSE(TrackView_IsBusTrackFocused(ctx));
  // The row takes it back when clicked again.
  ClickAt(Centre(Header(a).nameBox));
  EXPECT_TRUE(BusRows_State(ctx)->focusValid);
}

// While the transport writes automation, a value stored without a hand on
// the slider (a control surface, a script) touches the video bus's
// parameter; the headers' refresh at the play position lets the touch go
// once its release time has passed.
TEST_F(BusRowsTest, TheHeadersRefreshLetsImplicitTouchesGo) {
  constexpr int64_t kMs = 10000;
  const int32_t savedRelease = g_appPrefs.automationNonTouchReleaseMs;
  g_appPrefs.automationNonTouchReleaseMs = 0;
  CAutomationInterface* video = Project_GetVideoBusAutomation(project);
  ASSERT_NE(video, nullptr);
  const struct {
    const char* name;
    CAutomationInterface* automation;
    int32_t parameter, index;
  } cases[] = {{"fade to colour", video, kParamFadeToColor, 0}, {"motion blur", video, kParamMotionBlur, 0}};
  TransportClient_SetState(kTransportPlaying);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.automation->SetWriteMode(kWriteModeTouch, FALSE);
    c.automation->SetAutomationState(kAutomationWrite, FALSE);
    ASSERT_EQ(c.automation->SetValueAt(c.parameter, c.index, 0, 1000 * kMs, 0.5f, FALSE), S_OK);
    ASSERT_EQ(c.automation->GetParamType(c.parameter, c.index), kParamStateWriting) << "the stored value did not touch";
    TrackView_UpdateControlsAtTime(ctx, 1200 * kMs, FALSE);
    EXPECT_EQ(c.automation->GetParamType(c.parameter, c.index), kParamStateArmed) << "the touch was not let go";
    c.automation->SetAutomationState(kAutomationRead, FALSE);
  }
  TransportClient_SetState(0);
  g_appPrefs.automationNonTouchReleaseMs = savedRelease;
}

// The refresh at the meter pass repaints a slider whose value changed since
// it was shown: here the multipurpose slider with its label showing bus A's
// send to bus B; the fader, unchanged, is left alone.
TEST_F(BusRowsTest, TheHeadersRefreshRepaintsTheSendSliderWhoseValueChanged) {
  MixerChannel* a = Bus(0);
  BusCommand_Execute(ctx, nullptr, CMD_TRACK_MULTIPURPOSE_FIRST + kBusSliderBusSend + 1, 0, a);
  TrackView_SetBusRowHeight(ctx, a, 0, 3 * BusRows_RowHeight(ctx, RowOf(a)), FALSE);
  TrackView_RelayoutPanes(ctx);
  Pump();
  BusHeaderArea_LayoutHeaders(ctx);
  ASSERT_TRUE(Shown(Header(a).slider.rect) && Shown(Header(a).sliderLabel) && Shown(Header(a).fader.rect));
  auto invalid = [&](const RECT& r) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(window, region, FALSE);
    const bool in = RectInRegion(region, &r) != FALSE;
    DeleteObject(region);
    return in;
  };
  for (int32_t tenths : {-120, -30}) {
    SCOPED_TRACE(tenths);
    TrackView_UpdateControlsAtTime(ctx, 0, FALSE);  // what changed before is shown
    Pump();
    ValidateRect(window, nullptr);
    BusHeader_SetSliderValue(Context(a), Header(a), kBusPartMultiSlider, tenths);
    ValidateRect(window, nullptr);
    TrackView_UpdateControlsAtTime(ctx, 0, FALSE);
    const BusHeader& h = Header(a);
    EXPECT_TRUE(invalid(h.slider.rect)) << "the send slider is painted again";
    EXPECT_TRUE(invalid(h.sliderLabel)) << "and its label";
    EXPECT_FALSE(invalid(h.fader.rect)) << "the unchanged fader stays";
  }
}

TEST_F(BusRowsTest, DraggingAHeaderMovesTheSelectedBusesInOneUndoStep) {
  MixerChannel* a = Bus(0);
  MixerChannel* c = Bus(2);
  const std::vector<int32_t> before = Positions();
  ASSERT_LT(before[0], before[2]);
  const int steps = UndoSteps();
  ClickAt(Centre(Header(c).nameBox));
  const POINT from = Centre(Header(c).nameBox);
  const POINT to = {from.x, Record(a)->rowRect.top + 2};
  Press(from);
  MoveHeld(POINT{from.x, from.y - 8});
  MoveHeld(to);
  EXPECT_TRUE(BusRows_State(ctx)->dropShown);
  Release(to);
  EXPECT_FALSE(BusRows_State(ctx)->dropShown);
  EXPECT_EQ(c->GetTimelinePosition(), before[0]) << "C lands where A was";
  EXPECT_EQ(a->GetTimelinePosition(), before[0] + 1);
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_EQ(Positions(), before);
  // Dropped on its own row: nothing moves and no step is made.
  ClickAt(Centre(Header(a).nameBox));
  const POINT own = Centre(Header(a).nameBox);
  Press(own);
  MoveHeld(POINT{own.x, own.y + 8});
  Release(POINT{own.x, own.y + 8});
  EXPECT_EQ(Positions(), before);
  EXPECT_EQ(UndoSteps(), steps);
}

TEST_F(BusRowsTest, RowCommandsChangeTheirBusOrTheVideoBus) {
  MixerChannel* a = Bus(0);
  STrackViewBusContext* context = Context(a);
  const std::string before = BusBytes(a);
  const int steps = UndoSteps();
  // An envelope of the bus: added in one step, removed in another.
  EXPECT_EQ(BusCommand_Execute(ctx, nullptr, CMD_INSERT_ENVELOPE_TRACK_VOLUME, 1, a), 0);
  EXPECT_NE(EnvelopeList_Find(&context->envelopes, kEnvVolume), nullptr);
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_EQ(EnvelopeList_Find(&Context(a)->envelopes, kEnvVolume), nullptr);
  EXPECT_TRUE(BusBytes(a) == before);
  // Automation modes, the automation controls and the mixer's hidden flag.
  BusCommand_Execute(ctx, nullptr, CMD_TRACK_VIEW_TRACK_AUTOMATION_LATCH, 0, a);
  EXPECT_EQ(context->automation->GetAutomationMode(), kAutomationWrite);
  EXPECT_EQ(context->automation->GetWriteMode(), 1);
  BusCommand_Execute(ctx, nullptr, CMD_TRACK_VIEW_TRACK_AUTOMATION_READ, 0, a);
  EXPECT_EQ(context->automation->GetAutomationMode(), kAutomationRead);
  BusCommand_Execute(ctx, nullptr, kBusPartAutomation, 0, a);
  EXPECT_EQ(context->showAutomationControls, 1);
  BusCommand_Execute(ctx, nullptr, CMD_BUS_HIDE_IN_MIXER, 0, a);
  EXPECT_EQ(context->hiddenInMixer, 1);
  // The multipurpose slider sends bus A to bus B.
  BusCommand_Execute(ctx, nullptr, CMD_TRACK_MULTIPURPOSE_FIRST + kBusSliderBusSend + 1, 0, a);
  EXPECT_EQ(Header(a).sliderMode, kBusSliderBusSend + 1);
  // The keyframe toggle of the video bus row and its multipurpose choice.
  BusRows_State(ctx)->hitVideo = TRUE;
  BusCommand_Execute(ctx, nullptr, CMD_TRACK_MULTIPURPOSE_FIRST + kVideoBusSupersampling, 0, nullptr);
  EXPECT_EQ(BusRows_State(ctx)->videoMultiMode, kVideoBusSupersampling);
  BusCommand_Execute(ctx, nullptr, kBusPartMinimize, 0, nullptr);
  EXPECT_TRUE(Project_IsVideoBusHeaderMinimized(project));
  EXPECT_EQ(BusRows_RowHeight(ctx, 0), kBusRowMinimized);
  // With the envelope tool a click in a bus row makes its envelopes the tool's.
  BusRows_State(ctx)->hitVideo = FALSE;
  TrackView_SetEditTool(ctx, kToolEnvelope);
  BusRowsPane_LayoutRows(ctx);  // the rows as the minimised video row left them
  const BusRowRecord* record = Record(Bus(1));
  ClickAt(POINT{ctx->panes[kPaneBusRows]->rect.left + 200, (record->rowRect.top + record->controlsBottom) / 2});
  EXPECT_EQ(TrackView_GetCurrentEnvelopeList(ctx), &Context(Bus(1))->envelopes);
  TrackView_SetEditTool(ctx, kToolNormal);
  // An unknown command is left to the caller.
  EXPECT_EQ(BusCommand_Execute(ctx, nullptr, CMD_EDIT_CUT, 0, a), 1);
}

// The video bus row's sliders with their automation view on: beside their
// labels they give no tip; once the list is too narrow for the labels, the
// fade slider shows the fade's label and value at once under the pointer and
// the multipurpose slider the parameter it shows.
TEST_F(BusRowsTest, VideoBusSlidersWithoutTheirLabelsShowTheirValuesAtOnce) {
  const KeptListPrefs keep;
  project->videoBusRow.showAutomationControls = 1;
  TrackView_SetTrackListWidth(ctx, 300);
  Pump();
  BusHeaderArea_LayoutHeaders(ctx);
  const VideoBusHeaderState& h = BusRows_State(ctx)->video;
  ASSERT_TRUE(Shown(h.fadeLabel) && Shown(h.fadeSlider.rect)) << "no fade row with its label at this width";
  Mouse(WM_MOUSEMOVE, Centre(h.fadeSlider.rect).x, Centre(h.fadeSlider.rect).y);
  EXPECT_FALSE(ctx->trackingToolAdded) << "a slider beside its label showed a value";
  int width = 300;
  for (; width > 60 && Shown(h.fadeLabel); width -= 10) {
    TrackView_SetTrackListWidth(ctx, width);
    Pump();
    BusHeaderArea_LayoutHeaders(ctx);
  }
  ASSERT_FALSE(Shown(h.fadeLabel)) << "no list width collapses the fade's label";
  ASSERT_TRUE(Shown(h.fadeSlider.rect) && Shown(h.multiSlider.rect));
  wchar_t expected[128] = L"";
  struct Case {
    RECT slider;
    int32_t mode;
  } const cases[] = {{h.fadeSlider.rect, kVideoBusFade}, {h.multiSlider.rect, BusRows_State(ctx)->videoMultiMode}};
  for (const Case& c : cases) {
    Mouse(WM_MOUSEMOVE, Centre(c.slider).x, Centre(c.slider).y);
    VideoBusControl_FormatLabelValue(ctx, c.mode, expected, 128);
    EXPECT_TRUE(ctx->trackingToolAdded) << "mode " << c.mode << ": the value did not show at once";
    EXPECT_STREQ(ctx->trackingText, expected) << "mode " << c.mode;
    EXPECT_TRUE(EqualRect(&ctx->tooltipHideRect, &c.slider)) << "mode " << c.mode << ": the tip would outlive the slider";
  }
  project->videoBusRow.showAutomationControls = 0;
}

// The video bus's bypass button: a click switches the active video context's
// bypass of the output effects and envelopes on, the button shows it latched,
// a second click switches it off; no undo step counts it.
TEST_F(BusRowsTest, TheVideoBusBypassButtonSwitchesTheContextsBypass) {
  BusHeaderArea_LayoutHeaders(ctx);
  const RECT button = BusRows_State(ctx)->video.bypassButton;
  ASSERT_TRUE(Shown(button));
  const RECT mute = BusRows_State(ctx)->video.muteButton;
  EXPECT_LE(mute.right, button.left) << "mute sits left of the bypass button";
  EXPECT_EQ(HitAt(Centre(button)), ListPart(kBusPartBypass));
  wchar_t tip[256] = L"";
  RECT element{};
  EXPECT_EQ(VideoBusHeader_PartAt(ctx, Centre(button).x, Centre(button).y, &element, tip, 256), kBusPartBypass);
  EXPECT_STREQ(tip, QzGetString(nullptr, 16458));
  const int context = Project_GetActiveVideoContext(project, FALSE);
  const int steps = UndoSteps();
  ASSERT_FALSE(Project_IsVideoBusBypassed(project, context));
  ClickAt(Centre(button));
  EXPECT_TRUE(Project_IsVideoBusBypassed(project, context));
  EXPECT_EQ(UndoSteps(), steps);
  if (const char* path = std::getenv("TAVRO_VIDEO_BYPASS_SHOT")) SaveStripBitmap(window, path);
  // Dragged off before the release: nothing.
  Press(Centre(button));
  MoveHeld(POINT{button.left - 40, Centre(button).y});
  Release(POINT{button.left - 40, Centre(button).y});
  EXPECT_TRUE(Project_IsVideoBusBypassed(project, context));
  ClickAt(Centre(BusRows_State(ctx)->video.bypassButton));
  EXPECT_FALSE(Project_IsVideoBusBypassed(project, context));
  // The command on an audio bus is left to the caller.
  EXPECT_EQ(BusCommand_Execute(ctx, nullptr, kBusPartBypass, 0, Bus(0)), 1);
  EXPECT_FALSE(Project_IsVideoBusBypassed(project, context));
}

// A port command routes a bus, the master or the video bus to that output
// port in one undo step that gives the routing back; the port it already
// goes to adds no step, and an FX send is left to the caller.
TEST_F(BusRowsTest, PortCommandsRouteTheRowsBusToAnOutputPort) {
  MixerChannel* a = Bus(0);
  const int32_t before = Project_GetBusOutputAssignment(project, a);
  ASSERT_EQ(before, static_cast<int32_t>(kMixerRouteToBus));
  const int steps = UndoSteps();
  EXPECT_EQ(BusCommand_Execute(ctx, nullptr, CMD_OUTPUT_TARGET_FIRST + 1, 0, a), 0);
  EXPECT_EQ(Project_GetBusOutputAssignment(project, a), 1);
  EXPECT_EQ(UndoSteps(), steps + 1);
  EXPECT_EQ(BusCommand_Execute(ctx, nullptr, CMD_OUTPUT_TARGET_FIRST + 1, 0, a), 0);
  EXPECT_EQ(UndoSteps(), steps + 1) << "already there";
  Undo();
  EXPECT_EQ(Project_GetBusOutputAssignment(project, a), before);
  const struct {
    MixerChannel* bus;
    const char* name;
  } rows[] = {{Master(), "master"}, {Project_GetVideoBus(project), "video bus"}};
  for (const auto& row : rows) {
    ASSERT_NE(row.bus, nullptr) << row.name;
    const int count = UndoSteps();
    EXPECT_EQ(BusCommand_Execute(ctx, nullptr, CMD_OUTPUT_TARGET_FIRST + 1, 0, row.bus), 0) << row.name;
    EXPECT_EQ(Project_GetBusOutputAssignment(project, row.bus), 1) << row.name;
    if (row.bus != Project_GetVideoBus(project)) EXPECT_EQ(UndoSteps(), count + 1) << row.name;
  }
  MixerChannel* send = nullptr;
  ASSERT_EQ(engine_->CreateFxSend(kMixerRouteToBus, &send), S_OK);
  EXPECT_EQ(BusCommand_Execute(ctx, nullptr, CMD_OUTPUT_TARGET_FIRST + 1, 0, send), 1);
  send->Release();
}

// The input port commands give an input bus a stereo pair, one channel of a
// pair or no port, one undo step each; a plain bus is left to the caller.
TEST_F(BusRowsTest, InputPortCommandsRouteAnInputBus) {
  MixerChannel* input = nullptr;
  ASSERT_EQ(engine_->CreateInputBus(static_cast<int32_t>(kMixerRouteToBus), -2, &input), S_OK);
  input->Release();  // the engine keeps it
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  ASSERT_GE(Project_GetInputPortCount(project), 2);
  const struct {
    UINT command;
    int32_t port, mode;
  } cases[] = {
      {CMD_BUS_INPUT_STEREO_FIRST + 1, 1, 3},
      {CMD_BUS_INPUT_MONO_FIRST + 1, 0, 2},  // the right channel of port 0
      {CMD_BUS_INPUT_MONO_FIRST + 2, 1, 1},  // the left channel of port 1
      {CMD_BUS_INPUT_NONE, -1, -1},
  };
  for (const auto& c : cases) {
    const int steps = UndoSteps();
    EXPECT_EQ(BusCommand_Execute(ctx, nullptr, c.command, 0, input), 0) << c.command;
    int32_t mode = 0;
    const int32_t port = Project_GetChannelInputPort(project, input, nullptr, &mode);
    if (c.port >= 0) {
      EXPECT_EQ(port, c.port) << c.command;
      EXPECT_EQ(mode, c.mode) << c.command;
    } else {
      EXPECT_LT(port, 0) << c.command;
    }
    EXPECT_EQ(UndoSteps(), steps + 1) << c.command;
    EXPECT_EQ(BusCommand_Execute(ctx, nullptr, c.command, 0, input), 0) << c.command;
    EXPECT_EQ(UndoSteps(), steps + 1) << "again: " << c.command;
  }
  Undo();
  int32_t mode = 0;
  EXPECT_EQ(Project_GetChannelInputPort(project, input, nullptr, &mode), 1);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(BusCommand_Execute(ctx, nullptr, CMD_BUS_INPUT_STEREO_FIRST, 0, Bus(0)), 1);
}

// A dB text read for a value box: the current value is the default, the range
// -60.1 dB .. the limit, tenths rounded half up; no change, no write.
TEST(BusTypedValue, TextsBecomeTenthsWithinTheLimits) {
  const struct {
    const wchar_t* text;
    int32_t current, limit;
    bool changes;
    int32_t tenths;
  } cases[] = {
      {L"-6", 0, 120, true, -60},       {L" 3.5 ", 0, 120, true, 35},   {L"1.25", 0, 120, true, 13},
      {L"+20", 0, 120, true, 120},      {L"20", 0, 60, true, 60},       {L"-70", 0, 120, true, -601},
      {L"-70", -600, 120, false, 0},    {L"", -30, 120, false, 0},      {L"loud", -30, 120, false, 0},
      {L"-3.0", -30, 120, false, 0},
  };
  for (const auto& c : cases) {
    int32_t tenths = 12345;
    EXPECT_EQ(BusControl_TypedTenths(c.text, c.current, c.limit, true, &tenths), c.changes) << std::wstring(c.text).size();
    if (c.changes) EXPECT_EQ(tenths, c.tenths) << c.current;
  }
}

// A double click on the volume value box opens an edit box; Enter writes the
// typed dB in one undo step that gives the bus back, Escape writes nothing;
// a click on the send label types the send level of the multipurpose slider.
TEST_F(BusRowsTest, TypedVolumesAndSendLevelsAreOneUndoStepEach) {
  MixerChannel* a = Bus(0);
  const BusHeader& h = Header(a);
  ASSERT_TRUE(Shown(h.volumeText));
  const std::string before = BusBytes(a);
  const int steps = UndoSteps();
  auto openBox = [&](POINT at, bool twice) -> HWND {
    Press(at);
    Release(at);
    if (twice) {
      Mouse(WM_LBUTTONDBLCLK, at.x, at.y, MK_LBUTTON);
      Release(at);
    }
    return FindWindowExW(window, nullptr, L"EDIT", nullptr);
  };
  auto type = [&](HWND edit, const wchar_t* text, WPARAM key) {
    SetWindowTextW(edit, text);
    SendMessageW(edit, WM_KEYDOWN, key, 0);
    Pump();
  };
  HWND edit = openBox(Centre(h.volumeText), true);
  ASSERT_NE(edit, nullptr);
  wchar_t shown[64] = L"";
  GetWindowTextW(edit, shown, 64);
  EXPECT_EQ(std::wstring(shown), L"0.0 dB") << "the box starts with the value";
  type(edit, L"-6", VK_RETURN);
  EXPECT_FALSE(IsWindow(edit)) << "Enter closes the box";
  EXPECT_EQ(BusHeader_SliderValue(Context(a), Header(a), kBusPartFader), -60);
  EXPECT_EQ(UndoSteps(), steps + 1);
  // Escape: nothing written.
  edit = openBox(Centre(Header(a).volumeText), true);
  ASSERT_NE(edit, nullptr);
  type(edit, L"-20", VK_ESCAPE);
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_EQ(BusHeader_SliderValue(Context(a), Header(a), kBusPartFader), -60);
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_TRUE(BusBytes(a) == before) << "the typed volume undid";
  // The send to bus B, typed into the multipurpose slider's label.
  BusCommand_Execute(ctx, nullptr, CMD_TRACK_MULTIPURPOSE_FIRST + kBusSliderBusSend + 1, 0, a);
  TrackView_SetBusRowHeight(ctx, a, 0, 3 * BusRows_RowHeight(ctx, RowOf(a)), FALSE);
  TrackView_RelayoutPanes(ctx);
  Pump();
  BusHeaderArea_LayoutHeaders(ctx);
  ASSERT_TRUE(Shown(Header(a).sliderLabel));
  const int32_t sendBefore = BusHeader_SliderValue(Context(a), Header(a), kBusPartMultiSlider);
  edit = openBox(Centre(Header(a).sliderLabel), false);
  ASSERT_NE(edit, nullptr);
  type(edit, L"-12.5", VK_RETURN);
  EXPECT_EQ(BusHeader_SliderValue(Context(a), Header(a), kBusPartMultiSlider), -125);
  EXPECT_NE(sendBefore, -125);
}


// The toggle at the right of the multipurpose slider's row moves the send it
// shows to the other side of the bus's fader on a click released over it, in
// one undo step each; undo and redo give the bus back byte for byte. The
// toggle is up and "Pre" before the fader, down and "Post" after it.
TEST_F(BusRowsTest, TheSendToggleMovesTheSlidersSendAcrossTheFaderInOneStep) {
  MixerChannel* a = Bus(0);
  BusCommand_Execute(ctx, nullptr, CMD_TRACK_MULTIPURPOSE_FIRST + kBusSliderBusSend + 1, 0, a);  // the send to B
  TrackView_SetBusRowHeight(ctx, a, 0, 3 * BusRows_RowHeight(ctx, RowOf(a)), FALSE);
  TrackView_RelayoutPanes(ctx);
  Pump();
  const BusHeader& h = Header(a);
  ASSERT_TRUE(Shown(h.sendPlacement));
  EXPECT_TRUE(h.sendPlacementNoLabel) << "this header has room for the button alone";
  EXPECT_LE(h.slider.rect.right, h.sendPlacement.left) << "the slider ends before the toggle";
  const int32_t busB = Bus(1)->GetIndex();
  auto tip = [&] {
    wchar_t text[128] = L"";
    RECT element{};
    const POINT at = Centre(Header(a).sendPlacement);
    EXPECT_EQ(BusHeader_PartAt(ctx, Context(a), Record(a), at.x, at.y, &element, text, 128), kBusPartSendPlacement);
    return std::wstring(text);
  };
  EXPECT_EQ(HitAt(Centre(h.sendPlacement)), ListPart(kBusPartSendPlacement));
  EXPECT_FALSE(Channel_GetSendPrePost(a, kMixerBus, busB)) << "a send starts after the fader";
  EXPECT_EQ(tip(), L"Post volume send");
  const std::string before = BusBytes(a);
  const int steps = UndoSteps();
  ClickAt(Centre(Header(a).sendPlacement));
  EXPECT_TRUE(Channel_GetSendPrePost(a, kMixerBus, busB));
  EXPECT_EQ(UndoSteps(), steps + 1);
  EXPECT_EQ(tip(), L"Pre volume send");
  if (const char* path = std::getenv("TAVRO_BUS_SEND_SHOT")) SaveStripBitmap(window, path);
  const std::string pre = BusBytes(a);
  EXPECT_FALSE(pre == before);
  // Pressed and dragged off before the release: nothing.
  const POINT at = Centre(Header(a).sendPlacement);
  Press(at);
  MoveHeld(POINT{at.x, at.y + 40});
  Release(POINT{at.x, at.y + 40});
  EXPECT_TRUE(Channel_GetSendPrePost(a, kMixerBus, busB));
  EXPECT_EQ(UndoSteps(), steps + 1);
  // Back after the fader, a second step.
  ClickAt(Centre(Header(a).sendPlacement));
  EXPECT_FALSE(Channel_GetSendPrePost(a, kMixerBus, busB));
  EXPECT_EQ(UndoSteps(), steps + 2);
  Undo();
  EXPECT_TRUE(BusBytes(a) == pre) << "the first undo gives the pre-volume send back";
  Undo();
  EXPECT_TRUE(BusBytes(a) == before) << "the second the bus as it was";
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditRedo, 1)));
  EXPECT_TRUE(BusBytes(a) == pre) << "redo places the send before the fader again";
  EXPECT_TRUE(Channel_GetSendPrePost(a, kMixerBus, busB));
  // The toggle commands of the sliders a bus header has not got are left to the caller.
  EXPECT_EQ(BusCommand_Execute(ctx, nullptr, kBusPartSendPlacement + 1, 0, a), 1);
  EXPECT_TRUE(Channel_GetSendPrePost(a, kMixerBus, busB));
  // Wider headers show the toggle's text, narrower ones no toggle.
  BusRowRecord* record = Record(a);
  const RECT rect = record->header.rect;
  const struct {
    int width;
    bool shown, text;
  } widths[] = {{600, true, true}, {rect.right - rect.left, true, false}, {150, false, false}};
  for (const auto& w : widths) {
    BusHeader_Layout(ctx, Context(a), record, RECT{rect.left, rect.top, rect.left + w.width, rect.bottom});
    const BusHeader& laid = record->header;
    EXPECT_EQ(Shown(laid.sendPlacement), w.shown) << w.width;
    if (!w.shown) continue;
    EXPECT_EQ(laid.sendPlacementNoLabel == FALSE, w.text) << w.width;
    EXPECT_EQ(laid.sendPlacement.right, laid.rect.right - (Shown(laid.outputMeter) ? 13 : 0)) << w.width;
    EXPECT_LE(laid.slider.rect.right, laid.sendPlacement.left) << w.width;
  }
}

// A bus's envelope list has no end (it is never given a length): its points
// are drawn at their own times, the last one is dragged later, and a run of
// points moved later stays in order after the points before it.
TEST_F(BusRowsTest, ABusEnvelopesPointsShowAndMoveAtTheirOwnTimes) {
  constexpr int64_t kBusRowsSecond = 10000000;
  for (MixerChannel* bus : {Bus(0), Master()}) {
    SCOPED_TRACE(bus == Master() ? "master" : "bus A");
    ASSERT_EQ(BusCommand_Execute(ctx, nullptr, CMD_INSERT_ENVELOPE_TRACK_VOLUME, 1, bus), 0);
    EnvelopeList* list = &Context(bus)->envelopes;
    Envelope* volume = EnvelopeList_Find(list, kEnvVolume);
    ASSERT_NE(volume, nullptr);
    ASSERT_GE(Envelope_InsertPoint(list, volume, 1 * kBusRowsSecond, 0.5f, TRUE), 0);
    ASSERT_GE(Envelope_InsertPoint(list, volume, 3 * kBusRowsSecond, 0.25f, TRUE), 0);
    ASSERT_EQ(Envelope_PointCount(volume), 3);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump();
    int x = 0, y = 0;
    EnvelopeList_PointToPixel(list, volume, 2, &x, &y, TRUE);
    const int at3s = BusRowsPane_TimeToX(ctx, 3 * kBusRowsSecond), at4s = BusRowsPane_TimeToX(ctx, 4 * kBusRowsSecond);
    EXPECT_NEAR(x, at3s, 1) << "the 3 s point is drawn away from its time";
    Press(POINT{at3s, y});
    for (int step = 1; step <= 4; ++step) MoveHeld(POINT{at3s + (at4s - at3s) * step / 4, y});
    Release(POINT{at4s, y});
    ASSERT_EQ(Envelope_PointCount(volume), 3);
    const int64_t dragged = Envelope_Points(volume)[2].time;
    EXPECT_NEAR(static_cast<double>(dragged), 4.0 * kBusRowsSecond, kBusRowsSecond / 10.0) << "the drag left the point";
    list->currentEnvelope = 0;
    list->selectedFirst = 1;
    list->selectedCount = 1;
    EXPECT_EQ(Envelope_MoveSelectedPoints(list, volume, kBusRowsSecond / 2, 0.0, 0.5, TRUE), 1);
    const tQZENVELOPE_PT* points = Envelope_Points(volume);
    EXPECT_EQ(points[0].time, 0);
    EXPECT_EQ(points[1].time, 3 * kBusRowsSecond / 2);
    EXPECT_EQ(points[2].time, dragged);
  }
}


// A drag in a bus row's band from the edit cursor's line, with the option to
// drag the edit cursor, moves the cursor and draws no selection; with the
// option off, or from elsewhere, it draws a time selection from the press; a
// drag from an edge of a selection moves that edge and keeps the other.
TEST_F(BusRowsTest, ADragFromTheCursorLineOrASelectionsEdgeMovesThemAsTheOptionSays) {
  constexpr int64_t kCursorAt = 2 * kSecond;
  constexpr int kDragBy = 120;       // pixels right of the press
  constexpr int kAwayFromLine = 40;  // pixels: well off the cursor line
  struct Case {
    const char* what;
    int32_t option;          // the "drag the edit cursor" option
    int64_t selection;       // the selection's length at the press, from the cursor
    int pressOffset;         // pixels from the cursor's line (or the selection's end)
    bool cursorMoves;        // the cursor goes where it is let go, no selection
    bool keepsStart;         // the selection keeps the cursor's end and moves the other
  };
  const Case cases[] = {
      {"option on, the cursor line", 1, 0, 0, true, false},
      {"option off, the cursor line", 0, 0, 0, false, false},
      {"option on, away from the line", 1, 0, kAwayFromLine, false, false},
      {"option on, a selection's end edge", 1, 3 * kSecond, 0, false, true},
  };
  AddEvent(0, 0, 8 * kSecond);
  ASSERT_EQ(Project_UpdateLength(project, TRUE, FALSE), S_OK);
  g_appPrefs.editing.enableSnapping = 0;
  const BusRowRecord* record = Record(Bus(0));
  ASSERT_NE(record, nullptr);
  const int y = (record->rowRect.top + record->rowRect.bottom) / 2;
  const int64_t pixel = BusRowsPane_PixelsToTime(ctx, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_appPrefs.general.dragEditCursor = c.option;
    TrackView_SetCursorAndSelection(ctx, kCursorAt, c.selection, 0);
    const int from = BusRowsPane_TimeToX(ctx, kCursorAt + c.selection) + c.pressOffset;
    const int to = from + kDragBy;
    const uint32_t part = HitAt(POINT{from, y}) & 0xFFFF;
    if (c.pressOffset == 0 && c.option)
      EXPECT_TRUE(part == kBusRowPartSelectionStart || part == kBusRowPartSelectionEnd) << std::hex << part;
    Press(POINT{from, y});
    for (int step = 1; step <= 4; ++step) MoveHeld(POINT{from + kDragBy * step / 4, y});
    Release(POINT{to, y});
    const int64_t start = std::min(ctx->cursor, ctx->cursor + ctx->selectionLength);
    const int64_t end = std::max(ctx->cursor, ctx->cursor + ctx->selectionLength);
    const int64_t letGo = BusRowsPane_XToTime(ctx, to);
    if (c.cursorMoves) {
      EXPECT_EQ(ctx->selectionLength, 0);
      EXPECT_NEAR(static_cast<double>(ctx->cursor), static_cast<double>(letGo), 2.0 * pixel);
    } else {
      const int64_t kept = c.keepsStart ? kCursorAt : BusRowsPane_XToTime(ctx, from);
      EXPECT_NEAR(static_cast<double>(start), static_cast<double>(kept), 2.0 * pixel);
      EXPECT_NEAR(static_cast<double>(end), static_cast<double>(letGo), 2.0 * pixel);
    }
  }
}

// The right button in a bus row's band lets the strip's selected events go
// and focuses the row; pressed and dragged it draws a time selection from
// the press, and the row's menu opens at the release; a double right press
// with Ctrl selects the project's time. Other tools than the normal and the
// envelope tool keep their own double clicks: a left double click selects
// nothing with them.
TEST_F(BusRowsTest, TheRightButtonInARowLetsEventsGoAndDrawsATimeSelection) {
  constexpr int64_t kLength = 8 * kSecond;
  constexpr int kDragBy = 120;
  QZEVENT* event = AddEvent(0, 0, kLength);
  ASSERT_EQ(Project_UpdateLength(project, TRUE, FALSE), S_OK);
  g_appPrefs.editing.enableSnapping = 0;
  const BusRowRecord* record = Record(Bus(1));
  ASSERT_NE(record, nullptr);
  const int y = (record->rowRect.top + record->rowRect.bottom) / 2;
  const int from = BusRowsPane_TimeToX(ctx, 3 * kSecond), to = from + kDragBy;
  const int64_t pixel = BusRowsPane_PixelsToTime(ctx, 1);
  auto rightGesture = [&](UINT down, WPARAM keys, int letGo) {
    MenuPicker read(0);
    Mouse(WM_MOUSEMOVE, from, y, keys);
    Mouse(down, from, y, keys | MK_RBUTTON);
    for (int step = 1; step <= 4; ++step) Mouse(WM_MOUSEMOVE, from + (letGo - from) * step / 4, y, keys | MK_RBUTTON);
    Mouse(WM_RBUTTONUP, letGo, y, keys);
    Pump();
    return read.Shown();
  };
  {
    SCOPED_TRACE("a right drag");
    TrackView_SetCursorAndSelection(ctx, kSecond, 0, 0);
    TrackView_AddToSelection(ctx, event);
    ASSERT_TRUE(event->flags & kEventSelected);
    EXPECT_TRUE(rightGesture(WM_RBUTTONDOWN, 0, to)) << "no menu at the release";
    EXPECT_FALSE(event->flags & kEventSelected) << "the event stays selected";
    EXPECT_EQ(TrackView_GetFocusedBus(ctx), Bus(1));
    const int64_t start = std::min(ctx->cursor, ctx->cursor + ctx->selectionLength);
    const int64_t end = std::max(ctx->cursor, ctx->cursor + ctx->selectionLength);
    EXPECT_NEAR(static_cast<double>(start), static_cast<double>(BusRowsPane_XToTime(ctx, from)), 2.0 * pixel);
    EXPECT_NEAR(static_cast<double>(end), static_cast<double>(BusRowsPane_XToTime(ctx, to)), 2.0 * pixel);
    EXPECT_EQ(ctx->dragMode, 0);
  }
  {
    SCOPED_TRACE("a right click");
    TrackView_SetCursorAndSelection(ctx, kSecond, 0, 0);
    EXPECT_TRUE(rightGesture(WM_RBUTTONDOWN, 0, from));
    EXPECT_EQ(ctx->cursor, kSecond);
    EXPECT_EQ(ctx->selectionLength, 0);
  }
  {
    SCOPED_TRACE("a double right press with Ctrl");
    strip_input::ScopedModifiers ctrl(false, true);
    TrackView_SetCursorAndSelection(ctx, kSecond, 0, 0);
    EXPECT_TRUE(rightGesture(WM_RBUTTONDBLCLK, MK_CONTROL, from));
    EXPECT_EQ(ctx->cursor, 0);
    EXPECT_EQ(ctx->selectionLength, Project_GetLength(project));
  }
  {
    SCOPED_TRACE("a left double click with the zoom tool");
    TrackView_SetCursorAndSelection(ctx, kSecond, 0, 0);
    TrackView_SetEditTool(ctx, kToolZoom);
    Press(POINT{from, y});
    Release(POINT{from, y});
    Mouse(WM_LBUTTONDBLCLK, from, y, MK_LBUTTON);
    Release(POINT{from, y});
    EXPECT_EQ(ctx->selectionLength, 0);
    TrackView_SetEditTool(ctx, kToolNormal);
    Mouse(WM_LBUTTONDBLCLK, from, y, MK_LBUTTON);
    Release(POINT{from, y});
    EXPECT_EQ(ctx->selectionLength, Project_GetLength(project)) << "the normal tool's double click";
  }
}

// A time selection drawn in a bus row past the event area's right edge
// scrolls the view, and the selection's free end goes along with the view
// while the pointer rests there; the system's cancel of the drag puts back
// the selection of the press.
TEST_F(BusRowsTest, ASelectionDraggedPastTheEdgeFollowsTheScrollingViewAndACancelPutsItBack) {
  constexpr int64_t kLength = 60 * kSecond;
  constexpr int kPastTheEdge = 20;
  constexpr int kScrollTicks = 200;
  constexpr uint32_t kScrollTickMs = 50;
  constexpr int64_t kScrolledAtLeast = 5 * kSecond;  // well past the pointer's overshoot
  AddEvent(0, 0, kLength);
  ASSERT_EQ(Project_UpdateLength(project, TRUE, FALSE), S_OK);
  TrackView_SetTimelineLength(ctx, kLength);
  g_appPrefs.editing.enableSnapping = 0;
  const BusRowRecord* record = Record(Bus(0));
  ASSERT_NE(record, nullptr);
  const int y = (record->rowRect.top + record->rowRect.bottom) / 2;
  const TrackViewPane& area = *ctx->panes[kPaneEventArea];
  const int right = area.rect.left + area.width - 1;
  const int from = BusRowsPane_TimeToX(ctx, 2 * kSecond);
  // The scroll's timer, on a clock of the test's.
  static uint32_t now = 0;
  ctx->clock = [] { return now; };
  TrackView_SetCursorAndSelection(ctx, kSecond, 0, 0);
  Press(POINT{from, y});
  for (int x = from + 40; x < right; x += 40) MoveHeld(POINT{x, y});
  const TrackViewPane& rows = *ctx->panes[kPaneBusRows];
  MoveHeld(POINT{std::max<int>(right, rows.rect.left + rows.width) + kPastTheEdge, y});
  const int64_t startBefore = ctx->visibleStart;
  for (int tick = 0; tick < kScrollTicks && ctx->visibleStart <= startBefore + kScrolledAtLeast; ++tick) {
    now += kScrollTickMs;
    SendMessageW(window, WM_TIMER, kTimerAutoScroll, 0);
  }
  ASSERT_GT(ctx->visibleStart, startBefore + kScrolledAtLeast) << "the view did not scroll";
  const int64_t end = std::max(ctx->cursor, ctx->cursor + ctx->selectionLength);
  EXPECT_GE(end, BusRowsPane_XToTime(ctx, right) - BusRowsPane_PixelsToTime(ctx, 40))
      << "the selection's end stayed behind the scrolled view ";
  SendMessageW(window, WM_CANCELMODE, 0, 0);
  EXPECT_EQ(ctx->cursor, kSecond);
  EXPECT_EQ(ctx->selectionLength, 0);
  EXPECT_EQ(ctx->dragMode, 0);
}

// While a bus row has the keys, the track commands of the key map act on
// the focused bus, not on the focus track: mute, solo, rename's neighbours
// aside, the envelope keys, and the track-height keys size the bus rows.
TEST_F(BusRowsTest, TrackKeysActOnTheFocusedBusRowWhileTheBusRowsHaveTheKeys) {
  constexpr WORD kFromKey = 1;
  // The key map sends a key's command to the strip with its key bit.
  auto Key = [&](UINT command) { SendMessageW(window, WM_COMMAND, MAKEWPARAM(command, kFromKey), 0); };
  MixerChannel* a = Bus(0);
  const BusRowRecord* record = Record(a);
  ASSERT_NE(record, nullptr);
  ClickAt(POINT{ctx->panes[kPaneEventArea]->rect.left + 60, (record->rowRect.top + record->rowRect.bottom) / 2});
  ASSERT_EQ(ctx->focusPane, kPaneBusRows);
  ASSERT_EQ(TrackView_GetFocusedBus(ctx), a);
  QZTRACK* track = Track(0);
  const uint32_t trackFlags = track->flags;
  Key(CMD_TRACK_VIEW_TRACK_TOGGLE_MUTE);
  EXPECT_TRUE(a->GetMute()) << "the focused bus is not muted";
  Key(CMD_TRACK_VIEW_TRACK_TOGGLE_SOLO);
  EXPECT_TRUE(a->GetSolo()) << "the focused bus is not soloed";
  EXPECT_EQ(track->flags, trackFlags) << "the focus track took the keys";
  // Shift+V: the volume envelope goes in; V alone only shows it.
  Key(CMD_INSERT_ENVELOPE_TRACK_VOLUME);
  EXPECT_NE(EnvelopeList_Find(&Context(a)->envelopes, 0), nullptr) << "no volume envelope on the bus";
  EXPECT_EQ(EnvelopeList_Count(&track->envelopes), 0) << "the focus track took the envelope";
  // The track-height keys: minimise every bus row, and back.
  Key(CMD_TRACK_VIEW_ZOOM_MIN_TRACK_HEIGHT);
  EXPECT_EQ(BusRows_RowHeight(ctx, RowOf(a)), kBusRowMinimized);
  EXPECT_EQ(BusRows_RowHeight(ctx, RowOf(Bus(1))), kBusRowMinimized);
  Key(CMD_TRACK_VIEW_ZOOM_MIN_TRACK_HEIGHT);
  EXPECT_GT(BusRows_RowHeight(ctx, RowOf(a)), kBusRowMinimized);
  // A single key the strip takes itself: Z, through the key map.
  SendMessageW(window, WM_KEYDOWN, 'Z', 0);
  SendMessageW(window, WM_KEYUP, 'Z', 0);
  EXPECT_FALSE(a->GetMute()) << "Z did not unmute the focused bus";
  EXPECT_EQ(track->flags, trackFlags) << "the focus track took Z";
}

}  // namespace

// The video bus row's fade slider dragged from its thumb in the middle (no
// fade) to the right fades the output toward its first colour, as far as the
// thumb went, in each automation state a new project may start in.
TEST_F(BusRowsTest, TheVideoBusFadeSliderDraggedFadesTheOutput) {
  CAutomationInterface* automation = Project_GetVideoBusAutomation(project);
  ASSERT_NE(automation, nullptr);
  project->videoBusRow.showAutomationControls = 1;
  struct Case {
    int32_t state;
    bool follows;
  } const cases[] = {{kAutomationOff, true}, {kAutomationWrite, true}, {kAutomationRead, false}};
  for (const Case& c : cases) {
    automation->SetAutomationState(c.state, FALSE);
    automation->StoreValue(kParamFadeToColor, 0, 0, 0.0f);
    BusHeaderArea_LayoutHeaders(ctx);
    const RECT slider = BusRows_State(ctx)->video.fadeSlider.rect;
    ASSERT_TRUE(Shown(slider));
    const POINT from = Centre(slider);
    const POINT to{slider.left + 3 * (slider.right - slider.left) / 4, from.y};
    Press(from);
    MoveHeld(POINT{(from.x + to.x) / 2, from.y});
    MoveHeld(to);
    Release(to);
    const float amount = automation->GetValue(kParamFadeToColor, 0);
    if (c.follows) {
      EXPECT_GT(amount, 0.3f) << "state " << c.state;
      EXPECT_LT(amount, 0.7f) << "state " << c.state;
    } else {
      EXPECT_EQ(amount, 0.0f) << "state " << c.state << ": a read-only slider moved";
    }
  }
  automation->SetAutomationState(kAutomationOff, FALSE);
  project->videoBusRow.showAutomationControls = 0;
}

// The video bus row's two sliders, both shown, share one span at every list
// width: the fade slider's and the multipurpose slider's thumbs line up.
TEST_F(BusRowsTest, TheVideoBusSlidersShareOneSpan) {
  const KeptListPrefs keep;
  project->videoBusRow.showAutomationControls = 1;
  const int widths[] = {300, 200, 140, 90};
  int both = 0;
  for (int width : widths) {
    TrackView_SetTrackListWidth(ctx, width);
    Pump();
    BusHeaderArea_LayoutHeaders(ctx);
    const VideoBusHeaderState& h = BusRows_State(ctx)->video;
    if (!Shown(h.fadeSlider.rect) || !Shown(h.multiSlider.rect)) continue;
    ++both;
    EXPECT_EQ(h.fadeSlider.rect.left, h.multiSlider.rect.left) << "width " << width;
    EXPECT_EQ(h.fadeSlider.rect.right, h.multiSlider.rect.right) << "width " << width;
  }
  EXPECT_GT(both, 0) << "no width showed both sliders";
  project->videoBusRow.showAutomationControls = 0;
}

// The video bus row's label column holds its own texts whole: at a wide list
// the fade label fits the fade's widest text and the selector box the motion
// blur's and supersampling's with room for the arrow.
TEST_F(BusRowsTest, TheVideoBusLabelColumnHoldsTheRowsOwnTexts) {
  const KeptListPrefs keep;
  project->videoBusRow.showAutomationControls = 1;
  TrackView_SetTrackListWidth(ctx, 400);
  Pump();
  BusHeaderArea_LayoutHeaders(ctx);
  const VideoBusHeaderState& h = BusRows_State(ctx)->video;
  ASSERT_TRUE(Shown(h.fadeLabel) && Shown(h.selectorBox));
  HDC dc = GetDC(nullptr);
  HGDIOBJ oldFont = SelectObject(dc, QzGetUIFont(100));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  struct Case {
    int32_t mode;
    const RECT* box;
    int arrow;
  } const cases[] = {{kVideoBusFade, &h.fadeLabel, 0},
                     {kVideoBusMotionBlur, &h.selectorBox, 2 * metrics.tmHeight},
                     {kVideoBusSupersampling, &h.selectorBox, 2 * metrics.tmHeight}};
  for (const Case& c : cases) {
    wchar_t text[128] = L"";
    VideoBusControl_FormatLabelValue(ctx, c.mode, text, 128, true);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text, lstrlenW(text), &extent);
    EXPECT_GE(c.box->right - c.box->left, extent.cx + c.arrow) << "mode " << c.mode << ": its text is cut";
  }
  SelectObject(dc, oldFont);
  ReleaseDC(nullptr, dc);
  project->videoBusRow.showAutomationControls = 0;
}
