// The fixture of the range-edit and paste tests: a real strip over a fresh
// project with an undo buffer, helpers that build tracks, events, groups
// and selections, the events as the checks see them, and the project's
// stored form that undo must give back byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/memorystream.h"
#include "kernel/mixer/qzmixer.h"
#include "media/medialist.h"
#include "model/core/envelope.h"
#include "model/core/envelopeeval.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/channelviews.h"
#include "model/storage/envelopestream.h"
#include "model/tests/mixerlists.h"
#include "model/storage/projectstream.h"
#include "model/storage/trackstream.h"
#include "model/tests/storedform.h"
#include "persistence/tests/undo_fixture.h"
#include "persistence/undobuffer.h"
#include "persistence/undocommands.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/results.h"
#include "kernel/text/qzerrortext.h"
#include "timeline/busrows.h"
#include "timeline/edit/clipboard/eventcopy.h"
#include "timeline/edit/clipboard/pastedialogs.h"
#include "timeline/edit/clipboard/rangeedits.h"
#include "timeline/view/layout/timerulertext.h"
#include "timeline/view/clipboard/eventclipboard.h"
#include "timeline/view/tests/stripfixture.h"
#include "timeline/view/layout/trackviewselection.h"
#include "ui/tests/dialogdriver.h"
#include "model/lifecycle/tracklifecycle.h"

namespace strip_test {
namespace {

constexpr int kEnvelopeKey = 305;

// One event as the checks see it.
struct Ev {
  int track;
  int64_t start, length;
  bool selected;
  bool operator==(const Ev& o) const {
    return track == o.track && start == o.start && length == o.length && selected == o.selected;
  }
};
std::ostream& operator<<(std::ostream& out, const Ev& e) {
  return out << "{track " << e.track << ", " << e.start << ", " << e.length << (e.selected ? ", selected}" : "}");
}

// Empty when equal, else where the two stored forms part.
std::string Differ(const std::string& a, const std::string& b) {
  if (a == b) return "";
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return "stored forms differ at byte " + std::to_string(i) + " of " + std::to_string(a.size()) + " and " +
         std::to_string(b.size());
}

int64_t S(double seconds) { return static_cast<int64_t>(seconds * kSecond + (seconds < 0 ? -0.5 : 0.5)); }

class RangeEditTest : public StripTest {
 public:
  // The case tables reach the strip and the helpers through the fixture.
  using StripTest::ctx;
  using StripTest::project;
  RangeEditTest() : folder_(L"tavro-rangeedit-") {}
  void SetUp() override {
    StripTest::SetUp();
    ProgramServices_InstallTimelineServices();
    savedPrefs_ = g_appPrefs;
    g_appPrefs.audioQuickFadeOn = 0;
    UndoFiles_SetFolder(folder_.Path().c_str());
    ASSERT_TRUE(FreshProject());
    ctx->frameQuantum = 0.0;
    ASSERT_EQ(TrackView_CreateSelectedEventList(ctx), S_OK);
    // Pastes read what another window left on the Windows clipboard: start
    // from an empty one.
    ASSERT_TRUE(OpenClipboard(window));
    EmptyClipboard();
    CloseClipboard();
  }
  void TearDown() override {
    EventClipboard_ReleaseAll();
    TrackView_FreeSelectedEventList(ctx);
    ctx->project = project;
    if (other_) Project_Destroy(other_, TRUE, TRUE);
    g_appPrefs = savedPrefs_;
    StripTest::TearDown();  // destroys the project
    UndoFiles_SetFolder(nullptr);
    ProgramServices_UninstallTimelineServices();
  }

  // The strip's project replaced by a new empty one with an undo store; false when it cannot be made.
  bool FreshProject() {
    Project_Destroy(project, TRUE, TRUE);
    project = Project_Create(TRUE, 0);
    if (!project || !UndoBuffer_Store(project)) return false;
    ctx->project = project;
    return true;
  }
  QZTRACK* Track(int type = QZTRACK_AUDIO, QZPROJECT* in = nullptr) {
    QZTRACK* t = nullptr;
    EXPECT_TRUE(SUCCEEDED(Project_AddTrack(&t, in ? in : project, type, -1, nullptr, FALSE)));
    return t;
  }
  QZEVENT* Event(QZTRACK* track, double start, double length, bool selected = false) {
    QZEVENT* e = nullptr;
    EXPECT_EQ(Track_AddEvent(&e, track->project, track, S(start), S(length)), S_OK);
    if (selected) e->flags |= QZEVENT_F_SELECTED;
    return e;
  }
  void Group(std::initializer_list<QZEVENT*> events) {
    if (!Project_GetEventGroupList(project)) Project_CreateEventGroupList(project);
    QZEVENTGROUP* g = nullptr;
    int index = -1;
    ASSERT_EQ(Project_CreateEventGroup(project, 3, &g, &index), S_OK);
    for (QZEVENT* e : events) ASSERT_EQ(EventGroup_AddEvent(project, g, e), S_OK);
  }
  void Select(double start, double length) {
    TrackView_SetCursorAndSelection(ctx, S(start), S(length), 0);
  }
  void Cursor(double at) { TrackView_SetCursorAndSelection(ctx, S(at), 0, 0); }

  std::vector<Ev> Events(QZPROJECT* p = nullptr) {
    p = p ? p : project;
    std::vector<Ev> out;
    for (int t = 0; t < p->tracks->count; ++t) {
      QZTRACK* track = *QzList_Item<QZTRACK*>(p->tracks, t);
      for (int i = 0; i < track->events->count; ++i) {
        const QZEVENT* e = *QzList_Item<QZEVENT*>(track->events, i);
        out.push_back({t, e->start, e->length, (e->flags & QZEVENT_F_SELECTED) != 0});
      }
    }
    return out;
  }
  QZEVENT* EventOf(int track, int index, QZPROJECT* p = nullptr) {
    p = p ? p : project;
    return *QzList_Item<QZEVENT*>((*QzList_Item<QZTRACK*>(p->tracks, track))->events, index);
  }
  std::string Stored(QZPROJECT* p) { return ProjectStoredForm(p); }
  QZTRACK* TrackAt(int i) { return *QzList_Item<QZTRACK*>(project->tracks, i); }
  // A volume envelope on the track: 0.2 at 0, 0.8 at 2 s, 0.4 at 6 s.
  static void TrackEnvelope(QZTRACK* track) {
    tQZENVELOPE_PT points[3] = {};
    points[0].value = 0.2f;
    points[1].time = S(2);
    points[1].value = 0.8f;
    points[2].time = S(6);
    points[2].value = 0.4f;
    for (tQZENVELOPE_PT& p : points) p.curve = 1;
    ASSERT_EQ(EnvelopeList_Add(&track->envelopes, 0, kEnvelopeEndless, 0.0f, 1.0f, 1.0f, kEnvVolume, 3, points), S_OK);
  }
  int Groups(QZPROJECT* p = nullptr) { return Project_CountEventGroups(p ? p : project); }
  int GroupSize(int index) {
    QZEVENTGROUP* g = Project_GetEventGroup(project, index);
    return g && g->members ? g->members->count : 0;
  }

  QZPROJECT* other_ = nullptr;

 private:
  ScratchFolder folder_;
  AppPrefs savedPrefs_;
};

}  // namespace
}  // namespace strip_test
