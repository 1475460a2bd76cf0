// The envelope tool's right button away from envelope lines, as a user
// drives it: the menu that opens depends on what lies under the click (a
// video event, an audio or a video track, nothing), its items follow the
// envelopes and their visibility, a chosen envelope is added in one undo
// step, an event dragged with the right button moves through the drop menu,
// and a right drag over empty space draws a time selection first.
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "model/core/envelope.h"
#include "timeline/edit/envelopetoolmenu.h"
#include "timeline/edit/envelopetoolmouse.h"
#include "timeline/edit/eventselection.h"
#include "timeline/edit/eventviewcommands.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/headers/tests/tracklistfixture.h"
#include "timeline/envelopes/envelopepaint.h"
#include "timeline/envelopes/envelopetoggles.h"
#include "timeline/envelopes/fxautomationmenu.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/ui/qzerrorbox.h"
#include "model/mixer/fxenvelopes.h"
#include "model/mixer/trackfx.h"
#include "timeline/headers/trackheadermenus.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlength.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewselection.h"
#include "timeline/view/trackviewwindow.h"
#include "ui/controls/colourhsl.h"
#include "kernel/tests/menuletters.h"

namespace edit_test {
namespace {

// The number the tests hand to TrackView_SetEditTool for the envelope tool; 0 is the normal tool
// they go back to.
constexpr int kEnvelopeTool = 1;
constexpr UINT kEnvelopeToolMenuCmdCut = CMD_EDIT_CUT;
constexpr UINT kEnvelopeToolMenuCmdPaste = CMD_EDIT_PASTE;
constexpr UINT kCmdOpen = CMD_FILE_OPEN;
constexpr UINT kCmdInsertAudioTrack = CMD_INSERT_AUDIO_TRACK;
// An envelope key below 32 can double as a bit number in shownEnvelopeMask: hiding composite level
// clears bit 29. Velocity's 202 does not fit a 32-bit mask, and its visibility is bit 3 of
// shownEnvelopeMaskC instead.
constexpr int32_t kKeyVolume = 0;
constexpr int32_t kKeyCompositeLevel = 29;
constexpr int32_t kKeyVelocity = 202;

// Fixture for the envelope tool's right-button menus. Tests either build a menu directly with
// MenuAt and inspect it, or click for real and let queued keys or a watcher thread drive the
// popup. Make has to come first in a test, since the helpers need ctx and the timeline.
class EnvelopeToolMenuTest : public MainTimelineTest {
 protected:
  void SetUp() override {
    MainTimelineTest::SetUp();
    // The colour tables are global and a change of tool rewrites them, so a copy is kept here and
    // put back as the last act of TearDown.
    savedColours_ = g_envelopeDrawSettings;
    // With all bits set each kind of envelope starts out shown, so a test that expects an
    // unchecked view item has to clear that item's bit itself.
    g_appPrefs.shownEnvelopeMask = 0xffffffffu;
    g_appPrefs.shownEnvelopeMaskC = 0xffffffffu;
  }
  void TearDown() override {
    // A test may end before Make has built a timeline, and then there is no tool to reset. Going
    // back to tool 0 recolours the envelopes once more, so it has to come before the saved colours
    // are restored.
    if (timeline) TrackView_SetEditTool(ctx, 0);
    // Points left on the tool's clipboard would enable Paste in a later test that expects it
    // greyed because nothing was copied.
    EnvelopeTool_ReleaseClipboard();
    MainTimelineTest::TearDown();
    g_envelopeDrawSettings = savedColours_;
  }
  // An audio track 0 and a video track 1, the envelope tool current.
  void Make() {
    MakeTimeline({QZTRACK_AUDIO, QZTRACK_VIDEO}, 20 * kSecond);
    TrackView_SetEditTool(ctx, kEnvelopeTool);
  }
  HMENU MenuAt(int x, int y, int* kind) {
    // The menu builder reads timeline->hit, so the hit test has to run directly before it. The
    // caller owns the returned menu and destroys it; kind may be null when the caller does not
    // need it.
    TrackView_HitTest(ctx, x, y);
    return TrackView_BuildEnvelopeToolMenu(ctx, timeline->hit, kind);
  }
  // The down-arrow presses that reach the item (or the submenu holding it)
  // from the top of the menu; separators are passed over.
  static int StepsTo(HMENU menu, UINT id) {
    // The count starts at one, because a freshly opened menu has no item highlighted and the first
    // press reaches the top item. For the items A, B, separator, C the answer for C is 3; an id
    // found nowhere gives -1.
    int steps = 0;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      MENUITEMINFOW info{sizeof(info), MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU};
      GetMenuItemInfoW(menu, i, TRUE, &info);
      if (info.fType & MFT_SEPARATOR) continue;
      ++steps;
      if (info.wID == id) return steps;
      // Looked up by command, GetMenuState also searches nested submenus, so the item that leads
      // to the id matches as well as the item itself. It answers -1 when no item has the id.
      if (info.hSubMenu && GetMenuState(info.hSubMenu, id, MF_BYCOMMAND) != static_cast<UINT>(-1)) return steps;
    }
    return -1;
  }
  static bool Has(HMENU menu, UINT id) { return GetMenuState(menu, id, MF_BYCOMMAND) != static_cast<UINT>(-1); }
  // For an id that is not in the menu GetMenuState returns -1, which has all bits set, so Checked
  // and Grayed both answer true. Ask Has first where the item may be absent.
  static bool Checked(HMENU menu, UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0; }
  static bool Grayed(HMENU menu, UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; }
  // A right press and release at (x, y), with the keys the menu's loop takes from the queue.
  void RightClick(int x, int y, const std::vector<UINT>& keys) {
    Mouse(WM_MOUSEMOVE, x, y);
    Mouse(WM_RBUTTONDOWN, x, y, MK_RBUTTON);
    // The release is posted, not handled at once, because the menu it opens runs a message loop of
    // its own until it closes. The keys must already stand in the queue behind it when Pump gets
    // to the release.
    PostMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(x, y));
    for (UINT key : keys) {
      PostMessageW(window, WM_KEYDOWN, key, 1);
      // The two top bits of the key-up parameter say that the key was down before and is now being
      // released; the low word is a repeat count of one.
      PostMessageW(window, WM_KEYUP, key, 0xC0000001);
    }
    Pump();
  }
  // The keys that choose `id` from the menu a right click at (x, y) opens:
  // down to it, or to its submenu, open that and go down to it.
  std::vector<UINT> KeysFor(int x, int y, UINT id) {
    // Builds the menu once just to plan the route and destroys it again; the later click builds
    // its own. The route therefore holds as long as nothing that shapes the menu changes between
    // the two.
    int kind = -1;
    HMENU menu = MenuAt(x, y, &kind);
    std::vector<UINT> keys;
    const int steps = StepsTo(menu, id);
    EXPECT_GT(steps, 0) << id << " is not in the menu";
    // When the item is missing steps is -1, which would become a huge size_t; the clamp to 0
    // leaves the failed expectation above as the one report.
    keys.assign(static_cast<size_t>(std::max(steps, 0)), VK_DOWN);
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      HMENU sub = GetSubMenu(menu, i);
      if (!sub || !Has(sub, id)) continue;
      // Right opens the submenu with its first item highlighted, so an item at position k takes k
      // further presses. An item at position 2 of the submenu under the third top item gives Down
      // three times, Right, Down twice, Return.
      keys.push_back(VK_RIGHT);
      for (int k = 0; k < GetMenuItemCount(sub) && GetMenuItemID(sub, k) != id; ++k) keys.push_back(VK_DOWN);
    }
    keys.push_back(VK_RETURN);
    DestroyMenu(menu);
    return keys;
  }
  int RowInside(int row) { return RowY(row); }
  // A right click at (x, y) whose menu a watcher notes (and saves) and dismisses; its item count.
  int RightClickMenuItems(int x, int y, const wchar_t* suffix);
  // Below the last track: no track under the click.
  int BelowTracks() {
    // The position comes from the layout of the last row, so it stays below the tracks whatever
    // their number and heights.
    TrackRowLayout layout{};
    EXPECT_TRUE(TrackView_LayoutTrackRow(ctx, project->tracks->count - 1, &layout));
    return layout.row.bottom + 10;
  }

 private:
  EnvelopeDrawSettings savedColours_;
};

// The envelope tool's menus over an audio track, a video track, a video
// event with and without a fade, and below the tracks give every item of a
// popup (and of its submenus) a letter of its own.
TEST_F(EnvelopeToolMenuTest, EachPopupsItemsHaveLettersOfTheirOwn) {
  Make();
  QZEVENT* faded = AddEvent(1, 2 * kSecond, 4 * kSecond);
  faded->fade.fadeIn = kSecond;
  AddEvent(1, 10 * kSecond, 4 * kSecond);
  MainTimeline_InvalidateEvents(ctx);
  // The events cover 2 s to 6 s and 10 s to 14 s on the video track, so 3 s hits the faded one, 12
  // s the plain one, and 8 s falls into the gap and hits the bare track.
  const struct {
    const char* name;
    int x, y;
  } spots[] = {
      {"audio track", X(5 * kSecond), RowInside(0)},      {"video track", X(8 * kSecond), RowInside(1)},
      {"faded video event", X(3 * kSecond), RowInside(1)}, {"video event", X(12 * kSecond), RowInside(1)},
      {"no track", X(5 * kSecond), BelowTracks()},
  };
  for (const auto& spot : spots) {
    int kind = -1;
    HMENU menu = MenuAt(spot.x, spot.y, &kind);
    ASSERT_NE(menu, nullptr) << spot.name;
    // Each clash becomes a failure of its own without ending the test, so one run reports them for
    // all five spots.
    for (const std::string& clash : menuletters::Clashes(menu, spot.name)) ADD_FAILURE() << clash;
    DestroyMenu(menu);
  }
}


// Each row names a spot, the menu kind expected there, one item that must be present and one that
// belongs to another menu. The checks after that depend on the kind and on the state set up here:
// a volume envelope on the audio track and composite level hidden.
TEST_F(EnvelopeToolMenuTest, TheMenuFollowsWhatLiesUnderTheClick) {
  Make();
  QZEVENT* faded = AddEvent(1, 2 * kSecond, 4 * kSecond);
  faded->fade.fadeIn = kSecond;
  AddEvent(1, 10 * kSecond, 4 * kSecond);
  // This makes the volume item checked, while mute, which is not added, stays unchecked.
  ASSERT_EQ(Track_AddEnvelopeForAll(project, Track(0), kKeyVolume), S_OK);
  // Clears bit 29 alone, so the view item for composite level loses its check while fade to colour
  // keeps its own.
  g_appPrefs.shownEnvelopeMask &= ~(1u << kKeyCompositeLevel);
  MainTimeline_InvalidateEvents(ctx);
  struct Case {
    const char* name;
    int x, y;
    int kind;
    UINT present, absent;
  };
  const Case cases[] = {
      {"an audio track", X(5 * kSecond), RowInside(0), kEnvelopeToolMenuAudioTrack, kCmdEnvelopeVolume, kCmdOpen},
      {"a video track", X(8 * kSecond), RowInside(1), kEnvelopeToolMenuVideoTrack, kCmdEnvelopeCompositeLevel,
       kCmdEventVelocityEnvelope},
      {"a video event with a fade", X(3 * kSecond), RowInside(1), kEnvelopeToolMenuVideoEvent,
       kCmdEventVelocityEnvelope, kCmdEnvelopeVolume},
      {"a video event without one", X(12 * kSecond), RowInside(1), kEnvelopeToolMenuVideoEvent,
       kCmdEventTransitionEnvelope, kCmdEnvelopeCompositeLevel},
      {"no track", X(5 * kSecond), BelowTracks(), kEnvelopeToolMenuGeneral, kCmdOpen, kEnvelopeToolMenuCmdCut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int kind = -1;
    HMENU menu = MenuAt(c.x, c.y, &kind);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(kind, c.kind);
    EXPECT_TRUE(Has(menu, c.present));
    EXPECT_FALSE(Has(menu, c.absent));
    if (kind == kEnvelopeToolMenuAudioTrack) {
      EXPECT_TRUE(Checked(menu, kCmdEnvelopeVolume)) << "the track has a volume envelope";
      EXPECT_FALSE(Checked(menu, kCmdEnvelopeMute));
    }
    if (kind == kEnvelopeToolMenuVideoTrack) {
      EXPECT_FALSE(Checked(menu, CMD_VIEW_ENVELOPE_TRACK_COMPOSITE_LEVEL)) << "composite level envelopes are hidden";
      EXPECT_TRUE(Checked(menu, CMD_VIEW_ENVELOPE_TRACK_FADE_TO_COLOR)) << "fade-to-colour envelopes are shown";
    }
    // The row without a fade is recognised by having the transition item in its present column.
    // That item exists for both events but is greyed for this one alone, so changing that column
    // also changes what is expected here.
    if (kind == kEnvelopeToolMenuVideoEvent)
      EXPECT_EQ(Grayed(menu, kCmdEventTransitionEnvelope), c.present == kCmdEventTransitionEnvelope)
          << "transition progress needs a fade";
    // The general menu is left out because it has no Cut item, as its row in the table states.
    if (kind != kEnvelopeToolMenuGeneral) {
      EXPECT_TRUE(Grayed(menu, kEnvelopeToolMenuCmdCut)) << "no points selected";
      EXPECT_TRUE(Grayed(menu, kEnvelopeToolMenuCmdPaste)) << "nothing copied";
      EXPECT_TRUE(Has(menu, kCmdInsertAudioTrack));
    }
    DestroyMenu(menu);
  }
}

// The points lie at 0 s, 4 s and 8 s. The selection from 3 s to 5 s holds the middle one, so Cut
// is enabled; 5 s to 7 s falls between two points, and a selection of no length holds none.
TEST_F(EnvelopeToolMenuTest, CutAndCopyNeedSelectedPointsInTheTimeSelection) {
  Make();
  tQZENVELOPE_PT points[] = {{0, 1.0f, 1, {}, 0}, {4 * kSecond, 0.5f, 1, {}, 0}, {8 * kSecond, 1.5f, 1, {}, 0}};
  ASSERT_EQ(EnvelopeList_Add(&Track(0)->envelopes, 0, kEnvelopeEndless, 0.0f, 2.0f, 1.0f, kKeyVolume, 3, points),
            S_OK);
  // The new envelope is made current in two places, as index 0 within its list and through its
  // list in the view, so that the selection is measured against these three points.
  Track(0)->envelopes.currentEnvelope = 0;
  TrackView_SetCurrentEnvelopeList(ctx, &Track(0)->envelopes);
  // The click lies at 14 s, outside all the selections tried, so the position of the click is not
  // what enables Cut.
  const int x = X(14 * kSecond), y = RowInside(0);
  struct Case {
    int64_t start, length;
    bool enabled;
  } cases[] = {{3 * kSecond, 2 * kSecond, true}, {5 * kSecond, 2 * kSecond, false}, {3 * kSecond, 0, false}};
  for (const Case& c : cases) {
    TrackView_SetSelection(ctx, c.start, c.length);
    int kind = -1;
    HMENU menu = MenuAt(x, y, &kind);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Grayed(menu, kEnvelopeToolMenuCmdCut), !c.enabled) << c.start << "+" << c.length;
    DestroyMenu(menu);
  }
}

// The envelope items add the envelope as one undo step whose undo gives the
// stored project back; the view items only switch what shows.
TEST_F(EnvelopeToolMenuTest, AChosenEnvelopeIsAddedAsOneUndoStep) {
  Make();
  QZEVENT* event = AddEvent(1, 2 * kSecond, 4 * kSecond);
  event->fade.fadeIn = kSecond;
  MainTimeline_InvalidateEvents(ctx);
  struct Case {
    const char* name;
    int x, y;
    UINT command;
  };
  // The only event runs from 2 s to 6 s, so on the video track 12 s reaches the track's menu and 3
  // s the event's.
  const Case cases[] = {
      {"volume on the audio track", X(5 * kSecond), RowInside(0), kCmdEnvelopeVolume},
      {"composite level on the video track", X(12 * kSecond), RowInside(1), kCmdEnvelopeCompositeLevel},
      {"velocity on the video event", X(3 * kSecond), RowInside(1), kCmdEventVelocityEnvelope},
  };
  TrackView_AddToSelection(ctx, event);  // as the right press on it leaves it
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken anew in each round: the undo at the end of the round has to bring the project back to
    // exactly this form, which is also where the next case starts.
    const std::string before = Stored();
    const int steps = UndoSteps();
    RightClick(c.x, c.y, KeysFor(c.x, c.y, c.command));
    if (c.command == kCmdEnvelopeVolume) EXPECT_NE(EnvelopeList_Find(&Track(0)->envelopes, kKeyVolume), nullptr);
    if (c.command == kCmdEnvelopeCompositeLevel)
      EXPECT_NE(EnvelopeList_Find(&Track(1)->envelopes, kKeyCompositeLevel), nullptr);
    if (c.command == kCmdEventVelocityEnvelope) EXPECT_NE(EnvelopeList_Find(&event->envelopes, kKeyVelocity), nullptr);
    // Checked with an assertion because the undo that follows would otherwise take back some other
    // step, and the comparison after it would mean nothing.
    ASSERT_EQ(UndoSteps(), steps + 1);
    Undo();
    Pump();
    EXPECT_TRUE(Stored() == before) << "undo did not restore the stored project";
  }
  // A visibility item flips what shows and adds no step.
  const uint32_t mask = g_appPrefs.shownEnvelopeMaskC;
  const int steps = UndoSteps();
  RightClick(X(3 * kSecond), RowInside(1), KeysFor(X(3 * kSecond), RowInside(1), CMD_VIEW_ENVELOPE_EVENT_VELOCITY));
  // The exclusive or turns the bit over whichever way it stood. From the mask that SetUp leaves,
  // 0xffffffff, the expected result is 0xfffffff7.
  EXPECT_EQ(g_appPrefs.shownEnvelopeMaskC, mask ^ (1u << 3)) << "velocity envelopes hidden";
  EXPECT_EQ(UndoSteps(), steps);
}

// Waits on a thread of its own for this program's popup menu, notes its
// item count, saves the screen around the strip and the menu as a bitmap
// when TAVRO_TIMELINE_SHOT names a path, and dismisses the menu.
class MenuWatcher {
 public:
  // The thread starts inside the constructor, so a watcher has to be created before the click that
  // opens the menu. It deals with a single popup and then ends.
  MenuWatcher(HWND strip, const wchar_t* suffix) : strip_(strip), suffix_(suffix), thread_([this] { Run(); }) {}
  ~MenuWatcher() {
    // Ends the wait if no menu ever came up; the thread looks at the flag between its short
    // sleeps, so the join does not have to sit out the deadline.
    done_ = true;
    thread_.join();
  }
  // Holds -1 until a popup has been seen, and 0 if the popup gave no menu handle. The count is
  // stored before Escape is posted, so it is ready by the time the click that opened the menu
  // returns.
  int Items() const { return items_; }

 private:
  void Run() {
    // Bounds the wait to 20 seconds, so a menu that never opens cannot keep this thread running
    // for good.
    const DWORD deadline = GetTickCount() + 20000;
    while (!done_ && GetTickCount() < deadline) {
      if (HWND menu = tracklist_test::OwnVisiblePopupMenu()) {
        // The popup belongs to the test's main thread, which answers this message from inside the
        // menu's own loop, so the count is that of the menu really on screen.
        HMENU handle = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
        items_ = handle ? GetMenuItemCount(handle) : 0;
        // With no buffer the call returns the size the value would need, which is nonzero when the
        // variable exists; an ordinary run skips the picture and its pauses.
        if (GetEnvironmentVariableW(L"TAVRO_TIMELINE_SHOT", nullptr, 0)) {
          Sleep(200);  // painted, for the picture
          Save(menu);
          Sleep(3000);  // for a screen grab from outside
        }
        // Posted, so that the menu's loop takes it from its queue like a key from the keyboard and
        // closes the menu, which lets the blocked click return.
        PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
        return;
      }
      Sleep(2);
    }
  }
  void Save(HWND menu) {
    wchar_t path[MAX_PATH];
    if (!GetEnvironmentVariableW(L"TAVRO_TIMELINE_SHOT", path, MAX_PATH)) return;
    RECT a{}, b{};
    GetWindowRect(strip_, &a);
    GetWindowRect(menu, &b);
    RECT r{};
    // The popup may reach beyond the strip, so the picture covers the smallest rectangle that
    // holds both windows.
    UnionRect(&r, &a, &b);
    const int w = r.right - r.left, h = r.bottom - r.top;
    BITMAPINFO info{};
    // The negative height asks for rows from top to bottom. At 32 bits a pixel the rows need no
    // padding, so the pixel data is exactly w * h * 4 bytes, the size written below.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    // GDI may hold drawing calls back in a batch; the flush makes sure that the copy has reached
    // the bitmap's memory before bits is read directly.
    GdiFlush();
    BITMAPFILEHEADER header{};
    // The two letters BM in little-endian order, the mark at the start of a bitmap file.
    header.bfType = 0x4D42;
    header.bfOffBits = sizeof(header) + sizeof(info.bmiHeader);
    // The headers take 14 + 40 = 54 bytes, so a picture of 100 by 50 pixels gives a file of 54 +
    // 20000 = 20054 bytes.
    header.bfSize = header.bfOffBits + static_cast<DWORD>(w) * h * 4;
    // The variable's value serves as a prefix, and the suffix keeps the pictures of different
    // menus apart: shot with -envelope-line-menu becomes shot-envelope-line-menu.bmp.
    const std::wstring name = std::wstring(path) + suffix_ + L".bmp";
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, &header, sizeof(header), &written, nullptr);
    WriteFile(file, &info.bmiHeader, sizeof(info.bmiHeader), &written, nullptr);
    WriteFile(file, bits, static_cast<DWORD>(w) * h * 4, &written, nullptr);
    CloseHandle(file);
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back in first.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
  }
  HWND strip_;
  std::wstring suffix_;
  // Written by the watcher thread and read by the test's thread, hence atomic, as is the flag
  // below, which travels the other way.
  std::atomic<int> items_{-1};
  std::atomic<bool> done_{false};
  // Has to stay the last member: members are initialised in the order of their declaration, and
  // Run uses all the others as soon as the thread starts.
  std::thread thread_;
};

int EnvelopeToolMenuTest::RightClickMenuItems(int x, int y, const wchar_t* suffix) {
  // Must exist before the release below, which does not return while the menu is open; the
  // watcher's Escape is what closes it. If no menu opens, the result is -1.
  MenuWatcher watcher(window, suffix);
  Mouse(WM_MOUSEMOVE, x, y);
  Mouse(WM_RBUTTONDOWN, x, y, MK_RBUTTON);
  Mouse(WM_RBUTTONUP, x, y);
  return watcher.Items();
}

// A right click on an audio track opens the tool's track menu as a real popup.
TEST_F(EnvelopeToolMenuTest, ARightClickOnATrackOpensTheTrackMenu) {
  Make();
  ASSERT_EQ(Track_AddEnvelopeForAll(project, Track(0), kKeyVolume), S_OK);
  // The envelope lines are laid out by the paint, so the window has to be painted before a line's
  // position is asked for or clicked.
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
  Pump();
  // Away from the volume line (drawn at its default value).
  const Envelope* volume = EnvelopeList_Find(&Track(0)->envelopes, kKeyVolume);
  ASSERT_NE(volume, nullptr);
  const int line = EnvelopeList_ValueToY(&Track(0)->envelopes, volume, volume->defaultValue);
  TrackRowLayout layout{};
  ASSERT_TRUE(TrackView_LayoutTrackRow(ctx, 0, &layout));
  // Twelve pixels above the line, or below it where that would leave the event area. With the
  // area's top at 20, a line at 50 gives 38, while a line at 28 would give 16 and so gives 40.
  const int y = line - 12 > layout.eventArea.top ? line - 12 : line + 12;
  int kind = -1;
  HMENU expected = MenuAt(X(5 * kSecond), y, &kind);
  EXPECT_EQ(kind, kEnvelopeToolMenuAudioTrack);
  ASSERT_NE(expected, nullptr);
  // The popup is recognised by its item count, so the menu built directly at the same spot
  // supplies the number to compare with.
  const int count = GetMenuItemCount(expected);
  DestroyMenu(expected);
  const int steps = UndoSteps();
  const int shown = RightClickMenuItems(X(5 * kSecond), y, L"-envelope-tool-menu");
  EXPECT_EQ(shown, count) << "the menu shown is the audio track's";
  EXPECT_EQ(UndoSteps(), steps);
}

// On the envelope's line the right button opens the line's menu instead;
// dismissing it changes nothing.
TEST_F(EnvelopeToolMenuTest, OnTheLineTheLinesMenuOpensAndDismissingItChangesNothing) {
  Make();
  ASSERT_EQ(Track_AddEnvelopeForAll(project, Track(0), kKeyVolume), S_OK);
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
  Pump();
  EnvelopeList* list = &Track(0)->envelopes;
  const Envelope* volume = EnvelopeList_Find(list, kKeyVolume);
  ASSERT_NE(volume, nullptr);
  const int y = EnvelopeList_ValueToY(list, volume, volume->defaultValue);
  const std::string before = Stored();
  const int steps = UndoSteps();
  const int shown = RightClickMenuItems(X(5 * kSecond), y, L"-envelope-line-menu");
  int kind = -1;
  HMENU track = MenuAt(X(5 * kSecond), y, &kind);
  // The two menus are told apart by item count alone, so this check relies on their counts being
  // different.
  EXPECT_NE(shown, GetMenuItemCount(track)) << "not the track menu";
  DestroyMenu(track);
  // Also rules out the -1 that stands for no menu at all, which the comparison above would accept.
  EXPECT_GT(shown, 0);
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_TRUE(Stored() == before);
}

// With the normal tool a right click on the line opens the same menu as
// with the envelope tool; beside the line, the normal tool's own.
TEST_F(EnvelopeToolMenuTest, TheNormalToolOpensTheLinesMenuOnTheLine) {
  Make();
  ASSERT_EQ(Track_AddEnvelopeForAll(project, Track(0), kKeyVolume), S_OK);
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
  Pump();
  EnvelopeList* list = &Track(0)->envelopes;
  const Envelope* volume = EnvelopeList_Find(list, kKeyVolume);
  ASSERT_NE(volume, nullptr);
  const int y = EnvelopeList_ValueToY(list, volume, volume->defaultValue);
  const int withTool = RightClickMenuItems(X(5 * kSecond), y, L"-tool-line-menu");
  // Without this, two clicks that both opened nothing would compare equal as -1 and the test would
  // pass.
  ASSERT_GT(withTool, 0);
  TrackView_SetEditTool(ctx, 0);
  // The change of tool recolours the envelopes, so the strip is painted again before the second
  // click relies on the line's place.
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
  Pump();
  const int steps = UndoSteps();
  EXPECT_EQ(RightClickMenuItems(X(5 * kSecond), y, L"-normal-line-menu"), withTool) << "not the line's menu";
  EXPECT_EQ(UndoSteps(), steps);
}

// The event covers 2 s to 6 s and is gripped at 4 s. The same drag runs twice: Escape in the drop
// menu has to leave the event where it was, while Down and Return take the menu's first item and
// move it.
TEST_F(EnvelopeToolMenuTest, ARightDragOfAnEventMovesItThroughTheDropMenu) {
  Make();
  QZEVENT* event = AddEvent(0, 2 * kSecond, 4 * kSecond);
  MainTimeline_InvalidateEvents(ctx);
  struct Case {
    const char* name;
    std::vector<UINT> keys;
    bool moved;
  } cases[] = {{"dismissed", {VK_ESCAPE}, false}, {"move here", {VK_DOWN, VK_RETURN}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t start = event->start;
    const int x0 = X(4 * kSecond), y = RowInside(0);
    Mouse(WM_MOUSEMOVE, x0, y);
    Mouse(WM_RBUTTONDOWN, x0, y, MK_RBUTTON);
    // Six moves of 8 pixels add up to the 48 pixels at which the button is released, so the drag
    // arrives gradually and ends where the last move left it.
    for (int i = 1; i <= 6; ++i) Mouse(WM_MOUSEMOVE, x0 + 8 * i, y, MK_RBUTTON);
    PostMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(x0 + 48, y));
    for (UINT key : c.keys) {
      PostMessageW(window, WM_KEYDOWN, key, 1);
      PostMessageW(window, WM_KEYUP, key, 0xC0000001);
    }
    Pump();
    if (c.moved) EXPECT_NEAR(static_cast<double>(event->start - start), static_cast<double>(PixelTime(48)),
                             static_cast<double>(PixelTime(8)));
    else EXPECT_EQ(event->start, start);
    // Whichever way the menu ends, no drag may stay active and the window may not keep the mouse
    // capture.
    EXPECT_EQ(ctx->dragMode, 0);
    EXPECT_NE(GetCapture(), window);
  }
}

// The button goes down at 2 s and up at 6 s over an empty row. Escape then closes the menu, and
// the selection drawn before it has to survive that.
TEST_F(EnvelopeToolMenuTest, ARightDragOverEmptySpaceDrawsATimeSelectionThenOpensTheMenu) {
  Make();
  const int y = RowInside(0);
  Mouse(WM_MOUSEMOVE, X(2 * kSecond), y);
  Mouse(WM_RBUTTONDOWN, X(2 * kSecond), y, MK_RBUTTON);
  // Multiplying before dividing makes the eighth move land exactly on the release point; adding up
  // eight rounded steps could fall short.
  for (int i = 1; i <= 8; ++i) Mouse(WM_MOUSEMOVE, X(2 * kSecond) + (X(6 * kSecond) - X(2 * kSecond)) * i / 8, y, MK_RBUTTON);
  PostMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(X(6 * kSecond), y));
  PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 1);
  Pump();
  int64_t start = 0, length = 0;
  TrackView_GetSelection(ctx, &start, &length);
  // A selection may carry a negative length, with its start at the right end. Start 6 s with
  // length -4 s becomes start 2 s with length 4 s; start has to be changed first, while length
  // still has its sign.
  if (length < 0) start += length, length = -length;
  // Mouse positions are whole pixels, so times are compared with a tolerance of two pixels' worth
  // of time.
  EXPECT_NEAR(static_cast<double>(start), 2.0 * kSecond, static_cast<double>(PixelTime(2)));
  EXPECT_NEAR(static_cast<double>(length), 4.0 * kSecond, static_cast<double>(PixelTime(2)));
  EXPECT_EQ(UndoSteps(), 0);
  EXPECT_NE(GetCapture(), window);
}

using EnvelopeToolClickTest = EnvelopeToolMenuTest;

// Away from envelopes a double click selects between the event edges around
// it, a third click or a Ctrl double click the whole project.
TEST_F(EnvelopeToolClickTest, DoubleAndTripleClicksSelectTime) {
  Make();
  AddEvent(0, 2 * kSecond, 2 * kSecond);
  AddEvent(0, 8 * kSecond, 4 * kSecond);
  // The third click selects the whole project, so its length has to take in the events just added
  // before it is read as the expected value.
  Project_UpdateLength(project, TRUE, FALSE);
  MainTimeline_InvalidateEvents(ctx);
  const int64_t length = Project_GetLength(project);
  ASSERT_GT(length, 0);
  auto selection = [&] {
    int64_t start = 0, span = 0;
    TrackView_GetSelection(ctx, &start, &span);
    if (span < 0) start += span, span = -span;
    return std::pair<int64_t, int64_t>(start, span);
  };
  // The events cover 2 s to 4 s and 8 s to 12 s. A click at 6 s lies between the edges at 4 s and
  // 8 s, so the expected selection starts at 4 s and is 4 s long.
  const int x = X(6 * kSecond), y = RowInside(0);
  auto doubleClick = [&](WPARAM keys) {
    // The order in which Windows reports a double click: the second press arrives as
    // WM_LBUTTONDBLCLK in place of a second WM_LBUTTONDOWN.
    Mouse(WM_MOUSEMOVE, x, y);
    Mouse(WM_LBUTTONDOWN, x, y, keys | MK_LBUTTON);
    Mouse(WM_LBUTTONUP, x, y, keys);
    Mouse(WM_LBUTTONDBLCLK, x, y, keys | MK_LBUTTON);
    Mouse(WM_LBUTTONUP, x, y, keys);
  };
  doubleClick(0);
  EXPECT_EQ(selection(), (std::pair<int64_t, int64_t>(4 * kSecond, 4 * kSecond))) << "between the edges";
  EXPECT_EQ(ctx->dragMode, 0);
  // A plain press that counts as the third click because it follows the double click directly, at
  // the same place.
  Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, x, y);
  EXPECT_EQ(selection(), (std::pair<int64_t, int64_t>(0, length))) << "a third click";
  // Clears the selection, so that the Ctrl double click cannot pass on the whole-project selection
  // left by the third click.
  TrackView_SetSelection(ctx, 0, 0);
  doubleClick(MK_CONTROL);
  EXPECT_EQ(selection(), (std::pair<int64_t, int64_t>(0, length))) << "a Ctrl double click";
  EXPECT_NE(GetCapture(), window);
  EXPECT_EQ(UndoSteps(), 0);
}

// Entering the tool colours envelopes with the envelope mode's saturation,
// leaving it with the normal one; dimmed and lightened copies follow.
TEST_F(EnvelopeToolMenuTest, ToolChangesRecolourEnvelopesWithTheModesSaturation) {
  Make();
  // The reference colour is read with the normal tool current, because Make leaves the envelope
  // tool on.
  TrackView_SetEditTool(ctx, 0);
  auto saturation = [](COLORREF c) {
    // The pixel type takes blue first, then green, red and a fourth component, each from 0 to 1,
    // whereas a COLORREF channel runs from 0 to 255.
    tQZDIBPIXEL pixel{GetBValue(c) / 255.0f, GetGValue(c) / 255.0f, GetRValue(c) / 255.0f, 1.0f};
    tQZHSLF hsl{};
    QZDIBPIXEL_To_QZHSL(pixel, &hsl);
    return hsl.saturation;
  };
  const int index = EnvelopeType_ColourIndex(kKeyVolume);
  const COLORREF full = g_envelopeDrawSettings.colours[kEnvelopeColoursNormal][index];
  struct Case {
    // The thousands hold the saturation out of 240: 120050 gives 120 / 240 = 0.5 and 60000 gives
    // 60 / 240 = 0.25. The last three digits do not affect it, and 999 is limited to 240, hence
    // the ratio 1.0.
    int32_t satLum;
    double ratio;
  } cases[] = {{240120, 1.0}, {120050, 0.5}, {60000, 0.25}, {0, 0.0}, {999999, 1.0}};
  const AppPrefs savedPrefs = g_appPrefs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.satLum);
    // The colours are computed when the tool changes, so the preference has to be set before the
    // switch.
    g_appPrefs.envelopeSatLumEnvMode = c.satLum;
    // 240 out of 240 leaves the colours at full saturation, which is why leaving the tool has to
    // bring back exactly the reference colour.
    g_appPrefs.envelopeSatLumNormal = 240000;
    TrackView_SetEditTool(ctx, kEnvelopeTool);
    const COLORREF normal = g_envelopeDrawSettings.colours[kEnvelopeColoursNormal][index];
    // The channels are rounded to 8 bits, so the saturation read back from them is only near the
    // exact product.
    EXPECT_NEAR(saturation(normal), saturation(full) * c.ratio, 0.02);
    const COLORREF light = g_envelopeDrawSettings.colours[kEnvelopeColoursHighlight][index];
    EXPECT_GE(GetRValue(light), GetRValue(normal));
    EXPECT_GE(GetGValue(light), GetGValue(normal));
    EXPECT_GE(GetBValue(light), GetBValue(normal));
    EXPECT_NE(g_envelopeDrawSettings.colours[kEnvelopeColoursAlternate][index], normal) << "dimmed";
    TrackView_SetEditTool(ctx, 0);
    EXPECT_EQ(g_envelopeDrawSettings.colours[kEnvelopeColoursNormal][index], full) << "normal mode again";
  }
  g_appPrefs = savedPrefs;
}

// Effect-automation envelopes of an audio track in the track menu: one item
// per parameter envelope in chain order, named from its plug-in; choosing
// one shows only its lane, "hide all" none, neither is an undo step; the
// chooser answers with the box; a track whose effects cannot be automated
// has the item greyed.
class EnvelopeToolFxMenuTest : public EnvelopeToolMenuTest {
 protected:
  // Two effect classes made up for the tests: kEffect is registered with four parameters and
  // kPlain with none, so a track holding just kPlain has nothing to automate.
  static constexpr CLSID kEffect = {0x6b100001, 0x1, 0x1, {8, 7, 6, 5, 4, 3, 2, 1}};
  static constexpr CLSID kPlain = {0x6b100002, 0x2, 0x2, {8, 7, 6, 5, 4, 3, 2, 1}};
  void SetUp() override {
    EnvelopeToolMenuTest::SetUp();
    QzPlugIn_RegisterClass(kEffect, L"Effect", 4);
    QzPlugIn_RegisterClass(kPlain, L"Plain", 0);
    // The fake counts the message boxes and answers OK at once; a real box would wait for a user
    // and hold up the test.
    QzErrorHandler_InstallBox(&countBox_);
    // The counter is static so that the nested fake can reach it without a fixture object, which
    // means it has to be reset for each test.
    boxes_ = 0;
  }
  void TearDown() override {
    // The installed box is a member of this fixture, so it is taken out before the fixture goes
    // away.
    QzErrorHandler_InstallBox(nullptr);
    EnvelopeToolMenuTest::TearDown();
    // The classes stay registered until the base has taken the timeline down, since the test's
    // tracks may hold effects of these classes.
    QzPlugIn_UnregisterClass(kEffect);
    QzPlugIn_UnregisterClass(kPlain);
  }
  struct CountBoxFake final : IQzErrorBox {
    int Show(HWND, const wchar_t*, const wchar_t*, UINT) override {
      ++boxes_;
      return IDOK;
    }
  };
  CountBoxFake countBox_;
  void AddFx(int32_t key, int32_t slot, int32_t param) {
    tQZENVELOPE_PT point{};
    point.value = 0.25f;
    EnvelopeList* list = &Track(0)->envelopes;
    ASSERT_EQ(EnvelopeList_Add(list, 0, kEnvelopeEndless, 0.0f, 1.0f, 0.5f, key, 1, &point), S_OK);
    // The list makes the envelope from key, range and points alone; the link to an effect is
    // written afterwards. The slot is the effect's place in the chain and the parameter index
    // counts from zero.
    Envelope* e = EnvelopeList_Find(list, key);
    e->effectSlot = slot;
    e->classId = kEffect;
    e->paramIndex = param;
    e->paramInfoValid = 0;
  }
  // A point of track 0's row away from the envelope lines.
  int AwayFromTheLines() {
    // AddFx gives its envelopes the same range and the same value 0.25, so their lines coincide
    // and the one of key 301 stands for them all. An envelope with that key has to exist.
    const EnvelopeList* list = &Track(0)->envelopes;
    const int line = EnvelopeList_ValueToY(list, EnvelopeList_Find(list, 301), 0.25f);
    TrackRowLayout layout{};
    EXPECT_TRUE(TrackView_LayoutTrackRow(ctx, 0, &layout));
    return line - 12 > layout.eventArea.top ? line - 12 : line + 12;
  }
  // Looks for the automation item inside the top-level submenus and returns the menu it opens, or
  // null when the item is a plain one without a submenu. The result belongs to the menu passed in
  // and is destroyed with it.
  static HMENU FxMenu(HMENU menu) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
      if (HMENU sub = GetSubMenu(menu, i)) {
        MENUITEMINFOW info{sizeof(info), MIIM_SUBMENU};
        if (GetMenuItemInfoW(sub, kCmdFxAutomationEnvelopes, FALSE, &info)) return info.hSubMenu;
      }
    return nullptr;
  }
  static int DownPresses(HMENU menu, UINT id, HMENU* sub) {
    // Counts from an item that is already highlighted, so the first item gives 0, where StepsTo
    // gives 1. For A, separator, B the answer for B is 1. sub receives the submenu to enter next,
    // or null when the item itself is at this level.
    int steps = 0;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      MENUITEMINFOW info{sizeof(info), MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU};
      GetMenuItemInfoW(menu, i, TRUE, &info);
      if (info.fType & MFT_SEPARATOR) continue;
      if (info.wID == id || (info.hSubMenu && Has(info.hSubMenu, id))) {
        if (sub) *sub = info.wID == id ? nullptr : info.hSubMenu;
        return steps;
      }
      ++steps;
    }
    return -1;
  }
  // The keys that walk the menu's levels down to `id` and choose it.
  std::vector<UINT> PathKeys(int x, int y, UINT id) {
    HMENU menu = MenuAt(x, y, nullptr);
    std::vector<UINT> keys{VK_DOWN};  // the first press highlights the top item
    // Each pass walks one level and then enters the submenu that leads to the item. With two items
    // above that submenu and the item first inside it, the keys are Down, Down, Down, Right,
    // Return. A missing item leaves sub null, which ends the loop.
    for (HMENU level = menu; level;) {
      HMENU sub = nullptr;
      const int steps = DownPresses(level, id, &sub);
      EXPECT_GE(steps, 0) << id << " is not in the menu";
      keys.insert(keys.end(), static_cast<size_t>(std::max(steps, 0)), VK_DOWN);
      if (sub) keys.push_back(VK_RIGHT);
      level = sub;
    }
    keys.push_back(VK_RETURN);
    DestroyMenu(menu);
    return keys;
  }
  static int boxes_;
};
int EnvelopeToolFxMenuTest::boxes_ = 0;

// The automation submenu is read item by item first; then four of its items are chosen in real
// popups, and the shown lane and the check marks are compared after each.
TEST_F(EnvelopeToolFxMenuTest, ParameterEnvelopesAreListedInChainOrderAndChoosingOneShowsItsLane) {
  Make();
  for (int i = 0; i < 2; ++i) ASSERT_EQ(Track_AddAudioFxByClassId(project, Track(0), kEffect, FALSE, FALSE), S_OK);
  // Added out of order on purpose of the check: slot 1 comes first here, yet its envelope has to
  // be listed after the two of slot 0.
  AddFx(305, 1, 2);
  AddFx(301, 0, 0);
  AddFx(302, 0, 3);
  EnvelopeList_SetShownLane(&Track(0)->envelopes, kShownLaneAll);
  ctx->focusTrack = 0;
  MainTimeline_InvalidateEvents(ctx);
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
  Pump();  // the lines are laid out by the paint
  const int x = X(5 * kSecond), y = AwayFromTheLines();

  int kind = -1;
  HMENU menu = MenuAt(x, y, &kind);
  EXPECT_EQ(kind, kEnvelopeToolMenuAudioTrack);
  HMENU fx = FxMenu(menu);
  ASSERT_NE(fx, nullptr);
  // In these rows a lane's command is the first one plus the envelope's key less 301, so key 305
  // gives + 4, and the name counts parameters from one, so index 3 reads Parameter 4. An id of 0
  // with no text is a separator.
  const std::vector<std::pair<UINT, std::wstring>> expected = {
      {CMD_TRACK_FX_LANE_FIRST, L"Parameter 1"}, {CMD_TRACK_FX_LANE_FIRST + 1, L"Parameter 4"}, {CMD_TRACK_FX_LANE_FIRST + 4, L"Parameter 3"}, {0, L""},
      {kCmdShowAllFxEnvelopes, L"&Show All FX Automation Envelopes"},
      {kCmdHideAllFxEnvelopes, L"&Hide All FX Automation Envelopes"}, {0, L""},
      {kCmdFxAutomationChooser, L"F&X Automation..."}};
  // An assertion, because the loop below uses the menu's item count to index the expected rows.
  ASSERT_EQ(GetMenuItemCount(fx), static_cast<int>(expected.size()));
  for (int i = 0; i < GetMenuItemCount(fx); ++i) {
    wchar_t text[100] = {};
    GetMenuStringW(fx, i, text, 100, MF_BYPOSITION);
    EXPECT_EQ(GetMenuItemID(fx, i), expected[i].first) << i;
    EXPECT_EQ(text, expected[i].second) << i;
  }
  EXPECT_TRUE(Checked(fx, kCmdShowAllFxEnvelopes));
  DestroyMenu(menu);

  const int steps = UndoSteps();
  struct Choice {
    UINT command;
    int32_t lane;
  };
  // Showing all lanes is the state at the start, and each choice leads to a state unlike the one
  // before it, so a click that did nothing would be noticed.
  for (const Choice c : {Choice{CMD_TRACK_FX_LANE_FIRST + 4, 305}, Choice{kCmdHideAllFxEnvelopes, kShownLaneNone},
                         Choice{CMD_TRACK_FX_LANE_FIRST, 301}, Choice{kCmdShowAllFxEnvelopes, kShownLaneAll}}) {
    SCOPED_TRACE(c.command);
    RightClick(x, y, PathKeys(x, y, c.command));
    EXPECT_EQ(Track(0)->envelopes.shownLane, c.lane);
    HMENU again = MenuAt(x, y, nullptr);
    for (UINT id : {44350u, 44351u, 44354u, static_cast<UINT>(kCmdShowAllFxEnvelopes),
                    static_cast<UINT>(kCmdHideAllFxEnvelopes)})
      EXPECT_EQ(Checked(FxMenu(again), id), id == c.command) << id;
    DestroyMenu(again);
  }
  EXPECT_EQ(UndoSteps(), steps) << "showing a lane is no undo step";

  const std::string before = Stored();
  // Choosing the chooser ends in the counting fake, so the one box shown is seen in boxes_ and the
  // stored project stays as it was.
  RightClick(x, y, PathKeys(x, y, kCmdFxAutomationChooser));
  EXPECT_EQ(boxes_, 1) << "the chooser is not here: the box says so";
  EXPECT_EQ(Stored(), before);
}

TEST_F(EnvelopeToolFxMenuTest, TheItemIsGreyWhenTheTracksEffectsCannotBeAutomated) {
  Make();
  const struct {
    const char* name;
    std::vector<const CLSID*> chain;
    bool grey;
  } cases[] = {
      {"no effects", {}, true},
      {"effects without parameters", {&kPlain}, true},
      {"an effect with parameters", {&kPlain, &kEffect}, false},
  };
  // Effects are not removed between the rows, so the chain grows: none, then one plain, then two
  // plain and one with parameters. The rows that expect grey therefore have to come first.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const CLSID* id : c.chain) ASSERT_EQ(Track_AddAudioFxByClassId(project, Track(0), *id, FALSE, FALSE), S_OK);
    HMENU menu = MenuAt(X(5 * kSecond), RowInside(0), nullptr);
    ASSERT_TRUE(Has(menu, kCmdFxAutomationEnvelopes));
    EXPECT_EQ(Grayed(menu, kCmdFxAutomationEnvelopes), c.grey);
    EXPECT_EQ(FxMenu(menu) == nullptr, c.grey);
    if (!c.grey) {
      // The show and hide items and the separators appear once there are parameter envelopes; this
      // track has effects but no envelopes yet.
      EXPECT_EQ(GetMenuItemCount(FxMenu(menu)), 1) << "the chooser alone without envelopes";
    }
    DestroyMenu(menu);
  }
  HMENU video = MenuAt(X(5 * kSecond), RowInside(1), nullptr);
  EXPECT_FALSE(Has(video, kCmdFxAutomationEnvelopes)) << "video tracks have no audio effects";
  DestroyMenu(video);
}

}  // namespace
}  // namespace edit_test
