// Two video media joined as a stereoscopic 3D sub-clip: which media of a
// selection pair, the window their time codes share, the sub-clip made in
// one undo step, and the media menu's command greyed while the project shows
// one view.
#include <gtest/gtest.h>

#include "kernel/vocabulary/commandids.h"
#include "media/readers/metamediapath.h"
#include "mediapool/mediapoolcommands.h"
#include "mediapool/stereopair.h"
#include "mediapool/tests/poolfixture.h"
#include "model/video/videocontext.h"
#include "persistence/undocommands.h"
#include "video/output/stereooutput.h"

namespace {

constexpr int64_t kSec = 10000000;

class StereoPairTest : public PoolTest {
 protected:
  // A media record without a file: online, with a video stream of the length
  // (or audio only), its time code in at the time.
  QZMEDIA* Record(const wchar_t* path, int64_t timeCodeIn, int64_t length, bool video = true, bool offline = false) {
    QZMEDIA* m = nullptr;
    EXPECT_EQ(project->mediaList.FindOrCreateByPath(path, &m), S_OK);
    if (!m) return nullptr;
    if (!m->streamCount) m->AddStream(video ? kMediaStreamVideo : kMediaStreamAudio, length);
    m->timeCodeStart = timeCodeIn;
    if (offline) m->flags |= QZMEDIA_F_OFFLINE;
    return m;
  }
  bool CanUndo() {
    wchar_t text[260] = {};
    BOOL enabled = FALSE;
    Undo_GetMenuItem(project, kCmdEditUndo, text, 260, &enabled);
    return enabled != FALSE;
  }
  void SetStereoMode(int32_t mode) {
    ASSERT_EQ(Project_SetVideoFormat(project, Project_GetActiveVideoContext(project, FALSE), 0, nullptr, nullptr,
                                     nullptr, &mode, nullptr, 0.0),
              S_OK);
  }
};

TEST_F(StereoPairTest, TheFirstTwoOnlineVideoMediaPairOverTheWindowTheirTimeCodesShare) {
  SetStereoMode(kStereoSideBySideHalf);
  QZMEDIA* voice = Record(L"C:\\cam\\voice.wav", 0, 100 * kSec, false);
  QZMEDIA* gone = Record(L"C:\\cam\\gone.avi", 0, 100 * kSec, true, true);
  QZMEDIA* a = Record(L"C:\\cam\\a.avi", 10 * kSec, 60 * kSec);
  QZMEDIA* b = Record(L"C:\\cam\\b.avi", 20 * kSec, 30 * kSec);
  QZMEDIA* c = Record(L"C:\\cam\\c.avi", 0, 5 * kSec);  // a third: ignored, it would leave no window
  QZMEDIA* touching = Record(L"C:\\cam\\touching.avi", 70 * kSec, 10 * kSec);
  QZMEDIA* still1 = Record(L"C:\\cam\\one.png", 0, 0);
  QZMEDIA* still2 = Record(L"C:\\cam\\two.png", 50 * kSec, 0);
  struct Case {
    const char* what;
    std::vector<QZMEDIA*> media;
    bool pairs;
    QZMEDIA* first;
    QZMEDIA* second;
    int64_t start, length;
  } cases[] = {
      {"audio, offline, two video", {voice, gone, a, b}, true, a, b, 20 * kSec, 30 * kSec},
      {"three video", {b, a, c}, true, b, a, 20 * kSec, 30 * kSec},
      {"spans that touch", {a, touching}, false, a, touching, 70 * kSec, 0},
      {"two stills", {still1, still2}, true, still1, still2, 50 * kSec, -50 * kSec},
      {"one video", {voice, a}, false, a, nullptr, 10 * kSec, 60 * kSec},
      {"a still and a clip apart", {still2, c}, false, still2, c, 50 * kSec, -45 * kSec},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    StereoPairScan scan;
    EXPECT_EQ(S3D_CanPairAsSubclip(project, t.media, &scan), t.pairs);
    EXPECT_EQ(scan.media[0], t.first);
    EXPECT_EQ(scan.media[1], t.second);
    EXPECT_EQ(scan.windowStart, t.start);
    EXPECT_EQ(scan.windowLength, t.length);
  }
  // The project in one view: nothing pairs.
  SetStereoMode(kStereoOff);
  EXPECT_FALSE(S3D_CanPairAsSubclip(project, {a, b}, nullptr));
}

TEST_F(StereoPairTest, ThePairIsOneSubclipOfBothViewsFromTheWindowAndOneUndoTakesItAway) {
  QZMEDIA* a = Record(L"C:\\cam\\a.avi", 10 * kSec, 60 * kSec);
  QZMEDIA* b = Record(L"C:\\cam\\b.avi", 20 * kSec, 30 * kSec);
  const int listed = project->mediaList.GetCount();
  QZMEDIA* pair = nullptr;
  EXPECT_EQ(S3D_PairAsSubclip(project, {a, b}, &pair), E_FAIL) << "one view: no pair";
  EXPECT_EQ(pair, nullptr);
  EXPECT_EQ(project->mediaList.GetCount(), listed);
  EXPECT_FALSE(CanUndo()) << "no step for a refused pair";

  SetStereoMode(kStereoAnaglyphRedCyan);
  ASSERT_EQ(S3D_PairAsSubclip(project, {a, b}, &pair), S_OK);
  ASSERT_NE(pair, nullptr);
  MetaMediaDescriptor d;
  ASSERT_EQ(MetaMediaPath_Parse(pair->path, &d), S_OK) << pair->path;
  EXPECT_EQ(d.kind, kMetaMediaSubClip);
  EXPECT_STREQ(d.name, L"C:\\cam\\a.avi|C:\\cam\\b.avi");
  ASSERT_EQ(d.rangeCount, 2);
  EXPECT_EQ(d.starts[0], 10 * kSec) << "A from 10 s into it";
  EXPECT_EQ(d.starts[1], 0) << "B from its start";
  EXPECT_EQ(d.length, 30 * kSec);
  EXPECT_EQ(d.layout.mode, 0);
  EXPECT_EQ(pair->sourceCount, 2);
  EXPECT_EQ(pair->source, a);
  const MediaStream* video = pair->GetStreamOfType(kMediaStreamVideo, 0);
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->length, 30 * kSec);
  EXPECT_EQ(video->stereoLayout, kStreamStereoPairedViews);
  EXPECT_EQ(project->mediaList.GetCount(), listed + 1);

  ASSERT_TRUE(CanUndo());
  const std::wstring made = pair->path;
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
  QZMEDIA* found = nullptr;
  EXPECT_TRUE(FAILED(project->mediaList.FindByPath(made.c_str(), &found))) << "the undo took the pair away";
  EXPECT_EQ(project->mediaList.GetCount(), listed);
}

// The media menu: greyed while the project shows one view, then the pair of
// the two selected clips shows in the pool as one more media.
TEST_F(StereoPairTest, TheMediaMenusPairCommandIsGreyInOneViewAndAddsThePairToThePool) {
  QZMEDIA* left = Import(Png(L"left.png"));
  QZMEDIA* right = Import(Png(L"right.png"));
  ASSERT_TRUE(left && right);
  left->timeCodeStart = 0;
  right->timeCodeStart = 0;
  MediaPool_SetViewMode(pool, kPoolViewDetails);
  ASSERT_EQ(Rows(), 2);
  ListView_SetItemState(pool->grid, -1, LVIS_SELECTED, LVIS_SELECTED);
  HMENU menu = MediaPool_BuildMediaMenu(pool);
  EXPECT_TRUE(GetMenuState(menu, CMD_MEDIAPOOL_STEREO_PAIR, MF_BYCOMMAND) & MF_GRAYED);
  DestroyMenu(menu);
  EXPECT_EQ(MediaPool_RunCommand(pool, CMD_MEDIAPOOL_STEREO_PAIR), E_FAIL);
  EXPECT_EQ(Rows(), 2);

  SetStereoMode(kStereoSideBySideFull);
  menu = MediaPool_BuildMediaMenu(pool);
  EXPECT_FALSE(GetMenuState(menu, CMD_MEDIAPOOL_STEREO_PAIR, MF_BYCOMMAND) & MF_GRAYED);
  DestroyMenu(menu);
  ASSERT_EQ(MediaPool_RunCommand(pool, CMD_MEDIAPOOL_STEREO_PAIR), S_OK);
  Refresh();
  EXPECT_EQ(Rows(), 3);
}

}  // namespace
