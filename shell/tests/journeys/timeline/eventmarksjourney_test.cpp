// The marks tavro.exe draws at an event's top edge, read from the screen of
// a project opened on its command line. Notches show where the event's media
// ends or repeats: the project of a 2-second sound is saved with its one
// event cut shorter than the sound, as long as the sound, three times as long
// without looping and four times as long looping, and the notches are
// counted (a V in the event outline's colour whose inside is the row's
// colour, the event's body cut away down to the V). Fade handles cut the
// event's top corners: where two events crossfade, the inner edges' handles
// leave the other event's body beside them and get no tick.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "kernel/base/qzlist.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settledshot.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

constexpr wchar_t kNotchesOpenLastProject[] = L"10004";
constexpr wchar_t kNotchesTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr int64_t kNotchesSecond = 10000000;
constexpr int64_t kNotchesSoundLength = 2 * kNotchesSecond;  // tone.wav
// The factory "Event Outline color" and "Empty Track color", as the screen
// reads them.
constexpr uint32_t kNotchesOutline = 0x404040;
constexpr uint32_t kNotchesRowColour = 0xECECEC;
// The edge tick of the crossfade mode (on for a new user), as the screen
// reads it.
constexpr uint32_t kNotchesEdgeTick = 0x0000FF;

// The track view once the event is painted: its outline and its row's
// colour show.
SettledShot ShootNotches(RunningProgram& program, HWND view) {
  return ShootSettled(program, view, [](const SettledShot& shot) {
    return std::count(shot.pixels.begin(), shot.pixels.end(), kNotchesOutline) > 0 &&
           std::count(shot.pixels.begin(), shot.pixels.end(), kNotchesRowColour) > 0;
  });
}

// The x of every notch: its V's tip at (x, y + 3), its arms up to
// (x - 3, y) and (x + 3, y) in the outline colour, the inside in the row
// colour.
std::vector<int> NotchesIn(const SettledShot& shot) {
  std::vector<int> found;
  for (int y = 0; y + 3 < shot.height; ++y)
    for (int x = 3; x + 3 < shot.width; ++x) {
      bool notch = true;
      for (int k = 0; k <= 3 && notch; ++k) {
        notch = shot.At(x - 3 + k, y + k) == kNotchesOutline && shot.At(x + 3 - k, y + k) == kNotchesOutline;
        for (int inside = x - 2 + k; notch && inside <= x + 2 - k; ++inside)
          notch = shot.At(inside, y + k) == kNotchesRowColour;
      }
      if (notch) found.push_back(x);
    }
  return found;
}

// A fade handle at an event's top corner, looking right (1, an event's
// start) or left (-1, its end): a diagonal in the outline colour from
// (x + d, y + 5) to (x + 5d, y + 1) with the corner above it cut away in the
// row colour (under the crossfade mode's tick, from the corner 4 pixels
// high) and the event's side frame going down from (x, y + 6). Its base
// column is the cut's column at x, drawn in the row colour down to y + 5.
struct HandleSeen {
  int x, y;
  bool base;
  bool ticked;  // the crossfade mode's tick covers the corner
};
std::vector<HandleSeen> HandlesIn(const SettledShot& shot, int d) {
  std::vector<HandleSeen> found;
  for (int y = 0; y + 7 < shot.height; ++y)
    for (int x = 6; x + 6 < shot.width; ++x) {
      bool handle = shot.At(x, y + 6) == kNotchesOutline && shot.At(x, y + 7) == kNotchesOutline;
      for (int k = 1; k <= 5 && handle; ++k) handle = shot.At(x + k * d, y + 6 - k) == kNotchesOutline;
      handle = handle && shot.At(x + d, y + 4) == kNotchesRowColour && shot.At(x + 2 * d, y + 3) == kNotchesRowColour &&
               shot.At(x + 4 * d, y + 1) == kNotchesRowColour;
      if (handle)
        found.push_back({x, y, shot.At(x, y + 4) == kNotchesRowColour && shot.At(x, y + 5) == kNotchesRowColour,
                         shot.At(x, y + 1) == kNotchesEdgeTick});
    }
  return found;
}

// Starts on the project, reads the track view and ends the program.
SettledShot RunAndShoot(const std::wstring& project) {
  RunningProgram program;
  EXPECT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  HWND view = program.FindChild(kNotchesTrackViewClass);
  EXPECT_NE(view, nullptr);
  const SettledShot shot = view ? ShootNotches(program, view) : SettledShot{};
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  return shot;
}

// The first sound of a project read from its file (null when it has none).
QZEVENT* FirstSound(QZPROJECT* project) {
  for (int t = 0; project->tracks && t < project->tracks->count; ++t) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    if (track->type == QZTRACK_AUDIO && track->events && track->events->count > 0)
      return *QzList_Item<QZEVENT*>(track->events, 0);
  }
  return nullptr;
}

// The sound's project as tavro.exe made it, read, changed by `edit` (given
// its first sound) and saved as `saved`.
void EditAndSave(const std::wstring& made, const std::wstring& saved,
                 const std::function<void(QZPROJECT*, QZEVENT*)>& edit) {
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)) && project);
  QZEVENT* event = FirstSound(project);
  ASSERT_NE(event, nullptr) << "the made project has no sound";
  edit(project, event);
  ASSERT_EQ(Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

// A work folder of the journey's own and, in it, the project tavro.exe
// makes of the sound; the program opens no last project at start-up.
void MakeSoundProject(const wchar_t* folder, std::wstring* work, std::wstring* made) {
  StoreNumber(kNotchesOpenLastProject, 0);
  *work = WorkFolder(folder);
  *made = *work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone.wav"), *made));
}

TEST(EventMarksJourney, AnEventShowsANotchWhereItsMediaEndsAndAtEveryRepeatWhenItLoops) {
  const StoreSnapshot snapshot;
  std::wstring work, made;
  ASSERT_NO_FATAL_FAILURE(MakeSoundProject(L"loop notches", &work, &made));

  struct NotchCase {
    const wchar_t* name;
    int64_t length;
    bool loop;
    size_t notches;
  };
  const NotchCase cases[] = {
      {L"shorter.tav", kNotchesSoundLength / 2, false, 0},   // the media outlasts the event
      {L"whole.tav", kNotchesSoundLength, false, 0},         // ends with its media
      {L"past.tav", 3 * kNotchesSoundLength, false, 1},      // plays past its media's end
      {L"looped.tav", 4 * kNotchesSoundLength, true, 3},     // repeats its media three times
  };
  std::vector<std::vector<int>> seen;
  for (const NotchCase& c : cases) {
    const std::wstring saved = work + c.name;
    ASSERT_NO_FATAL_FAILURE(EditAndSave(made, saved, [&](QZPROJECT*, QZEVENT* event) {
      event->length = c.length;
      event->flags = c.loop ? (event->flags | QZEVENT_F_LOOP) : (event->flags & ~QZEVENT_F_LOOP);
    }));
    seen.push_back(NotchesIn(RunAndShoot(saved)));
    EXPECT_EQ(seen.back().size(), c.notches) << "notches of " << std::string(c.name, c.name + wcslen(c.name));
  }
  // The looping event's first notch is where the other one's media ends, and
  // the next ones a media length apart.
  const std::vector<int>& past = seen[2];
  const std::vector<int>& looped = seen[3];
  ASSERT_EQ(past.size(), 1u);
  ASSERT_EQ(looped.size(), 3u);
  EXPECT_EQ(looped[0], past[0]) << "the first repeat is not where the media ends";
  EXPECT_GT(looped[1] - looped[0], 5) << "the repeats are not apart";
  EXPECT_NEAR(looped[2] - looped[1], looped[1] - looped[0], 1) << "the repeats are not a media length apart";
}

// Where two events overlap, the later one's start and the earlier one's end
// lie over the other event's body: their handles leave the column at the
// edge to it, while the outer edges' handles cut it too, and only the outer
// edges get the crossfade mode's tick.
TEST(EventMarksJourney, HandlesAndTicksInsideAnOverlapLeaveTheOtherEventsBody) {
  const StoreSnapshot snapshot;
  std::wstring work, made;
  ASSERT_NO_FATAL_FAILURE(MakeSoundProject(L"overlap handles", &work, &made));
  // The sound a second in, and a second event of it a second later on the
  // same track, the two crossfaded over their overlap (as an edit that
  // overlaps them leaves them).
  const std::wstring overlapping = work + L"overlapping.tav";
  ASSERT_NO_FATAL_FAILURE(EditAndSave(made, overlapping, [](QZPROJECT* project, QZEVENT* first) {
    const int64_t overlap = kNotchesSoundLength / 2;
    first->start = kNotchesSoundLength / 2;  // away from the cursor's line at 0
    QZEVENT* second = nullptr;
    ASSERT_EQ(Track_AddEvent(&second, project, first->track, first->start + overlap, kNotchesSoundLength), S_OK);
    QZTAKE pattern{};
    pattern.length = second->length;
    ASSERT_EQ(Event_AddTake(project, second, first->activeTake->media, &pattern, TRUE, TRUE), S_OK);
    first->fade.fadeOut = overlap;
    second->fade.fadeIn = overlap;
  }));

  const SettledShot shot = RunAndShoot(overlapping);
  const std::vector<HandleSeen> starts = HandlesIn(shot, 1), ends = HandlesIn(shot, -1);
  ASSERT_EQ(starts.size(), 2u) << "the two events' start handles";
  ASSERT_EQ(ends.size(), 2u) << "the two events' end handles";
  EXPECT_TRUE(starts[0].base) << "the first event's start, alone, lost its base column";
  EXPECT_FALSE(starts[1].base) << "the second event's start cuts into the first event's body";
  EXPECT_FALSE(ends[0].base) << "the first event's end cuts into the second event's body";
  EXPECT_TRUE(ends[1].base) << "the second event's end, alone, lost its base column";
  EXPECT_LT(starts[1].x, ends[0].x) << "the overlap's edges are not the inner handles";
  EXPECT_TRUE(starts[0].ticked && ends[1].ticked) << "the outer edges have no tick";
  EXPECT_FALSE(starts[1].ticked) << "the second event's start inside the overlap has a tick";
  EXPECT_FALSE(ends[0].ticked) << "the first event's end inside the overlap has a tick";
}

}  // namespace
}  // namespace journey
