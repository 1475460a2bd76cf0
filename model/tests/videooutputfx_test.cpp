// The video bus row: its height and states, and the keyframe rows of the
// video output FX plug-ins.
#include <algorithm>
#include <vector>

#include "model/tests/keyframedeffect.h"
#include "model/tests/model_fixture.h"
#include "model/video/videooutputfx.h"
#include "kernel/ui/qzdibtextgdi.h"
#include "model/core/videopluginkeyframes.h"
#include "model/core/videoeffectchain.h"

namespace {

class OutputPlugin : public CVideoPluginInstance, public KeyframeVector {
 public:
  OutputPlugin(const wchar_t* name, bool keyframed) : name_(name), keyframed_(keyframed) {}
  HRESULT AttachToOwner(void*, int, int64_t) override { return S_OK; }
  HRESULT TrimKeyframes(int64_t, int64_t, int64_t) override { return S_OK; }
  // The copy takes over the name and the keyframed setting, but not the keyframes or the bypass
  // state.
  CVideoPluginInstance* CreateCopy(HRESULT* hr) const override {
    if (hr) *hr = S_OK;
    return new OutputPlugin(name_, keyframed_);
  }
  // The flag has the opposite sense: it is set for a plug-in that has no keyframes to show.
  BOOL GetFlagBit5() const override { return !keyframed_; }
  HRESULT SwapKeyframes(int row, int a, int b) override {
    ++swaps;
    return KeyframeVector::SwapKeyframes(row, a, b);
  }
  bool IsHidden() const override { return false; }
  void GetRowName(wchar_t* buffer, int size) const override { lstrcpynW(buffer, name_, size); }
  bool IsRowBypassed() const override { return bypassed; }
  HRESULT SetRowBypass(bool bypass) override {
    bypassed = bypass;
    return S_OK;
  }
  // Replaces the whole list and keeps the given order, so a test can start from unsorted times.
  void SetTimes(std::initializer_list<int64_t> times) {
    keys.clear();
    for (int64_t t : times) keys.push_back(KeyframeInfo{t, 0, 0, 0});
  }

  bool bypassed = false;
  int swaps = 0;

 private:
  // The pointer is stored, not the text, so the name must outlive the plug-in. The string literals
  // used here do.
  const wchar_t* name_;
  bool keyframed_;
};

// The mask bit 0x2 switches the keyframe rows on, and the fixed font height of 13 keeps the
// expected pixel heights independent of the machine's UI font.
class VideoOutputFxTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    g_appPrefs.shownKeyframeMask |= 0x2;
    OutputFXRows_SetFontHeightOverride(13);
    chain = new CVideoEffectChain();
    chain->InsertInstance(a = new OutputPlugin(L"Ulvo Color Curves", true));
    chain->InsertInstance(b = new OutputPlugin(L"Sharpen", true));
    chain->InsertInstance(c = new OutputPlugin(L"Broadcast Colors", false));
    // The project's pointer is about to be overwritten, so its old chain is deleted first. The
    // rows follow the insertion order: a is row 0, b row 1 and c row 2.
    delete project->videoOutputFx;
    project->videoOutputFx = chain;
  }
  void TearDown() override {
    // An override of 0 means none, so the real font is measured again.
    OutputFXRows_SetFontHeightOverride(0);
    ModelTest::TearDown();
  }
  CVideoEffectChain* chain = nullptr;
  OutputPlugin* a = nullptr;
  OutputPlugin* b = nullptr;
  OutputPlugin* c = nullptr;
};

TEST_F(VideoOutputFxTest, TextRowsOfTheUIFont) {
  EXPECT_EQ(TextRow_Full(13), 14);
  // By the formula below, 14 / 2 + 1 = 8, and the | 1 raises it to the odd 9.
  EXPECT_EQ(TextRow_Half(13), 9);
  EXPECT_EQ(TextRow_Full(16), 16);
  EXPECT_EQ(TextRow_Half(16), 9);  // (17 / 2 + 1) | 1
  OutputFXRows_SetFontHeightOverride(0);
  // Installing returns the service that was there, which is put back at the end for the tests that
  // follow.
  IQzDibText* previous = QzDibText_Install(nullptr);
  EXPECT_EQ(OutputFXRows_GetFontHeight(), 0) << "nothing measures without the text service";
  QzDibText_Install(QzDibText_Gdi());
  EXPECT_GT(OutputFXRows_GetFontHeight(), 0);  // the real font
  QzDibText_Install(previous);
}

TEST_F(VideoOutputFxTest, ExpandingAddsTheRowsAndCollapsingKeepsTheMinimum) {
  project->videoBusRow.height = 60;
  project->videoBusRow.showsEffects = 0;
  project->changeWord = 0;
  Project_SetOutputFXRowsExpanded(project, TRUE);
  EXPECT_EQ(project->videoBusRow.height, 94);  // 14 * 3 - 9 + 1 = 34
  EXPECT_TRUE(project->changeWord & QZCHANGE_NAMES);
  EXPECT_TRUE(Project_AreOutputFXRowsShown(project));
  Project_SetOutputFXRowsExpanded(project, TRUE);  // no change
  EXPECT_EQ(project->videoBusRow.height, 94);
  Project_SetOutputFXRowsExpanded(project, FALSE);
  EXPECT_EQ(project->videoBusRow.height, 60);
  // The flag is raised by hand without adding the height of the rows. Collapsing then takes 34
  // from 60, and the result of 26 falls below the minimum.
  project->videoBusRow.showsEffects = 1;
  Project_SetOutputFXRowsExpanded(project, FALSE);
  EXPECT_EQ(project->videoBusRow.height, 50);  // not 26: at least 9 + 41

  // Rows switched off: the flag follows, the height stays.
  g_appPrefs.shownKeyframeMask &= ~0x2u;
  Project_SetOutputFXRowsExpanded(project, TRUE);
  EXPECT_EQ(project->videoBusRow.height, 50);
  EXPECT_EQ(project->videoBusRow.showsEffects, 1);
  // TRUE counts the rows on display, none while they are switched off; FALSE counts the plug-ins
  // regardless of the preference.
  EXPECT_EQ(Project_GetOutputFXRowCount(project, TRUE), 0);
  EXPECT_EQ(Project_GetOutputFXRowCount(project, FALSE), 3);
}

TEST_F(VideoOutputFxTest, MinimisedRowState) {
  project->videoBusRow.height = 70;
  project->videoBusRow.showsEffects = 1;
  Project_SetVideoBusHeaderMinimized(project, TRUE);
  EXPECT_EQ(Project_GetVideoBusHeaderHeight(project), kVideoBusMinimizedHeight);
  EXPECT_FALSE(Project_AreOutputFXRowsShown(project));
  // The stored height of 70 is kept while the row is minimised, so restoring needs no other source
  // for it.
  Project_SetVideoBusHeaderMinimized(project, FALSE);
  EXPECT_EQ(Project_GetVideoBusHeaderHeight(project), 70);
  Project_SetVideoBusRowValue(project, 5);
  EXPECT_EQ(Project_GetVideoBusRowValue(project), 5);
  EXPECT_EQ(Project_GetVideoBusHeader(project, 3), nullptr);
  int32_t layout[4] = {1, 2, 3, 4};
  project->videoBusHeaderLayout = layout;
  EXPECT_EQ(Project_GetVideoBusHeader(project, 0), &layout[1]);
  // The layout is a local array, so the project must let go of it before the function ends.
  project->videoBusHeaderLayout = nullptr;
}

TEST_F(VideoOutputFxTest, KeyframesOfTheOutputPlugins) {
  a->SetTimes({100, 200});
  c->SetTimes({100});  // has data but is not keyframed
  EXPECT_EQ(Project_GetOutputFXKeyframeCount(project, 0), 2);
  // A plug-in that is not keyframed reports 0 even though it holds a keyframe time.
  EXPECT_EQ(Project_GetOutputFXKeyframeCount(project, 2), 0);
  EXPECT_EQ(Project_GetOutputFXKeyframeCount(project, -1), 0);
  EXPECT_EQ(Project_GetOutputFXKeyframeCount(project, 3), 0);

  // A keyframe time before the start is held at 0, which is the time read back below.
  const int64_t negative = -5;
  const int32_t value = 7;
  const BOOL yes = TRUE;
  const int64_t second = 42;
  EXPECT_TRUE(Project_SetOutputFXKeyframe(project, 0, 1, &value, &negative, &yes, nullptr, &second, &yes));
  int32_t gotValue = 0, reserved = -1;
  int64_t time = -1, gotSecond = 0;
  BOOL selected = FALSE;
  ASSERT_EQ(Project_GetOutputFXKeyframe(project, 0, 1, &gotValue, &time, &selected, &reserved, &gotSecond), 1);
  EXPECT_EQ(time, 0);
  EXPECT_EQ(gotValue, 7);
  EXPECT_TRUE(selected);
  EXPECT_EQ(reserved, 0);
  EXPECT_EQ(gotSecond, 42);
  // Setting the time also marks the keyframe as moved, next to the selection that was asked for.
  EXPECT_EQ(a->keys[1].flags, QZKEYFRAME_F_SELECTED | QZKEYFRAME_F_MOVED);
  EXPECT_EQ(Project_GetOutputFXKeyframe(project, 0, 2, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_FALSE(Project_SetOutputFXKeyframe(project, 0, 5, &value, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(Project_SetOutputFXKeyframe(project, 9, 0, &value, nullptr, nullptr, nullptr, nullptr, nullptr));

  EXPECT_EQ(Project_InsertOutputFXKeyframe(project, 1, 300), 1);
  EXPECT_EQ(b->Times(), std::vector<int64_t>{300});
  // Row 3 is one past the last plug-in; nothing is inserted and the count returned is 0.
  EXPECT_EQ(Project_InsertOutputFXKeyframe(project, 3, 300), 0);
  EXPECT_EQ(Project_DeleteOutputFXKeyframe(project, 1, 0), 1);
  EXPECT_TRUE(b->keys.empty());
  EXPECT_EQ(Project_DeleteOutputFXKeyframe(project, 1, 0), 0);
}

TEST_F(VideoOutputFxTest, SortingFollowsTheTrackedKeyframe) {
  a->SetTimes({3, 1, 2});
  // The tracked index points at time 3. Sorting moves that keyframe from place 0 to place 2, and
  // the index goes with it, so a drag can keep hold of its keyframe.
  int tracked = 0;
  EXPECT_EQ(Project_SortOutputFXKeyframes(project, 0, &tracked), 1);
  EXPECT_EQ(a->Times(), (std::vector<int64_t>{1, 2, 3}));
  EXPECT_EQ(tracked, 2);
  // The list is already in order, and 0 tells the caller that nothing moved.
  EXPECT_EQ(Project_SortOutputFXKeyframes(project, 0, &tracked), 0);
  EXPECT_EQ(Project_SortOutputFXKeyframes(project, 7, nullptr), 0);
}

TEST_F(VideoOutputFxTest, RowLabelsUseTheFxName) {
  wchar_t label[64];
  BOOL enabled = FALSE;
  EXPECT_TRUE(Project_GetOutputFXRowLabel(project, 0, label, 64, &enabled));
  EXPECT_STREQ(label, L"Color Curves");
  EXPECT_TRUE(enabled);
  b->bypassed = true;
  // The return value and the output both say whether the row is enabled, so FALSE here means
  // bypassed, not that the label is missing.
  EXPECT_FALSE(Project_GetOutputFXRowLabel(project, 1, label, 64, &enabled));
  EXPECT_FALSE(enabled);
  // Eight characters hold four letters, three dots and the terminator, so a long name is cut to
  // fit with its ending marked.
  wchar_t tiny[8];
  Project_GetOutputFXRowLabel(project, 2, tiny, 8, nullptr);
  EXPECT_STREQ(tiny, L"Broa...");
  // A row without a plug-in counts as enabled and clears the label, so the text of the previous
  // call does not linger.
  EXPECT_TRUE(Project_GetOutputFXRowLabel(project, 5, label, 64, &enabled));  // no plug-in
  EXPECT_TRUE(enabled);
  EXPECT_STREQ(label, L"");
}

}  // namespace
