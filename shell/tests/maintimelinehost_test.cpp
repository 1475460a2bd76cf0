// The main timeline's host and transport tables in the frame, slot by slot:
// each slot is reached through the strip as the program reaches it (a window
// message to the strip or the strip operation that calls it) and its effect
// is checked where the user meets it: the time display, the transport, the
// focus track, the menus' refresh, the tooltip text, the rate controls.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <functional>
#include <string>

#include "audio/transportclient.h"
#include "audio/transportoperations.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/markers.h"
#include "model/core/project.h"
#include "model/lifecycle/tracklifecycle.h"
#include "shell/app/palette.h"
#include "shell/tests/frametransportfixture.h"
#include "shell/transport/maintimelinehost.h"
#include "shell/transport/maintransport.h"
#include "shell/transport/timedisplay.h"
#include "timeline/edit/timelinerouting.h"
#include "timeline/headers/playrate.h"
#include "timeline/headers/tracklist.h"
#include "timeline/view/layout/timerulertext.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/trackviewplayback.h"
#include "timeline/view/layout/trackviewselection.h"
#include "timeline/view/trackviewwindow.h"
#include "ui/toolbars/commandbuttons.h"

namespace hosttext {
// Each wide character is cut to one char, so this only suits the plain digits and signs of time
// texts; the tests use it just for failure messages.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }
}  // namespace hosttext

namespace {

// The loop the loop-changed case sets while playing.
int64_t g_newLoopLength = 0;

class MainTimelineHostTest : public framefixture::FrameTransportFixture {
 protected:
  // A fatal failure in the base SetUp only returns from that function, so it is asked for here
  // before the strip is touched. The time display has to run before a case reads its pane, and the
  // tone track gives the transport something to play.
  void SetUp() override {
    FrameTransportFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(S_OK, TimeDisplay_Start());
    ASSERT_NE(Strip(), nullptr);
    ASSERT_NE(Strip()->window, nullptr);
    ASSERT_NE(ToneTrack(10 * int64_t(kRate)), nullptr);
  }
  void TearDown() override {
    // The time display is stopped first, while the frame and the transport of the base fixture
    // still stand.
    TimeDisplay_Stop();
    FrameTransportFixture::TearDown();
  }

 public:
  // What the slot cases use.
  using FrameTransportFixture::Playing;
  using FrameTransportFixture::PumpBlocks;
  using FrameTransportFixture::Stopped;
  using FrameOnTransportTest::project;
  using FrameOnTransportTest::Pump;
  using FrameOnTransportTest::StopTransport;
  using FrameOnTransportTest::Strip;
  // Without a pane this gives a text that no time can equal, so a case fails with a readable
  // message and does not read through a null pane.
  std::wstring Shown() {
    return TimeDisplay_GetPane() ? std::wstring(TimeDisplay_GetPane()->timeText) : std::wstring(L"<no pane>");
  }
  // Formats with the strip's own time format, so an expected text follows whatever format the
  // strip is in and no case has to fix one.
  std::wstring TextOf(int64_t time) {
    wchar_t text[64];
    QzNanoTimeToText(&Strip()->timeFormat, time, text, 64);
    return text;
  }
  // Sends and does not post: the strip's handler has run and its result is known when this
  // returns.
  LRESULT Send(UINT message, WPARAM wparam, LPARAM lparam) { return SendMessageW(Strip()->window, message, wparam, lparam); }
};

// One slot: how the strip reaches it and what the user then sees.
struct SlotCase {
  const char* slot;
  // Brings the slot about. It gets the fixture by pointer, which is why the helpers above are
  // public: protected ones could not be reached through a base class pointer from a test's body.
  std::function<void(MainTimelineHostTest*)> act;
  // Judges the effect after the test has pumped once more. It may also do the sending itself
  // (help, palette) and stop the transport for the next case.
  std::function<::testing::AssertionResult(MainTimelineHostTest*)> seen;
};

// In the audio CD time the time display shows the CD track that holds the
// cursor and the distance from its start.
TEST_F(MainTimelineHostTest, TheTimeDisplayShowsTheCdTrackInTheCdTime) {
  _qzmarker tracks[2] = {};
  tracks[0].position = 2 * kSecond, tracks[0].length = 3 * kSecond, tracks[0].flags = QZMARKER_F_REGION;
  tracks[1].position = 5 * kSecond, tracks[1].length = 5 * kSecond, tracks[1].flags = QZMARKER_F_REGION;
  // The list holds pointers to markers, so its item size is that of a pointer and not that of a
  // marker.
  _qzmarker* entries[2] = {&tracks[0], &tracks[1]};
  tQZLIST layout{2, static_cast<int32_t>(sizeof(_qzmarker*)), entries};
  // The project's CD layout for the test; the CD bar shows it.
  struct Lend {
    TrackViewContext* strip;
    tQZLIST* own;
    // Runs however the test is left. The guard is declared after the markers and the list, so it
    // is destroyed before them: the project has its own layout back, and the marker lists are
    // rebuilt from it, while the borrowed ones still exist.
    ~Lend() {
      strip->project->cdTracks = own;
      TrackView_RebuildMarkerLists(strip);
    }
  } lend{Strip(), Strip()->project->cdTracks};
  Strip()->project->cdTracks = &layout;
  TrackView_RebuildMarkerLists(Strip());
  // The ruler in the CD time (the test's strip is too low for the CD bar,
  // without which the ruler's command keeps its format).
  const int32_t format = Strip()->timeFormat.timeFormat;
  Strip()->timeFormat.timeFormat = kTimeFormatCdTime;
  // The tracks run from 2 to 5 s and from 5 to 10 s. A cursor at 1 s lies before the first, so its
  // distance of one second shows with a minus. At 7.5 s it is 2.5 s into the second, and half a
  // second of the 75 CD frames is 37, the fraction dropped. At 3 s it is one second into the
  // first.
  const struct {
    int64_t cursor;
    const wchar_t* shown;
  } cases[] = {{kSecond, L"01-00:01:00"}, {7 * kSecond + kSecond / 2, L"02+00:02:37"}, {3 * kSecond, L"01+00:01:00"}};
  for (const auto& c : cases) {
    TrackView_SetCursorAndSelection(Strip(), c.cursor, 0, 0);
    // The display need not follow within the call that sets the cursor, so the test pumps until
    // the text matches.
    EXPECT_TRUE(Pump([&] { return Shown() == c.shown; })) << "cursor at " << c.cursor << ": "
                                                           << hosttext::Narrow(Shown());
  }
  Strip()->timeFormat.timeFormat = format;
}

// The cases run in the order listed on one strip and inherit what earlier ones left: the cursor at
// 60 s, the second track, the halved normal rate. A case that depends on such a state sets it
// itself first.
TEST_F(MainTimelineHostTest, EverySlotReachesItsHandlerThroughTheStrip) {
  const TrackViewHost* host = MainTimeline_HostTable();
  ASSERT_NE(host, nullptr);
  const TrackViewTransport* transport = MainTimeline_TransportTable();
  // Every slot the main timeline lists has its handler.
  for (const auto& [name, present] : std::initializer_list<std::pair<const char*, bool>>{
           {"help", host->OnHelp != nullptr},
           {"command", host->OnCommand != nullptr},
           {"app command", host->OnAppCommand != nullptr},
           {"notify", host->OnNotify != nullptr},
           {"edit message", host->OnEditMessage != nullptr},
           {"palette", host->OnPalette != nullptr},
           {"owner draw", host->OnOwnerDraw != nullptr},
           {"controller", host->OnPrivate != nullptr},
           {"focus pane", host->OnFocusPane != nullptr},
           {"cursor changed", host->OnCursorSet != nullptr},
           {"loop changed", host->OnLoopChanged != nullptr},
           {"position format", host->GetDisplayState != nullptr},
           {"transport play", transport->Play != nullptr},
           {"transport stop", transport->Stop != nullptr},
           {"transport playback changed", transport->PlaybackChanged != nullptr},
           {"transport position", transport->GetPosition != nullptr}})
    EXPECT_TRUE(present) << name;

  // Stands outside the table because the notify case writes it in one lambda and reads it in the
  // other. Its 80 characters are the size of szText, so the copy fits.
  wchar_t tooltip[80] = {};
  const SlotCase cases[] = {
      {"cursor changed: the time display and the transport follow a cursor set by the strip",
       [](MainTimelineHostTest* t) { TrackView_SetCursorAndSelection(t->Strip(), 3 * kSecond, 0, 0); },
       [](MainTimelineHostTest* t) -> ::testing::AssertionResult {
         // Checks two followers of one cursor change: the text on display, then the position the
         // transport reports.
         if (t->Shown() != t->TextOf(3 * kSecond))
           return ::testing::AssertionFailure() << "time display shows " << hosttext::Narrow(t->Shown());
         uint32_t format = QZTF_TIME;
         if (TransportClient_GetPositionAs(&format) != 3 * kSecond) return ::testing::AssertionFailure() << "transport";
         return ::testing::AssertionSuccess();
       }},
      {"app command: the media play key plays",
       [](MainTimelineHostTest* t) {
         // The command travels in the high word of lParam; the low word holds the key state, here
         // none. A result of 1 says the message was handled.
         EXPECT_EQ(t->Send(WM_APPCOMMAND, reinterpret_cast<WPARAM>(t->Strip()->window),
                           MAKELPARAM(0, APPCOMMAND_MEDIA_PLAY_PAUSE)),
                   1);
         t->Pump([] { return Playing(); });
       },
       [](MainTimelineHostTest* t) -> ::testing::AssertionResult {
         // The state is noted before the stop, so the transport is at rest for the next case
         // whether or not this one passes.
         const bool playing = Playing();
         t->StopTransport();
         t->Pump([] { return Stopped(); });
         return playing ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "not playing";
       }},
      {"notify: a button's tooltip names its command",
       [&](MainTimelineHostTest* t) {
         NMTTDISPINFOW info{};
         // The strip's own window stands in for the tooltip control; the command is named by
         // idFrom.
         info.hdr.hwndFrom = t->Strip()->window;
         info.hdr.idFrom = CMD_TRANSPORT_PLAY;
         info.hdr.code = TTN_GETDISPINFOW;
         EXPECT_EQ(t->Send(WM_NOTIFY, CMD_TRANSPORT_PLAY, reinterpret_cast<LPARAM>(&info)), 1);
         wcscpy(tooltip, info.szText);
       },
       [&](MainTimelineHostTest*) -> ::testing::AssertionResult {
         const std::wstring expected = Command_GetTooltipText(CMD_TRANSPORT_PLAY);
         // Only the beginning is compared, since the tooltip may go on after the command's text.
         // An empty expectation would match any tooltip, so it counts as a failure.
         if (expected.empty() || std::wstring(tooltip).rfind(expected, 0) != 0)
           return ::testing::AssertionFailure() << "tooltip " << std::string(tooltip, tooltip + wcslen(tooltip));
         return ::testing::AssertionSuccess();
       }},
      {"help: the event area answers with its help topic",
       [](MainTimelineHostTest*) {},
       [](MainTimelineHostTest* t) -> ::testing::AssertionResult {
         // Pane rectangles are in the strip's client coordinates while HELPINFO takes a screen
         // point, hence the conversion of the centre before sending.
         const RECT area = t->Strip()->panes[0]->rect;
         HELPINFO info{};
         info.cbSize = sizeof(info);
         info.iContextType = HELPINFO_WINDOW;
         info.MousePos = POINT{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
         ClientToScreen(t->Strip()->window, &info.MousePos);
         const LRESULT topic = t->Send(WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
         return topic != 0 ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "no help answer";
       }},
      {"palette: the strip realises the program palette",
       [](MainTimelineHostTest*) {},
       [](MainTimelineHostTest* t) -> ::testing::AssertionResult {
         const LRESULT realised = t->Send(WM_QUERYNEWPALETTE, 0, 0);
         // How many colours are realised depends on the display, so the answer is held against a
         // direct call and not against a fixed number.
         const LRESULT direct = App_OnPaletteMessage(t->Strip()->window, WM_QUERYNEWPALETTE, 0);
         return realised == direct ? ::testing::AssertionSuccess()
                                   : ::testing::AssertionFailure() << realised << " colours, the palette gives " << direct;
       }},
      {"controller: the next-track button moves the focus to the next track of the type",
       [](MainTimelineHostTest* t) {
         QZTRACK* second = nullptr;
         // The focus is put on track 0 and a second audio track is added, so that there is a next
         // one to go to: track 1.
         EXPECT_TRUE(SUCCEEDED(Project_AddTrack(&second, t->project, QZTRACK_AUDIO, -1, L"Second", FALSE)));
         t->Strip()->focusTrack = 0;
         EXPECT_EQ(t->Send(kMsgControllerButton, kControllerNextTrack, 0), 1);
       },
       [](MainTimelineHostTest* t) -> ::testing::AssertionResult {
         const int focus = TrackView_GetFocusTrack(t->Strip());
         return focus == 1 ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "focus track " << focus;
       }},
      {"focus pane: moving the keyboard among the panes refreshes the commands' state",
       [](MainTimelineHostTest* t) {
         // Clears just this bit and keeps the word's other requests, so a refresh asked for
         // earlier cannot make the case pass.
         InterlockedAnd(reinterpret_cast<volatile LONG*>(&RefreshFlags[REFRESH_WORD_UI]), ~LONG(REFRESH_UI_COMMAND_STATE));
         // Two moves to different panes: whichever pane had the keyboard before, at least one of
         // them is a real change.
         TrackView_SetFocusPane(t->Strip(), kPaneBusRows);
         TrackView_SetFocusPane(t->Strip(), kPaneEventArea);
       },
       [](MainTimelineHostTest*) -> ::testing::AssertionResult {
         return (RefreshFlags[REFRESH_WORD_UI] & REFRESH_UI_COMMAND_STATE) ? ::testing::AssertionSuccess()
                                                                         : ::testing::AssertionFailure() << "no refresh";
       }},
      {"position format: a time past the project's end is marked",
       [](MainTimelineHostTest* t) { TrackView_SetCursorAndSelection(t->Strip(), 60 * kSecond, 0, 0); },
       [](MainTimelineHostTest* t) -> ::testing::AssertionResult {
         uint32_t word = 0;
         TrackView_GetPositionForDisplay(t->Strip(), &word);
         return (word & kPositionTextPastEnd) ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << word;
       }},
      {"play rate and playback changed: playback runs at the normal rate and the rate controls show it",
       [](MainTimelineHostTest* t) {
         // The previous case left the cursor past the project's end, so playing has to start from
         // 0 again.
         TrackView_SetCursorAndSelection(t->Strip(), 0, 0, 0);
         EXPECT_EQ(S_OK, TrackList_SetNormalRate(t->Strip(), 0.5));
         TrackView_HostPlay(t->Strip(), 0);
         t->Pump([] { return Playing(); });
         // The rate controls may change later than the transport starts, so this waits for their
         // rate to leave 0.
         t->Pump([t] { return TrackList_GetState(t->Strip())->rate != 0.0; });
       },
       [](MainTimelineHostTest* t) -> ::testing::AssertionResult {
         // Both rates are read while playing, because the stop takes the shown rate back to 0. The
         // value 0.5 is exact in binary, so it can be compared without a tolerance.
         const double rate = TransportClient_GetRate();
         const double shown = TrackList_GetState(t->Strip())->rate;
         t->StopTransport();
         t->Pump([] { return Stopped(); });
         t->Pump([t] { return TrackList_GetState(t->Strip())->rate == 0.0; });
         const double after = TrackList_GetState(t->Strip())->rate;
         if (rate != 0.5 || shown != 0.5 || after != 0.0)
           return ::testing::AssertionFailure() << "rate " << rate << ", shown " << shown << ", after the stop " << after;
         return ::testing::AssertionSuccess();
       }},
      {"loop changed: a loop set while playing takes the transport into the new loop",
       [](MainTimelineHostTest* t) {
         // Takes back the rate of 0.5 that the case before set.
         EXPECT_EQ(S_OK, TrackList_SetNormalRate(t->Strip(), 1.0));
         TrackView_SetCursorAndSelection(t->Strip(), 0, 0, 0);
         // Toggled again once the case has been judged, which leaves looping as it was found.
         TrackView_ToggleLoop(t->Strip());
         // The arguments are start and length: this loop runs from 5 to 6 s.
         TrackView_SetLoopRegion(t->Strip(), 5 * kSecond, kSecond);
         TrackView_HostPlay(t->Strip(), 0);
         t->Pump([] { return Playing(); });
         // In the first loop (a looped play starts at the loop's start; a
         // loaded machine may report the position from before it first).
         t->Pump([] {
           uint32_t now = QZTF_TIME;
           return TransportClient_GetPositionAs(&now) >= 5 * kSecond;
         });
         // Playing on outside the first loop, the loop moves to the start and
         // ends a second past where the transport plays now (however
         // far a loaded machine let it get): the transport wraps at its end.
         uint32_t format = QZTF_TIME;
         // A negative position counts as 0. If the transport is at 5.3 s, the new loop runs from 0
         // to 6.3 s, so the play position lies inside it and has a second to go before it wraps.
         const int64_t setAt = std::max<int64_t>(0, TransportClient_GetPositionAs(&format));
         // Kept in a global because the check, a separate lambda, needs the same length.
         g_newLoopLength = setAt + kSecond;
         TrackView_SetLoopRegion(t->Strip(), 0, g_newLoopLength);
         // Until the transport has come round to the loop's start: however
         // slowly a loaded machine plays, it wraps once it reaches the end.
         int64_t last = setAt;
         t->Pump([&last] {
           uint32_t now = QZTF_TIME;
           const int64_t position = TransportClient_GetPositionAs(&now);
           // A wrap is a position below the highest seen so far, such as 0.1 s after 6.2 s.
           // Negative answers are not taken for one, and the maximum below keeps them from
           // lowering the mark.
           const bool wrapped = position >= 0 && position < last;
           last = std::max(last, position);
           return wrapped;
         });
       },
       [](MainTimelineHostTest* t) -> ::testing::AssertionResult {
         uint32_t format = QZTF_TIME;
         // Read before the stop, so it is the position of the playing transport.
         const int64_t position = TransportClient_GetPositionAs(&format);
         t->StopTransport();
         TrackView_ToggleLoop(t->Strip());
         if (position < 0 || position > g_newLoopLength)
           return ::testing::AssertionFailure() << "the transport plays at " << position << " outside the new loop";
         return ::testing::AssertionSuccess();
       }},
  };
  for (const SlotCase& c : cases) {
    SCOPED_TRACE(c.slot);
    c.act(this);
    // Gives the strip a turn at its messages between act and check without waiting for a
    // particular result.
    Pump([] { return true; });
    // An expectation and not an assertion, so one failing slot does not keep the later ones from
    // being tried.
    EXPECT_TRUE(c.seen(this)) << c.slot;
  }
}

}  // namespace
