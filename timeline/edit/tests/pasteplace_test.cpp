// Placing a clip at a time (with ripple and clear-under), copies of dragged
// events laid out by the drag mapper, and pastes of events that play
// generated media (the question whether each copy gets a medium of its own,
// and another window's clip whose generated media become copies). Each is
// one undo step that undo takes back byte for byte.
#include "timeline/edit/tests/rangeeditfixture.h"

#include "framework/appprefs.h"
#include "kernel/tests/memorystream.h"
#include "media/mediarecord.h"
#include "model/core/projectaccessors.h"
#include "model/mixer/audioproperties.h"
#include "model/tests/fakequestions.h"
#include "model/edit/ripple.h"
#include "model/media/generatedmedia.h"
#include "timeline/edit/clipboard/eventmapper.h"
#include "timeline/edit/clipboard/pastegenerated.h"
#include "timeline/edit/clipboard/pastetargets.h"
#include "timeline/edit/clipboard/pasteplace.h"
#include "timeline/view/clipboard/eventclipboardmedia.h"
#include "model/edit/takeedit.h"

namespace strip_test {
namespace {

// Every generated medium in these tests is created with this one id, so two of them are told apart
// by pointer and path, not by their generator.
const wchar_t kGeneratorId[] = L"{5A1D7C30-0B4E-4B52-9C1E-7D2F3A6B8E01}";

// Fixture for pastes that depend on preferences, the clipboard and the media list. Tests that loop
// over cases call Fresh() at the top of each case; the others work on the project that SetUp
// leaves. Events are built with the base fixture's helpers, with times in seconds that S() turns
// into project time.
class PastePlaceTest : public RangeEditTest {
 protected:
  void SetUp() override {
    RangeEditTest::SetUp();
    // Taken after the base SetUp and put back before the base TearDown, so the base class finds
    // the editing preferences as it left them. autoPostEditRipple lies outside this group, so the
    // test that turns it on turns it off again itself.
    saved_ = g_appPrefs.editing;
  }
  void TearDown() override {
    g_appPrefs.editing = saved_;
    RangeEditTest::TearDown();
  }
  AppEditingPrefs saved_;
  // Starts a case without anything from the one before: no copied events, a new project, the first
  // track focused, the cursor at 0 and no time selection. Event, track and media pointers from an
  // earlier case must not be used after this.
  void Fresh() {
    EventClipboard_ReleaseAll();
    ASSERT_TRUE(FreshProject());
    ctx->focusTrack = 0;
    TrackView_SetCursorAndSelection(ctx, 0, 0, 0);
  }
  // Tests compare this count with one read just before the edit, so steps recorded earlier in the
  // test do not matter.
  int Steps() { return Undo_GetStepCount(project, kCmdEditUndo); }
  // A clip of the selected events, not published.
  tQZLIST* ClipOfSelection() {
    // The caller owns the list and frees it with EventClipboard_DestroyList; placing it does not
    // use it up, so one clip can be placed several times.
    tQZLIST* clip = nullptr;
    EXPECT_EQ(EventClipboard_CreateList(&clip), S_OK);
    // The range given to the copy, 0 to 2^61, is far longer than any event here, so events go into
    // the clip whole and not cut.
    for (const Ev& e : Events())
      if (e.selected) EXPECT_EQ(EventCopy_AddEventItem(project, FindEvent(e), 0, int64_t(1) << 61, clip), S_OK);
    EXPECT_EQ(EventClipboard_AddHeader(clip, 0, 0), S_OK);
    return clip;
  }
  // Finds the event behind an Ev by exact start and length on its track; the selected flag is not
  // compared. Two events with the same start and length on one track would both give the first, so
  // tests keep them distinct. Null when nothing matches.
  QZEVENT* FindEvent(const Ev& e) {
    QZTRACK* track = TrackAt(e.track);
    for (int i = 0; i < track->events->count; ++i) {
      QZEVENT* x = *QzList_Item<QZEVENT*>(track->events, i);
      if (x->start == e.start && x->length == e.length) return x;
    }
    return nullptr;
  }
  // The medium is 10 s long, so the 2 s takes that VideoEventOn puts on it fit inside. Null when
  // creation failed, which callers check.
  QZMEDIA* Generated() {
    QZMEDIA* media = nullptr;
    EXPECT_EQ(Project_CreateGeneratedMedia(project, kGeneratorId, S(10), &media, -1), S_OK);
    return media;
  }
  // A selected video event at 1 s on a new generated medium, copied, and
  // the cursor at 10 s; the medium, or null when something failed.
  QZMEDIA* CopyGeneratedEvent() {
    // Unlike ClipOfSelection this goes through TrackView_Copy, so a following TrackView_Paste
    // finds the event. The source stays at [1, 3) and a paste at the cursor lands at [10, 12),
    // which makes the source event 0 and the copy event 1 on the track.
    QZTRACK* v = Track(QZTRACK_VIDEO);
    QZMEDIA* media = Generated();
    if (!media) return nullptr;
    VideoEventOn(v, media, 1, true);
    TrackView_SyncSelectedEvents(ctx);
    if (TrackView_Copy(ctx, 0) != S_OK) return nullptr;
    Cursor(10);
    return media;
  }
  // A video event playing the medium.
  QZEVENT* VideoEventOn(QZTRACK* track, QZMEDIA* media, double start, bool selected) {
    QZEVENT* e = Event(track, start, 2, selected);
    // The take is as long as the event, 2 s, so the medium covers the event exactly.
    QZTAKE pattern{};
    pattern.length = S(2);
    EXPECT_EQ(Event_AddTake(project, e, media, &pattern, TRUE, TRUE), S_OK);
    return e;
  }
};

// A paste of an event playing media with more audio channels than the
// stereo project plays asks once whether to switch to 5.1, as a drop does;
// Yes switches the master within the paste's one undo step, which undo
// takes back. A paste of a stereo event asks nothing.
TEST_F(PastePlaceTest, APasteOfMultichannelMediaOffersTheSwitchTo51Once) {
  Fresh();
  FakeQuestions questions;
  // The fake stands in for the message box: it answers Yes at once and records the text and style
  // of what was asked, so the test can count the questions.
  questions.answer = IDYES;
  QZTRACK* a = Track();
  // Adds a selected 2 s event on track a that plays a medium with the given channel count. On a
  // failure it returns early, leaving the expectation to report it.
  const auto eventOf = [&](const wchar_t* path, uint16_t channels, double start) {
    QZMEDIA* media = nullptr;
    EXPECT_EQ(project->mediaList.FindOrCreateByPath(path, &media), S_OK);
    if (!media) return;
    // The channel count is written into the media record itself, so the test needs no real sound
    // file: stream 0 is used if the record has one, otherwise a 10 s audio stream is added.
    MediaStream* stream = media->streamCount ? media->GetStream(0) : media->AddStream(kMediaStreamAudio, S(10));
    if (stream) stream->channels = channels;
    QZEVENT* e = Event(a, start, 2, true);
    QZTAKE pattern{};
    pattern.length = S(2);
    EXPECT_EQ(Event_AddTake(project, e, media, &pattern, TRUE, TRUE), S_OK);
  };
  eventOf(L"C:\\paste\\two.wav", 2, 1);
  TrackView_SyncSelectedEvents(ctx);
  ASSERT_EQ(TrackView_Copy(ctx, 0), S_OK);
  Cursor(20);
  ASSERT_EQ(TrackView_Paste(ctx, 0, 1), S_OK);
  EXPECT_TRUE(questions.asked.empty()) << "a stereo event";
  // The stereo events, source and pasted copy, are deselected so that the next copy holds the
  // six-channel event alone.
  for (int i = 0; i < a->events->count; ++i) (*QzList_Item<QZEVENT*>(a->events, i))->flags &= ~QZEVENT_F_SELECTED;
  eventOf(L"C:\\paste\\six.wav", 6, 4);
  TrackView_SyncSelectedEvents(ctx);
  ASSERT_EQ(TrackView_Copy(ctx, 0), S_OK);
  Cursor(30);
  const int steps = Steps();
  ASSERT_EQ(TrackView_Paste(ctx, 0, 1), S_OK);
  ASSERT_EQ(questions.asked.size(), 1u);
  // The mask drops the icon and default-button bits, leaving only which buttons the box has.
  EXPECT_EQ(UINT(MB_YESNO), questions.styles[0] & MB_TYPEMASK);
  EXPECT_EQ(project->audioProps->masterBusMode, kMasterModeSurround);
  EXPECT_EQ(Steps(), steps + 1) << "the switch is part of the paste's step";
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
  EXPECT_EQ(project->audioProps->masterBusMode, kMasterModeStereo);
  // The clip still holds the six-channel event and undo has made the master stereo again, so the
  // condition for asking is met a second time. That nothing is asked shows that undo does not take
  // back the fact of having asked.
  Cursor(40);
  ASSERT_EQ(TrackView_Paste(ctx, 0, 1), S_OK);
  EXPECT_EQ(questions.asked.size(), 1u) << "asked once per project";
}

// The same 2 s clip is placed at 10 s in each case, over an event at [11, 15). Clearing under cuts
// that event to [12, 15); the ripple instead moves it by the clip's 2 s to [13, 17). The event on
// track 1 overlaps the same time but must not change, since nothing lands on its track.
TEST_F(PastePlaceTest, PlacingAClipAtATimeIsOneStepThatUndoTakesBack) {
  struct PlaceCase {
    const char* name;
    bool clearUnder;
    bool ripple;         // the post-edit ripple runs
    double selection;    // length of the time selection when placing
    double endHint;
    std::vector<Ev> expected;
    // Where the cursor must be afterwards, in seconds: 12 is the end of the placed clip, 10 + 2,
    // and 5 is where it stood before.
    double cursor;
  };
  // Track 0: the source [1, 3) (selected, copied) and [11, 15); track 1: [10, 13).
  const PlaceCase cases[] = {
      {"placed over the later events", false, false, 0, 0,
       {{0, S(1), S(2), false}, {0, S(10), S(2), true}, {0, S(11), S(4), false}, {1, S(10), S(3), false}}, 12},
      {"clearing under: the overlapped event is trimmed", true, false, 0, 0,
       {{0, S(1), S(2), false}, {0, S(10), S(2), true}, {0, S(12), S(3), false}, {1, S(10), S(3), false}}, 12},
      {"the ripple moves what follows on the track it lands on", false, true, 0, 0,
       {{0, S(1), S(2), false}, {0, S(10), S(2), true}, {0, S(13), S(4), false}, {1, S(10), S(3), false}}, 12},
      {"the end hint lies later; a selection keeps the cursor", false, false, 1, 20,
       {{0, S(1), S(2), false}, {0, S(10), S(2), true}, {0, S(11), S(4), false}, {1, S(10), S(3), false}}, 5},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    QZTRACK* a = Track();
    QZTRACK* b = Track();
    Event(a, 1, 2, true);
    Event(a, 11, 4);
    Event(b, 10, 3);
    TrackView_SyncSelectedEvents(ctx);
    tQZLIST* clip = ClipOfSelection();
    // Both branches start at 5 s, so a cursor found at 12 was moved by the placing, and one still
    // at 5 was held by the time selection.
    if (c.selection > 0) Select(5, c.selection);
    else Cursor(5);
    g_appPrefs.autoPostEditRipple = c.ripple ? 1 : 0;
    g_appPrefs.autoPostEditRippleCommand = QZCMD_RIPPLE_AFFECTED;
    const std::string before = Stored(project);
    const int steps = Steps();
    EXPECT_EQ(TrackView_PlaceItemsAt(ctx, clip, kUndoPaste, S(10), S(10), S(2), S(c.endHint), c.clearUnder), S_OK);
    // Switched off before the checks and the undo, so that the ripple applies to the placing alone
    // and does not reach the next case.
    g_appPrefs.autoPostEditRipple = 0;
    // The clip goes before the results are read and undone: the placed events and the undo step
    // must not depend on it.
    EventClipboard_DestroyList(clip);
    EXPECT_EQ(Events(), c.expected);
    EXPECT_EQ(TrackView_GetCursorTime(ctx), S(c.cursor));
    EXPECT_EQ(Steps(), steps + 1);
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
    EXPECT_EQ(Differ(Stored(project), before), "") << "undo did not restore the project";
    // The mark on a track is only for use during a paste; one left set could be taken for part of
    // a later paste.
    for (int t = 0; t < project->tracks->count; ++t) EXPECT_EQ(TrackAt(t)->flags & kTrackFlagPasteMark, 0u);
  }
}

// The 1 s clip lands in the middle of [9, 13), which becomes [9, 10) and [11, 13) around it. The
// event on track 1 lies elsewhere and stays.
TEST_F(PastePlaceTest, ClearingUnderSplitsASpanningEventAndDeletesACoveredOne) {
  QZTRACK* a = Track();
  Event(a, 0, 1, true);  // the clip: a 1 s event
  Event(a, 9, 4);        // spans the placed [10, 11)
  QZTRACK* b = Track();
  Event(b, 20, 1);
  TrackView_SyncSelectedEvents(ctx);
  tQZLIST* clip = ClipOfSelection();
  const std::string before = Stored(project);
  ASSERT_EQ(TrackView_PlaceItemsAt(ctx, clip, kUndoPaste, S(10), S(10), S(1), 0, TRUE), S_OK);
  EXPECT_EQ(Events(), (std::vector<Ev>{{0, 0, S(1), false},
                                       {0, S(9), S(1), false},
                                       {0, S(10), S(1), true},
                                       {0, S(11), S(2), false},
                                       {1, S(20), S(1), false}}));
  // Placed again over its own copy: the covered copy gives way.
  ASSERT_EQ(TrackView_PlaceItemsAt(ctx, clip, kUndoPaste, S(10), S(10), S(1), 0, TRUE), S_OK);
  // Still five: the first copy at [10, 11) is removed and the new one takes its place, while the
  // two halves only touch it at 10 and 11 and are not cut again.
  EXPECT_EQ(Events().size(), 5u);
  EventClipboard_DestroyList(clip);
  // Each placing is a step of its own, so two steps are undone in one call to get back to the
  // state before the first.
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 2)));
  EXPECT_EQ(Differ(Stored(project), before), "");
}

// An empty list and a list with only a header are both refused with E_FAIL, and neither may leave
// an empty undo step behind.
TEST_F(PastePlaceTest, NothingToPlaceIsRefusedWithoutAStep) {
  Track();
  tQZLIST* clip = nullptr;
  ASSERT_EQ(EventClipboard_CreateList(&clip), S_OK);
  const int steps = Steps();
  EXPECT_EQ(TrackView_PlaceItemsAt(ctx, clip, kUndoPaste, 0, 0, 0, 0, FALSE), E_FAIL);
  ASSERT_EQ(EventClipboard_AddHeader(clip, 0, 0), S_OK);  // a header alone places nothing either
  EXPECT_EQ(TrackView_PlaceItemsAt(ctx, clip, kUndoPaste, 0, 0, 0, 0, FALSE), E_FAIL);
  EXPECT_EQ(Steps(), steps);
  EventClipboard_DestroyList(clip);
}

TEST_F(PastePlaceTest, DuplicatesFollowTheDragMapperInOneStep) {
  struct DuplicateCase {
    const char* name;
    // Passed on as a null event list, which stands for every event in the project; the case then
    // expects three copies instead of two.
    bool all;  // every event instead of the selected ones
    double delta;
    int tracks;
    std::vector<Ev> expected;
    // Matters when a copy would fall below the last track. Moved down by one, the copy of the
    // event on track 1 would need a track 2: with 0 that track is created, with 1 the copy stays
    // on track 1 beside the other one.
    int32_t crushToBottom;
  };
  // Track 0: [1, 3) selected, [6, 7); track 1: [2, 4) selected; the two selected grouped.
  const DuplicateCase cases[] = {
      {"later on the same tracks", false, 10, 0,
       {{0, S(1), S(2), false}, {0, S(6), S(1), false}, {0, S(11), S(2), true}, {1, S(2), S(2), false},
        {1, S(12), S(2), true}},
       1},
      {"one track down: the lower copy gets a new track", false, 0, 1,
       {{0, S(1), S(2), false}, {0, S(6), S(1), false}, {1, S(1), S(2), true}, {1, S(2), S(2), false},
        {2, S(2), S(2), true}},
       0},
      {"one track down, crushed onto the last track", false, 10, 1,
       {{0, S(1), S(2), false}, {0, S(6), S(1), false}, {1, S(2), S(2), false}, {1, S(11), S(2), true},
        {1, S(12), S(2), true}},
       1},
      {"earlier than time 0 is held at 0", false, -5, 0,
       {{0, 0, S(2), true}, {0, S(1), S(2), false}, {0, S(6), S(1), false}, {1, S(1), S(2), true},
        {1, S(2), S(2), false}},
       1},
      {"every event", true, 20, 0,
       {{0, S(1), S(2), false}, {0, S(6), S(1), false}, {0, S(21), S(2), true}, {0, S(26), S(1), true},
        {1, S(2), S(2), false}, {1, S(22), S(2), true}},
       1},
  };
  // In the case with a delta of -5 the earliest event, at 1 s, can only go back by 1 s. Both
  // copies move by that same amount, to 0 and 1 s, so their spacing is kept.
  const AppEditingPrefs savedMapper = g_appPrefs.editing;
  for (const DuplicateCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    QZTRACK* a = Track();
    QZTRACK* b = Track();
    QZEVENT* x = Event(a, 1, 2, true);
    Event(a, 6, 1);
    QZEVENT* y = Event(b, 2, 2, true);
    Group({x, y});
    TrackView_SyncSelectedEvents(ctx);
    const std::vector<QZEVENT*> selected = {x, y};
    g_appPrefs.editing.crushDraggedToBottom = c.crushToBottom;
    const std::string before = Stored(project);
    const int steps = Steps();
    ASSERT_EQ(TrackView_DuplicateEvents(ctx, c.all ? nullptr : &selected, S(c.delta), c.tracks), S_OK);
    EXPECT_EQ(Events(), c.expected);
    // Holds for the case with every event too: the event at 6 s is in no group, so its copy joins
    // none and the new group has two members.
    EXPECT_EQ(Groups(), 2);  // the copies of the group form a new one
    EXPECT_EQ(GroupSize(1), 2);
    // The copies end up selected and the originals do not, so the count is the number of copies.
    EXPECT_EQ(TrackView_GetSelectedEventCount(ctx), c.all ? 3 : 2);
    EXPECT_EQ(Steps(), steps + 1);
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
    EXPECT_EQ(Differ(Stored(project), before), "") << "undo did not restore the project";
    EXPECT_EQ(Groups(), 1);
  }
  g_appPrefs.editing = savedMapper;
}

// The question when own events on generated media are pasted, answered with
// real clicks; the answer is kept for the next time.
TEST_F(PastePlaceTest, PastingGeneratedMediaAsksWhetherEachCopyGetsItsOwn) {
  using D = DialogDriver;
  const struct {
    const char* name;
    // The answer kept from last time, 1 for new instances and 0 for shared. The cases that choose
    // an answer start from the opposite one, so their click has to change something; the first
    // case only confirms and so tests that the kept answer is preselected.
    int32_t stored;
    std::vector<D::Step> steps;
    HRESULT result;
    bool ownMedia;  // the copy plays a medium of its own
  } cases[] = {
      {"new instances, as last time", 1,
       {[](HWND) {
          if (GetEnvironmentVariableW(L"TAVRO_TIMELINE_SHOT", nullptr, 0)) Sleep(3000);  // for a screen grab from outside
        },
        [](HWND d) { D::Click(d, IDOK); }},
       S_OK, true},
      {"shared, chosen", 1, {[](HWND d) { D::Click(d, kGeneratedMediaShare); }, [](HWND d) { D::Click(d, IDOK); }},
       S_OK, false},
      {"new instances, chosen", 0,
       {[](HWND d) { D::Click(d, kGeneratedMediaNewInstances); }, [](HWND d) { D::Click(d, IDOK); }}, S_OK, true},
      {"cancelled", 1, {[](HWND d) { D::Click(d, IDCANCEL); }}, QZ_E_CANCELLED, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    QZMEDIA* media = CopyGeneratedEvent();
    ASSERT_NE(media, nullptr);
    g_appPrefs.editing.createNewGeneratorInstance = c.stored;
    const std::string before = Stored(project);
    const int mediaBefore = project->mediaList.GetCount();
    const int steps = Steps();
    HRESULT hr;
    {
      // The driver must exist before the paste, because TrackView_Paste does not return until the
      // dialog is closed; the steps run while it is open.
      DialogDriver driver(c.steps);
      hr = TrackView_Paste(ctx, 0, 1);
      EXPECT_TRUE(driver.finished());
      EXPECT_FALSE(driver.gaveUp());
    }
    EXPECT_EQ(hr, c.result);
    // A cancelled paste must leave nothing: no step, no second event and no change to the kept
    // answer. There is nothing to undo, so the rest is skipped.
    if (FAILED(c.result)) {
      EXPECT_EQ(Steps(), steps);
      EXPECT_EQ(Events().size(), 1u);
      EXPECT_EQ(g_appPrefs.editing.createNewGeneratorInstance, c.stored) << "a cancel keeps the last answer";
      continue;
    }
    EXPECT_EQ(g_appPrefs.editing.createNewGeneratorInstance, c.ownMedia ? 1 : 0);
    ASSERT_EQ(Events().size(), 2u);
    const QZMEDIA* pasted = Event_GetTake(EventOf(0, 1), 0)->media;
    EXPECT_EQ(Event_GetTake(EventOf(0, 0), 0)->media, media);
    if (c.ownMedia) {
      EXPECT_NE(pasted, media);
      EXPECT_TRUE(pasted->flags & QZMEDIA_F_GENERATED);
      // The copy is listed under a path of its own, since the media list is searched by path and
      // two records with the same one could not be told apart.
      EXPECT_STRNE(pasted->path, media->path);
      EXPECT_EQ(project->mediaList.GetCount(), mediaBefore + 1);
    } else {
      EXPECT_EQ(pasted, media);
      EXPECT_EQ(project->mediaList.GetCount(), mediaBefore);
    }
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
    EXPECT_EQ(Differ(Stored(project), before), "") << "undo did not restore the project";
    EXPECT_EQ(project->mediaList.GetCount(), mediaBefore) << "undo takes the copy out of the project";
    // No driver is running here, so redo must bring the event back without asking again. The
    // medium is compared with the source's and not with the pointer read before the undo, which
    // may no longer be valid.
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditRedo, 1)));
    ASSERT_EQ(Events().size(), 2u);
    const QZTAKE* again = Event_GetTake(EventOf(0, 1), 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->media != media, c.ownMedia) << "redo plays what the paste gave";
    EXPECT_EQ(project->mediaList.GetCount(), mediaBefore + (c.ownMedia ? 1 : 0));
  }
}

// Paste Repeat asks about the generated media first, then how many copies;
// each copy gets a medium of its own.
TEST_F(PastePlaceTest, PasteRepeatAsksAboutGeneratedMediaBeforeTheCount) {
  using D = DialogDriver;
  QZMEDIA* media = CopyGeneratedEvent();
  ASSERT_NE(media, nullptr);
  g_appPrefs.editing.createNewGeneratorInstance = 1;
  // These settings are global and the dialog is answered for real below, so they are saved here
  // and put back after the paste.
  const PasteRepeatSettings saved = g_pasteRepeatSettings;
  const std::string before = Stored(project);
  {
    // The first step confirms the media question and closes it; the other three all act on the
    // count dialog: type 2, choose end to end, confirm.
    DialogDriver driver({[](HWND d) {
                           EXPECT_NE(GetDlgItem(d, kGeneratedMediaShare), nullptr) << "the question comes first";
                           D::Click(d, IDOK);
                         },
                         [](HWND d) {
                           EXPECT_NE(GetDlgItem(d, kPasteRepeatCountEdit), nullptr);
                           D::Type(d, kPasteRepeatCountEdit, L"2");
                         },
                         [](HWND d) { D::Click(d, kPasteRepeatEndToEnd); }, [](HWND d) { D::Click(d, IDOK); }});
    // A count of -1 makes the paste ask how many copies to make; the other tests pass 1 and see no
    // count dialog.
    EXPECT_EQ(TrackView_Paste(ctx, 0, -1), S_OK);
    EXPECT_TRUE(driver.finished());
  }
  g_pasteRepeatSettings = saved;
  // End to end means each copy starts where the last one stops: the 2 s event lands at 10 s and
  // then at 12 s.
  ASSERT_EQ(Events(), (std::vector<Ev>{{0, S(1), S(2), false}, {0, S(10), S(2), true}, {0, S(12), S(2), true}}));
  const QZMEDIA* first = Event_GetTake(EventOf(0, 1), 0)->media;
  const QZMEDIA* second = Event_GetTake(EventOf(0, 2), 0)->media;
  EXPECT_NE(first, media);
  EXPECT_NE(second, media);
  EXPECT_NE(first, second) << "every pasted event gets a medium of its own";
  // Both copies and both new media belong to the one step.
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
  EXPECT_EQ(Differ(Stored(project), before), "");
}

// Another window's clip: its events on generated media paste onto copies of
// their own; the carried record is not listed anywhere.
TEST_F(PastePlaceTest, AnotherWindowsGeneratedMediaPasteAsCopiesOfTheirOwn) {
  QZTRACK* v = Track(QZTRACK_VIDEO);
  QZMEDIA* media = Generated();
  ASSERT_NE(media, nullptr);
  VideoEventOn(v, media, 1, true);
  VideoEventOn(v, media, 4, true);
  TrackView_SyncSelectedEvents(ctx);
  tQZLIST* clip = ClipOfSelection();
  ASSERT_EQ(EventClipboard_AddMediaRecords(clip), S_OK);
  // ClipOfSelection has already added a header; the count of 4 below shows that this call does not
  // add a second one.
  ASSERT_EQ(EventClipboard_AddHeader(clip, 0, 0), S_OK);
  ASSERT_EQ(clip->count, 4);  // header, two events, one media item for the one medium
  IStream* stream = test_streams::StreamOf(nullptr, 0);
  ASSERT_EQ(EventClipboard_SaveToStream(clip, stream), S_OK);
  // The bytes are copied out before the stream is released, and the clip can then go: from here on
  // only the saved form is used, as it would arrive from another program.
  const std::vector<uint8_t> bytes = test_streams::BytesOf(stream);
  stream->Release();
  EventClipboard_DestroyList(clip);
  // A plain window to own the clipboard, so that the paste takes the data for another window's and
  // not for the program's own copy.
  HWND other = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // SetClipboardData needs a movable block. Once it succeeds the system owns the block, so the
  // test does not free it.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  ASSERT_TRUE(OpenClipboard(other));
  // Emptying also makes the window that opened the clipboard its owner, so it has to come before
  // the data is set.
  EmptyClipboard();
  ASSERT_NE(SetClipboardData(EventClipboard_DataFormat(), block), nullptr);
  // Closed before the paste, which has to open the clipboard itself.
  CloseClipboard();

  Cursor(10);
  const std::string before = Stored(project);
  ASSERT_EQ(TrackView_Paste(ctx, 0, 1), S_OK);  // no question for another window's data
  ASSERT_EQ(Events().size(), 4u);
  // The two sources are events 0 and 1 on the track, so the pasted ones are 2 and 3.
  const QZMEDIA* first = Event_GetTake(EventOf(0, 2), 0)->media;
  const QZMEDIA* second = Event_GetTake(EventOf(0, 3), 0)->media;
  EXPECT_NE(first, media);
  EXPECT_EQ(first, second) << "the clip's events keep sharing their one medium";
  EXPECT_TRUE(first->flags & QZMEDIA_F_GENERATED);
  EXPECT_STRNE(first->path, media->path);
  QZMEDIA* listed = nullptr;
  EXPECT_EQ(project->mediaList.FindByPath(first->path, &listed), S_OK);
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
  EXPECT_EQ(Differ(Stored(project), before), "");
  // The clipboard is shared by the whole system, so the data is removed before its owner window
  // goes; otherwise a later test could paste it.
  ASSERT_TRUE(OpenClipboard(other));
  EmptyClipboard();
  CloseClipboard();
  DestroyWindow(other);
}

}  // namespace
}  // namespace strip_test
