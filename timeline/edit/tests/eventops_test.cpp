// Per-event operations sent as WM_COMMAND to the strip: each one undo step
// that undo takes back to the same bytes, the dialogs driven like a user.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "media/mediarecord.h"
#include "model/core/envelope.h"
#include "model/core/eventgroups.h"
#include "model/core/projectlength.h"
#include "model/core/take.h"
#include "model/edit/eventsettings.h"
#include "timeline/edit/eventops.h"
#include "timeline/edit/eventselection.h"
#include "timeline/edit/openers/takechooser.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "ui/tests/dialogdriver.h"
#include "ui/tests/hiddencontrols.h"
#include "ui/controls/colorpicker.h"
#include "model/edit/takeedit.h"

namespace edit_test {
namespace {

constexpr int kTakes = 5;

// Runs the action on the next dialog that becomes active on this thread.
std::function<void(HWND)> g_onDialog;
HHOOK g_hook = nullptr;
LRESULT CALLBACK DialogHook(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_ACTIVATE && g_onDialog) {
    wchar_t name[16] = {};
    GetClassNameW(reinterpret_cast<HWND>(wparam), name, 16);
    if (lstrcmpW(name, L"#32770") == 0) {
      auto action = std::move(g_onDialog);
      g_onDialog = nullptr;
      action(reinterpret_cast<HWND>(wparam));
    }
  }
  return CallNextHookEx(g_hook, code, wparam, lparam);
}

class EventOpsTest : public MainTimelineTest {
 protected:
  // Row 0: audio events a [1 s, 3 s) with five takes (one per media) and b
  // [4 s, 5 s) with one; row 1: a video event v [1 s, 3 s). a and b are selected.
  void SetUp() override {
    MainTimelineTest::SetUp();
    MakeTimeline({QZTRACK_AUDIO, QZTRACK_VIDEO});
    for (int i = 0; i < kTakes; ++i) {
      QZMEDIA* media = nullptr;
      const std::wstring path = L"C:\\takes\\take" + std::to_wstring(i) + L".avi";
      ASSERT_EQ(project->mediaList.FindOrCreateByPath(path.c_str(), &media), S_OK);
      media->AddStream(kMediaStreamAudio, 20 * kSecond);
      media->AddStream(kMediaStreamVideo, 20 * kSecond)->SetFrameRate(25.0);
      media_.push_back(media);
    }
    a = AddEvent(0, 1 * kSecond, 2 * kSecond);
    b = AddEvent(0, 4 * kSecond, 1 * kSecond);
    v = AddEvent(1, 1 * kSecond, 2 * kSecond);
    for (int i = 0; i < kTakes; ++i) AddTake(a, media_[i], i == 0);
    AddTake(b, media_[1], true);
    AddTake(v, media_[0], true);
    // Pitch free of the playback rate, so that it can be shifted.
    for (QZEVENT* e : {a, b}) ASSERT_EQ(Event_SetStretchMode(e, 0, FALSE), S_OK);
    Project_UpdateLength(project, TRUE, FALSE);
    TrackView_AddToSelection(ctx, a);
    TrackView_AddToSelection(ctx, b);
    g_hook = SetWindowsHookExW(WH_CBT, DialogHook, nullptr, GetCurrentThreadId());
  }
  void TearDown() override {
    UnhookWindowsHookEx(g_hook);
    g_onDialog = nullptr;
    MainTimelineTest::TearDown();
  }


 public:
  void AddTake(QZEVENT* e, QZMEDIA* media, bool active) {
    QZTAKE pattern{};
    pattern.offset = 2 * kSecond;
    pattern.length = e->length;
    ASSERT_EQ(Event_AddTake(project, e, media, &pattern, TRUE, active ? TRUE : FALSE), S_OK);
  }
  void Command(UINT id) { Post(WM_COMMAND, id, 0); }
  int Active(const QZEVENT* e) { return Event_GetActiveTakeIndex(e); }
  QZMEDIA* ActiveMedia(const QZEVENT* e) { return e->activeTake ? e->activeTake->media : nullptr; }

  std::vector<QZMEDIA*> media_;
  QZEVENT* a = nullptr;
  QZEVENT* b = nullptr;
  QZEVENT* v = nullptr;
};

// With the post-edit ripple on, sync by moving carries the track's envelope
// points under each moved event with it (a by half a second, b by a whole
// one, the later point under b in two steps), leaves the points outside
// them, and stays one undo step.
TEST_F(EventOpsTest, SyncByMovingWithTheRippleOnCarriesTheEnvelopesUnderTheEvents) {
  g_appPrefs.autoPostEditRipple = 1;
  QZTRACK* track = Track(0);
  Envelope* volume = nullptr;
  const tQZENVELOPE_PT points[] = {{0, 1.0f, 1, {}, 0},
                                   {3 * kSecond / 2, 0.5f, 1, {}, 0},
                                   {9 * kSecond / 2, 0.25f, 1, {}, 0},
                                   {6 * kSecond, 0.75f, 1, {}, 0}};
  ASSERT_EQ(Envelope_Create(&volume, 0.0f, 2.0f, 1.0f, kEnvVolume, 4, points), S_OK);
  ASSERT_EQ(EnvelopeList_Insert(&track->envelopes, volume, -1), S_OK);
  for (QZEVENT* e : {a, b}) e->flags2 |= 0x4;
  a->syncOffset = kSecond / 2;
  b->syncOffset = kSecond;
  const std::string before = Stored();
  const int steps = UndoSteps();
  Command(kCmdSyncByMoving);
  EXPECT_EQ(a->start, kSecond / 2);
  EXPECT_EQ(b->start, 3 * kSecond);
  const Envelope* moved = EnvelopeList_Find(&track->envelopes, kEnvVolume);
  ASSERT_NE(moved, nullptr);
  std::vector<int64_t> times;
  for (int i = 0; i < Envelope_PointCount(moved); ++i) times.push_back(Envelope_Points(moved)[i].time);
  EXPECT_NE(std::find(times.begin(), times.end(), kSecond), times.end()) << "the point under a moved with it";
  EXPECT_NE(std::find(times.begin(), times.end(), 7 * kSecond / 2), times.end()) << "the point under b moved with it";
  EXPECT_NE(std::find(times.begin(), times.end(), 6 * kSecond), times.end()) << "the point outside stayed";
  EXPECT_EQ(std::find(times.begin(), times.end(), 9 * kSecond / 2), times.end());
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_TRUE(Stored() == before);
}

TEST_F(EventOpsTest, EachOperationIsOneUndoStep) {
  struct Case {
    const char* name;
    std::function<void(EventOpsTest*)> prepare;
    std::vector<UINT> commands;
    std::function<bool(EventOpsTest*)> applied;
  };
  const Case cases[] = {
      {"next take", nullptr, {kCmdNextTake}, [](EventOpsTest* t) { return t->Active(t->a) == 1; }},
      {"previous take wraps to the last", nullptr, {kCmdPreviousTake},
       [](EventOpsTest* t) { return t->Active(t->a) == kTakes - 1; }},
      {"take menu item: the take, and the selection follows to its media", nullptr, {kCmdTakeMenuFirst + 1},
       [](EventOpsTest* t) { return t->Active(t->a) == 1 && t->ActiveMedia(t->b) == t->media_[1]; }},
      {"delete the active take: take 0 of the rest", nullptr, {kCmdDeleteActiveTake},
       [](EventOpsTest* t) { return Event_GetTakeCount(t->a) == kTakes - 1 && t->ActiveMedia(t->a) == t->media_[1]; }},
      {"two semitone steps join one step", nullptr, {kCmdPitchFirst + 2, kCmdPitchFirst + 2},
       [](EventOpsTest* t) { return t->a->audio.pitch == 2.0 && t->b->audio.pitch == 2.0; }},
      {"reverse", nullptr, {kCmdReverse},
       [](EventOpsTest* t) {
         return t->ActiveMedia(t->a) && t->ActiveMedia(t->a)->sourceReversed && t->ActiveMedia(t->b)->sourceReversed;
       }},
      {"sub-clip of the take's range", nullptr, {kCmdCreateSubclip},
       [](EventOpsTest* t) {
         QZMEDIA* m = t->ActiveMedia(t->a);
         return m && (m->flags & QZMEDIA_F_SUBCLIP) && t->a->activeTake->offset == 0 &&
                Event_GetTakeCount(t->a) == kTakes + 1;
       }},
      {"sync by moving", [](EventOpsTest* t) { t->a->flags2 |= 0x4, t->a->syncOffset = kSecond / 2; },
       {kCmdSyncByMoving}, [](EventOpsTest* t) { return t->a->start == kSecond / 2; }},
      {"sync by slipping", [](EventOpsTest* t) { t->a->flags2 |= 0x4, t->a->syncOffset = kSecond / 2; },
       {kCmdSyncBySlipping},
       [](EventOpsTest* t) { return t->a->start == kSecond && t->a->activeTake->offset == 2 * kSecond + kSecond / 2; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    if (k.prepare) k.prepare(this);
    const std::string before = Stored();
    const int steps = UndoSteps();
    for (UINT id : k.commands) Command(id);
    EXPECT_TRUE(k.applied(this));
    EXPECT_EQ(UndoSteps(), steps + 1);
    Undo();
    EXPECT_TRUE(Stored() == before);
    a->flags2 &= ~0x4u;
    a->syncOffset = 0;
  }
}

TEST_F(EventOpsTest, InsertingATrackIsOneStepAndSelectsIt) {
  struct Case {
    const char* name;
    UINT command;
    bool videoAtTop;
    int type, index;
  };
  const Case cases[] = {
      {"an audio track at the end", kCmdInsertAudioTrack, false, QZTRACK_AUDIO, 2},
      {"a video track at the end", kCmdInsertVideoTrack, false, QZTRACK_VIDEO, 2},
      {"a video track at the top", kCmdInsertVideoTrack, true, QZTRACK_VIDEO, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    project->insertVideoTracksAtTop = k.videoAtTop ? 1 : 0;
    const std::string before = Stored();
    const int steps = UndoSteps();
    Command(k.command);
    ASSERT_EQ(project->tracks->count, 3);
    EXPECT_EQ(Track(k.index)->type, k.type);
    for (int i = 0; i < 3; ++i) EXPECT_EQ((Track(i)->flags & QZTRACK_F_SELECTED) != 0, i == k.index) << i;
    EXPECT_EQ(UndoSteps(), steps + 1);
    Undo();
    ASSERT_EQ(project->tracks->count, 2);
    for (int i = 0; i < 2; ++i) Track(i)->flags &= ~QZTRACK_F_SELECTED;
    EXPECT_TRUE(Stored() == before);
  }
}

// The edit box of the tests types the text it is given and says how it ended.
const wchar_t* g_typed = nullptr;
RECT g_editRect{};
struct TypingEditor final : ITimelineInPlaceEditor {
  int Edit(HWND, const RECT* rect, wchar_t* text, int maxChars) override {
    g_editRect = *rect;
    if (!g_typed) return 2;
    lstrcpynW(text, g_typed, maxChars);
    return 1;
  }
} g_typingEditor;

TEST_F(EventOpsTest, RenamesAreOneStepAndUnchangedTextsNone) {
  TrackView_InstallInPlaceEditor(&g_typingEditor);
  Take_SetName(a->activeTake, L"Take A");
  struct Case {
    const char* name;
    UINT command;
    const wchar_t* typed;
    bool changes;
  };
  const Case cases[] = {
      {"the event gets a name", kCmdRenameEvent, L"Intro", true},
      {"the active take gets a name", kCmdRenameTake, L"Better take", true},
      {"the take's own name is no change", kCmdRenameTake, L"Take A", false},
      {"an empty text for an unnamed event is no change", kCmdRenameEvent, L"", false},
      {"a cancelled box", kCmdRenameEvent, nullptr, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    g_typed = k.typed;
    const std::string before = Stored();
    const int steps = UndoSteps();
    Command(k.command);
    EXPECT_EQ(UndoSteps(), steps + (k.changes ? 1 : 0));
    if (k.changes) {
      const wchar_t* now = k.command == kCmdRenameEvent ? a->name : a->activeTake->name;
      EXPECT_STREQ(now, k.typed);
      // The box lies on the event.
      EXPECT_GE(g_editRect.left, X(a->start));
      EXPECT_LT(g_editRect.left, X(a->start + a->length));
      Undo();
    }
    EXPECT_TRUE(Stored() == before);
  }
  TrackView_InstallInPlaceEditor(nullptr);
}

TEST_F(EventOpsTest, RefusalsChangeNothing) {
  struct Case {
    const char* name;
    std::function<void(EventOpsTest*)> prepare;
    UINT command;
  };
  const Case cases[] = {
      {"a pitch-locked event refuses the shift",
       [](EventOpsTest* t) { t->b->audio.stretch |= QZSTRETCH_F_PITCH_TIED; }, kCmdPitchFirst},
      {"a shift past the pitch range", [](EventOpsTest* t) { t->a->audio.pitch = 24.0, t->b->audio.pitch = 24.0; },
       kCmdPitchFirst + 6},
      {"sync without a sync offset", nullptr, kCmdSyncByMoving},
      {"locked events are not reversed",
       [](EventOpsTest* t) { t->a->flags |= QZEVENT_F_LOCKED, t->b->flags |= QZEVENT_F_LOCKED; }, kCmdReverse},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    if (k.prepare) k.prepare(this);
    const std::string before = Stored();
    const int steps = UndoSteps();
    Command(k.command);
    EXPECT_EQ(UndoSteps(), steps);
    EXPECT_TRUE(Stored() == before);
  }
}

TEST_F(EventOpsTest, TakeDialogsChooseAndDelete) {
  // "(None)" leaves the event without an active take.
  std::wstring hidden = L"not shown";
  std::string before = Stored();
  {
    DialogDriver driver({[&hidden](HWND dialog) {
      hidden = HiddenControls(dialog);
      SendDlgItemMessageW(dialog, kTakeChooserList, LB_SETCURSEL, 0, 0);
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    }});
    Command(kCmdChooseTake);
    EXPECT_TRUE(driver.finished());
  }
  EXPECT_EQ(hidden, L"") << "every control of the take chooser shows";
  EXPECT_EQ(a->activeTake, nullptr);
  Undo();
  EXPECT_TRUE(Stored() == before);
  // Deleting takes 1 and 3 of five keeps 0, 2 and 4 and activates take 0.
  hidden = L"not shown";
  DialogDriver driver({[&hidden](HWND dialog) {
    hidden = HiddenControls(dialog);
    for (int entry : {1, 3}) SendDlgItemMessageW(dialog, kTakeChooserList, LB_SETSEL, TRUE, entry);
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  }});
  ASSERT_EQ(Event_SetActiveTake(project, a, 2), S_OK);
  before = Stored();
  Command(kCmdDeleteTakes);
  EXPECT_TRUE(driver.finished());
  EXPECT_EQ(hidden, L"") << "every control of the take deleter shows";
  ASSERT_EQ(Event_GetTakeCount(a), 3);
  EXPECT_EQ(Event_GetTake(a, 0)->media, media_[0]);
  EXPECT_EQ(Event_GetTake(a, 1)->media, media_[2]);
  EXPECT_EQ(Event_GetTake(a, 2)->media, media_[4]);
  EXPECT_EQ(Active(a), 0);
  Undo();
  EXPECT_TRUE(Stored() == before);
}

TEST_F(EventOpsTest, ColourPickerOkIsOneStepCancelRestores) {
  TrackView_ClearSelection(ctx);
  TrackView_AddToSelection(ctx, v);
  float original[4];
  ASSERT_TRUE(Event_GetVideoColour(v, 2, original));
  for (bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    g_onDialog = [ok](HWND dialog) {
      SetDlgItemTextW(dialog, kColorPickerRed, L"200");
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kColorPickerRed, EN_KILLFOCUS),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, kColorPickerRed)));
      PostMessageW(dialog, WM_COMMAND, ok ? IDOK : IDCANCEL, 0);
    };
    const std::string before = Stored();
    const int steps = UndoSteps();
    Command(kCmdEventColourFirst);
    float now[4];
    ASSERT_TRUE(Event_GetVideoColour(v, 2, now));
    EXPECT_EQ(now[0] != original[0], ok);
    EXPECT_EQ(UndoSteps(), steps + (ok ? 1 : 0));
    if (ok) {
      // Undo brings the event back as a new object of the same identity.
      const int64_t identity = v->identity;
      Undo();
      v = Project_FindEventById(project, nullptr, EventIdentity_Low(identity), EventIdentity_High(identity));
      ASSERT_NE(v, nullptr) << "undo brought the event back";
      TrackView_ClearSelection(ctx);
      TrackView_AddToSelection(ctx, v);
    }
    EXPECT_TRUE(Stored() == before);
  }
}

}  // namespace
}  // namespace edit_test
