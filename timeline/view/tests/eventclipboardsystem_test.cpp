// The event clipboard on the Windows clipboard: items copied in a strip read
// back through the registered formats by another window, rendered when the
// strip's window goes, dropped when another window takes the clipboard, and
// items another window placed pasted. Each test starts from an empty
// clipboard and leaves one behind, so nothing reaches the tests after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/tests/memorystream.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "timeline/edit/clipboard/eventcopy.h"
#include "timeline/edit/eventeditmessages.h"
#include "timeline/edit/clipboard/eventmapper.h"
#include "timeline/edit/clipboard/pastetargets.h"
#include "timeline/edit/clipboard/rangeedits.h"
#include "model/core/eventgroups.h"
#include "timeline/view/clipboard/eventclipboard.h"
#include "timeline/view/tests/clipitems.h"
#include "timeline/view/tests/stripfixture.h"
#include "timeline/view/layout/trackviewselection.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/edit/takeedit.h"

namespace {

constexpr int64_t kEventClipboardSystemSecond = 10000000;
const wchar_t kEventClipboardSystemTakePath[] = L"C:\\clips\\take one.wav";

using clip_test::Head;
using clip_test::ItemOf;
using test_streams::BytesOf;
using test_streams::StreamOf;

// Copy in a real strip: the meta-data record is placed at once, the data
// rendered when another window reads them, again when the strip's window
// goes, and the strip's list is emptied when another window takes the
// clipboard.
class SystemClipboardTest : public strip_test::StripTest {
 protected:
  void SetUp() override {
    StripTest::SetUp();
    media_ = Media_Create(kEventClipboardSystemTakePath);
    ASSERT_EQ(MediaList_GetGlobal()->AddRef(media_, 1), S_OK);
    QZTRACK* track = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, nullptr, FALSE)));
    QZEVENT* event = nullptr;
    ASSERT_EQ(Track_AddEvent(&event, project, track, kEventClipboardSystemSecond, 2 * kEventClipboardSystemSecond), S_OK);
    QZTAKE pattern{};
    pattern.length = 2 * kEventClipboardSystemSecond;
    ASSERT_EQ(Event_AddTake(project, event, media_, &pattern, TRUE, TRUE), S_OK);
    event->flags |= QZEVENT_F_SELECTED;
    ASSERT_EQ(TrackView_CreateSelectedEventList(ctx), S_OK);
    TrackView_SyncSelectedEvents(ctx);
    reader_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(reader_, nullptr);
    EmptyTheClipboard();
  }
  void TearDown() override {
    EventClipboard_ReleaseAll();
    EmptyTheClipboard();  // what a test rendered stays there after its window went
    TrackView_FreeSelectedEventList(ctx);
    DestroyWindow(reader_);
    StripTest::TearDown();
    MediaList_GetGlobal()->ReleaseEntry(media_);
  }
  void EmptyTheClipboard() {
    ASSERT_TRUE(OpenClipboard(reader_));
    EmptyClipboard();
    CloseClipboard();
  }
  // What another window reads from the clipboard.
  HRESULT ReadBack(tQZLIST** out) {
    EXPECT_EQ(EventClipboard_CreateList(out), S_OK);
    return EventClipboard_ReadSystemClipboard(reader_, project, *out);
  }
  QZMEDIA* media_ = nullptr;
  HWND reader_ = nullptr;
};

TEST_F(SystemClipboardTest, CopiedEventsTravelThroughTheRegisteredFormats) {
  ASSERT_EQ(TrackView_Copy(ctx, 0), S_OK);
  ASSERT_EQ(GetClipboardOwner(), window);
  ASSERT_TRUE(IsClipboardFormatAvailable(EventClipboard_MetaFormat()));
  ASSERT_TRUE(OpenClipboard(reader_));
  const auto* meta = static_cast<const ClipMetaData*>(GlobalLock(GetClipboardData(EventClipboard_MetaFormat())));
  ASSERT_NE(meta, nullptr);
  EXPECT_EQ(meta->itemCount, 2);
  EXPECT_EQ(meta->audioEvents, 1);
  EXPECT_EQ(meta->processId, GetCurrentProcessId());
  GlobalUnlock(GetClipboardData(EventClipboard_MetaFormat()));
  CloseClipboard();

  tQZLIST* read = nullptr;
  ASSERT_EQ(ReadBack(&read), S_OK);  // rendered on demand by the strip
  ASSERT_EQ(read->count, 2);
  const ClipEventItem* item = ItemOf<ClipEventItem>(read, 1);
  EXPECT_EQ(item->head.start, kEventClipboardSystemSecond);
  EXPECT_EQ(item->head.length, 2 * kEventClipboardSystemSecond);
  ASSERT_EQ(item->body->takes.size(), 1u);
  EXPECT_EQ(item->body->takes[0].media, media_);
  EventClipboard_DestroyList(read);

  // The strip's window goes: everything is rendered and stays readable.
  DestroyWindow(window);
  window = nullptr;
  ctx->window = nullptr;
  ASSERT_TRUE(IsClipboardFormatAvailable(EventClipboard_DataFormat()));
  ASSERT_EQ(ReadBack(&read), S_OK);
  EXPECT_EQ(read->count, 2);
  EventClipboard_DestroyList(read);
}

TEST_F(SystemClipboardTest, AnotherWindowTakingTheClipboardEmptiesTheList) {
  ASSERT_EQ(TrackView_Copy(ctx, 0), S_OK);
  ASSERT_GT(EventClipboard_List()->count, 0);
  ASSERT_TRUE(OpenClipboard(reader_));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(EventClipboard_List()->count, 0);
  EXPECT_FALSE(IsClipboardFormatAvailable(EventClipboard_DataFormat()));
  tQZLIST* read = nullptr;
  EXPECT_EQ(ReadBack(&read), S_FALSE);
  EXPECT_EQ(read->count, 0);
  EventClipboard_DestroyList(read);
}

TEST_F(SystemClipboardTest, PasteReadsWhatAnotherWindowPlaced) {
  // Another instance's clip: one event item on the clipboard, owned by another window.
  tQZLIST* clip = nullptr;
  ASSERT_EQ(EventClipboard_CreateList(&clip), S_OK);
  ClipEventBody* body = ClipEventBody_Create();
  QZTAKE pattern{};
  pattern.length = 3 * kEventClipboardSystemSecond;
  ASSERT_EQ(ClipEventBody_AddTake(body, media_, pattern, nullptr), S_OK);
  ASSERT_EQ(EventClipboard_AppendEventItemWithBody(clip, Head(kClipItemEvent, 2, 0, 0, 3 * kEventClipboardSystemSecond), L"from afar", body),
            S_OK);
  ASSERT_EQ(EventClipboard_AddHeader(clip, 0, 0), S_OK);
  IStream* stream = StreamOf(nullptr, 0);
  ASSERT_EQ(EventClipboard_SaveToStream(clip, stream), S_OK);
  const std::vector<uint8_t> bytes = BytesOf(stream);
  stream->Release();
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  memcpy(GlobalLock(copy), bytes.data(), bytes.size());
  GlobalUnlock(copy);
  ASSERT_TRUE(OpenClipboard(reader_));
  EmptyClipboard();
  ASSERT_NE(SetClipboardData(EventClipboard_DataFormat(), copy), nullptr);
  CloseClipboard();
  EventClipboard_DestroyList(clip);

  TrackView_MoveCursor(ctx, 10 * kEventClipboardSystemSecond, 0);
  ASSERT_EQ(TrackView_Paste(ctx, 0, 1), S_OK);
  QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, 0);
  ASSERT_EQ(track->events->count, 2);
  const QZEVENT* pasted = *QzList_Item<QZEVENT*>(track->events, 1);
  EXPECT_EQ(pasted->start, 10 * kEventClipboardSystemSecond);
  EXPECT_EQ(pasted->length, 3 * kEventClipboardSystemSecond);
  EXPECT_STREQ(pasted->name, L"from afar");
  ASSERT_EQ(Event_GetTakeCount(pasted), 1);
  EXPECT_EQ(Event_GetTake(pasted, 0)->media, media_);
}

}  // namespace

// The Edit menu's queries and the edit messages, sent to the strip's window
// as the owner sends them.
class EditMessageTest : public SystemClipboardTest {
 protected:
  void SetUp() override {
    SystemClipboardTest::SetUp();
    savedHost_ = ctx->host;
    host_.OnEditMessage = TrackView_OnEditMessage;
    ctx->host = &host_;
    savedLegacy_ = g_appPrefs.editing.legacyPathBehavior;
    savedUntitled_ = Project_IsUntitled(project);
    Project_SetUntitled(project, 0);  // a saved project takes pastes
  }
  void TearDown() override {
    g_appPrefs.editing.legacyPathBehavior = savedLegacy_;
    Project_SetUntitled(project, savedUntitled_);
    ctx->host = savedHost_;
    SystemClipboardTest::TearDown();
  }
  LRESULT Ask(UINT query, WPARAM wparam = 0) { return SendMessageW(window, query, wparam, 0); }
  QZTRACK* Track() { return *QzList_Item<QZTRACK*>(project->tracks, 0); }
  TrackViewHost host_{};
  const TrackViewHost* savedHost_ = nullptr;
  int32_t savedLegacy_ = 0;
  BOOL savedUntitled_ = FALSE;
};

TEST_F(EditMessageTest, QueriesFollowTheClipboardTheSelectionAndTheProject) {
  // Nothing copied yet: cut, copy and delete see the selected event, paste nothing.
  EXPECT_EQ(Ask(kEditQueryCanCut), 1);
  EXPECT_EQ(Ask(kEditQueryCanCopy), 1);
  EXPECT_EQ(Ask(kEditQueryCanDelete), 1);
  EXPECT_EQ(Ask(kEditQueryCanPaste), 0);
  EXPECT_EQ(Ask(kEditQueryHasSelection), 1);
  EXPECT_EQ(Ask(kEditQueryCanUndo), 0);

  SendMessageW(window, WM_COPY, 0, 0);
  ASSERT_GT(EventClipboard_List()->count, 0);
  EXPECT_EQ(GetClipboardOwner(), window);
  EXPECT_EQ(Ask(kEditQueryCanPaste), 1);
  EXPECT_EQ(Ask(kEditQueryCanPasteSpecial), 1);

  // An untitled project takes no paste unless the legacy path behaviour is on.
  Project_SetUntitled(project, 1);
  g_appPrefs.editing.legacyPathBehavior = 0;
  EXPECT_EQ(Ask(kEditQueryCanPaste), 0);
  g_appPrefs.editing.legacyPathBehavior = 1;
  EXPECT_EQ(Ask(kEditQueryCanPaste), 1);
  Project_SetUntitled(project, 0);

  // Another window taking the clipboard without event data: nothing to paste.
  EmptyTheClipboard();
  EXPECT_EQ(Ask(kEditQueryCanPaste), 0);

  // Without selected events or time selection nothing can be cut.
  Ask(kEditQuerySelectAll, 1);
  EXPECT_EQ(TrackView_GetSelectedEventCount(ctx), 0);
  EXPECT_EQ(Ask(kEditQueryHasSelection), 0);
  EXPECT_EQ(Ask(kEditQueryCanCut), 0);
  Ask(kEditQuerySelectAll, 0);
  EXPECT_EQ(TrackView_GetSelectedEventCount(ctx), 1);
}

TEST_F(EditMessageTest, PasteMessagesPlaceTheCopiedEvent) {
  SendMessageW(window, WM_COPY, 0, 0);
  TrackView_MoveCursor(ctx, 10 * kEventClipboardSystemSecond, 0);
  SendMessageW(window, WM_PASTE, 0, 0);
  ASSERT_EQ(Track()->events->count, 2);
  EXPECT_EQ((*QzList_Item<QZEVENT*>(Track()->events, 1))->start, 10 * kEventClipboardSystemSecond);

  // Paste Insert at 0 moves both events right by the clip's length first.
  TrackView_MoveCursor(ctx, 0, 0);
  Ask(kEditQueryPasteSpecial, kPasteSpecialInsert);
  ASSERT_EQ(Track()->events->count, 3);
  std::vector<int64_t> starts;
  for (int i = 0; i < 3; ++i) starts.push_back((*QzList_Item<QZEVENT*>(Track()->events, i))->start);
  std::sort(starts.begin(), starts.end());
  EXPECT_EQ(starts, (std::vector<int64_t>{0, 3 * kEventClipboardSystemSecond, 12 * kEventClipboardSystemSecond}));
}

TEST_F(EditMessageTest, ClipboardMatchesSelectionReadsTheSummaryOfKinds) {
  EXPECT_EQ(TrackView_ClipboardMatchesSelection(ctx), 0);  // no summary on the clipboard
  SendMessageW(window, WM_COPY, 0, 0);
  EXPECT_EQ(TrackView_ClipboardMatchesSelection(ctx), 1);  // an audio item for a selected audio event
  // A selected video event alone finds no video item.
  QZTRACK* video = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&video, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
  QZEVENT* frame = nullptr;
  ASSERT_EQ(Track_AddEvent(&frame, project, video, 0, kEventClipboardSystemSecond), S_OK);
  for (QZEVENT* e : {frame, *QzList_Item<QZEVENT*>(Track()->events, 0)}) e->flags ^= QZEVENT_F_SELECTED;
  TrackView_SyncSelectedEvents(ctx);
  EXPECT_EQ(TrackView_ClipboardMatchesSelection(ctx), 0);
  // Another window's clipboard without the summary: no match.
  frame->flags &= ~QZEVENT_F_SELECTED;
  (*QzList_Item<QZEVENT*>(Track()->events, 0))->flags |= QZEVENT_F_SELECTED;
  TrackView_SyncSelectedEvents(ctx);
  EmptyTheClipboard();
  EXPECT_EQ(TrackView_ClipboardMatchesSelection(ctx), 0);
}

TEST_F(EditMessageTest, LosingTheClipboardEmptiesTheList) {
  SendMessageW(window, WM_COPY, 0, 0);
  ASSERT_GT(EventClipboard_List()->count, 0);
  SendMessageW(window, WM_DESTROYCLIPBOARD, 0, 0);
  EXPECT_EQ(EventClipboard_List()->count, 0);
}

// Placing a clip: each group number becomes one new group, numbered in the
// order the numbers first appear; copies come unlocked and selected.
TEST_F(SystemClipboardTest, PlacedItemsGetNewGroupsAndLoseTheirLocks) {
  tQZLIST* clip = nullptr;
  ASSERT_EQ(EventClipboard_CreateList(&clip), S_OK);
  const int32_t groupsOf[] = {7, 2, 7, -1};
  for (int i = 0; i < 4; ++i) {
    ClipEventHead head = Head(kClipItemEvent, 2, 0, i * kEventClipboardSystemSecond, kEventClipboardSystemSecond);
    head.group = groupsOf[i];
    head.eventFlags = QZEVENT_F_CONTENT | QZEVENT_F_LOCKED | QZEVENT_F_POSITION_LOCK;
    ClipEventBody* body = ClipEventBody_Create();
    body->flags2 = 0x1 | 0x40 | 0x80;
    ASSERT_EQ(EventClipboard_AppendEventItemWithBody(clip, head, nullptr, body), S_OK);
  }
  ASSERT_EQ(EventClipboard_AddHeader(clip, 0, 0), S_OK);
  const int groupsBefore = Project_CountEventGroups(project);
  QZPasteEventMapper mapper(ctx);
  mapper.Init(project, 0);
  mapper.Begin(project->tracks->count, 0);
  EventPlacement placement;
  ASSERT_EQ(EventCopy_PlaceItems(project, clip, 10 * kEventClipboardSystemSecond, &mapper, &placement, nullptr), S_OK);
  EventClipboard_DestroyList(clip);

  ASSERT_EQ(placement.placed.size(), 4u);
  for (const QZEVENT* e : placement.placed) {
    EXPECT_EQ(e->flags & (QZEVENT_F_LOCKED | QZEVENT_F_POSITION_LOCK), 0u);
    EXPECT_TRUE(e->flags & QZEVENT_F_CONTENT);
    EXPECT_TRUE(e->flags & QZEVENT_F_SELECTED);
    EXPECT_EQ(e->flags2, 0x1u);
  }
  ASSERT_EQ(Project_CountEventGroups(project), groupsBefore + 2);
  QZEVENTGROUP* first = Project_GetEventGroup(project, groupsBefore);
  QZEVENTGROUP* second = Project_GetEventGroup(project, groupsBefore + 1);
  const QZEVENTGROUP* expected[] = {first, second, first, nullptr};
  for (int i = 0; i < 4; ++i) {
    int position = 0;  // the search starts at the first group
    EXPECT_EQ(Project_FindGroupOfEvent(project, &position, placement.placed[i]), expected[i]) << "item " << i;
  }
}

// The tracks a paste marks before placing: the ones the clip lands on, the
// tracks of their grouped events that end after the paste time, and a new
// track inserted where the clip's kind finds none inside the list.
class PasteTargetTest : public SystemClipboardTest {
 protected:
  void SetUp() override {
    SystemClipboardTest::SetUp();
    ASSERT_EQ(EventClipboard_CreateList(&clip_), S_OK);
    ASSERT_EQ(EventClipboard_AppendEventItemWithBody(clip_, Head(kClipItemEvent, 2, 0, 0, kEventClipboardSystemSecond), nullptr,
                                                     ClipEventBody_Create()),
              S_OK);
    ASSERT_EQ(EventClipboard_AddHeader(clip_, 0, 0), S_OK);
  }
  void TearDown() override {
    EventClipboard_DestroyList(clip_);
    SystemClipboardTest::TearDown();
  }
  QZTRACK* Add(int type) {
    QZTRACK* track = nullptr;
    EXPECT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, type, -1, nullptr, FALSE)));
    return track;
  }
  QZTRACK* TrackAt(int i) { return *QzList_Item<QZTRACK*>(project->tracks, i); }
  std::vector<int> Prepare(int focus, int64_t time) {
    QZPasteEventMapper mapper(ctx);
    mapper.Init(project, 0);
    mapper.Begin(project->tracks->count, focus);
    TrackView_PrepareTargetTracks(ctx, clip_, focus, &mapper, time);
    std::vector<int> marked;
    for (int t = 0; t < project->tracks->count; ++t)
      if (TrackAt(t)->flags & kTrackFlagPasteMark) marked.push_back(t);
    return marked;
  }
  tQZLIST* clip_ = nullptr;
};

TEST_F(PasteTargetTest, MarksSpreadThroughGroupsEndingAfterThePasteTime) {
  Add(QZTRACK_AUDIO);
  QZTRACK* third = Add(QZTRACK_AUDIO);
  QZTRACK* fourth = Add(QZTRACK_AUDIO);
  QZEVENT* first = *QzList_Item<QZEVENT*>(TrackAt(0)->events, 0);  // 1 s to 3 s
  QZEVENT* onThird = nullptr;
  QZEVENT* alsoThird = nullptr;
  QZEVENT* onFourth = nullptr;
  ASSERT_EQ(Track_AddEvent(&onThird, project, third, kEventClipboardSystemSecond, kEventClipboardSystemSecond), S_OK);
  ASSERT_EQ(Track_AddEvent(&alsoThird, project, third, 20 * kEventClipboardSystemSecond, kEventClipboardSystemSecond), S_OK);
  ASSERT_EQ(Track_AddEvent(&onFourth, project, fourth, 20 * kEventClipboardSystemSecond, kEventClipboardSystemSecond), S_OK);
  if (!Project_GetEventGroupList(project)) ASSERT_TRUE(SUCCEEDED(Project_CreateEventGroupList(project)));
  for (const auto& members : {std::vector<QZEVENT*>{first, onThird}, std::vector<QZEVENT*>{alsoThird, onFourth}}) {
    QZEVENTGROUP* group = nullptr;
    int index = -1;
    ASSERT_EQ(Project_CreateEventGroup(project, QZEVENTGROUP_DEFAULT_FLAGS, &group, &index), S_OK);
    for (QZEVENT* e : members) ASSERT_EQ(EventGroup_AddEvent(project, group, e), S_OK);
  }
  const struct {
    int64_t time;
    int32_t defeat;
    std::vector<int> marked;
  } cases[] = {
      {0, 0, {0, 2, 3}},           // through the third track's second group to the fourth
      {2 * kEventClipboardSystemSecond, 0, {0, 2, 3}},  // the first event still ends after the paste time
      {5 * kEventClipboardSystemSecond, 0, {0}},        // the grouped event ended before it
      {0, 1, {0}},                  // group timelock defeated
  };
  const int32_t savedDefeat = g_appPrefs.editing.ignoreEventGrouping;
  for (const auto& c : cases) {
    g_appPrefs.editing.ignoreEventGrouping = c.defeat;
    EXPECT_EQ(Prepare(0, c.time), c.marked) << "at " << c.time / kEventClipboardSystemSecond << " s, defeat " << c.defeat;
  }
  g_appPrefs.editing.ignoreEventGrouping = savedDefeat;
  TrackView_ClearPasteMarks(project);
}

TEST_F(PasteTargetTest, InsertsTheTrackTheClipNeedsInsideTheList) {
  // Two video tracks above the audio one: the audio clip pasted on the first
  // finds no audio track below it before the second video track.
  for (int i = 0; i < 2; ++i) {
    QZTRACK* track = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_VIDEO, 0, nullptr, FALSE)));
  }
  Prepare(0, 0);
  ASSERT_EQ(project->tracks->count, 4);
  const int expected[] = {QZTRACK_VIDEO, QZTRACK_AUDIO, QZTRACK_VIDEO, QZTRACK_AUDIO};
  for (int t = 0; t < 4; ++t) EXPECT_EQ(TrackAt(t)->type, expected[t]) << "track " << t;
  EXPECT_EQ(TrackAt(1)->events->count, 0);  // the new track, still empty
  TrackView_ClearPasteMarks(project);
}

// With the post-edit ripple on, a paste moves what follows it on the tracks
// it landed on by the pasted length, in the paste's own step; other tracks
// and the pasted copy stay.
TEST_F(SystemClipboardTest, PasteRipplesTheTracksItLandsOn) {
  ASSERT_EQ(TrackView_Copy(ctx, 0), S_OK);  // the 2 s event at 1 s
  QZTRACK* first = *QzList_Item<QZTRACK*>(project->tracks, 0);
  QZTRACK* second = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&second, project, QZTRACK_AUDIO, -1, nullptr, FALSE)));
  QZEVENT* later = nullptr;
  QZEVENT* elsewhere = nullptr;
  ASSERT_EQ(Track_AddEvent(&later, project, first, 10 * kEventClipboardSystemSecond, kEventClipboardSystemSecond), S_OK);
  ASSERT_EQ(Track_AddEvent(&elsewhere, project, second, 10 * kEventClipboardSystemSecond, kEventClipboardSystemSecond), S_OK);
  const AppPrefs saved = g_appPrefs;
  g_appPrefs.autoPostEditRipple = 1;
  g_appPrefs.autoPostEditRippleCommand = QZCMD_RIPPLE_AFFECTED;
  TrackView_MoveCursor(ctx, 5 * kEventClipboardSystemSecond, 0);
  const HRESULT hr = TrackView_Paste(ctx, 0, 1);
  g_appPrefs = saved;
  ASSERT_EQ(hr, S_OK);
  EXPECT_EQ(later->start, 12 * kEventClipboardSystemSecond);
  EXPECT_EQ(elsewhere->start, 10 * kEventClipboardSystemSecond);
  std::vector<int64_t> starts;
  for (int i = 0; i < first->events->count; ++i) starts.push_back((*QzList_Item<QZEVENT*>(first->events, i))->start);
  std::sort(starts.begin(), starts.end());
  EXPECT_EQ(starts, (std::vector<int64_t>{kEventClipboardSystemSecond, 5 * kEventClipboardSystemSecond, 12 * kEventClipboardSystemSecond}));
  for (int t = 0; t < project->tracks->count; ++t)
    EXPECT_EQ((*QzList_Item<QZTRACK*>(project->tracks, t))->flags & kTrackFlagPasteMark, 0u) << "track " << t;
}
