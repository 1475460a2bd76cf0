// Random edits interleaved with Undo, Redo and Undo All: after every undo the
// project's stored form equals the form before that edit byte for byte, and
// after every redo the form after it. Each seed of the table runs on its own;
// a failure names the seed and the step.
#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "kernel/audio/qzaudiofx.h"
#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/markers.h"
#include "model/core/timemapping.h"
#include "model/edit/eventedges.h"
#include "model/edit/eventedit.h"
#include "model/edit/trackremoval.h"
#include "model/mixer/trackfx.h"
#include "model/services/undorecordkinds.h"
#include "persistence/markerpersist.h"
#include "persistence/tests/undo_fixture.h"
#include "persistence/undocommands.h"
#include "framework/tests/streambytes.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/lifecycle/eventfree.h"
#include "model/edit/eventsplit.h"

namespace {

// Times and lengths are whole numbers with 10,000,000 units to the second, so a tenth of a second
// is 1,000,000.
constexpr int64_t kSecond = 10000000;
// A test run tries the seed table below at 2,000 steps each; the long form
// (bench program persistence_long) runs seeds 1 to 200 as well, at 3,000 (the
// test keeps every state it may undo to: 15,000 steps took gigabytes).
#ifdef TAVRO_LONG_SEED_TABLES
constexpr int kStepsPerSeed = 3000;
constexpr uint32_t kLongSeedCount = 200;
#else
constexpr int kStepsPerSeed = 2000;
constexpr uint32_t kLongSeedCount = 0;
#endif
constexpr int kStartTracks = 4;
constexpr int kStartEvents = 6;
// AddTrack refuses at this count and RemoveTrack refuses at one track, so during the random steps
// a project has between one and eight tracks.
constexpr int kMaxTracks = 8;
// The tracks share one key, so the second envelope edit on a track finds the envelope the first
// one made and goes on to insert a point.
constexpr int kEnvelopeKey = 305;
constexpr int kOutputChoices = 4;
const CLSID kRandomFx = {0x5a0000a1, 0x11, 0x11, {1, 2, 3, 4, 5, 6, 7, 9}};
// 1234: a list left out of sorted order by an added event, put back sorted
// by undoing a split; 3: the same through a removed track; 26: an envelope
// point overwritten at step 1801 (the insertion answers -1: no point inserted).
const uint32_t kSeeds[] = {1, 3, 7, 42, 1234, 98765, 26, 2, 4, 5, 6, 8, 9, 10, 11, 12};

// The values index kEditNames and kSteps, so the three must keep one order. A kind added before
// kMarkerAdd raises kTrackEditKinds, which changes the edits that each seed of the first table
// draws.
enum Edit { kAdd, kMove, kTrim, kSplit, kJoin, kDelete, kTrackAdd, kTrackRemove, kEnvelopePoint, kFxChain,
            kBusRouting, kMarkerAdd, kMarkerMove, kEditKinds };
// The track edits alone: the seeds above were found with these.
constexpr int kTrackEditKinds = kMarkerAdd;
const uint32_t kMarkerSeeds[] = {5, 1234};

// The seed table, and in the long form seeds 1 to kLongSeedCount after it.
template <size_t N>
std::vector<uint32_t> SeedTable(const uint32_t (&seeds)[N]) {
  std::vector<uint32_t> table(std::begin(seeds), std::end(seeds));
  // Seeds already in the table are skipped. In the long form kSeeds has 14 of its 16 entries
  // between 1 and 200, so 186 are appended and the result has 202. In the short form the loop does
  // not run.
  for (uint32_t seed = 1; seed <= kLongSeedCount; ++seed)
    if (std::find(table.begin(), table.end(), seed) == table.end()) table.push_back(seed);
  return table;
}
// Besides naming the edit in failure messages, RunEdit widens these char by char into the undo
// step's name, which works for plain ASCII text.
const char* const kEditNames[] = {"add", "move", "trim", "split", "join", "delete", "track add", "track remove",
                                  "envelope point", "fx chain", "bus routing", "marker add", "marker move"};

// Empty when equal, else where the two stored forms part.
std::string Differ(const std::string& a, const std::string& b) {
  if (a == b) return "";
  // The index stops at the first unequal byte, or at the shorter length when one form is the
  // beginning of the other; hex then prints nothing for the shorter one.
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  auto hex = [&](const std::string& x) {
    std::string out;
    // Room for two hex digits, a space and the terminator. The cast to unsigned char below keeps a
    // byte of 0x80 or more from being sign-extended, which would print more than two digits.
    char cell[4];
    for (size_t k = i; k < x.size() && k < i + 12; ++k) {
      snprintf(cell, sizeof(cell), "%02x ", static_cast<unsigned char>(x[k]));
      out += cell;
    }
    return out;
  };
  return "stored forms differ at byte " + std::to_string(i) + " (sizes " + std::to_string(a.size()) + ", " +
         std::to_string(b.size()) + "): " + hex(a) + "/ " + hex(b);
}

// RunSeeds keeps a model beside the project: the list of stored forms reached so far and the index
// of the present one. Edits go through RunEdit, which wraps one random edit in an undo step, and
// after each undo or redo the project's State is compared with the form the model has at that
// index. The model also predicts how many steps can be undone and redone.
class UndoRandomTest : public UndoTest {
 protected:
  void SetUp() override {
    UndoTest::SetUp();
    // ChangeFxChain adds its effect by this class id, so the class is registered for the length of
    // the test and taken out again in TearDown.
    QzPlugIn_RegisterClass(kRandomFx, L"Random Fx", 2);
  }
  void TearDown() override {
    QzPlugIn_UnregisterClass(kRandomFx);
    UndoTest::TearDown();
  }

  // A time from 0 to 59.9 seconds in tenths. A draw of 25 gives 25 * 10,000,000 / 10 = 25,000,000,
  // or 2.5 seconds; multiplying first keeps the division exact.
  int64_t Time() { return static_cast<int64_t>(random() % 600) * kSecond / 10; }
  // An index from 0 to n - 1. For n of zero or less it answers -1 and draws nothing from the
  // generator.
  int Pick(int n) { return n > 0 ? static_cast<int>(random() % static_cast<unsigned>(n)) : -1; }

  QZTRACK* AnyTrack() { return project->tracks->count ? TrackAt(Pick(project->tracks->count)) : nullptr; }
  // Eight draws at most, and the same track may come up again, so null can be the answer even when
  // some track has enough events. The edit then does nothing, which RunSeeds accepts as a step
  // without a change.
  QZTRACK* TrackWithEvents(int least) {
    for (int tries = 0; tries < 8; ++tries) {
      QZTRACK* t = AnyTrack();
      if (t && t->events->count >= least) return t;
    }
    return nullptr;
  }
  QZEVENT* EventOf(QZTRACK* t, int i) { return *QzList_Item<QZEVENT*>(t->events, i); }

  // The edits, each on what it picks at random; each answers whether it did
  // what it was asked.
  bool AddEvent() {
    QZTRACK* t = AnyTrack();
    if (!t) return false;
    // The record is made before the change, because it has to hold the event list as it was; the
    // other edits keep this order too, except for AddTrack.
    UndoRecordTrack(project, t, kUndoKindEventList, 0);
    QZEVENT* e = nullptr;
    return Track_AddEvent(&e, project, t, Time(), kSecond + Time() / 4) == S_OK;
  }
  bool MoveEvent() {
    QZTRACK* t = TrackWithEvents(1);
    if (!t) return false;
    QZEVENT* e = EventOf(t, Pick(t->events->count));
    UndoRecordEvent(project, e, kUndoKindEvent, 0);
    return Event_Move(project, e, Time(), nullptr, FALSE) == S_OK;
  }
  bool TrimEvent() {
    QZTRACK* t = TrackWithEvents(1);
    if (!t) return false;
    QZEVENT* e = EventOf(t, Pick(t->events->count));
    // With a length of 4 or more, length / 2 is at least 2 and the modulo below has a nonzero
    // divisor. The cut runs from 1 to half the length, so for a length of 4 it is 1 or 2 and at
    // least half of the event is left.
    if (e->length < 4) return false;
    UndoRecordEvent(project, e, kUndoKindEvent, 0);
    const int64_t cut = 1 + static_cast<int64_t>(random() % static_cast<uint64_t>(e->length / 2));
    return (random() & 1) ? Event_TrimEndTo(project, e, e->start + e->length - cut) == S_OK
                          : Event_TrimStartTo(project, e, e->start + cut) == S_OK;
  }
  bool SplitEvent() {
    QZTRACK* t = TrackWithEvents(1);
    if (!t) return false;
    QZEVENT* e = EventOf(t, Pick(t->events->count));
    if (e->length < 4) return false;
    UndoRecordTrack(project, t, kUndoKindEventList, 0);
    QZEVENT* right = nullptr;
    return Event_SplitAt(project, e, e->start + e->length / 2, 0, TRUE, &right, 0, 1) == S_OK;
  }
  bool JoinEvents() {
    QZTRACK* t = TrackWithEvents(2);
    if (!t) return false;
    // The last event is left out of the draw so that i + 1 exists; with two events the draw can
    // only be 0.
    const int i = Pick(t->events->count - 1);
    QZEVENT* left = EventOf(t, i);
    QZEVENT* right = EventOf(t, i + 1);
    UndoRecordTrack(project, t, kUndoKindEventList, 0);
    int64_t start = left->start;
    // The joined event reaches from the left one's start to the right one's end: 0 to 2 s and 3 to
    // 5 s give a length of 5 s, gap included. Both values are worked out before the right event is
    // deleted. When the right event ends within the left one, the length does not grow and nothing
    // is joined.
    int64_t length = right->start + right->length - left->start;
    if (length <= left->length) return false;
    const bool deleted = Track_DeleteEvent(project, right, 0) == S_OK;
    if (deleted) Event_SetStartAndLength(left, &start, &length, 0, nullptr, FALSE, TRUE);
    return deleted;
  }
  bool DeleteEvent() {
    QZTRACK* t = TrackWithEvents(1);
    if (!t) return false;
    UndoRecordTrack(project, t, kUndoKindEventList, 0);
    return Track_DeleteEventAt(project, t, Pick(t->events->count), 0, TRUE) == S_OK;
  }
  bool AddTrack() {
    if (project->tracks->count >= kMaxTracks) return false;
    QZTRACK* t = nullptr;
    // One more than the track count, so that the new track can also go after the last one.
    const int at = Pick(project->tracks->count + 1);
    if (FAILED(Project_AddTrack(&t, project, (random() & 1) ? QZTRACK_VIDEO : QZTRACK_AUDIO, at, nullptr, FALSE)))
      return false;
    // A track can be recorded as added only once it exists, so here the record follows the change,
    // and a failed add leaves none.
    UndoRecordTrack(project, t, kUndoKindTrackAdded, 0);
    return true;
  }
  bool RemoveTrack() {
    QZTRACK* t = AnyTrack();
    if (!t || project->tracks->count <= 1) return false;
    UndoRecordTrack(project, t, kUndoKindTrackRemoved, 0);
    return Project_RemoveTrack(project, t, 0) == S_OK;
  }
  // A track's envelope made, or a point inserted into it (the insertion's
  // answer is not kept: an overwritten point changes the project while it
  // answers that it inserted none).
  bool AddEnvelopePoint() {
    QZTRACK* t = AnyTrack();
    if (!t) return false;
    UndoRecordTrack(project, t, kUndoKindEnvelopes, 0);
    // The first envelope edit on a track makes the envelope with a point at 0 and one at 5
    // seconds; later ones insert into it.
    Envelope* env = EnvelopeList_Find(&t->envelopes, kEnvelopeKey);
    if (!env) {
      tQZENVELOPE_PT points[2] = {};
      points[0].value = 0.25f;
      points[1].time = 5 * kSecond;
      points[1].value = 0.75f;
      return EnvelopeList_Add(&t->envelopes, 0, 0, 0.0f, 1.0f, 0.5f, kEnvelopeKey, 2, points) == S_OK;
    }
    // The added 1 keeps the new point off the envelope's two first points, since drawn times are
    // whole tenths of a second. Two insertions that draw the same tenth do meet, and that gives
    // the overwriting case.
    Envelope_InsertPoint(&t->envelopes, env, Time() + 1, static_cast<float>(Pick(100)) / 100.0f, TRUE);
    return false;
  }
  bool ChangeFxChain() {
    QZTRACK* t = AnyTrack();
    if (!t || t->type != QZTRACK_AUDIO) return false;
    UndoRecordTrack(project, t, kUndoKindTrackFx, 0);
    // An empty chain gets an effect without a coin being tossed; otherwise adding and removing are
    // equally likely.
    if (Track_GetAudioFxCount(t) > 0 && (random() & 1)) {
      AudioFxRemoveArgs args{project, t, Pick(Track_GetAudioFxCount(t)), FALSE};
      return Track_RemoveAudioFx(&args) == S_OK;
    }
    return Track_AddAudioFxByClassId(project, t, kRandomFx, FALSE, FALSE) == S_OK;
  }
  bool RouteToBus() {
    QZTRACK* t = AnyTrack();
    if (!t || t->type != QZTRACK_AUDIO) return false;
    UndoRecordTrack(project, t, kUndoKindTrackSettings, 0);
    // The draw may equal the present output. Then nothing changes, although a record was made, and
    // the step must leave no trace in the history.
    const int32_t output = Pick(kOutputChoices);
    const bool changed = t->audio.outputSelection != output;
    t->audio.outputSelection = output;
    return changed;
  }
  bool AddMarker() {
    // A null marker with this kind records the whole list, since the new marker is not in it yet.
    // The place in the list is drawn apart from the marker's time, so the list need not be in time
    // order.
    UndoRecordMarker(project, nullptr, kUndoKindMarkers);
    _qzmarker* marker = nullptr;
    return Marker_Create(&marker, Time(), 0, 0, L"marker", nullptr) == S_OK &&
           QzList_InsertList(project->markers, Pick(project->markers->count + 1), &marker, 1) == S_OK;
  }
  bool MoveMarker() {
    if (project->markers->count == 0) return false;
    _qzmarker* marker = *QzList_Item<_qzmarker*>(project->markers, Pick(project->markers->count));
    UndoRecordMarker(project, marker, kUndoKindMarker);
    const int64_t to = Time();
    const bool changed = marker->position != to;
    marker->position = to;
    return changed;
  }

  // One edit inside its own step; true when it changed the project's stored
  // form (`before`), which is then in `after`. The stored forms decide, not
  // what the edit answers.
  bool RunEdit(Edit edit, const std::string& before, std::string* after) {
    using Step = bool (UndoRandomTest::*)();
    // Indexed by Edit, with its entries in the order of the enum.
    static constexpr Step kSteps[kEditKinds] = {
        &UndoRandomTest::AddEvent,    &UndoRandomTest::MoveEvent,   &UndoRandomTest::TrimEvent,
        &UndoRandomTest::SplitEvent,  &UndoRandomTest::JoinEvents,  &UndoRandomTest::DeleteEvent,
        &UndoRandomTest::AddTrack,    &UndoRandomTest::RemoveTrack, &UndoRandomTest::AddEnvelopePoint,
        &UndoRandomTest::ChangeFxChain, &UndoRandomTest::RouteToBus, &UndoRandomTest::AddMarker,
        &UndoRandomTest::MoveMarker,
    };
    const std::string name = kEditNames[edit];
    EXPECT_EQ(UndoBegin(project, 1111, std::wstring(name.begin(), name.end()).c_str()), S_OK);
    if (edit >= 0 && edit < kEditKinds) (this->*kSteps[edit])();
    *after = State();
    const bool changed = *after != before;
    // The step is marked only after a real change. RunSeeds relies on UndoEnd dropping an unmarked
    // step: it checks that the undo count has not moved.
    if (changed) UndoMarkModified(project);
    EXPECT_EQ(UndoEnd(project, FALSE), S_OK);
    return changed;
  }

  // Four tracks, audio and video in turn, each with six events of 2 s that start 3 s apart: 0 to 2
  // s, 3 to 5 s and so on up to 17 s.
  void Build() {
    for (int t = 0; t < kStartTracks; ++t) {
      QZTRACK* track = nullptr;
      ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, t % 2 ? QZTRACK_VIDEO : QZTRACK_AUDIO, -1, nullptr, FALSE)));
      for (int e = 0; e < kStartEvents; ++e) {
        QZEVENT* event = nullptr;
        ASSERT_EQ(Track_AddEvent(&event, project, track, e * 3 * kSecond, 2 * kSecond), S_OK);
      }
    }
    // Without this the building itself could be undone, and state 0 would not be the bottom of the
    // history.
    UndoBuffer_ClearHistory(project);
  }

  // Events are told apart by their identities within a track.
  std::string DuplicateIdentity() {
    for (int t = 0; t < project->tracks->count; ++t) {
      QZTRACK* track = TrackAt(t);
      for (int i = 0; i < track->events->count; ++i)
        for (int k = i + 1; k < track->events->count; ++k)
          if (EventOf(track, i)->identity == EventOf(track, k)->identity)
            return "track " + std::to_string(t) + " events " + std::to_string(i) + " and " + std::to_string(k);
    }
    return "";
  }

  // The stored form with the project's markers.
  std::string State() {
    std::string state = Stored();
    IQzMemoryBufferStream* stream = nullptr;
    EXPECT_EQ(QzMemoryBufferStream_Create(&stream), S_OK);
    for (int i = 0; i < project->markers->count; ++i)
      EXPECT_EQ(Marker_PersistToStream(*QzList_Item<_qzmarker*>(project->markers, i), stream, 0), S_OK);
    return state + StreamBytes(stream);
  }

  void RunSeeds(const std::vector<uint32_t>& seeds);

  // Reseeded for each seed and the source of every draw, so adding, dropping or reordering a draw
  // changes all that follows it in the seed's run.
  std::mt19937 random;
  int editKinds = kTrackEditKinds;
};

TEST_F(UndoRandomTest, UndoAndRedoRestoreTheStoredFormByteForByte) { RunSeeds(SeedTable(kSeeds)); }
TEST_F(UndoRandomTest, MarkerEditsAmongThemRestoreTheStoredFormToo) {
  editKinds = kEditKinds;
  RunSeeds(SeedTable(kMarkerSeeds));
}

// An ASSERT returns from this function, so the first failure also ends the seeds that come after
// it in the table.
void UndoRandomTest::RunSeeds(const std::vector<uint32_t>& seeds) {
  for (uint32_t seed : seeds) {
    random.seed(seed);
    Build();
    std::vector<std::string> states{State()};  // states[k]: after k steps
    size_t at = 0;
    std::string last;
    for (int step = 0; step < kStepsPerSeed; ++step) {
      // Out of 100 rolls, 62 edit, 22 undo one to three steps, 14 redo one or two and 2 undo
      // everything.
      const int roll = Pick(100);
      const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step) + " after" + last.substr(last.size() > 80 ? last.size() - 80 : 0);
      if (roll < 62) {
        const Edit edit = static_cast<Edit>(Pick(editKinds));
        std::string after;
        if (!RunEdit(edit, states[at], &after)) {
          // An edit without effect must add no undo step. The model is left alone as well, so
          // steps that could be redone before must still be there at the next check.
          ASSERT_EQ(Undo_GetStepCount(project, kCmdEditUndo), static_cast<int>(at)) << where << ": an edit that changed nothing";
          continue;
        }
        last += std::string(" ") + kEditNames[edit];
        ASSERT_EQ(DuplicateIdentity(), "") << where << " " << kEditNames[edit];
        // A new edit ends what could be redone. With five states and at = 2, states 3 and 4 are
        // dropped, the new form becomes state 3 and at moves to 3.
        states.resize(at + 1);
        states.push_back(after);
        ++at;
        ASSERT_EQ(Undo_GetStepCount(project, kCmdEditUndo), static_cast<int>(at)) << where << " " << kEditNames[edit];
        ASSERT_EQ(Undo_GetStepCount(project, kCmdEditRedo), 0) << where;
      } else if (roll < 84) {
        const int n = 1 + Pick(3);
        last += " undo" + std::to_string(n);
        // Asking for more steps than there are stops at the start and still has to succeed: at = 2
        // with n = 3 expects state 0.
        const size_t expect = at >= static_cast<size_t>(n) ? at - n : 0;
        ASSERT_EQ(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, n)), true) << where;
        at = expect;
        ASSERT_EQ(Differ(State(), states[at]), "") << where << ": undo to state " << at;
      } else if (roll < 98) {
        const int n = 1 + Pick(2);
        last += " redo" + std::to_string(n);
        // Redo stops at the newest state in the same way: five states, at = 3 and n = 2 give
        // min(4, 5) = 4.
        const size_t expect = std::min(states.size() - 1, at + n);
        ASSERT_EQ(SUCCEEDED(Undo_OnCommand(project, kCmdEditRedo, n)), true) << where;
        at = expect;
        ASSERT_EQ(Differ(State(), states[at]), "") << where << ": redo to state " << at;
      } else {
        last += " undo-all";
        ASSERT_EQ(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndoAll, 0)), true) << where;
        at = 0;
        ASSERT_EQ(Differ(State(), states[0]), "") << where << ": undo all";
      }
      ASSERT_EQ(Undo_GetStepCount(project, kCmdEditUndo), static_cast<int>(at)) << where;
      // The undo and redo counts together always make one less than the number of states, as state
      // 0 was reached by no step.
      ASSERT_EQ(Undo_GetStepCount(project, kCmdEditRedo), static_cast<int>(states.size() - 1 - at)) << where;
    }
    // Back to the start and all the way forward again.
    ASSERT_EQ(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndoAll, 0)), true);
    ASSERT_EQ(Differ(State(), states[0]), "") << "seed " << seed;
    // The number of states is one more than the number of steps, so this asks for one redo too
    // many and has to stop at the last state.
    ASSERT_EQ(SUCCEEDED(Undo_OnCommand(project, kCmdEditRedo, static_cast<int>(states.size()))), true);
    ASSERT_EQ(Differ(State(), states.back()), "") << "seed " << seed;
    while (project->tracks->count) Project_RemoveTrack(project, TrackAt(0), 0);
    // Tracks and markers are emptied so that the next seed builds on a bare project. The history
    // goes last, together with its records of what was just removed.
    _qzmarker::MarkerListDeleteAll(project->markers);
    UndoBuffer_ClearHistory(project);
  }
}

}  // namespace
