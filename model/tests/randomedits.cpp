/*
 * Drives a throwaway project through long pseudo-random edit sequences and stops at the first step
 * that breaks it. Each run function builds its own project and tracks, then loops: draw a track
 * and an operation, apply it, and pass the project to Project_FindBrokenInvariant, where an empty
 * string means all is well. The first problem goes into the result with its step number; a clean
 * run leaves step at -1. Since each choice comes from one seeded generator, adding or dropping a
 * single draw changes everything that follows for that seed.
 */
#include "model/tests/randomedits.h"

#include <random>
#include <sstream>
#include <utility>
#include <vector>

#include "framework/appprefs.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/timemapping.h"
#include "model/core/track.h"
#include "model/edit/eventedit.h"
#include "model/edit/ripple.h"
#include "model/services/timelineview.h"
#include "model/tests/projectinvariants.h"
#include "model/video/videocontext.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/lifecycle/eventfree.h"
#include "model/edit/takeedit.h"
#include "model/edit/eventsplit.h"

namespace {

constexpr int64_t kRandomEditsSecond = 10000000;
constexpr int kAudioType = 2;
constexpr double kVideoFrameRate = 25.0;

// A fresh project with the preferences a run needs; everything is put back when it goes.
class RunProject {
 public:
  // The globals are saved in the initialiser list, before the body changes the preferences and the
  // current project. Preferences a run changes later are undone by the destructor too, because it
  // restores the whole struct.
  RunProject() : savedPrefs_(g_appPrefs), savedCurrent_(App_CurrentProject), savedView_(TrackView_Current) {
    g_appPrefs.eventCenterRipple = 0;
    project = Project_Create(TRUE, 0);
    App_CurrentProject = project;
  }
  ~RunProject() {
    // The project goes first, while App_CurrentProject still points at it; the globals are put
    // back only afterwards.
    if (project) Project_Destroy(project, TRUE, TRUE);
    App_CurrentProject = savedCurrent_;
    TrackView_Current = savedView_;
    g_appPrefs = savedPrefs_;
  }
  // A copy would destroy the same project a second time and restore the globals twice.
  RunProject(const RunProject&) = delete;
  RunProject& operator=(const RunProject&) = delete;

  QZTRACK* AddTrack(int type) {
    QZTRACK* track = nullptr;
    Project_AddTrack(&track, project, type, -1, nullptr, FALSE);
    return track;
  }
  QZMEDIA* Media(const wchar_t* path, int64_t length) {
    QZMEDIA* media = nullptr;
    if (FAILED(project->mediaList.FindOrCreateByPath(path, &media)) || !media) return nullptr;
    // The stream is added only to a record without one, so asking for the same path again keeps
    // the first length.
    if (!media->streamCount) media->AddStream(kAudioType, length);
    return media;
  }
  QZEVENT* AddEvent(QZTRACK* track, int64_t start, int64_t length, QZMEDIA* media = nullptr, int64_t offset = 0) {
    QZEVENT* event = nullptr;
    if (FAILED(Track_AddEvent(&event, project, track, start, length)) || !event) return nullptr;
    // Without media the event gets no take, which is how the ripple and shuffle runs use it.
    if (media) {
      QZTAKE pattern{};
      pattern.offset = offset;
      pattern.length = length;
      Event_AddTake(project, event, media, &pattern, TRUE, TRUE);
    }
    return event;
  }

  QZPROJECT* project = nullptr;

 private:
  AppPrefs savedPrefs_;
  QZPROJECT* savedCurrent_;
  void* savedView_;
};

// The index must be below the track's event count; callers rule out an empty track first.
QZEVENT* EventAt(const QZTRACK* track, int index) { return *QzList_Item<QZEVENT*>(track->events, index); }

}  // namespace

std::string RandomRunResult::Describe() const {
  std::ostringstream out;
  out << "seed " << seed << " step " << step << ": " << what;
  return out.str();
}

RandomRunResult RandomEdits_Run(uint32_t seed, int steps) {
  RandomRunResult result;
  result.seed = seed;
  RunProject run;
  if (!run.project) {
    // Step 0 rather than -1, so that Failed() reports the run as failed.
    result.step = 0;
    result.what = "no project";
    return result;
  }
  g_appPrefs.audioQuickFadeOn = 1;
  std::mt19937 random(seed);
  std::vector<QZMEDIA*> media;
  // Media lengths are 6, 9 and 12 seconds. Events below last up to 8 seconds with offsets up to 3,
  // so a take can reach second 11 of a 6 second medium.
  for (int i = 0; i < 3; ++i) {
    wchar_t path[32];
    wsprintfW(path, L"C:\\m\\%d.wav", i);
    media.push_back(run.Media(path, (i + 2) * 3 * kRandomEditsSecond));
  }
  QZPROJECT* project = run.project;
  QZTRACK* tracks[] = {run.AddTrack(QZTRACK_AUDIO), run.AddTrack(QZTRACK_AUDIO)};
  const InvariantChecks checks;
  for (int step = 0; step < steps; ++step) {
    QZTRACK* track = tracks[random() % 2];
    int count = track->events->count;
    // An empty track gives no event, and the check also avoids a remainder by zero. Steps that
    // need an event then do nothing, but the invariants are still checked.
    QZEVENT* event = count ? EventAt(track, static_cast<int>(random() % count)) : nullptr;
    // Two of the eight cases add events, against one that deletes them. Results of the edits are
    // mostly ignored: a refused edit is no failure, only a broken invariant is.
    switch (random() % 8) {
      case 0:
      case 1: {
        int64_t start = static_cast<int64_t>(random() % 60) * kRandomEditsSecond / 2;
        QZEVENT* added = run.AddEvent(track, start, (1 + random() % 8) * kRandomEditsSecond, media[random() % 3],
                                      static_cast<int64_t>(random() % 4) * kRandomEditsSecond);
        if (random() % 3 == 0 && added) Event_ChangeFlags(added, QZEVENT_F_LOOP, QZEVENT_F_LOOP);
        break;
      }
      case 2:
        if (event) {
          QZEVENT* right = nullptr;
          // The + 1 lets the split fall on either edge of the event as well as inside it, and
          // keeps the divisor above zero for an event of length 0.
          int64_t at = event->start + static_cast<int64_t>(random() % static_cast<uint32_t>(event->length + 1));
          Event_SplitAt(project, event, at, 0, TRUE, &right, 0, 1);
        }
        break;
      case 3:
        if (event) Event_Move(project, event, static_cast<int64_t>(random() % 60) * kRandomEditsSecond / 2, nullptr, FALSE);
        break;
      case 4:
        if (event) Track_DeleteEvent(project, event, 0);
        break;
      case 5:
        if (event) {
          QZTAKE pattern{};
          pattern.length = kRandomEditsSecond;
          Event_AddTake(project, event, media[random() % 3], &pattern, random() % 2, random() % 2);
        }
        break;
      case 6:
        if (event && Event_GetTakeCount(event) > 0)
          Event_DeleteTake(project, event, Event_GetTake(event, static_cast<int>(random() % Event_GetTakeCount(event))));
        break;
      case 7:
        if (event) {
          // A successful join leaves the successor on the track, so it is deleted here; after any
          // result but S_OK both events stay.
          QZEVENT* next = Event_FindSuccessor(event);
          if (next && Event_Join(project, event, next) == S_OK) Track_DeleteEvent(project, next, 0);
        }
        break;
    }
    std::string broken = Project_FindBrokenInvariant(project, checks);
    if (!broken.empty()) {
      result.step = step;
      result.what = std::move(broken);
      return result;
    }
  }
  return result;
}

RandomRunResult RandomRipples_Run(uint32_t seed, int rounds) {
  RandomRunResult result;
  result.seed = seed;
  RunProject run;
  if (!run.project) {
    result.step = 0;
    result.what = "no project";
    return result;
  }
  QZPROJECT* project = run.project;
  Project_GetVideoContext(project, Project_GetActiveVideoContext(project, FALSE))->settings.format.frameRate =
      kVideoFrameRate;
  uint32_t state = seed;
  // A linear congruential generator that relies on unsigned wrap-around. The shift drops the weak
  // low bits, the lowest of which merely alternates. From seed 0 the first state is 1013904223, so
  // next(600) gives 3960563 % 600 = 563. The range must not be 0.
  auto next = [&state](uint32_t range) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % range;
  };
  QZTRACK* tracks[3] = {run.AddTrack(QZTRACK_AUDIO), run.AddTrack(QZTRACK_VIDEO), run.AddTrack(QZTRACK_AUDIO)};
  std::vector<std::pair<QZEVENT*, int64_t>> locked;
  for (QZTRACK* track : tracks) {
    // Starts and lengths are in tenths of a second, 2.5 frames at 25 per second, so positions
    // often fall between frames.
    for (int i = 0; i < 30; ++i) {
      QZEVENT* event =
          run.AddEvent(track, static_cast<int64_t>(next(600)) * kRandomEditsSecond / 10, (1 + next(50)) * kRandomEditsSecond / 10);
      // The draw stands before the null test so that it happens even if no event was added. The
      // stored pointers are read after every round, so locked events must outlive the ripples.
      if (next(10) == 0 && event) {
        event->flags |= QZEVENT_F_LOCKED;
        locked.emplace_back(event, event->start);
      }
    }
  }
  const uint32_t modes[] = {QZRIPPLE_MODE_TRACK, QZRIPPLE_MODE_ALL, QZRIPPLE_MODE_AFFECTED, QZRIPPLE_MODE_SELECTED,
                            QZRIPPLE_MODE_AFFECTED_ALL};
  InvariantChecks checks;
  // Stricter than the other two runs: of two events starting together, the longer must come first.
  // This can hold from round 0 only because of the sort below.
  checks.longerFirstAmongEqualStarts = true;
  // Track_AddEvent places a new event after those of its start; the tracks start fully sorted.
  for (QZTRACK* track : tracks) Track_SortEvents(track);
  for (int round = 0; round < rounds; ++round) {
    QZTRACK* track = tracks[next(3)];
    // The flag is toggled and never reset, so the set of selected tracks drifts from round to
    // round.
    if (next(2)) track->flags ^= QZTRACK_F_SELECTED;
    const int64_t x = static_cast<int64_t>(next(700)) * kRandomEditsSecond / 10;
    // From -10.0 to +9.9 seconds; a draw of 50 gives -5.0. The cast must come before the
    // subtraction, which would otherwise wrap as unsigned.
    const int64_t d = (static_cast<int64_t>(next(200)) - 100) * kRandomEditsSecond / 10;
    std::ostringstream what;
    HRESULT hr = Project_RecordRippleEdit(project, track, x, x + next(5) * kRandomEditsSecond, d, FALSE,
                                          static_cast<int>(next(4)), next(2));
    // Any code but S_OK ends the run here, even a success code, while the ripple itself only has
    // to avoid a failure code.
    if (hr != S_OK) {
      what << "recording the edit failed with " << std::hex << hr;
    } else {
      uint32_t flags = modes[next(5)] | (next(2) ? QZRIPPLE_FINISH : 0u) | (next(2) ? QZRIPPLE_EVENTS_ONLY : 0u);
      const int64_t end = next(3) ? -1 : static_cast<int64_t>(next(800)) * kRandomEditsSecond / 10;
      // The track is drawn anew, so the ripple may start from another track than the one just
      // edited.
      RippleRunArgs args{project, tracks[next(3)]->id, flags, end, 0};
      hr = Project_RunRipple(&args);
      if (FAILED(hr)) what << "the ripple run (flags " << std::hex << flags << ") failed with " << hr;
    }
    // A write position of 0 means no problem has been noted yet; writing an empty string leaves it
    // there. Each later check is skipped once something is written, so the first problem is the
    // one reported.
    if (what.tellp() == 0) what << Project_FindBrokenInvariant(project, checks);
    for (auto& [event, start] : locked)
      if (what.tellp() == 0 && event->start != start) what << "a locked event moved from " << start << " to " << event->start;
    if (what.tellp() != 0) {
      result.step = round;
      result.what = what.str();
      return result;
    }
  }
  return result;
}

RandomRunResult RandomShuffles_Run(uint32_t seed, int rounds) {
  RandomRunResult result;
  result.seed = seed;
  RunProject run;
  if (!run.project) {
    result.step = 0;
    result.what = "no project";
    return result;
  }
  QZPROJECT* project = run.project;
  Project_GetVideoContext(project, Project_GetActiveVideoContext(project, FALSE))->settings.format.frameRate =
      kVideoFrameRate;
  uint32_t state = seed;
  auto next = [&state](uint32_t range) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % range;
  };
  // Every start, length and shift below is a whole multiple of this.
  const int64_t unit = kRandomEditsSecond / 5;  // five frames: positions stay on frames
  QZTRACK* tracks[3] = {run.AddTrack(QZTRACK_AUDIO), run.AddTrack(QZTRACK_VIDEO), run.AddTrack(QZTRACK_AUDIO)};
  for (QZTRACK* track : tracks) {
    for (int i = 0; i < 8; ++i) run.AddEvent(track, next(300) * unit, (1 + next(40)) * unit);
    Track_SortEvents(track);
  }
  const InvariantChecks checks;
  for (int round = 0; round < rounds; ++round) {
    QZTRACK* track = tracks[next(3)];
    std::ostringstream what;
    // Operations 2 to 4 all mean a shuffle, three rounds in five. About one round in five adds an
    // event and none deletes one directly, so the tracks grow more crowded as the run goes on.
    const uint32_t op = next(5);
    if (op == 0) {  // a new event, often over others
      run.AddEvent(track, next(400) * unit, (1 + next(30)) * unit);
      Track_SortEvents(track);
    } else if (op == 1) {  // a recorded edit and its ripple
      const int64_t x = next(400) * unit;
      const int64_t d = (static_cast<int64_t>(next(60)) - 30) * unit;
      HRESULT hr = Project_RecordRippleEdit(project, track, x, x, d, FALSE, 0, next(2));
      RippleRunArgs args{project, track->id, QZRIPPLE_MODE_AFFECTED | QZRIPPLE_FINISH | QZRIPPLE_EVENTS_ONLY,
                         next(3) ? -1 : next(500) * unit, 0};
      // The ripple runs only if the edit was recorded, and one test below covers a failure of
      // either call.
      if (SUCCEEDED(hr)) hr = Project_RunRipple(&args);
      if (FAILED(hr)) what << "the ripple failed with " << std::hex << hr;
    } else if (track->events->count > 0) {  // a shuffle
      QZEVENT* event = EventAt(track, static_cast<int>(next(static_cast<uint32_t>(track->events->count))));
      // Start and length are copied before the shuffle can change them, so the message describes
      // the event as it was.
      const int64_t start = event->start, length = event->length, at = next(400) * unit;
      int counts[3];
      // All three tracks are counted, not just the shuffled one, so an event that is lost, doubled
      // or put on another track shows up.
      for (int t = 0; t < 3; ++t) counts[t] = tracks[t]->events->count;
      const HRESULT hr = Project_ShuffleEvent(project, event, at, next(2));
      if (FAILED(hr)) what << "the shuffle failed with " << std::hex << hr;
      for (int t = 0; t < 3 && what.tellp() == 0; ++t)
        if (tracks[t]->events->count != counts[t])
          what << "shuffling the event at " << start << " (length " << length << ") to " << at << " left track " << t
               << " with " << tracks[t]->events->count << " of its " << counts[t] << " events";
    }
    if (what.tellp() == 0) what << Project_FindBrokenInvariant(project, checks);
    if (what.tellp() != 0) {
      result.step = round;
      result.what = what.str();
      return result;
    }
  }
  return result;
}
