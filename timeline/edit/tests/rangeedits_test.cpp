// Copy, paste (insert, repeat, attributes), split, trim, cut, delete with
// ripple and insert time on a real strip's project: a table of cases checks
// the events each leaves, that each is exactly one undo step, and that undo
// gives back the project's stored form byte for byte.
#include "timeline/edit/tests/rangeeditfixture.h"

#include <algorithm>

#include "framework/appprefs.h"
#include "model/services/prerenderedfiles.h"
#include "model/services/tutorialengine.h"
#include "model/services/videocache.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/edit/takeedit.h"

namespace strip_test {
namespace {

// Two audio tracks and a video track:
//   track 0: [0, 4) [5, 7)      track 1: [1, 3) [6, 9)      track 2 (video): [0, 8)
void Standard(RangeEditTest* t, QZTRACK** tracks) {
  // The expected lists below are worked out from this layout. No event starts selected or grouped,
  // the tracks take indexes 0 to 2 in a new project, and EventOf(track, index) counts a track's
  // events in the order written here. The gaps matter too: track 0's first event and the gap
  // behind it take 5 s, [0, 5), and so do track 1's, [1, 6), which gives the ripple deletes a tie.
  tracks[0] = t->Track();
  tracks[1] = t->Track();
  tracks[2] = t->Track(QZTRACK_VIDEO);
  t->Event(tracks[0], 0, 4);
  t->Event(tracks[0], 5, 2);
  t->Event(tracks[1], 1, 2);
  t->Event(tracks[1], 6, 3);
  t->Event(tracks[2], 0, 8);
}

// The point times of the volume envelope of a track (empty without one).
std::vector<int64_t> VolumePoints(RangeEditTest* t, int track) {
  std::vector<int64_t> times;
  // Find gives null for a track with no volume envelope. The loop tests env on each turn, so the
  // result is then an empty list.
  const Envelope* env = EnvelopeList_Find(&t->TrackAt(track)->envelopes, kEnvVolume);
  for (int32_t i = 0; env && i < Envelope_PointCount(env); ++i) times.push_back(Envelope_Points(env)[i].time);
  return times;
}

// The standard tracks with the volume envelope on track 0.
void StandardWithEnvelope(RangeEditTest* t, QZTRACK** tracks) {
  // The points lie at 0, 2 and 6 s. The one at 2 s sits exactly on the start of the selection [2
  // s, 3 s) that several cases use, so those cases also pin down that a point on the start edge
  // belongs to the range.
  Standard(t, tracks);
  RangeEditTest::TrackEnvelope(tracks[0]);
}

// Insert Time on the selected events with auto-ripple on.
int InsertTimeRippling(RangeEditTest* t, int64_t start, int64_t length) {
  // Auto-ripple is on for this one call alone. The result is held in a local so that the switch is
  // off again before the caller's checks and the undo run; the case loop does not reset
  // preferences between rows.
  g_appPrefs.editing.autoRipple = 1;
  const int result = TrackView_InsertTimeCommand(t->ctx, start, length, 0);
  g_appPrefs.editing.autoRipple = 0;
  return result;
}

// One row of the edit table. The loop runs setUp, then edit, compares the events, runs check and
// then undoes the edit. A row that leaves no undo step has to fill check as well, with nullptr
// when there is nothing to test, because steps comes after it in the initializer.
struct EditCase {
  const char* name;
  // Builds the project and the selection; the edit runs as one step and the
  // events after it are compared with `expected`.
  std::function<void(RangeEditTest*, QZTRACK**)> setUp;
  std::function<void(RangeEditTest*)> edit;
  // Listed track by track from the top and within a track in the order of its event list, as
  // Events() collects them. The selected flag is compared along with the times.
  std::vector<Ev> expected;
  std::function<void(RangeEditTest*)> check;
  int steps = 1;  // undo steps the edit adds
};

TEST_F(RangeEditTest, EditsAreOneStepAndUndoRestoresTheProject) {
  // The lambdas capture nothing and get the fixture as `t`. The table is built once, while the
  // project is replaced for each row, so they have to reach the project through `t` when they run.
  const std::vector<EditCase> cases = {
      {"split every track at the cursor", [](RangeEditTest* t, QZTRACK** k) { Standard(t, k); t->Cursor(2); },
       [](RangeEditTest* t) { TrackView_Split(t->ctx, 0); },
       {{0, 0, S(2), false}, {0, S(2), S(2), false}, {0, S(5), S(2), false}, {1, S(1), S(1), false},
        {1, S(2), S(1), false}, {1, S(6), S(3), false}, {2, 0, S(2), false}, {2, S(2), S(6), false}}},
      {"split selected events at both ends of the selection",
       [](RangeEditTest* t, QZTRACK** k) {
         Standard(t, k);
         // With an event selected, the cuts at 1 s and 3 s go through that event alone: [0, 4)
         // becomes [0, 1), [1, 3) and [3, 4), and the middle piece keeps the selection. Track 2's
         // event spans both edges too but is not selected, so it stays whole.
         t->EventOf(0, 0)->flags |= QZEVENT_F_SELECTED;
         t->Select(1, 2);
       },
       [](RangeEditTest* t) { TrackView_Split(t->ctx, 0); },
       {{0, 0, S(1), false}, {0, S(1), S(2), true}, {0, S(3), S(1), false}, {0, S(5), S(2), false},
        {1, S(1), S(2), false}, {1, S(6), S(3), false}, {2, 0, S(8), false}}},
      {"split grouped events: the middle pieces form a new group",
       [](RangeEditTest* t, QZTRACK** k) {
         Standard(t, k);
         // Nothing is selected here, so the range [1 s, 3 s) cuts on every track. Track 1's first
         // event fills the range exactly and gets no cut. The two grouped events each give two
         // outer pieces and a middle one: 4 pieces remain in the old group and 2 form the new one.
         t->Group({t->EventOf(0, 0), t->EventOf(2, 0)});
         t->Select(1, 2);
       },
       [](RangeEditTest* t) { TrackView_Split(t->ctx, 0); },
       {{0, 0, S(1), false}, {0, S(1), S(2), false}, {0, S(3), S(1), false}, {0, S(5), S(2), false},
        {1, S(1), S(2), false}, {1, S(6), S(3), false}, {2, 0, S(1), false}, {2, S(1), S(2), false},
        {2, S(3), S(5), false}},
       [](RangeEditTest* t) {
         ASSERT_EQ(t->Groups(), 2);
         EXPECT_EQ(t->GroupSize(0), 4);  // the outer pieces stay together
         EXPECT_EQ(t->GroupSize(1), 2);  // the middle pieces
       }},
      {"split a selected grouped event: only its middle piece leaves the group",
       [](RangeEditTest* t, QZTRACK** k) {
         Standard(t, k);
         t->Group({t->EventOf(0, 0), t->EventOf(1, 0)});
         // With the expansion off the edit does not widen to the group, so track 1's event [1 s, 3
         // s) stays an unselected bystander although the range [0.5 s, 3.5 s) covers it.
         g_appPrefs.editing.expandEditsToGroupMembers = 0;
         t->EventOf(0, 0)->flags |= QZEVENT_F_SELECTED;
         t->Select(0.5, 3);
       },
       [](RangeEditTest* t) { TrackView_Split(t->ctx, 0); },
       {{0, 0, S(0.5), false}, {0, S(0.5), S(3), true}, {0, S(3.5), S(0.5), false}, {0, S(5), S(2), false},
        {1, S(1), S(2), false}, {1, S(6), S(3), false}, {2, 0, S(8), false}},
       [](RangeEditTest* t) {
         // The loop does not reset preferences, so the default goes back here, ahead of the undo
         // and the next row.
         g_appPrefs.editing.expandEditsToGroupMembers = AppEditingPrefs{}.expandEditsToGroupMembers;
         // One middle piece on its own leaves without forming a group, so the count stays at 1.
         ASSERT_EQ(t->Groups(), 1) << "the unselected member inside the range left the group";
         EXPECT_EQ(t->GroupSize(0), 3);  // the outer pieces and the unselected member
       }},
      {"trim every track to the selection",
       [](RangeEditTest* t, QZTRACK** k) { Standard(t, k); t->Select(1.5, 4.0); },
       [](RangeEditTest* t) { TrackView_TrimCommand(t->ctx); },
       {{0, S(1.5), S(2.5), false}, {0, S(5), S(0.5), false}, {1, S(1.5), S(1.5), false},
        {2, S(1.5), S(4), false}}},
      {"delete the selection's time with ripple",
       [](RangeEditTest* t, QZTRACK** k) { Standard(t, k); t->Select(2, 1); },
       [](RangeEditTest* t) { TrackView_Delete(t->ctx, 0, 1); },
       {{0, 0, S(2), false}, {0, S(2), S(1), false}, {0, S(4), S(2), false}, {1, S(1), S(1), false},
        {1, S(5), S(3), false}, {2, 0, S(2), false}, {2, S(2), S(5), false}}},
      {"delete the selection's time without ripple",
       [](RangeEditTest* t, QZTRACK** k) { Standard(t, k); t->Select(2, 1); },
       [](RangeEditTest* t) { TrackView_Delete(t->ctx, 0, 0); },
       {{0, 0, S(2), false}, {0, S(3), S(1), false}, {0, S(5), S(2), false}, {1, S(1), S(1), false},
        {1, S(6), S(3), false}, {2, 0, S(2), false}, {2, S(3), S(5), false}}},
      {"delete selected events closes the shortest gap",
       [](RangeEditTest* t, QZTRACK** k) {
         Standard(t, k);
         // A run reaches from the deleted event to the next one left on its track. Both runs here
         // are 5 s long, so the later events on these tracks move back by 5 s: [5, 7) to [0, 2)
         // and [6, 9) to [1, 4). Track 2 loses no event and stays put.
         t->EventOf(0, 0)->flags |= QZEVENT_F_SELECTED;  // [0, 4): run up to 5
         t->EventOf(1, 0)->flags |= QZEVENT_F_SELECTED;  // [1, 3): run up to 6
       },
       [](RangeEditTest* t) { TrackView_Delete(t->ctx, 0, 1); },
       {{0, S(0), S(2), false}, {1, S(1), S(3), false}, {2, 0, S(8), false}}},
      {"delete a grouped event takes its group",
       [](RangeEditTest* t, QZTRACK** k) {
         Standard(t, k);
         // One member is selected, and the delete reaches the other, [6 s, 9 s) on track 1,
         // through the group. Without ripple the remaining events keep their times.
         t->Group({t->EventOf(0, 1), t->EventOf(1, 1)});
         t->EventOf(0, 1)->flags |= QZEVENT_F_SELECTED;
       },
       [](RangeEditTest* t) { TrackView_Delete(t->ctx, 0, 0); },
       {{0, 0, S(4), false}, {1, S(1), S(2), false}, {2, 0, S(8), false}}},
      {"insert time at 0 moves everything and the track envelope",
       [](RangeEditTest* t, QZTRACK** k) {
         Standard(t, k);
         // The envelope has points at 0 and 5 s. Time inserted at 0 on every track shifts the
         // second point by the same 1 s as the events, so the check looks for it at 6 s.
         tQZENVELOPE_PT points[2] = {};
         points[0].value = 0.25f;
         points[1].time = S(5);
         points[1].value = 0.75f;
         ASSERT_EQ(EnvelopeList_Add(&k[0]->envelopes, 0, 0, 0.0f, 1.0f, 0.5f, kEnvelopeKey, 2, points), S_OK);
       },
       [](RangeEditTest* t) { EXPECT_EQ(TrackView_InsertTimeCommand(t->ctx, 0, S(1), 1), 0); },
       {{0, S(1), S(4), false}, {0, S(6), S(2), false}, {1, S(2), S(2), false}, {1, S(7), S(3), false},
        {2, S(1), S(8), false}},
       [](RangeEditTest* t) {
         QZTRACK* track = *QzList_Item<QZTRACK*>(t->project->tracks, 0);
         const Envelope* env = EnvelopeList_Find(&track->envelopes, kEnvelopeKey);
         ASSERT_NE(env, nullptr);
         ASSERT_EQ(Envelope_PointCount(env), 2);
         EXPECT_EQ(Envelope_Points(env)[1].time, S(6));
       }},
      {"insert time inside events splits them",
       [](RangeEditTest* t, QZTRACK** k) { Standard(t, k); },
       [](RangeEditTest* t) { EXPECT_EQ(TrackView_InsertTimeCommand(t->ctx, S(2), S(1), 1), 0); },
       {{0, 0, S(2), false}, {0, S(3), S(2), false}, {0, S(6), S(2), false}, {1, S(1), S(1), false},
        {1, S(3), S(1), false}, {1, S(7), S(3), false}, {2, 0, S(2), false}, {2, S(3), S(6), false}}},
      {"insert time on a selected event splits and moves it alone",
       [](RangeEditTest* t, QZTRACK** k) {
         Standard(t, k);
         // The edit passes 0 as its last argument, so the time goes into the selected event and
         // not into every track. [0, 4) is split at 2 s and its second half moves to [3, 5), right
         // up against the next event, which stays at 5 s. The first half loses the selection.
         t->EventOf(0, 0)->flags |= QZEVENT_F_SELECTED;
       },
       [](RangeEditTest* t) { EXPECT_EQ(TrackView_InsertTimeCommand(t->ctx, S(2), S(1), 0), 0); },
       {{0, 0, S(2), false}, {0, S(3), S(2), true}, {0, S(5), S(2), false}, {1, S(1), S(2), false},
        {1, S(6), S(3), false}, {2, 0, S(8), false}}},
      // With auto-ripple the selected events are split where they are and
      // each of their tracks moves on from its first selected event.
      {"insert time on a selected event with ripple moves the rest of its track",
       [](RangeEditTest* t, QZTRACK** k) {
         StandardWithEnvelope(t, k);
         // Time inserted at 3 s leaves [0, 3) and moves the rest of track 0 on by 1 s: the cut
         // piece to [4, 5), the next event from 5 to 6 s, and the envelope point from 6 to 7 s.
         // The point at 2 s lies before the inserted time and stays, as do tracks 1 and 2, which
         // have no selected event.
         t->EventOf(0, 0)->flags |= QZEVENT_F_SELECTED;
       },
       [](RangeEditTest* t) { EXPECT_EQ(InsertTimeRippling(t, S(3), S(1)), 0); },
       {{0, 0, S(3), false}, {0, S(4), S(1), true}, {0, S(6), S(2), false}, {1, S(1), S(2), false},
        {1, S(6), S(3), false}, {2, 0, S(8), false}},
       [](RangeEditTest* t) { EXPECT_EQ(VolumePoints(t, 0), (std::vector<int64_t>{0, S(2), S(7)})); }},
      {"insert time with ripple and unlocked envelopes leaves the points",
       [](RangeEditTest* t, QZTRACK** k) {
         StandardWithEnvelope(t, k);
         t->EventOf(0, 0)->flags |= QZEVENT_F_SELECTED;
         g_appPrefs.editing.lockEnvelopesToEvents = 0;
       },
       [](RangeEditTest* t) {
         EXPECT_EQ(InsertTimeRippling(t, S(3), S(1)), 0);
         // The lock is back on before the loop's undo, which must still restore the stored form
         // taken while it was off.
         g_appPrefs.editing.lockEnvelopesToEvents = 1;
       },
       {{0, 0, S(3), false}, {0, S(4), S(1), true}, {0, S(6), S(2), false}, {1, S(1), S(2), false},
        {1, S(6), S(3), false}, {2, 0, S(8), false}},
       [](RangeEditTest* t) { EXPECT_EQ(VolumePoints(t, 0), (std::vector<int64_t>{0, S(2), S(6)})); }},
      {"insert time with ripple on two tracks: an unselected event across the time stays whole",
       [](RangeEditTest* t, QZTRACK** k) {
         Standard(t, k);
         // Track 0's [0, 4) lies across 2 s but is not selected and comes before the selected
         // event, so it is neither cut nor moved, while [5, 7) goes whole to [6, 8). Track 1's
         // selected [1, 3) is cut at 2 s into [1, 2) and [3, 4), and [6, 9) follows to [7, 10).
         t->EventOf(0, 1)->flags |= QZEVENT_F_SELECTED;
         t->EventOf(1, 0)->flags |= QZEVENT_F_SELECTED;
       },
       [](RangeEditTest* t) { EXPECT_EQ(InsertTimeRippling(t, S(2), S(1)), 0); },
       {{0, 0, S(4), false}, {0, S(6), S(2), true}, {1, S(1), S(1), false}, {1, S(3), S(1), true},
        {1, S(7), S(3), false}, {2, 0, S(8), false}}},
      {"insert time with ripple takes the selected event's group members and their tracks",
       [](RangeEditTest* t, QZTRACK** k) {
         Standard(t, k);
         // The member on track 2 is handled as if it were selected: [0, 8) is cut at 2 s into [0,
         // 2) and [3, 9), and the moved piece comes out selected although its event was not.
         t->Group({t->EventOf(0, 0), t->EventOf(2, 0)});
         t->EventOf(0, 0)->flags |= QZEVENT_F_SELECTED;
       },
       [](RangeEditTest* t) { EXPECT_EQ(InsertTimeRippling(t, S(2), S(1)), 0); },
       {{0, 0, S(2), false}, {0, S(3), S(2), true}, {0, S(6), S(2), false}, {1, S(1), S(2), false},
        {1, S(6), S(3), false}, {2, 0, S(2), false}, {2, S(3), S(6), true}}},
      {"insert time with ripple after the selected event only deselects it",
       [](RangeEditTest* t, QZTRACK** k) {
         Standard(t, k);
         // This event ends at 3 s, before the insert time of 4 s, so there is nothing to move. The
         // command answers 1 and adds no undo step, but the event is no longer selected
         // afterwards.
         t->EventOf(1, 0)->flags |= QZEVENT_F_SELECTED;
       },
       [](RangeEditTest* t) { EXPECT_EQ(InsertTimeRippling(t, S(4), S(1)), 1); },
       {{0, 0, S(4), false}, {0, S(5), S(2), false}, {1, S(1), S(2), false}, {1, S(6), S(3), false},
        {2, 0, S(8), false}},
       nullptr, 0},
      {"cut selected events",
       [](RangeEditTest* t, QZTRACK** k) {
         Standard(t, k);
         t->EventOf(1, 1)->flags |= QZEVENT_F_SELECTED;
       },
       [](RangeEditTest* t) { EXPECT_EQ(TrackView_Cut(t->ctx, 0, 0), S_OK); },
       {{0, 0, S(4), false}, {0, S(5), S(2), false}, {1, S(1), S(2), false}, {2, 0, S(8), false}},
       [](RangeEditTest* t) { EXPECT_EQ(EventClipboard_List()->count, 2); }},  // header and one event
      // Envelope points follow the range edits while envelopes are locked to events.
      {"delete the selection's time with ripple takes the points inside and moves the later ones",
       [](RangeEditTest* t, QZTRACK** k) { StandardWithEnvelope(t, k); t->Select(2, 1); },
       [](RangeEditTest* t) { TrackView_Delete(t->ctx, 0, 1); },
       {{0, 0, S(2), false}, {0, S(2), S(1), false}, {0, S(4), S(2), false}, {1, S(1), S(1), false},
        {1, S(5), S(3), false}, {2, 0, S(2), false}, {2, S(2), S(5), false}},
       [](RangeEditTest* t) { EXPECT_EQ(VolumePoints(t, 0), (std::vector<int64_t>{0, S(5)})); }},
      {"delete the selection's time without ripple takes only the points inside",
       [](RangeEditTest* t, QZTRACK** k) { StandardWithEnvelope(t, k); t->Select(2, 1); },
       [](RangeEditTest* t) { TrackView_Delete(t->ctx, 0, 0); },
       {{0, 0, S(2), false}, {0, S(3), S(1), false}, {0, S(5), S(2), false}, {1, S(1), S(1), false},
        {1, S(6), S(3), false}, {2, 0, S(2), false}, {2, S(3), S(5), false}},
       [](RangeEditTest* t) { EXPECT_EQ(VolumePoints(t, 0), (std::vector<int64_t>{0, S(6)})); }},
      {"delete selected events with ripple: the points under them go, the later ones close the gap",
       [](RangeEditTest* t, QZTRACK** k) {
         StandardWithEnvelope(t, k);
         // The point at 2 s lies under the deleted [0, 4) and goes, while the one at 0 remains.
         // The point at 6 s moves back by the 5 s run, just like the events behind the deleted
         // one, and ends at 1 s.
         t->EventOf(0, 0)->flags |= QZEVENT_F_SELECTED;
         t->EventOf(1, 0)->flags |= QZEVENT_F_SELECTED;
       },
       [](RangeEditTest* t) { TrackView_Delete(t->ctx, 0, 1); },
       {{0, S(0), S(2), false}, {1, S(1), S(3), false}, {2, 0, S(8), false}},
       [](RangeEditTest* t) { EXPECT_EQ(VolumePoints(t, 0), (std::vector<int64_t>{0, S(1)})); }},
      {"cut of the selection's time with ripple: the points go with the events",
       [](RangeEditTest* t, QZTRACK** k) { StandardWithEnvelope(t, k); t->Select(2, 1); },
       [](RangeEditTest* t) { EXPECT_EQ(TrackView_Cut(t->ctx, 0, 1), S_OK); },
       {{0, 0, S(2), false}, {0, S(2), S(1), false}, {0, S(4), S(2), false}, {1, S(1), S(1), false},
        {1, S(5), S(3), false}, {2, 0, S(2), false}, {2, S(2), S(5), false}},
       [](RangeEditTest* t) { EXPECT_EQ(VolumePoints(t, 0), (std::vector<int64_t>{0, S(5)})); }},
      {"with envelopes not locked the points stay where they are",
       [](RangeEditTest* t, QZTRACK** k) {
         StandardWithEnvelope(t, k);
         t->Select(2, 1);
         // The events still ripple back by 1 s over the deleted [2 s, 3 s), but with the lock off
         // all three points keep their times, the one inside the range included.
         g_appPrefs.editing.lockEnvelopesToEvents = 0;
       },
       [](RangeEditTest* t) {
         TrackView_Delete(t->ctx, 0, 1);
         g_appPrefs.editing.lockEnvelopesToEvents = 1;
       },
       {{0, 0, S(2), false}, {0, S(2), S(1), false}, {0, S(4), S(2), false}, {1, S(1), S(1), false},
        {1, S(5), S(3), false}, {2, 0, S(2), false}, {2, S(2), S(5), false}},
       [](RangeEditTest* t) { EXPECT_EQ(VolumePoints(t, 0), (std::vector<int64_t>{0, S(2), S(6)})); }},
      // Edits that change nothing leave no step; copying changes nothing.
      {"copy leaves no undo step",
       [](RangeEditTest* t, QZTRACK** k) {
         Standard(t, k);
         // The source event stays selected after the copy, and with no step added there is nothing
         // for the loop to undo.
         t->EventOf(0, 0)->flags |= QZEVENT_F_SELECTED;
       },
       [](RangeEditTest* t) { EXPECT_EQ(TrackView_Copy(t->ctx, 0), S_OK); },
       {{0, 0, S(4), true}, {0, S(5), S(2), false}, {1, S(1), S(2), false}, {1, S(6), S(3), false},
        {2, 0, S(8), false}},
       nullptr, 0},
      {"split while playing splits at the play position's frame",
       [](RangeEditTest* t, QZTRACK** k) {
         Standard(t, k);
         // This selection must have no say: while playing, the split goes by the play position, so
         // no event is cut at 1 s. At 25 frames a second 2.01 s is frame 50.25, and the cut falls
         // on the start of frame 50, at 2 s.
         t->Select(1, 1);
         t->ctx->frameQuantum = 25.0;  // frames per second
         t->ctx->state |= kStatePlaying;
         t->ctx->playPosition = S(2.01);  // frame 50 starts at 2 s
       },
       [](RangeEditTest* t) {
         TrackView_Split(t->ctx, 0);
         // The playing state and the frame quantum belong to the strip, which outlives the case's
         // project. Left set, they would change where the splits of the following rows fall.
         t->ctx->state &= ~kStatePlaying;
         t->ctx->frameQuantum = 0.0;
       },
       {{0, 0, S(2), false}, {0, S(2), S(2), false}, {0, S(5), S(2), false}, {1, S(1), S(1), false},
        {1, S(2), S(1), false}, {1, S(6), S(3), false}, {2, 0, S(2), false}, {2, S(2), S(6), false}}},
      {"split past the end splits nothing", [](RangeEditTest* t, QZTRACK** k) { Standard(t, k); t->Cursor(20); },
       [](RangeEditTest* t) { TrackView_Split(t->ctx, 0); },
       {{0, 0, S(4), false}, {0, S(5), S(2), false}, {1, S(1), S(2), false}, {1, S(6), S(3), false},
        {2, 0, S(8), false}},
       nullptr, 0},
      {"insert time past the end moves nothing",
       [](RangeEditTest* t, QZTRACK** k) { StandardWithEnvelope(t, k); },
       [](RangeEditTest* t) { EXPECT_EQ(TrackView_InsertTimeCommand(t->ctx, S(20), S(1), 1), 1); },
       {{0, 0, S(4), false}, {0, S(5), S(2), false}, {1, S(1), S(2), false}, {1, S(6), S(3), false},
        {2, 0, S(8), false}},
       [](RangeEditTest* t) { EXPECT_EQ(VolumePoints(t, 0), (std::vector<int64_t>{0, S(2), S(6)})); }, 0},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh project for each case.
    ASSERT_TRUE(FreshProject());
    // A new project does not reset the strip's cursor and selection, so they go back to 0 for the
    // rows that set neither.
    TrackView_SetCursorAndSelection(ctx, 0, 0, 0);
    QZTRACK* tracks[3] = {};
    c.setUp(this, tracks);
    // The rows set the selected flag on the events directly. This brings the strip's own list of
    // selected events into line with the flags before the edit uses it.
    TrackView_SyncSelectedEvents(ctx);
    // This is taken after the set-up, so it holds the project exactly as the undo has to leave it,
    // with groups, envelopes and selection in place.
    const std::string before = Stored(project);
    // The step count is compared as a difference, so the row does not depend on what building the
    // project may have left in the undo store.
    const int stepsBefore = Undo_GetStepCount(project, kCmdEditUndo);
    c.edit(this);
    EXPECT_EQ(Events(), c.expected);
    // The check comes before the undo, while the edit's result is still in the project. Some
    // checks also put a preference back for the rows after them.
    if (c.check) c.check(this);
    EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo), stepsBefore + c.steps);
    // When the edit added no step, an undo here would have nothing of this edit to take back, so
    // the row ends.
    if (Undo_GetStepCount(project, kCmdEditUndo) == stepsBefore) continue;
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
    // Differ gives an empty string for equal forms and otherwise names the first differing byte,
    // so a failure prints a position instead of two whole projects.
    EXPECT_EQ(Differ(Stored(project), before), "") << "undo did not restore the project";
  }
}

TEST_F(RangeEditTest, PastesAreOneStepAndUndoRestoresTheProject) {
  struct PasteCase {
    const char* name;
    // This also sets up the project pasted into, which may be a second one that it makes and hands
    // to the strip.
    std::function<void(RangeEditTest*)> copy;  // builds the source and copies
    std::function<void(RangeEditTest*)> paste;
    std::vector<Ev> expected;
    std::function<void(RangeEditTest*)> check;
  };
  // Track a holds [1 s, 3 s) and track b [2 s, 4 s), so the clip runs from 1 to 4 s: it is 3 s
  // long, and b's copy lands 1 s after a's. The numbers in the first five rows follow from this.
  const auto twoTracks = [](RangeEditTest* t) {
    QZTRACK* a = t->Track();
    QZTRACK* b = t->Track();
    t->Event(a, 1, 2, true);
    t->Event(b, 2, 2, true);
    TrackView_SyncSelectedEvents(t->ctx);
    ASSERT_EQ(TrackView_Copy(t->ctx, 0), S_OK);
  };
  const std::vector<PasteCase> cases = {
      {"across tracks at the cursor", twoTracks,
       [](RangeEditTest* t) {
         // The start of the clip goes to the cursor, not the start of each event: a's copy lands
         // at 10 s and b's at 11 s. The copies come out selected and the originals lose their
         // selection.
         t->Cursor(10);
         ASSERT_EQ(TrackView_Paste(t->ctx, 0, 1), S_OK);
       },
       {{0, S(1), S(2), false}, {0, S(10), S(2), true}, {1, S(2), S(2), false}, {1, S(11), S(2), true}}},
      {"from the second track: the last copy goes to a new track past the end", twoTracks,
       [](RangeEditTest* t) {
         // The clip's upper track goes to track 1, so its lower one needs a track 2, which this
         // project does not have. The paste adds it, and the one undo step has to take it away
         // again.
         t->ctx->focusTrack = 1;
         t->Cursor(0);
         ASSERT_EQ(TrackView_Paste(t->ctx, 0, 1), S_OK);
       },
       {{0, S(1), S(2), false}, {1, 0, S(2), true}, {1, S(2), S(2), false}, {2, S(1), S(2), true}}},
      {"paste insert moves the later material first", twoTracks,
       [](RangeEditTest* t) {
         // Track b's event starts after the cursor, so it moves whole by the clip's 3 s, from 2 to
         // 5 s. That makes room for b's copy at [2.5 s, 4.5 s), 1 s behind a's copy.
         t->Cursor(1.5);
         ASSERT_EQ(TrackView_Paste(t->ctx, 1, 1), S_OK);
       },
       // a [1, 3) is split at 1.5; the clip is 3 s long (1 to 4)
       {{0, S(1), S(0.5), false}, {0, S(1.5), S(2), true}, {0, S(4.5), S(1.5), false}, {1, S(2.5), S(2), true},
        {1, S(5), S(2), false}}},
      {"paste repeat end to end", twoTracks,
       [](RangeEditTest* t) {
         // Each repeat starts one clip length after the one before, at 10, 13 and 16 s, with b's
         // copies 1 s behind. The cursor ends after the third clip: 10 + 3 × 3 = 19 s.
         t->Cursor(10);
         ASSERT_EQ(TrackView_PasteRepeat(t->ctx, 3, 1, 0), S_OK);
       },
       {{0, S(1), S(2), false}, {0, S(10), S(2), true}, {0, S(13), S(2), true}, {0, S(16), S(2), true},
        {1, S(2), S(2), false}, {1, S(11), S(2), true}, {1, S(14), S(2), true}, {1, S(17), S(2), true}},
       [](RangeEditTest* t) { EXPECT_EQ(TrackView_GetCursorTime(t->ctx), S(19)); }},
      {"paste repeat one second apart", twoTracks,
       [](RangeEditTest* t) {
         // The spacing counts from start to start, so the second clip begins at 11 s although a's
         // first copy runs until 12 s. Copies are allowed to overlap.
         t->Cursor(10);
         ASSERT_EQ(TrackView_PasteRepeat(t->ctx, 2, 0, kSecond), S_OK);
       },
       {{0, S(1), S(2), false}, {0, S(10), S(2), true}, {0, S(11), S(2), true}, {1, S(2), S(2), false},
        {1, S(11), S(2), true}, {1, S(12), S(2), true}}},
      {"part of an event under the selection, with fades and an envelope",
       [](RangeEditTest* t) {
         QZTRACK* a = t->Track();
         QZEVENT* e = t->Event(a, 0, 4);
         // The fade-in covers [0, 1.5 s) and the fade-out [3 s, 4 s). The part copied below, [1 s,
         // 3 s), cuts 1 s off the fade-in and ends just where the fade-out begins, so the copy has
         // none of the latter.
         e->fade.fadeIn = S(1.5);
         e->fade.fadeOut = S(1);
         tQZENVELOPE_PT points[2] = {};
         points[0].value = 0.2f;
         points[1].time = S(3);
         points[1].value = 0.8f;
         ASSERT_EQ(EnvelopeList_Add(&e->envelopes, 0, S(4), 0.0f, 1.0f, 0.5f, kEnvelopeKey, 2, points), S_OK);
         // No event is selected, so the copy takes the part of the event that lies under the range
         // and not the whole event.
         t->Select(1, 2);
         ASSERT_EQ(TrackView_Copy(t->ctx, 0), S_OK);
       },
       [](RangeEditTest* t) {
         t->Cursor(6);
         ASSERT_EQ(TrackView_Paste(t->ctx, 0, 1), S_OK);
       },
       {{0, 0, S(4), false}, {0, S(6), S(2), true}},
       [](RangeEditTest* t) {
         const QZEVENT* copy = t->EventOf(0, 1);
         EXPECT_EQ(copy->fade.fadeIn, S(0.5));  // 1.5 s less the second cut away
         EXPECT_EQ(copy->fade.fadeOut, 0);      // the fade-out lay past the copied part
         const Envelope* env = EnvelopeList_Find(&copy->envelopes, kEnvelopeKey);
         ASSERT_NE(env, nullptr);
         // The copy's envelope has a point at each edge of the part, at 0 and 2 s in the copy's
         // own time. Its first value is compared with the source curve at 1 s and not with a fixed
         // number, so the check holds for any curve shape.
         ASSERT_GE(Envelope_PointCount(env), 2);
         const Envelope* source = EnvelopeList_Find(&t->EventOf(0, 0)->envelopes, kEnvelopeKey);
         ASSERT_NE(source, nullptr);
         EXPECT_EQ(Envelope_Points(env)[0].time, 0);
         EXPECT_FLOAT_EQ(Envelope_Points(env)[0].value, Envelope_ValueAtTime(source, S(1)));  // the value at 1 s
         EXPECT_EQ(Envelope_Points(env)[Envelope_PointCount(env) - 1].time, S(2));
       }},
      {"grouped events paste as a new group",
       [](RangeEditTest* t) {
         QZTRACK* a = t->Track();
         QZTRACK* b = t->Track();
         QZEVENT* x = t->Event(a, 1, 2, true);
         QZEVENT* y = t->Event(b, 1, 2);
         t->Group({x, y});  // y joins the copy through its group
         TrackView_SyncSelectedEvents(t->ctx);
         ASSERT_EQ(TrackView_Copy(t->ctx, 0), S_OK);
       },
       [](RangeEditTest* t) {
         t->Cursor(5);
         ASSERT_EQ(TrackView_Paste(t->ctx, 0, 1), S_OK);
       },
       {{0, S(1), S(2), false}, {0, S(5), S(2), true}, {1, S(1), S(2), false}, {1, S(5), S(2), true}},
       [](RangeEditTest* t) {
         // The two copies share a group of their own; had they joined the source's group, there
         // would be one group of 4.
         ASSERT_EQ(t->Groups(), 2);
         EXPECT_EQ(t->GroupSize(0), 2);
         EXPECT_EQ(t->GroupSize(1), 2);
       }},
      {"paste attributes gives fades and gain",
       [](RangeEditTest* t) {
         QZTRACK* a = t->Track();
         QZEVENT* source = t->Event(a, 0, 4, true);
         source->fade.fadeIn = S(0.5);
         source->fade.gain = 0.25f;
         source->flags |= QZEVENT_F_MUTE;
         TrackView_SyncSelectedEvents(t->ctx);
         ASSERT_EQ(TrackView_Copy(t->ctx, 0), S_OK);
         // The attributes go to the selected events, so the source gives up its selection and the
         // second event becomes the one target. The flags are changed by hand, which is why the
         // strip's list is synced again below.
         source->flags &= ~QZEVENT_F_SELECTED;
         t->Event(a, 5, 2, true);
         TrackView_SyncSelectedEvents(t->ctx);
       },
       [](RangeEditTest* t) { ASSERT_EQ(TrackView_PasteEventAttributes(t->ctx), S_OK); },
       {{0, 0, S(4), false}, {0, S(5), S(2), true}},
       [](RangeEditTest* t) {
         // The target keeps its own place and length, [5 s, 7 s), and takes over the fade-in, the
         // gain and the mute flag.
         const QZEVENT* target = t->EventOf(0, 1);
         EXPECT_EQ(target->fade.fadeIn, S(0.5));
         EXPECT_EQ(target->fade.gain, 0.25f);
         EXPECT_TRUE(target->flags & QZEVENT_F_MUTE);
       }},
      {"the track's envelope points travel with the copied events",
       [](RangeEditTest* t) {
         QZTRACK* a = t->Track();
         // The copied event spans [1 s, 3 s) of the track envelope: halfway up from 0.2 to 0.8 at
         // its start, which is 0.5, with the 0.8 point 1 s in. These values must show again at 10
         // and 11 s. At 4 s the source curve is halfway from 0.8 down to 0.4, so 0.6 there shows
         // that the old part was left alone.
         t->Event(a, 1, 2, true);
         TrackEnvelope(a);
         TrackView_SyncSelectedEvents(t->ctx);
         ASSERT_EQ(TrackView_Copy(t->ctx, 0), S_OK);
       },
       [](RangeEditTest* t) {
         t->Cursor(10);
         ASSERT_EQ(TrackView_Paste(t->ctx, 0, 1), S_OK);
       },
       {{0, S(1), S(2), false}, {0, S(10), S(2), true}},
       [](RangeEditTest* t) {
         const Envelope* env = EnvelopeList_Find(&t->TrackAt(0)->envelopes, kEnvVolume);
         ASSERT_NE(env, nullptr);
         // The copied span [1 s, 3 s) now also lies at [10 s, 12 s); the points before stay.
         EXPECT_NEAR(Envelope_ValueAtTime(env, S(10)), 0.5f, 1e-4);
         EXPECT_NEAR(Envelope_ValueAtTime(env, S(11)), 0.8f, 1e-4);
         EXPECT_NEAR(Envelope_ValueAtTime(env, S(2)), 0.8f, 1e-4);
         EXPECT_NEAR(Envelope_ValueAtTime(env, S(4)), 0.6f, 1e-4);
       }},
      {"a time selection copies every track's envelope over it",
       [](RangeEditTest* t) {
         QZTRACK* a = t->Track();
         t->Event(a, 1, 2);
         TrackEnvelope(a);
         // The range [1.5 s, 3.5 s) reaches past the event's end at 3 s, so the pasted event is
         // 1.5 s long. The envelope at 1.5 s is 0.2 + 0.6 × 0.75 = 0.65, and its point at 2 s lies
         // half a second into the clip, hence the checks at 10 and 10.5 s.
         t->Select(1.5, 2);
         ASSERT_EQ(TrackView_Copy(t->ctx, 0), S_OK);
         t->Select(0, 0);
       },
       [](RangeEditTest* t) {
         t->Cursor(10);
         ASSERT_EQ(TrackView_Paste(t->ctx, 0, 1), S_OK);
       },
       {{0, S(1), S(2), false}, {0, S(10), S(1.5), true}},
       [](RangeEditTest* t) {
         const Envelope* env = EnvelopeList_Find(&t->TrackAt(0)->envelopes, kEnvVolume);
         ASSERT_NE(env, nullptr);
         EXPECT_NEAR(Envelope_ValueAtTime(env, S(10)), 0.65f, 1e-4);  // the value at 1.5 s
         EXPECT_NEAR(Envelope_ValueAtTime(env, S(10.5)), 0.8f, 1e-4);  // the point at 2 s
       }},
      {"with envelopes not locked to events the points stay",
       [](RangeEditTest* t) {
         QZTRACK* a = t->Track();
         t->Event(a, 1, 2, true);
         TrackEnvelope(a);
         TrackView_SyncSelectedEvents(t->ctx);
         // The lock is off for the copy alone, so the clip carries no points. The paste runs with
         // the lock on and still leaves the envelope with the 3 points it had.
         g_appPrefs.editing.lockEnvelopesToEvents = 0;
         ASSERT_EQ(TrackView_Copy(t->ctx, 0), S_OK);
         g_appPrefs.editing.lockEnvelopesToEvents = 1;
       },
       [](RangeEditTest* t) {
         t->Cursor(10);
         ASSERT_EQ(TrackView_Paste(t->ctx, 0, 1), S_OK);
       },
       {{0, S(1), S(2), false}, {0, S(10), S(2), true}},
       [](RangeEditTest* t) {
         const Envelope* env = EnvelopeList_Find(&t->TrackAt(0)->envelopes, kEnvVolume);
         ASSERT_NE(env, nullptr);
         EXPECT_EQ(Envelope_PointCount(env), 3);
       }},
      {"into a project of another frame rate at time 0",
       [](RangeEditTest* t) {
         QZTRACK* a = t->Track();
         // At 25 frames a second 2.5 s is 62.5 frames, so this length shows that a paste does not
         // round an event to whole frames.
         t->Event(a, 1, 2.5, true);
         TrackView_SyncSelectedEvents(t->ctx);
         ASSERT_EQ(TrackView_Copy(t->ctx, 0), S_OK);
         t->other_ = Project_Create(TRUE, 0);
         // Undo steps are counted and undone on the project pasted into, so it needs an undo store
         // of its own.
         ASSERT_NE(UndoBuffer_Store(t->other_), nullptr);
         t->Track(QZTRACK_AUDIO, t->other_);
         // From here the strip works on the second project. Its list of selected events is synced
         // below so that it no longer refers to the first project's events.
         t->ctx->project = t->other_;
         t->ctx->frameQuantum = kSecond / 25.0;
         TrackView_SyncSelectedEvents(t->ctx);
       },
       [](RangeEditTest* t) {
         t->Cursor(0);
         ASSERT_EQ(TrackView_Paste(t->ctx, 0, 1), S_OK);
       },
       {{0, 0, S(2.5), true}}},
  };
  for (const PasteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A second project made by a row stays alive for that row's checks and undo and is destroyed
    // here, or by the fixture's tear-down after the last row.
    if (other_) {
      Project_Destroy(other_, TRUE, TRUE);
      other_ = nullptr;
    }
    // With the clipboard emptied, a row whose copy puts nothing there cannot pass on the clip of
    // the row before.
    EventClipboard_ReleaseAll();
    ASSERT_TRUE(FreshProject());
    ctx->frameQuantum = 0.0;
    // The focus track decides which track a paste starts on, and one row moves it to track 1; the
    // strip would carry that into the next row.
    ctx->focusTrack = 0;
    TrackView_SetCursorAndSelection(ctx, 0, 0, 0);
    c.copy(this);
    // The target is read after the copy, which may have handed the strip another project. The
    // stored form and the step count below are therefore those of the project pasted into, just
    // before the paste.
    QZPROJECT* target = ctx->project;
    const std::string before = Stored(target);
    const int stepsBefore = Undo_GetStepCount(target, kCmdEditUndo);
    c.paste(this);
    EXPECT_EQ(Events(target), c.expected);
    if (c.check) c.check(this);
    EXPECT_EQ(Undo_GetStepCount(target, kCmdEditUndo), stepsBefore + 1);
    if (Undo_GetStepCount(target, kCmdEditUndo) == stepsBefore) {
      // The strip goes back to the fixture's project on this way out too, since the next round
      // destroys the second one.
      ctx->project = project;
      continue;
    }
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(target, kCmdEditUndo, 1)));
    EXPECT_EQ(Differ(Stored(target), before), "") << "undo did not restore the project";
    ctx->project = project;
  }
}

// The range edits read their group and ripple switches from the preference
// block: each case sets one and checks what the edit leaves.
TEST_F(RangeEditTest, TheEditSwitchesAreThePreferences) {
  struct SwitchCase {
    const char* name;
    // This runs before the project is built and right after the saved preferences are put back, so
    // a row sees its own switch and none from the rows before it.
    std::function<void()> set;
    std::function<void(RangeEditTest*)> setUp;
    std::function<void(RangeEditTest*)> edit;
    std::vector<Ev> expected;
    std::function<void(RangeEditTest*)> check;
  };
  // One of two group members is selected, so the outcome for track 1's [1 s, 3 s) tells whether
  // the delete went through the group.
  const auto groupedSelection = [](RangeEditTest* t) {
    QZTRACK* k[3] = {};
    Standard(t, k);
    t->Group({t->EventOf(0, 0), t->EventOf(1, 0)});
    t->EventOf(0, 0)->flags |= QZEVENT_F_SELECTED;
  };
  // The two ripple rows differ in how far the later events move. The new logic closes the 5 s run
  // up to the next event, taking 5 s to 0 and 6 s to 1 s. The older one closes the span that the
  // deleted events cover, [0, 4 s), so the same events go to 1 s and 2 s.
  const auto twoSelected = [](RangeEditTest* t) {
    QZTRACK* k[3] = {};
    Standard(t, k);
    t->EventOf(0, 0)->flags |= QZEVENT_F_SELECTED;
    t->EventOf(1, 0)->flags |= QZEVENT_F_SELECTED;
  };
  // The second argument asks for group members outright, whatever the expansion preference says;
  // the row that passes 1 shows this. The third turns ripple on.
  const auto deleteSelected = [](RangeEditTest* t) { TrackView_Delete(t->ctx, 0, 0); };
  const auto deleteRippling = [](RangeEditTest* t) { TrackView_Delete(t->ctx, 0, 1); };
  const std::vector<Ev> bothGone = {{0, S(5), S(2), false}, {1, S(6), S(3), false}, {2, 0, S(8), false}};
  const std::vector<Ev> memberStays = {
      {0, S(5), S(2), false}, {1, S(1), S(2), false}, {1, S(6), S(3), false}, {2, 0, S(8), false}};
  const std::vector<SwitchCase> cases = {
      {"by default a delete takes the selected event's group members", [] {}, groupedSelection, deleteSelected,
       bothGone},
      {"Defeat Group Timelock leaves the members", [] { g_appPrefs.editing.ignoreEventGrouping = 1; },
       groupedSelection, deleteSelected, memberStays},
      {"without the expansion the members stay", [] { g_appPrefs.editing.expandEditsToGroupMembers = 0; },
       groupedSelection, deleteSelected, memberStays},
      {"Delete with groups takes them all the same", [] { g_appPrefs.editing.expandEditsToGroupMembers = 0; },
       groupedSelection, [](RangeEditTest* t) { TrackView_Delete(t->ctx, 1, 0); }, bothGone},
      // Track 0's run of deleted events ends at 5 s, track 1's at 6 s: both
      // 5 s long, the upper track's closes its gap.
      {"the new delete ripple closes the shortest run's gap", [] {}, twoSelected, deleteRippling,
       {{0, 0, S(2), false}, {1, S(1), S(3), false}, {2, 0, S(8), false}}},
      {"the older delete ripple closes the span of the deleted events",
       [] { g_appPrefs.editing.newEventDeleteRippleLogic = 0; }, twoSelected, deleteRippling,
       {{0, S(1), S(2), false}, {1, S(2), S(3), false}, {2, 0, S(8), false}}},
      {"split copies of grouped events get the stored group flags", [] { g_appPrefs.defaultEventGroupFlags = 1; },
       [](RangeEditTest* t) {
         QZTRACK* k[3] = {};
         Standard(t, k);
         // The fixture's Group makes groups with flags 3, while this row sets the preference to 1.
         // The flags therefore tell which group the split made and which was there before.
         t->Group({t->EventOf(0, 0), t->EventOf(2, 0)});
         t->Select(1, 2);
       },
       [](RangeEditTest* t) { TrackView_Split(t->ctx, 0); },
       {{0, 0, S(1), false}, {0, S(1), S(2), false}, {0, S(3), S(1), false}, {0, S(5), S(2), false},
        {1, S(1), S(2), false}, {1, S(6), S(3), false}, {2, 0, S(1), false}, {2, S(1), S(2), false},
        {2, S(3), S(5), false}},
       [](RangeEditTest* t) {
         ASSERT_EQ(t->Groups(), 2);
         EXPECT_EQ(Project_GetEventGroup(t->project, 0)->flags, 3u) << "the old group keeps its flags";
         EXPECT_EQ(Project_GetEventGroup(t->project, 1)->flags, 1u);
       }},
  };
  // The whole block is kept, not single switches, and goes back ahead of each row, so a row need
  // not undo its own setting.
  const AppPrefs saved = g_appPrefs;
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(FreshProject());
    TrackView_SetCursorAndSelection(ctx, 0, 0, 0);
    g_appPrefs = saved;
    c.set();
    c.setUp(this);
    TrackView_SyncSelectedEvents(ctx);
    const std::string before = Stored(project);
    c.edit(this);
    EXPECT_EQ(Events(), c.expected);
    if (c.check) c.check(this);
    // Each row changes the project, so the undo runs without a look at the step count first.
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
    EXPECT_EQ(Differ(Stored(project), before), "") << "undo did not restore the project";
  }
  g_appPrefs = saved;
}

// Events are cut and split with the video cache's worker paused (each pause
// resumed by the end of the edit), and deleting selected events makes the
// rendered video of their tracks stale.
TEST_F(RangeEditTest, CutsAndSplitsPauseTheVideoCache) {
  // Both numbers are needed: a depth of 0 at the end would also hold for an edit that did not
  // pause at all, so the pauses are counted as well.
  struct Cache : IModelVideoCache {
    int depth = 0, pauses = 0;
    void Pause() override { ++depth, ++pauses; }
    void Resume() override { --depth; }
  } cache;
  // Notes each track reported stale, in call order and with repeats; the other arguments are not
  // looked at.
  struct Rendered : IModelPrerenderedFiles {
    std::vector<QZTRACK*> stale;
    void Invalidate(QZPROJECT*, QZTRACK* track, DWORD) override { stale.push_back(track); }
    void RecheckFiles(QZPROJECT*) override {}
  } rendered;
  // The members read the installed services as the object is made, so it has to come before the
  // two Set calls below. Being declared after the fakes, it is destroyed before them and takes
  // them out of service while they still exist, even when an ASSERT returns early.
  struct Restore {
    IModelVideoCache* cache = ModelServices_GetVideoCache();
    IModelPrerenderedFiles* rendered = ModelServices_GetPrerenderedFiles();
    ~Restore() {
      ModelServices_SetVideoCache(cache);
      ModelServices_SetPrerenderedFiles(rendered);
    }
  } restore;
  ModelServices_SetVideoCache(&cache);
  ModelServices_SetPrerenderedFiles(&rendered);
  const struct {
    const char* name;
    std::function<void(RangeEditTest*)> edit;
    // False means that staleness is not checked, not that the track must stay fresh.
    bool staleTrack1;  // the deleted event's track
  } cases[] = {
      {"split", [](RangeEditTest* t) { TrackView_Split(t->ctx, S(2)); }, false},
      {"insert time", [](RangeEditTest* t) { TrackView_InsertTimeCommand(t->ctx, S(2), S(1), 1); }, false},
      {"trim", [](RangeEditTest* t) { t->Select(1.5, 4); TrackView_TrimCommand(t->ctx); }, false},
      {"delete time", [](RangeEditTest* t) { t->Select(1, 1); TrackView_Delete(t->ctx, 0, 1); }, false},
      {"delete events",
       [](RangeEditTest* t) {
         t->EventOf(1, 0)->flags |= QZEVENT_F_SELECTED;
         TrackView_SyncSelectedEvents(t->ctx);
         TrackView_Delete(t->ctx, 0, 0);
       },
       true},
      {"cut events",
       [](RangeEditTest* t) {
         t->EventOf(1, 0)->flags |= QZEVENT_F_SELECTED;
         TrackView_SyncSelectedEvents(t->ctx);
         EXPECT_EQ(TrackView_Cut(t->ctx, 0, 1), S_OK);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(FreshProject());
    TrackView_SetCursorAndSelection(ctx, 0, 0, 0);
    QZTRACK* tracks[3] = {};
    Standard(this, tracks);
    const int steps = Undo_GetStepCount(project, kCmdEditUndo);
    // The fakes are already in service while the project is built, so their records are emptied
    // just before the edit. The depth is not reset, as it has to be back at 0 by then anyway.
    cache.pauses = 0;
    rendered.stale.clear();
    c.edit(this);
    EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo), steps + 1);
    EXPECT_GT(cache.pauses, 0);
    EXPECT_EQ(cache.depth, 0) << "every pause resumed";
    // The track is searched for and not compared with the whole list, because an edit may report
    // other tracks too or the same one more than once.
    const bool stale = std::find(rendered.stale.begin(), rendered.stale.end(), tracks[1]) != rendered.stale.end();
    if (c.staleTrack1) EXPECT_TRUE(stale);
  }
}

// A running tutorial hears of each split that split something, once.
TEST_F(RangeEditTest, ARunningTutorialHearsOfSplits) {
  struct Tutorial : IModelTutorialEngine {
    std::vector<int32_t> events;
    void ReportEvent(int32_t code) override { events.push_back(code); }
  } tutorial;
  ModelServices_SetTutorialEngine(&tutorial);
  // Declared after the fake, so it takes the fake out of service before the fake is destroyed.
  struct Restore {
    ~Restore() { ModelServices_SetTutorialEngine(nullptr); }
  } restore;
  QZTRACK* tracks[3] = {};
  Standard(this, tracks);
  TrackView_Split(ctx, S(2));
  // The split at 2 s cuts three events, one on each track, and still gives a single report.
  EXPECT_EQ(tutorial.events, (std::vector<int32_t>{kTutorialEventSplit}));
  TrackView_Split(ctx, S(20));  // past the end: nothing split
  EXPECT_EQ(tutorial.events.size(), 1u);
}

TEST_F(RangeEditTest, ExcludedEventsSurviveEveryEdit) {
  const struct {
    const char* name;
    std::function<void(RangeEditTest*)> edit;
  } cases[] = {
      {"split", [](RangeEditTest* t) { TrackView_Split(t->ctx, S(1)); }},
      {"trim", [](RangeEditTest* t) { t->Select(1, 1); TrackView_TrimCommand(t->ctx); }},
      {"delete time", [](RangeEditTest* t) { t->Select(1, 1); TrackView_Delete(t->ctx, 0, 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(FreshProject());
    TrackView_SetCursorAndSelection(ctx, 0, 0, 0);
    QZTRACK* a = Track();
    // Both events cover 1 s to 2 s, where the three edits work, so an edit that ignored the marks
    // would cut or shorten them.
    QZEVENT* locked = Event(a, 0, 3);
    locked->flags |= QZEVENT_F_LOCKED;
    QZEVENT* marked = Event(a, 0.5, 3);
    // This event is kept out of edits by a bit in its second flag word and not by the lock, and
    // the same edits have to pass over both kinds.
    marked->flags2 |= 0x8;
    c.edit(this);
    EXPECT_EQ(Events(), (std::vector<Ev>{{0, 0, S(3), false}, {0, S(0.5), S(3), false}}));
  }
}

// Equal runs on many tracks: the upper track's run decides what moves, however
// the tracks were made (each new one put above the last, so that their
// records lie in memory in the other order).
TEST_F(RangeEditTest, DeleteRippleTiesGoToTheUpperTrack) {
  constexpr int kTracks = 8;
  for (int i = 0; i < kTracks; ++i) {
    QZTRACK* t = nullptr;
    // Index 0 puts each new track at the top, so the track made first ends up lowest.
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&t, project, QZTRACK_AUDIO, 0, nullptr, FALSE)));
  }
  // Track i: a selected [i, i + 2) and a later event at i + 3: every run is 3 long.
  for (int i = 0; i < kTracks; ++i) {
    QZTRACK* t = *QzList_Item<QZTRACK*>(project->tracks, i);
    Event(t, i, 2, true);
    // The start shifts by 1 s from track to track, so the runs end at different times, 3, 4, 5 s
    // and so on, while their lengths tie.
    Event(t, i + 3, 1);
  }
  TrackView_SyncSelectedEvents(ctx);
  TrackView_Delete(ctx, 0, 1);
  // The top track's run ends at 3: later events on every track move back by 3.
  std::vector<Ev> expected;
  // The later event of track i moves from i + 3 back to i, on every track by the same 3 s.
  for (int i = 0; i < kTracks; ++i) expected.push_back({i, S(i), S(1), false});
  EXPECT_EQ(Events(), expected);
}

// The clipboard keeps the media of copied takes alive: a paste after the
// source project closed gives the new events the same, living records.
TEST_F(RangeEditTest, CopiedTakesKeepTheirMediaAfterTheProjectCloses) {
  // Uses are counted in two places: the program-wide list, where the clipboard's use shows, and
  // each project's own media list.
  MediaList* global = MediaList_GetGlobal();
  QZMEDIA* media = nullptr;
  ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\clip\\voice.wav", &media), S_OK);
  media->AddStream(kMediaStreamAudio, S(10));
  QZEVENT* e = Event(Track(), 1, 2, true);
  // The take starts 3 s into the media and lasts the event's 2 s. The offset has to come through
  // the clipboard unchanged, which is checked after the paste.
  QZTAKE pattern{};
  pattern.offset = S(3);
  pattern.length = S(2);
  ASSERT_EQ(Event_AddTake(project, e, media, &pattern, TRUE, TRUE), S_OK);
  TrackView_SyncSelectedEvents(ctx);
  ASSERT_EQ(TrackView_Copy(ctx, 0), S_OK);
  ASSERT_EQ(TrackView_Copy(ctx, 0), S_OK);  // a new copy gives the old one's uses back
  // After two copies the count is 1 and not 2, and it stays 1 when the source project goes, so
  // this use belongs to the clipboard.
  EXPECT_EQ(global->GetRefCount(media), 1);

  // The list refers to events of the project about to be destroyed, so it is freed first. A new
  // one is made once the strip has the second project.
  TrackView_FreeSelectedEventList(ctx);
  Project_Destroy(project, TRUE, TRUE);  // purges unused records from the program-wide list
  project = nullptr;
  EXPECT_EQ(global->GetRefCount(media), 1);

  other_ = Project_Create(TRUE, 0);
  ASSERT_NE(other_, nullptr);
  ASSERT_NE(UndoBuffer_Store(other_), nullptr);
  ctx->project = other_;
  ASSERT_EQ(TrackView_CreateSelectedEventList(ctx), S_OK);
  Cursor(4);
  // The new project has no track, so the paste has to make track 0 for the event.
  ASSERT_EQ(TrackView_Paste(ctx, 0, 1), S_OK);
  ASSERT_EQ(Events(other_), (std::vector<Ev>{{0, S(4), S(2), true}}));
  const QZTAKE* take = Event_GetTake(EventOf(0, 0, other_), 0);
  ASSERT_NE(take, nullptr);
  // The same pointer as before shows that the record lived on and was not made anew from its path.
  EXPECT_EQ(take->media, media);
  EXPECT_EQ(take->offset, S(3));
  EXPECT_STREQ(media->path, L"C:\\clip\\voice.wav");
  EXPECT_EQ(other_->mediaList.GetRefCount(media), 1);

  EventClipboard_ReleaseAll();
  EXPECT_EQ(global->GetRefCount(media), 0);  // the pasting project's use keeps the record
  EXPECT_EQ(other_->mediaList.GetRefCount(media), 1);
  project = Project_Create(TRUE, 0);  // the fixture's own, for its tear-down
}

TEST_F(RangeEditTest, NothingToCopyOrPaste) {
  QZTRACK* a = Track();
  Event(a, 0, 1);
  EXPECT_EQ(TrackView_Copy(ctx, 0), S_FALSE);  // no selected events and no selection
  // SetUp emptied the Windows clipboard and the copy above put nothing anywhere, so the paste
  // finds no clip.
  EXPECT_EQ(TrackView_Paste(ctx, 0, 1), S_FALSE);
  Select(5, 1);  // a selection over no event
  EXPECT_EQ(TrackView_Copy(ctx, 0), S_FALSE);
  // The count is absolute here: building the track and the event leaves no step either.
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo), 0);
  // A direct call refuses a count of 0, whereas the dialog raises a typed 0 to 1.
  EXPECT_EQ(TrackView_PasteRepeat(ctx, 0, 1, 0), E_INVALIDARG);
}


// A project with a bus whose track row shows in the strip's bus rows, and the
// video bus row after it: their envelope points travel with a time selection.
class BusClipboardTest : public RangeEditTest {
 protected:
  void SetUp() override {
    RangeEditTest::SetUp();
    ASSERT_EQ(QzMixer::Create(&mixer_, 2, 0), S_OK);
    ASSERT_EQ(mixer_->AddChannel(kMixerBus, 1, &bus_), S_OK);
    // The test gives up its own reference at once. bus_ stays usable because the mixer holds the
    // channel, so it must not be touched after the mixer is destroyed.
    bus_->Release();
    AttachMixerLists(project->audioProps, mixer_);
    row_ = static_cast<STrackViewBusContext*>(Channel_CreateComponent(project, bus_, kContextBusTrack));
    ASSERT_NE(row_, nullptr);
    ShowRows(true);
  }
  void TearDown() override {
    // The strip lets go of the rows before the bus's row context is destroyed. The mixer goes
    // last, after the base tear-down has destroyed the project whose lists it was attached to.
    TrackView_SetBusRows(ctx, nullptr, 0, -1);
    Channel_DestroyComponents(bus_);
    RangeEditTest::TearDown();
    QzMixer::Destroy(mixer_);
  }
  // The bus row, and with `videoBus` the video bus row below it.
  void ShowRows(bool videoBus) {
    // The empty second entry is the video bus row: the last argument gives its index, and -1 means
    // that there is none. It needs no context of its own, since its points live in the project's
    // envelope list.
    STrackViewBusContext* rows[2] = {row_, nullptr};
    ASSERT_EQ(TrackView_SetBusRows(ctx, rows, videoBus ? 2 : 1, videoBus ? 1 : -1), S_OK);
  }
  // 0.2 at 0, 0.8 at 2 s, 0.4 at 6 s on the bus and (key 29) on the video bus.
  void Points() {
    // Adds an envelope to each list without clearing it first, so a test that calls this once per
    // case has to clear both lists before.
    tQZENVELOPE_PT points[3] = {};
    const float values[3] = {0.2f, 0.8f, 0.4f};
    const double times[3] = {0, 2, 6};
    for (int i = 0; i < 3; ++i) {
      points[i].time = S(times[i]);
      points[i].value = values[i];
      points[i].curve = 1;
    }
    ASSERT_EQ(EnvelopeList_Add(&row_->envelopes, 0, kEnvelopeEndless, 0.0f, 1.0f, 1.0f, kEnvVolume, 3, points), S_OK);
    ASSERT_EQ(EnvelopeList_Add(&project->envelopes, 0, kEnvelopeEndless, 0.0f, 1.0f, 1.0f, kVideoBusKey, 3, points),
              S_OK);
  }
  // Writes a list to a memory stream so that two states can be compared as strings. Everything()
  // joins both lists' bytes to the stored project, and an undo must bring back all three.
  static std::string Bytes(const EnvelopeList* list) {
    IQzMemoryBufferStream* stream = nullptr;
    EXPECT_EQ(QzMemoryBufferStream_Create(&stream), S_OK);
    EXPECT_EQ(EnvelopeList_Persist(list, stream, TRUE), S_OK);
    return StreamBytes(stream);
  }
  // The stored project with the bus row's and the video bus's envelopes.
  std::string Everything() { return Stored(project) + Bytes(&row_->envelopes) + Bytes(&project->envelopes); }
  // Gives the curve's value between points as well, so a paste can be checked at its edges. The
  // envelope has to exist.
  float BusAt(double t) { return Envelope_ValueAtTime(EnvelopeList_Find(&row_->envelopes, kEnvVolume), S(t)); }
  float VideoBusAt(double t) {
    return Envelope_ValueAtTime(EnvelopeList_Find(&project->envelopes, kVideoBusKey), S(t));
  }

  static constexpr int32_t kVideoBusKey = 29;
  QzMixer* mixer_ = nullptr;
  MixerChannel* bus_ = nullptr;
  STrackViewBusContext* row_ = nullptr;
};

TEST_F(BusClipboardTest, BusAndVideoBusPointsComeBackAtThePasteInOneStep) {
  struct Case {
    const char* name;
    // The copy runs with the lock on in every row; this is the setting at the paste alone.
    bool locked;                // envelopes locked to events at the paste
    bool videoRowAtPaste;       // the video bus row still shown when pasting
    bool throughWindows;        // the paste reads the Windows clipboard
    bool busPasted, videoBusPasted;
  };
  // The lock governs the bus's points but not the video bus's, which are pasted in the third row
  // all the same. In the last row the clip still carries the video bus's points, but without a
  // shown row to go to they are dropped.
  const Case cases[] = {
      {"both rows shown", true, true, false, true, true},
      {"read back from the Windows clipboard", true, true, true, true, true},
      {"envelopes not locked: the bus's points stay", false, true, false, false, true},
      {"the video bus row hidden since the copy", true, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventClipboard_ReleaseAll();
    EnvelopeList_Clear(&row_->envelopes);
    EnvelopeList_Clear(&project->envelopes);
    // The last row hides the video bus row, and the copy takes points from shown rows, so both are
    // shown again first.
    ShowRows(true);
    Points();
    g_appPrefs.editing.lockEnvelopesToEvents = 1;
    // Set before the copy and left alone until after the paste, so that both see the same setting.
    g_appPrefs.editing.alwaysUseWindowsClipboard = c.throughWindows ? 1 : 0;
    Select(1, 2);  // [1 s, 3 s): 0.5 at 1 s, 0.8 at 2 s, 0.7 at 3 s
    // The project has no track and no event here, so the clip consists of the two rows' points.
    ASSERT_EQ(TrackView_Copy(ctx, 0), S_OK) << "envelope points alone make a clip";
    g_appPrefs.editing.lockEnvelopesToEvents = c.locked ? 1 : 0;
    ShowRows(c.videoRowAtPaste);
    Cursor(10);
    const std::string before = Everything();
    const int steps = Undo_GetStepCount(project, kCmdEditUndo);
    ASSERT_EQ(TrackView_Paste(ctx, 0, 1), S_OK);
    EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo), steps + 1);
    if (c.busPasted) {
      EXPECT_NEAR(BusAt(10), 0.5f, 1e-4);
      EXPECT_NEAR(BusAt(11), 0.8f, 1e-4);
      EXPECT_NEAR(BusAt(12), 0.7f, 1e-4);
    } else {
      // Three is the number that Points() made, so the paste added none.
      EXPECT_EQ(Envelope_PointCount(EnvelopeList_Find(&row_->envelopes, kEnvVolume)), 3);
    }
    if (c.videoBusPasted) {
      EXPECT_NEAR(VideoBusAt(10), 0.5f, 1e-4);
      EXPECT_NEAR(VideoBusAt(11), 0.8f, 1e-4);
    } else {
      EXPECT_EQ(Envelope_PointCount(EnvelopeList_Find(&project->envelopes, kVideoBusKey)), 3);
    }
    EXPECT_NEAR(BusAt(2), 0.8f, 1e-4) << "the copied points stay where they were";
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
    EXPECT_EQ(Differ(Everything(), before), "") << "undo did not restore the buses";
  }
  g_appPrefs.editing.alwaysUseWindowsClipboard = 0;
}

// The points of the shown buses and the video bus make room for inserted
// time and follow the deletion of the time selection from every track, in
// the edit's one undo step.
TEST_F(BusClipboardTest, BusAndVideoBusPointsFollowInsertedAndDeletedTime) {
  const struct {
    const char* name;
    std::function<void(RangeEditTest*)> edit;
    // The points start at 0, 2 and 6 s. One second inserted at 1 s gives 0, 3 and 7. Deleting [1
    // s, 3 s) takes the point at 2 s, and the last one moves back by 2 s to 4 s with ripple or
    // stays at 6 s without.
    std::vector<int64_t> times;  // of both lists' points after the edit
  } cases[] = {
      {"insert time", [](RangeEditTest* t) { EXPECT_EQ(TrackView_InsertTimeCommand(t->ctx, S(1), S(1), 1), 0); },
       {0, S(3), S(7)}},
      {"delete with ripple",
       [](RangeEditTest* t) {
         t->Select(1, 2);
         TrackView_Delete(t->ctx, 0, 1);
       },
       {0, S(4)}},
      {"delete without ripple",
       [](RangeEditTest* t) {
         t->Select(1, 2);
         TrackView_Delete(t->ctx, 0, 0);
       },
       {0, S(6)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EnvelopeList_Clear(&row_->envelopes);
    EnvelopeList_Clear(&project->envelopes);
    Points();
    // The project is not replaced between cases, so each round adds one more track. The stored
    // form is taken after that.
    Event(Track(), 0, 8);
    TrackView_SetCursorAndSelection(ctx, 0, 0, 0);
    const std::string before = Everything();
    const int steps = Undo_GetStepCount(project, kCmdEditUndo);
    c.edit(this);
    EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo), steps + 1);
    // Both lists began with the same points, so one list of times serves for the bus and the video
    // bus.
    for (const Envelope* env :
         {EnvelopeList_Find(&row_->envelopes, kEnvVolume), EnvelopeList_Find(&project->envelopes, kVideoBusKey)}) {
      ASSERT_NE(env, nullptr);
      std::vector<int64_t> times;
      for (int32_t i = 0; i < Envelope_PointCount(env); ++i) times.push_back(Envelope_Points(env)[i].time);
      EXPECT_EQ(times, c.times);
    }
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
    EXPECT_EQ(Differ(Everything(), before), "") << "undo did not restore the buses";
  }
}

// A bus's index is no track: events copied from the third track with bus 1's
// points land on the focus track, not one below it.
TEST_F(BusClipboardTest, BusItemsDoNotMoveTheClipsTracks) {
  Track();
  Track();
  QZTRACK* third = Track();
  Event(third, 1, 2);
  Points();
  // The range starts half a second before the event, so the clip does too, and the event pasted at
  // 10 s lands at 10.5 s.
  Select(0.5, 3);
  ASSERT_EQ(TrackView_Copy(ctx, 0), S_OK);
  ClipSummary summary{};
  EventClipboard_Summarize(EventClipboard_List(), &summary);
  // The clip also holds points of bus 1. Had that index been counted as a track, the first track
  // would be 1 and the span 2.
  EXPECT_EQ(summary.firstTrack, 2);
  EXPECT_EQ(summary.trackSpan, 1);
  ctx->focusTrack = 2;
  Cursor(10);
  ASSERT_EQ(TrackView_Paste(ctx, 0, 1), S_OK);
  EXPECT_EQ(Events(), (std::vector<Ev>{{2, S(1), S(2), false}, {2, S(10.5), S(2), true}}));
}

// Writes a time in the strip's own format, so that text typed into a dialog is read back as the
// same time whichever format the strip has.
std::wstring TimeText(const TrackViewContext* ctx, int64_t time) {
  wchar_t text[64] = {};
  QzNanoTimeToText(&ctx->timeFormat, time, text, 64);
  return text;
}

// Shared by the tests below, each of which sets it to 0 before it counts.
int g_errorBoxes = 0;
struct CountErrorBoxFake final : IQzErrorBox {
  // Answers OK at once and shows no window. A real box would wait for a click that the scripted
  // dialog steps do not give.
  int Show(HWND, const wchar_t*, const wchar_t*, UINT) override {
    ++g_errorBoxes;
    return IDOK;
  }
} g_countErrorBox;

TEST_F(RangeEditTest, PasteRepeatAsksThroughItsDialog) {
  // These settings are program-wide and the dialog writes to them, so they are put back at the
  // end.
  const PasteRepeatSettings saved = g_pasteRepeatSettings;
  QzErrorHandler_InstallBox(&g_countErrorBox);
  using D = DialogDriver;
  struct DialogCase {
    const char* name;
    // The steps run in order, each with the open dialog's window handle.
    std::vector<D::Step> steps;
    HRESULT result;
    std::vector<double> starts;  // of the pasted copies
    int errorBoxes;
  };
  // The clip is 2 s long, so end to end the copies start at 10, 12 and 14 s, and with 5 s spacing
  // at 10 and 15 s. A refused entry leaves the dialog open, which is why two rows go on with more
  // steps after their first click on OK.
  const std::vector<DialogCase> cases = {
      {"three end to end",
       {[](HWND d) { D::Type(d, kPasteRepeatCountEdit, L"3"); }, [](HWND d) { D::Click(d, IDOK); }},
       S_OK, {10, 12, 14}, 0},
      {"two spaced 5 seconds apart",
       {[](HWND d) { D::Type(d, kPasteRepeatCountEdit, L"2"); },
        [](HWND d) { D::Click(d, kPasteRepeatSpaced); },
        [](HWND d) { D::Type(d, kPasteRepeatSpacingEdit, L"5"); },
        [](HWND d) { D::Click(d, IDOK); }},
       S_OK, {10, 15}, 0},
      {"a count that is no number is refused, then 2 taken",
       {[](HWND d) { D::Type(d, kPasteRepeatCountEdit, L"two"); }, [](HWND d) { D::Click(d, IDOK); },
        [](HWND d) { D::Type(d, kPasteRepeatCountEdit, L"2"); },
        [](HWND d) { D::Click(d, kPasteRepeatEndToEnd); }, [](HWND d) { D::Click(d, IDOK); }},
       S_OK, {10, 12}, 1},
      {"a spacing that is no number is refused",
       {[](HWND d) { D::Click(d, kPasteRepeatSpaced); },
        [](HWND d) { D::Type(d, kPasteRepeatSpacingEdit, L"soon"); }, [](HWND d) { D::Click(d, IDOK); },
        [](HWND d) { D::Click(d, IDCANCEL); }},
       QZ_E_CANCELLED, {}, 1},
      {"cancelled", {[](HWND d) { D::Click(d, IDCANCEL); }}, QZ_E_CANCELLED, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The dialog opens with what was confirmed last, so each row starts from the defaults.
    g_pasteRepeatSettings = PasteRepeatSettings{};
    g_errorBoxes = 0;
    ASSERT_TRUE(FreshProject());
    // Clears the strip's list of selected events, so that no entry from the last row's project
    // gets into this one.
    TrackView_ClearSelectedEvents(ctx);
    QZTRACK* a = Track();
    Event(a, 1, 2, true);
    TrackView_SyncSelectedEvents(ctx);
    ASSERT_EQ(TrackView_Copy(ctx, 0), S_OK);
    Cursor(10);
    const int stepsBefore = Undo_GetStepCount(project, kCmdEditUndo);
    // The driver has to exist before the paste starts, because the paste does not return until the
    // dialog is closed.
    DialogDriver driver(c.steps);
    // The last argument of -1 makes the paste ask through the dialog, where 1 pastes straight
    // away.
    EXPECT_EQ(TrackView_Paste(ctx, 0, -1), c.result);
    // Steps left over would mean that the dialog closed too early, for instance on an entry that
    // it should have refused.
    EXPECT_TRUE(driver.finished());
    EXPECT_FALSE(driver.gaveUp());
    EXPECT_EQ(g_errorBoxes, c.errorBoxes);
    // The source stays selected unless copies were pasted.
    std::vector<Ev> expected = {{0, S(1), S(2), c.starts.empty()}};
    for (double start : c.starts) expected.push_back({0, S(start), S(2), true});
    EXPECT_EQ(Events(), expected);
    // Several copies still make one undo step, and a cancelled dialog makes none.
    EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo) - stepsBefore, c.starts.empty() ? 0 : 1);
    if (c.result == S_OK) EXPECT_EQ(g_pasteRepeatSettings.count, int(c.starts.size())) << "the choice is kept";
  }
  QzErrorHandler_InstallBox(nullptr);
  g_pasteRepeatSettings = saved;
}

TEST_F(RangeEditTest, InsertTimeAsksForTheLengthAtTheSelection) {
  QzErrorHandler_InstallBox(&g_countErrorBox);
  // The remembered length is program-wide and other tests change it, so it is read first and not
  // taken to be a fixed value.
  const int64_t offered = InsertTimeDialog_LastLength();
  g_errorBoxes = 0;
  QZTRACK* a = Track();
  Event(a, 0, 1);
  Event(a, 3, 1);
  Select(2, 1);
  using D = DialogDriver;
  std::wstring shown;
  const TrackViewContext* strip = ctx;
  {
    // The first step reads the field before anything is typed. A lone "-" is no time, so OK brings
    // the error box and leaves the dialog open for the last two steps.
    DialogDriver driver({[&shown](HWND d) { shown = D::TextOf(d, kInsertTimeLengthEdit); },
                         [](HWND d) { D::Type(d, kInsertTimeLengthEdit, L"-"); }, [](HWND d) { D::Click(d, IDOK); },
                         [strip](HWND d) { D::Type(d, kInsertTimeLengthEdit, TimeText(strip, S(2))); },
                         [](HWND d) { D::Click(d, IDOK); }});
    // A start of -1 stands for the selection's start, 2 s, and a length of -1 opens the dialog.
    // The 2 s typed there move [3 s, 4 s) to [5 s, 6 s), while the event before the selection
    // stays.
    EXPECT_EQ(TrackView_InsertTimeCommand(ctx, -1, -1, 1), 0);
    EXPECT_TRUE(driver.finished());
  }
  EXPECT_EQ(shown, TimeText(ctx, offered)) << "the length confirmed last is offered, not the selection's";
  EXPECT_EQ(g_errorBoxes, 1) << "a length the format does not read gets the error box";
  EXPECT_EQ(Events(), (std::vector<Ev>{{0, 0, S(1), false}, {0, S(5), S(1), false}}));
  {
    DialogDriver driver({[](HWND d) { D::Click(d, IDCANCEL); }});
    EXPECT_EQ(TrackView_InsertTimeCommand(ctx, -1, -1, 1), 1);
  }
  EXPECT_EQ(Events(), (std::vector<Ev>{{0, 0, S(1), false}, {0, S(5), S(1), false}})) << "cancel changes nothing";
  QzErrorHandler_InstallBox(nullptr);
}

// The dialog remembers the length confirmed last for the next time, whatever
// selection the caller offers; a length confirmed with the field left (focus
// moving to OK) counts the same as one typed and confirmed.
TEST_F(RangeEditTest, InsertTimeOffersTheLengthConfirmedLast) {
  QZTRACK* a = Track();
  Event(a, 0, 1);
  Event(a, 3, 1);
  using D = DialogDriver;
  const TrackViewContext* strip = ctx;
  {
    Select(2, 1);
    DialogDriver driver({[strip](HWND d) { D::Type(d, kInsertTimeLengthEdit, TimeText(strip, S(3))); },
                         [](HWND d) { SetFocus(GetDlgItem(d, IDOK)); },
                         [](HWND d) { D::Click(d, IDOK); }});
    EXPECT_EQ(TrackView_InsertTimeCommand(ctx, -1, -1, 1), 0);
    EXPECT_TRUE(driver.finished());
  }
  EXPECT_EQ(InsertTimeDialog_LastLength(), S(3));
  EXPECT_EQ(Events(), (std::vector<Ev>{{0, 0, S(1), false}, {0, S(6), S(1), false}}));
  // Neither length equals the remembered 3 s, so a dialog that offered the selection's length
  // would show it. Each round cancels, and the second one thereby shows that a cancel does not
  // change what is remembered.
  for (double selection : {0.5, 2.0}) {
    SCOPED_TRACE(selection);
    Select(2, selection);
    std::wstring shown;
    DialogDriver driver({[&shown](HWND d) { shown = D::TextOf(d, kInsertTimeLengthEdit); },
                         [](HWND d) { D::Click(d, IDCANCEL); }});
    EXPECT_EQ(TrackView_InsertTimeCommand(ctx, -1, -1, 1), 1);
    EXPECT_EQ(shown, TimeText(ctx, S(3))) << "the caller's length is not what is offered";
  }
  EXPECT_EQ(Events(), (std::vector<Ev>{{0, 0, S(1), false}, {0, S(6), S(1), false}})) << "cancel changes nothing";

  // A length, not a position: the ruler's offset does not enter the text.
  const QZTIMESETTINGS savedFormat = ctx->timeFormat;
  // Copied before the offset is set, so that the expected text can be made in the same format
  // without one.
  QZTIMESETTINGS plain = ctx->timeFormat;
  // With a 100 s offset the shown text would differ from that of a plain 3 s if the length were
  // written as a ruler position.
  ctx->timeFormat.rulerOffset = S(100);
  std::wstring shown;
  {
    DialogDriver driver({[&shown](HWND d) { shown = D::TextOf(d, kInsertTimeLengthEdit); },
                         [](HWND d) { D::Click(d, IDCANCEL); }});
    EXPECT_EQ(TrackView_InsertTimeCommand(ctx, -1, -1, 1), 1);
  }
  ctx->timeFormat = savedFormat;
  plain.rulerOffset = 0;
  wchar_t text[64] = {};
  QzNanoTimeToText(&plain, S(3), text, 64);
  EXPECT_EQ(shown, text) << "the ruler offset is dropped";
}

// The spacing is a number of the chosen unit, measured by the strip's tempo
// and frame rate; the count is clamped to 1..the maximum-pastes preference.
TEST_F(RangeEditTest, PasteRepeatCountsTheSpacingInTheChosenUnit) {
  const PasteRepeatSettings saved = g_pasteRepeatSettings;
  const QZTIMESETTINGS savedFormat = ctx->timeFormat;
  // At 120 beats a minute, with the quarter as the beat, a quarter lasts 0.5 s, an eighth 0.25 s
  // and a measure of four beats 2 s. So 2 measures put the second copy 4 s on, 6 quarters 3 s and
  // 4 eighths 1 s.
  ctx->timeFormat.tempo = 120.0;
  ctx->timeFormat.beatNoteValue = 4;
  ctx->timeFormat.beatsPerMeasure = 4;
  using D = DialogDriver;
  struct UnitCase {
    const char* name;
    int downs;  // arrow-key presses in the unit list from seconds
    const wchar_t* count;
    const wchar_t* spacing;
    std::vector<double> starts;
    int32_t unit;  // kept for the next time
  };
  const std::vector<UnitCase> cases = {
      {"seconds", 0, L"2", L"5", {10, 15}, kPasteUnitSeconds},
      {"milliseconds", 1, L"3", L"3000", {10, 13, 16}, kPasteUnitMilliseconds},
      {"measures of four beats at 120", 3, L"2", L"2", {10, 14}, kPasteUnitMeasures},
      {"quarter notes", 4, L"2", L"6", {10, 13}, kPasteUnitQuarters},
      {"eighth notes", 6, L"2", L"4", {10, 11}, kPasteUnitEighths},
      {"a count of 0 pastes once", 0, L"0", L"5", {10}, kPasteUnitSeconds},
      {"a count past the maximum pastes the maximum", 0, L"50", L"3", {10, 13, 16}, kPasteUnitSeconds},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_pasteRepeatSettings = PasteRepeatSettings{};
    // The maximum is set to 3, so the row that types 50 must give three copies, at 10, 13 and 16
    // s.
    g_pasteRepeatSettings.maxCount = 3;
    ASSERT_TRUE(FreshProject());
    TrackView_ClearSelectedEvents(ctx);
    Event(Track(), 1, 2, true);
    TrackView_SyncSelectedEvents(ctx);
    ASSERT_EQ(TrackView_Copy(ctx, 0), S_OK);
    Cursor(10);
    std::vector<D::Step> steps = {[&c](HWND d) { D::Type(d, kPasteRepeatCountEdit, c.count); },
                                  [](HWND d) { D::Click(d, kPasteRepeatSpaced); }};
    // Each key press is a step of its own, so the unit list handles one before the next is given.
    for (int i = 0; i < c.downs; ++i)
      steps.push_back([](HWND d) {
        HWND combo = GetDlgItem(d, kPasteRepeatUnitCombo);
        SetFocus(combo);
        // The keys are posted, so they go through the dialog's message loop like real ones. The
        // high bits of the key-up message mark a key that was down and is now released.
        PostMessageW(combo, WM_KEYDOWN, VK_DOWN, 1);
        PostMessageW(combo, WM_KEYUP, VK_DOWN, 1u << 31 | 1u << 30 | 1);
      });
    // The number is typed after the unit is chosen, as it counts in that unit.
    steps.push_back([&c](HWND d) { D::Type(d, kPasteRepeatSpacingEdit, c.spacing); });
    steps.push_back([](HWND d) { D::Click(d, IDOK); });
    DialogDriver driver(steps);
    EXPECT_EQ(TrackView_Paste(ctx, 0, -1), S_OK);
    EXPECT_TRUE(driver.finished());
    std::vector<Ev> expected = {{0, S(1), S(2), false}};
    for (double start : c.starts) expected.push_back({0, S(start), S(2), true});
    EXPECT_EQ(Events(), expected);
    EXPECT_EQ(g_pasteRepeatSettings.timeFormat, c.unit) << "the unit is kept";
    // Clicking the spaced button is kept as well: 0 stands for spacing by a distance and not end
    // to end.
    EXPECT_EQ(g_pasteRepeatSettings.evenSpacing, 0);
  }

  // What the dialog shows: the kept spacing in the kept unit; a spacing of 0
  // shows 0.000 and comes back 0.
  const struct {
    double spacing;
    int32_t unit;
    const wchar_t* shown;
  } shows[] = {{0.0, kPasteUnitSeconds, L"0.000"}, {double(S(2)), kPasteUnitMilliseconds, L"2000.000"},
               {double(S(90)), kPasteUnitMinutes, L"1.500"}, {double(S(1)), kPasteUnitEighths, L"4.000"}};
  for (const auto& c : shows) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.shown)));
    g_pasteRepeatSettings = PasteRepeatSettings{};
    g_pasteRepeatSettings.spacing = c.spacing;
    g_pasteRepeatSettings.timeFormat = c.unit;
    g_pasteRepeatSettings.evenSpacing = 0;
    std::wstring shown;
    BOOL unitEnabled = FALSE;
    DialogDriver driver({[&](HWND d) {
                           shown = D::TextOf(d, kPasteRepeatSpacingEdit);
                           unitEnabled = IsWindowEnabled(GetDlgItem(d, kPasteRepeatUnitCombo));
                         },
                         [](HWND d) { D::Click(d, IDOK); }});
    // The clipboard still holds the clip of the last row above, so OK really pastes. The events
    // are not compared here, since these rows are about what the dialog shows and keeps.
    EXPECT_EQ(TrackView_Paste(ctx, 0, -1), S_OK);
    EXPECT_EQ(shown, c.shown);
    EXPECT_TRUE(unitEnabled) << "the unit list is open with spacing";
    // The value goes out as text with three decimals and is read back, so it may differ by one 100
    // ns unit.
    EXPECT_NEAR(g_pasteRepeatSettings.spacing, c.spacing, 1.0) << "OK gives the shown spacing back";
    EXPECT_EQ(g_pasteRepeatSettings.timeFormat, c.unit);
  }
  ctx->timeFormat = savedFormat;
  g_pasteRepeatSettings = saved;
}

// The spinners beside the count and the spacing: a click on an arrow steps
// the typed value by one (the spacing keeps its fraction), within the
// count's 1..maximum and the spacing's 1..65536; the pasted copies follow.
TEST_F(RangeEditTest, PasteRepeatSpinnersStepTheCountAndTheSpacing) {
  const PasteRepeatSettings saved = g_pasteRepeatSettings;
  using D = DialogDriver;
  // The up (or down) arrow of a spinner, clicked with the mouse.
  auto arrow = [](HWND d, int id, bool up) {
    HWND spinner = GetDlgItem(d, id);
    RECT r{};
    GetClientRect(spinner, &r);
    const LPARAM at = MAKELPARAM(r.right / 2, up ? r.bottom / 4 : r.bottom * 3 / 4);
    SendMessageW(spinner, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(spinner, WM_LBUTTONUP, 0, at);
  };
  const struct {
    const char* name;
    const wchar_t* count;
    int countUps;      // up arrows (negative: down arrows)
    const wchar_t* spacing;
    int spacingUps;
    const wchar_t* countShown;
    const wchar_t* spacingShown;
    // Spaced by 3.5 s, three copies start at 10, 13.5 and 17 s. In the last row three clicks down
    // from 2 stop at 1, and two from 1.25 stop at 1 and not at 0.25 or below, so one copy is left.
    std::vector<double> starts;
  } cases[] = {
      {"one up each", L"2", 1, L"2.500", 1, L"3", L"3.500", {10, 13.5, 17}},
      {"the count stops at the maximum", L"3", 2, L"1.000", 0, L"3", L"1.000", {10, 11, 12}},
      {"down to the least", L"2", -3, L"1.250", -2, L"1", L"1.000", {10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_pasteRepeatSettings = PasteRepeatSettings{};
    g_pasteRepeatSettings.maxCount = 3;
    g_pasteRepeatSettings.timeFormat = kPasteUnitSeconds;
    ASSERT_TRUE(FreshProject());
    TrackView_ClearSelectedEvents(ctx);
    Event(Track(), 1, 2, true);
    TrackView_SyncSelectedEvents(ctx);
    ASSERT_EQ(TrackView_Copy(ctx, 0), S_OK);
    Cursor(10);
    std::wstring countShown, spacingShown;
    std::vector<D::Step> steps = {[&c](HWND d) { D::Type(d, kPasteRepeatCountEdit, c.count); },
                                  [](HWND d) { D::Click(d, kPasteRepeatSpaced); },
                                  [&c](HWND d) { D::Type(d, kPasteRepeatSpacingEdit, c.spacing); }};
    // The size of the number gives the count of clicks and its sign the arrow.
    for (int i = 0; i < std::abs(c.countUps); ++i)
      steps.push_back([&c, arrow](HWND d) { arrow(d, kPasteRepeatCountSpinner, c.countUps > 0); });
    for (int i = 0; i < std::abs(c.spacingUps); ++i)
      steps.push_back([&c, arrow](HWND d) { arrow(d, kPasteRepeatSpacingSpinner, c.spacingUps > 0); });
    // Both fields are read after the last click and before OK closes the dialog.
    steps.push_back([&](HWND d) {
      countShown = D::TextOf(d, kPasteRepeatCountEdit);
      spacingShown = D::TextOf(d, kPasteRepeatSpacingEdit);
    });
    steps.push_back([](HWND d) { D::Click(d, IDOK); });
    DialogDriver driver(steps);
    EXPECT_EQ(TrackView_Paste(ctx, 0, -1), S_OK);
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(countShown, c.countShown);
    EXPECT_EQ(spacingShown, c.spacingShown);
    std::vector<Ev> expected = {{0, S(1), S(2), false}};
    for (double start : c.starts) expected.push_back({0, S(start), S(2), true});
    EXPECT_EQ(Events(), expected);
  }
  g_pasteRepeatSettings = saved;
}

// One unit's length under a time format, in milliseconds.
TEST(PasteRepeatUnitTest, LengthsFollowTempoBeatNoteAndFrameRate) {
  // At 120 beats a minute one beat lasts 500 ms, so a measure of three beats is 1500 ms, and at 25
  // frames a second a frame is 40 ms.
  QZTIMESETTINGS format{};
  format.tempo = 120.0;
  format.beatsPerMeasure = 3;
  format.frameRate = 25.0;
  const struct {
    // Says which note the beat is, and the note lengths scale with it: with an eighth as the beat
    // a quarter is two beats, 1000 ms, and with a half note it is half a beat, 250 ms. A triplet
    // note is two thirds of the plain one, so a quarter triplet is 1000 / 3 ms.
    uint16_t beatNote;
    int32_t unit;
    double ms;
  } cases[] = {
      {4, kPasteUnitMinutes, 60000},           {4, kPasteUnitSeconds, 1000},
      {4, kPasteUnitMilliseconds, 1},          {4, kPasteUnitFrames, 40},
      {4, kPasteUnitMeasures, 1500},           {4, kPasteUnitQuarters, 500},
      {8, kPasteUnitQuarters, 1000},           {2, kPasteUnitQuarters, 250},
      {4, kPasteUnitQuarterTriplets, 1000.0 / 3}, {4, kPasteUnitEighths, 250},
      {4, kPasteUnitEighthTriplets, 500.0 / 3}, {4, kPasteUnitSixteenths, 125},
      {4, kPasteUnitSixteenthTriplets, 250.0 / 3}, {4, kPasteUnitThirtySeconds, 62.5},
      {4, kPasteUnitThirtySecondTriplets, 125.0 / 3}, {4, kPasteUnitCount, 0},
      {4, -1, 0},
  };
  // The last two rows give a unit just past the end of the list and one below 0, and both have a
  // length of 0.
  for (const auto& c : cases) {
    format.beatNoteValue = c.beatNote;
    EXPECT_NEAR(PasteRepeatUnit_Milliseconds(&format, c.unit), c.ms, 1e-9) << "unit " << c.unit << " beat note " << c.beatNote;
  }
  format.tempo = 0;
  format.frameRate = 0;
  EXPECT_EQ(PasteRepeatUnit_Milliseconds(&format, kPasteUnitQuarters), 0.0) << "no tempo, no note length";
  // Without a frame rate the length is 0 as well, in place of a division by zero.
  EXPECT_EQ(PasteRepeatUnit_Milliseconds(&format, kPasteUnitFrames), 0.0);
  // Seconds need nothing from the format, yet a null format gives 0 for them too.
  EXPECT_EQ(PasteRepeatUnit_Milliseconds(nullptr, kPasteUnitSeconds), 0.0);
}

}  // namespace
}  // namespace strip_test
