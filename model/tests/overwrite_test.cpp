// Overwrite placement, trimmed-copy takes and the purge of removed tracks.
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "audio/mixerhold.h"
#include "kernel/text/qzerrortext.h"
#include "mediapool/mediabins.h"
#include "model/edit/mediaops.h"
#include "model/edit/overwrite.h"
#include "model/core/projectlength.h"
#include "model/tests/model_fixture.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/lifecycle/eventfree.h"
#include "model/edit/takeedit.h"

namespace {

using Span = std::pair<double, double>;  // start, length in seconds

// Truncates toward zero: whole seconds convert exactly, while a fraction such as 0.05 can come out
// one tick low. Fractions are used here only as a tolerance in a bound, not in an equality.
int64_t S(double seconds) { return static_cast<int64_t>(seconds * kSecond); }

// Adds two observers to the model fixture that work from the events themselves, so that what the
// model reports about a track or the project length can be checked against an independent answer.
class OverwriteTest : public ModelTest {
 protected:
  // The spans are sorted so that a comparison does not depend on list order, which InOrder checks
  // separately. Passing nullptr for placed leaves no event out. The exact comparison of doubles
  // works because the tables use whole seconds, which survive the conversion to ticks and back.
  std::vector<Span> Others(const QZTRACK* track, const QZEVENT* placed) {
    std::vector<Span> spans;
    for (int i = 0; i < track->events->count; ++i) {
      const QZEVENT* e = *QzList_Item<QZEVENT*>(track->events, i);
      if (e != placed) spans.push_back({static_cast<double>(e->start) / kSecond, static_cast<double>(e->length) / kSecond});
    }
    std::sort(spans.begin(), spans.end());
    return spans;
  }
  // Walks the events of all tracks instead of reading project->length, so the two can be compared.
  // A project without events gives 0.
  int64_t LastEventEnd() {
    int64_t end = 0;
    for (int t = 0; t < project->tracks->count; ++t) {
      QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
      for (int i = 0; i < track->events->count; ++i)
        end = std::max(end, EventAt(track, i)->start + EventAt(track, i)->length);
    }
    return end;
  }
};

// Spans are start and length, not start and end. The after list must be written in ascending order
// because Others returns it sorted, and an empty one means that no other event survives.
struct OverlapCase {
  const char* name;
  std::vector<Span> before;  // the other events
  Span placed;
  bool lockOthers;
  std::vector<Span> after;
};

TEST_F(OverwriteTest, ClearsExactlyWhatLiesUnderThePlacedEvent) {
  // Nearly all rows place 10..20. In "spans both sides" the event 5..25 keeps 5..10 and 20..25,
  // written {5, 5} and {20, 5}. A zero-length event goes when it lies strictly inside and stays on
  // either edge. A placed event of zero length still cuts: 10..20 with a placement at 15 becomes
  // 10..15 and 15..20.
  const OverlapCase cases[] = {
      {"same span", {{10, 10}}, {10, 10}, false, {}},
      {"inside", {{12, 6}}, {10, 10}, false, {}},
      {"ends inside", {{5, 10}}, {10, 10}, false, {{5, 5}}},
      {"ends at its end", {{5, 15}}, {10, 10}, false, {{5, 5}}},
      {"starts inside", {{15, 10}}, {10, 10}, false, {{20, 5}}},
      {"starts at its start", {{10, 15}}, {10, 10}, false, {{20, 5}}},
      {"spans both sides", {{5, 20}}, {10, 10}, false, {{5, 5}, {20, 5}}},
      {"touches before", {{0, 10}}, {10, 10}, false, {{0, 10}}},
      {"touches after", {{20, 10}}, {10, 10}, false, {{20, 10}}},
      {"far away", {{40, 10}}, {10, 10}, false, {{40, 10}}},
      {"zero length inside", {{15, 0}}, {10, 10}, false, {}},
      {"zero length at its start", {{10, 0}}, {10, 10}, false, {{10, 0}}},
      {"zero length at its end", {{20, 0}}, {10, 10}, false, {{20, 0}}},
      {"placed of zero length splits", {{10, 10}}, {15, 0}, false, {{10, 5}, {15, 5}}},
      {"several", {{0, 12}, {13, 1}, {16, 14}, {30, 5}}, {10, 10}, false, {{0, 10}, {20, 10}, {30, 5}}},
      {"locked events too", {{5, 20}, {12, 2}}, {10, 10}, true, {{5, 5}, {20, 5}}},
  };
  for (const OverlapCase& c : cases) {
    SCOPED_TRACE(c.name);
    QZTRACK* track = AddTrack(QZTRACK_AUDIO);
    QZMEDIA* media = Media(L"C:\\overwrite.wav", 2, S(600));
    for (const Span& s : c.before) {
      QZEVENT* e = AddEvent(track, S(s.first), S(s.second), media, S(100));
      if (s.second == 0) e->length = 0;  // a new event gets the default length
      // Locks give no protection against the overwrite: the row that sets them expects 5..25 to be
      // cut and 12..14 to go, just as for unlocked events.
      if (c.lockOthers) e->flags |= QZEVENT_F_LOCKED | QZEVENT_F_POSITION_LOCK;
    }
    QZEVENT* placed = AddEvent(track, S(c.placed.first), S(c.placed.second), media);
    if (c.placed.second == 0) placed->length = 0;
    // The list is put in order before the call, so the InOrder check afterwards tells what the
    // clear did to it and not what the table's order or the hand-written lengths did.
    Track_SortEvents(track);
    ASSERT_EQ(Track_ClearUnderEvent(track, placed), S_OK);
    EXPECT_EQ(Others(track, placed), c.after);
    EXPECT_TRUE(InOrder(track));
    ASSERT_TRUE(SUCCEEDED(Project_UpdateLength(project, FALSE, FALSE)));
    EXPECT_EQ(project->length, LastEventEnd());
    // The rows share one project. Without this, the event at 40..50 of "far away" would fix the
    // project end at 50 for the rows that follow and hide a wrong length there.
    Track_DeleteAllEvents(project, track);
  }
}

// Random tracks: afterwards nothing else plays inside the placed event, and
// outside it the other events cover exactly what they covered before.
TEST_F(OverwriteTest, RandomTracksKeepEverythingOutsideThePlacedEvent) {
  // Together with the 16 extra units this covers the whole reachable range: other events end at 39
  // + 12 = 51 at the latest and the placed one at 39 + 15 = 54, both below 64.
  constexpr int kUnits = 48;
  uint32_t seed = 12345;
  // A linear congruential generator with a fixed seed, so a failing round can be repeated. The
  // result is taken from the upper bits because the low bits of such a generator repeat after
  // short periods. It lies in 0..n-1, and n must be positive.
  auto next = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<uint32_t>(n));
  };
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    const int count = 1 + next(6);
    for (int i = 0; i < count; ++i) {
      const int start = next(40);
      AddEvent(track, S(start), S(1 + next(12)));
    }
    const int es = next(40), el = 1 + next(15);
    QZEVENT* placed = AddEvent(track, S(es), S(el));
    Track_SortEvents(track);
    // Brings the length up to date before the edit. No such call follows the clear, so the length
    // compared at the end of the round has to come from the clear itself.
    ASSERT_TRUE(SUCCEEDED(Project_UpdateLength(project, FALSE, FALSE)));
    // A unit counts only when a single event spans it completely. All edges lie on whole seconds,
    // and so do the cuts at the placed event's edges, so no unit is shared between two pieces of a
    // split event.
    auto covered = [&](int unit) {
      for (int i = 0; i < track->events->count; ++i) {
        const QZEVENT* e = EventAt(track, i);
        if (e != placed && e->start <= S(unit) && e->start + e->length >= S(unit + 1)) return true;
      }
      return false;
    };
    std::vector<bool> before(kUnits + 16);
    // The expectation has to be recorded before the call, which changes the events it is computed
    // from. Units under the placed event are expected to be empty whatever played there.
    for (int u = 0; u < kUnits + 16; ++u) before[u] = covered(u) && !(u >= es && u < es + el);
    ASSERT_EQ(Track_ClearUnderEvent(track, placed), S_OK);
    for (int u = 0; u < kUnits + 16; ++u) EXPECT_EQ(covered(u), before[u]) << "unit " << u;
    for (int i = 0; i < track->events->count; ++i) {
      const QZEVENT* e = EventAt(track, i);
      if (e != placed) {
        // Catches what the unit probe cannot: an event reaching half a second into the placed one
        // covers no full unit there, but fails here. Events that merely touch an edge pass.
        EXPECT_TRUE(e->start + e->length <= S(es) || e->start >= S(es + el));
      }
    }
    EXPECT_TRUE(InOrder(track));
    EXPECT_EQ(project->length, LastEventEnd());
    Track_DeleteAllEvents(project, track);
  }
}

TEST_F(OverwriteTest, SplitPartsKeepTheirMediaPositions) {
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  QZMEDIA* media = Media(L"C:\\split.wav", 2, S(600));
  QZEVENT* spanning = AddEvent(track, S(5), S(20), media, S(100));
  QZEVENT* placed = AddEvent(track, S(10), S(10), media);
  // Adding the events may have left change bits behind; starting from 0 shows that the order bit
  // comes from the clear.
  project->changeWord = 0;
  ASSERT_EQ(Track_ClearUnderEvent(track, placed), S_OK);
  EXPECT_TRUE(project->changeWord & QZCHANGE_EVENT_ORDER);
  EXPECT_EQ(project->length, S(25));  // follows the edit
  ASSERT_EQ(track->events->count, 3);
  // The placed event at 10 s sits between the two halves, so the right half has index 2.
  QZEVENT* right = EventAt(track, 2);
  // The existing event object lives on as the left half, with its media offset untouched, so
  // pointers to it stay usable. The right half is a separate event whose take starts at 100 + (20
  // - 5) = 115 s.
  EXPECT_EQ(EventAt(track, 0), spanning);
  EXPECT_EQ(spanning->activeTake->offset, S(100));
  EXPECT_EQ(right->start, S(20));
  EXPECT_EQ(right->activeTake->offset, S(115));  // 15 s into the old event
  EXPECT_EQ(right->activeTake->media, media);
}

TEST_F(OverwriteTest, RefusesEventsOffTheTrackAndChangesNothing) {
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  QZTRACK* other = AddTrack(QZTRACK_AUDIO);
  AddEvent(track, S(5), S(20));
  QZEVENT* elsewhere = AddEvent(other, S(10), S(10));
  // The event at 10..20 would overlap 5..25 if only times were compared. Membership of the track
  // is checked before any cut, so the span list below is still whole. Null arguments give a
  // different code, E_POINTER.
  EXPECT_EQ(Track_ClearUnderEvent(track, elsewhere), E_INVALIDARG);
  EXPECT_EQ(Others(track, nullptr), (std::vector<Span>{{5, 20}}));
  EXPECT_EQ(Track_ClearUnderEvent(nullptr, elsewhere), E_POINTER);
  EXPECT_EQ(Track_ClearUnderEvent(track, nullptr), E_POINTER);
}

// The arguments are P's start and length, then E's. The two touching positions have codes of their
// own: P ending at 10 gives 0 and P starting at 20 gives 15. P at 5..25, around all of E, gives
// 10, and P at 12..14, within E, gives 12.
TEST_F(OverwriteTest, OverlapClassesOfTheTable) {
  // P against E = [10, 20).
  EXPECT_EQ(Event_OverlapClass(S(5), S(10), S(10), S(10)), 8);
  EXPECT_EQ(Event_OverlapClass(S(5), S(20), S(10), S(10)), 10);
  EXPECT_EQ(Event_OverlapClass(S(12), S(2), S(10), S(10)), 12);
  EXPECT_EQ(Event_OverlapClass(S(15), S(10), S(10), S(10)), 14);
  EXPECT_EQ(Event_OverlapClass(S(20), S(10), S(10), S(10)), 15);
  EXPECT_EQ(Event_OverlapClass(S(0), S(10), S(10), S(10)), 0);
}

// ---- Trimmed-copy takes ----

class TrimmedCopyTest : public OverwriteTest {
 protected:
  // The range owns its path as a C heap string, so the old one is freed before the duplicate from
  // _wcsdup replaces it. The argument must not be the range's own copyPath, which is gone by the
  // time it would be copied.
  void SetPath(UsedRange* range, const wchar_t* path) {
    std::free(range->copyPath);
    range->copyPath = _wcsdup(path);
  }
  // The first used range of the media's stream of the type.
  UsedRange* RangeOf(QZMEDIA* media, int type) {
    // Returns null when the stream is missing or nothing has been collected for it, so callers
    // check before use. Ranges are stored by value: the pointer leads into the list's storage and
    // is good only while that list is unchanged.
    MediaStream* stream = media->FindStream(type);
    if (!stream || !stream->usedRanges || stream->usedRanges->count == 0) return nullptr;
    return QzList_Item<UsedRange>(stream->usedRanges, 0);
  }
};

TEST_F(TrimmedCopyTest, PlainMediaMovesToItsCopy) {
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  QZMEDIA* source = Media(L"C:\\long.wav", 2, S(600));
  QZEVENT* event = AddEvent(track, S(0), S(10), source, S(20));
  // The pattern leaves the offset at 0, yet the range expected below starts at 20 s, which is the
  // active take's position.
  QZTAKE second{};
  second.length = S(10);
  ASSERT_EQ(Event_AddTake(project, event, source, &second, TRUE, FALSE), S_OK);
  ASSERT_EQ(Project_CollectUsedMediaRanges(project, 0, 0, nullptr), S_OK);
  UsedRange* range = RangeOf(source, 2);
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->start, S(20));
  EXPECT_EQ(range->length, S(10));
  ASSERT_NE(source->usedRanges, nullptr);  // the merged list
  EXPECT_EQ(source->usedRanges->count, 1);
  // Collecting ranges makes no copy. The test plays that part by naming a path and adding a media
  // record for it, and the replace pass needs both.
  SetPath(range, L"C:\\long_trimmed.wav");
  QZMEDIA* copy = Media(L"C:\\long_trimmed.wav", 2, S(10));

  ASSERT_EQ(Project_ReplaceTrimmedSources(project, TRUE, nullptr), S_OK);
  EXPECT_EQ(event->activeTake->media, copy);
  // The position is rebased to the start of the range: 20 - 20 = 0.
  EXPECT_EQ(event->activeTake->offset, 0);
  EXPECT_EQ(event->activeTake->length, S(10));
  EXPECT_EQ(Event_GetTakeCount(event), 1);  // the other takes went with the flag
  // Both takes referred to the source, so the count reaches 0 only because the second take was
  // removed too. That is what lets the unused-media pass drop the record.
  EXPECT_EQ(project->mediaList.GetRefCount(source), 0);
  ASSERT_EQ(Project_RemoveUnusedMedia(project), S_OK);
  QZMEDIA* gone = nullptr;
  EXPECT_EQ(project->mediaList.FindByPath(L"C:\\long.wav", &gone), QZ_E_NOTFOUND);
}

TEST_F(TrimmedCopyTest, EventsThatStayReportWhy) {
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  QZMEDIA* source = Media(L"C:\\stay.wav", 2, S(600));
  QZEVENT* event = AddEvent(track, S(0), S(10), source, S(20));
  // No ranges collected yet. The pass notes the event and goes on.
  EXPECT_EQ(Event_UseTrimmedCopy(project, event, TRUE, nullptr), QZ_S_NORANGE);
  AddEvent(track, S(20), S(5), source, S(40));
  // Empties the details first, so the count of 2 is one note for each of the two events and
  // includes nothing from the direct call above.
  QzErrorHandler_DetailsInit();
  EXPECT_EQ(Project_ReplaceTrimmedSources(project, TRUE, nullptr), S_OK);
  EXPECT_EQ(QzErrorHandler_DetailsCount(), 2);
  QzErrorHandler_DetailsInit();
  // A range without a copy: the event stays and the result is 0.
  ASSERT_EQ(Project_CollectUsedMediaRanges(project, 0, 0, nullptr), S_OK);
  EXPECT_EQ(Event_UseTrimmedCopy(project, event, TRUE, nullptr), S_OK);
  EXPECT_EQ(event->activeTake->media, source);
  // A copy whose record cannot be had: the event keeps its takes.
  SetPath(RangeOf(source, 2), L"");
  EXPECT_EQ(Event_UseTrimmedCopy(project, event, TRUE, nullptr), QZ_S_COPYMEDIAMISSING);
  EXPECT_EQ(event->activeTake->media, source);
  // A stream that could not be opened.
  source->streams[0].flags |= 0x1;
  EXPECT_EQ(Event_UseTrimmedCopy(project, event, TRUE, nullptr), QZ_S_TAKESTREAMUNUSABLE);
  // Both causes give the same result code, so the stream flag is taken off again; otherwise the
  // next check would pass without the offline flag being looked at.
  source->streams[0].flags &= ~0x1u;
  source->flags |= QZMEDIA_F_OFFLINE;
  EXPECT_EQ(Event_UseTrimmedCopy(project, event, TRUE, nullptr), QZ_S_TAKESTREAMUNUSABLE);
  EXPECT_EQ(event->activeTake->media, source);
  EXPECT_EQ(Event_UseTrimmedCopy(nullptr, event, TRUE, nullptr), E_POINTER);
}

TEST_F(TrimmedCopyTest, GeneratedMediaKeepsTheActiveTake) {
  QZTRACK* track = AddTrack(QZTRACK_VIDEO);
  QZMEDIA* generated = Media(L"META:\\Video Generator\\{Solid}", 3, S(600));
  generated->flags |= QZMEDIA_F_GENERATED;
  QZMEDIA* other = Media(L"C:\\other.avi", 3, S(600));
  QZEVENT* event = AddEvent(track, S(0), S(10), generated);
  QZTAKE pattern{};
  pattern.length = S(10);
  ASSERT_EQ(Event_AddTake(project, event, other, &pattern, TRUE, FALSE), S_OK);
  // No ranges were collected here, yet the result is not QZ_S_NORANGE: generated media needs no
  // trimmed copy. The flag still decides about the other takes, with FALSE keeping both and TRUE
  // leaving the active one.
  ASSERT_EQ(Event_UseTrimmedCopy(project, event, FALSE, nullptr), S_OK);
  EXPECT_EQ(Event_GetTakeCount(event), 2);
  ASSERT_EQ(Event_UseTrimmedCopy(project, event, TRUE, nullptr), S_OK);
  EXPECT_EQ(Event_GetTakeCount(event), 1);
  EXPECT_EQ(event->activeTake->media, generated);
}

TEST_F(TrimmedCopyTest, EventInsideASubclipPlaysTheCopyDirectly) {
  for (int reversed = 0; reversed < 2; ++reversed) {
    SCOPED_TRACE(reversed ? "reversed sub-clip" : "forward sub-clip");
    QZTRACK* track = AddTrack(QZTRACK_VIDEO);
    // Each round uses its own source path because both share a project, and the ranges and copy of
    // the first round would otherwise affect the second.
    const wchar_t* sourcePath = reversed ? L"C:\\camera_r.avi" : L"C:\\camera.avi";
    QZMEDIA* source = Media(sourcePath, 3, S(100));
    // Start and length within the source, so the clip is 30..50 s. The first of the values below
    // selects reversed playback.
    const int64_t range[2] = {S(30), S(20)};
    const int32_t values[3] = {reversed, 0, 0};
    QZMEDIA* clip = nullptr;
    ASSERT_EQ(Project_AddSubclip(project, sourcePath, range, values, L"Clip", &clip, FALSE, nullptr), S_OK);
    ASSERT_TRUE(clip->flags & QZMEDIA_F_PSEUDO);
    EXPECT_EQ(clip->source, source);
    QZEVENT* event = AddEvent(track, S(0), S(5), clip, S(2));
    ASSERT_EQ(Project_CollectUsedMediaRanges(project, 0, 0, nullptr), S_OK);
    UsedRange* used = RangeOf(source, 3);
    ASSERT_NE(used, nullptr);
    // Mapped into the source, widened by the one-frame snapping handle.
    const int64_t played = reversed ? S(43) : S(32);
    // The event plays 5 s from 2 s into the clip. Forward that begins at 30 + 2 = 32 s. Reversed,
    // the clip runs down from 50 s, so the part used is 43..48 s and begins at 50 - 2 - 5 = 43 s.
    EXPECT_LE(used->start, played);
    EXPECT_GE(used->start, played - S(0.05));
    EXPECT_GE(used->start + used->length, played + S(5));
    SetPath(used, reversed ? L"C:\\camera_r_trim.avi" : L"C:\\camera_trim.avi");
    QZMEDIA* copy = Media(used->copyPath, 3, S(5));
    ASSERT_EQ(Event_UseTrimmedCopy(project, event, TRUE, nullptr), S_OK);
    ASSERT_NE(event->activeTake->media, nullptr);
    if (!reversed) {
      EXPECT_EQ(event->activeTake->media, copy);
      // The copy begins where the widened range begins, so the event skips the extra lead of at
      // most 0.05 s to start on the same picture.
      EXPECT_EQ(event->activeTake->offset, played - used->start);
    } else {
      // Reversed again: the event plays the reversed form of the copy.
      EXPECT_TRUE(wcsstr(event->activeTake->media->path, L"camera_r_trim.avi") != nullptr);
      EXPECT_NE(event->activeTake->media, clip);
    }
  }
}

TEST_F(TrimmedCopyTest, LoopingSubclipEndsOnASubclipOfTheCopy) {
  QZTRACK* track = AddTrack(QZTRACK_VIDEO);
  QZMEDIA* source = Media(L"C:\\loop.avi", 3, S(100));
  const int64_t range[2] = {S(30), S(20)};
  const int32_t values[3] = {0, 0, 0};
  QZMEDIA* clip = nullptr;
  ASSERT_EQ(Project_AddSubclip(project, L"C:\\loop.avi", range, values, L"Loop", &clip, FALSE, nullptr), S_OK);
  QZEVENT* event = AddEvent(track, S(0), S(30), clip);
  // Must be set before the ranges are collected: a 30 s event on a 20 s clip wraps around, so the
  // whole clip 30..50 s is needed and not just a part of it.
  event->flags |= QZEVENT_F_LOOP;
  ASSERT_EQ(Project_CollectUsedMediaRanges(project, 0, 0, nullptr), S_OK);
  UsedRange* used = RangeOf(source, 3);
  ASSERT_NE(used, nullptr);
  EXPECT_EQ(used->start, S(30));
  EXPECT_EQ(used->length, S(20));
  SetPath(used, L"C:\\loop_trim.avi");
  QZMEDIA* copy = Media(L"C:\\loop_trim.avi", 3, S(20));
  ASSERT_EQ(Event_UseTrimmedCopy(project, event, TRUE, nullptr), S_OK);
  QZMEDIA* now = event->activeTake->media;
  ASSERT_NE(now, nullptr);
  EXPECT_TRUE(now->flags & QZMEDIA_F_PSEUDO);
  // The copy alone would lose the loop bounds, so the event gets a sub-clip on it. Its start is
  // rebased to 30 - 30 = 0 and the length stays 20 s.
  EXPECT_EQ(now->source, copy);
  EXPECT_EQ(now->sourceStart, 0);
  EXPECT_EQ(now->sourceLength, S(20));
  EXPECT_EQ(Event_GetTakeCount(event), 1);
}

// ---- Removed-track purge ----

TEST_F(OverwriteTest, PurgeDestroysRemovedTracksAndDisarmsWhileHeld) {
  EXPECT_EQ(Project_PurgeRemovedTracks(project), S_OK);  // nothing to do, mixer not held
  for (int held = 0; held < 2; ++held) {
    QZTRACK* track = nullptr;
    // The track is created outside the project's track list, then handed to the removed tracks,
    // which is the state the purge works on.
    ASSERT_EQ(Track_CreateDetached(&track, project, QZTRACK_AUDIO, -1, L"Gone"), S_OK);
    track->flags |= QZTRACK_F_ARMED;
    ASSERT_EQ(Project_KeepRemovedTrack(project, track), S_OK);
    if (held) HostMixer_SetEngineHold(1);
    // An EXPECT, not an ASSERT, so that the hold is released on the next line even when the purge
    // fails and does not carry over into later tests.
    EXPECT_TRUE(SUCCEEDED(Project_PurgeRemovedTracks(project)));
    if (held) HostMixer_SetEngineHold(0);
    EXPECT_EQ(project->removedTracks->count, 0);
  }
  EXPECT_EQ(Project_PurgeRemovedTracks(nullptr), E_POINTER);
}

TEST_F(OverwriteTest, FreeingTheProjectPurgesItsRemovedTracks) {
  // The destroy hook is a plain function pointer, so its lambda cannot capture a local counter. A
  // static outlives the test, hence the reset for repeated runs.
  static int destroyed;
  destroyed = 0;
  // A project of its own, because this test destroys it while the fixture still needs the one it
  // made.
  QZPROJECT* other = Project_Create(TRUE, 0);
  ASSERT_NE(other, nullptr);
  for (int i = 0; i < 2; ++i) {
    QZTRACK* track = nullptr;
    ASSERT_EQ(Track_CreateDetached(&track, other, QZTRACK_AUDIO, -1, L"Gone"), S_OK);
    track->flags |= QZTRACK_F_ARMED;
    track->callbacks->destroy[0] = [](QZTRACK*) { ++destroyed; };
    ASSERT_EQ(Project_KeepRemovedTrack(other, track), S_OK);
  }
  HostMixer_SetEngineHold(1);  // armed removed tracks are disarmed first
  EXPECT_EQ(Project_Destroy(other, TRUE, FALSE), S_OK);
  HostMixer_SetEngineHold(0);
  EXPECT_EQ(destroyed, 2);
}

}  // namespace
