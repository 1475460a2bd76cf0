// Track keyframe rows: mapping rows to their owners, names, keyframe edits,
// sorting and the keyframe shift of dragged events.
#include <algorithm>
#include <vector>

#include "effectsui/fxwindowsmodelservice.h"
#include "effectsui/videofxtarget.h"
#include "model/automation/automation.h"
#include "model/core/keyframerows.h"
#include "model/core/trackmotionkeyframes.h"
#include "model/core/projectlength.h"
#include "model/tests/model_fixture.h"
#include "model/tests/faketrackmotion.h"
#include "model/core/videopluginkeyframes.h"
#include "model/services/keyframehost.h"

namespace {

// Keyframe rows kept in vectors, inserted at their sorted place.
template <class Base>
class VectorRows : public Base {
 public:
  // The number of rows is fixed here. The methods index rows_ directly, so a row must lie between
  // 0 and rows - 1.
  explicit VectorRows(int rows) : rows_(static_cast<size_t>(rows)) {}
  int KeyframeCount(int row) const override { return static_cast<int>(rows_[row].size()); }
  // An index outside the row returns false and leaves info untouched; in an empty row that holds
  // for every index.
  bool GetKeyframe(int row, int index, KeyframeInfo* info) const override {
    if (index < 0 || index >= KeyframeCount(row)) return false;
    *info = rows_[row][index];
    return true;
  }
  // Replaces the keyframe in place without sorting, so a changed time can leave the row out of
  // order until it is sorted.
  HRESULT SetKeyframe(int row, int index, const KeyframeInfo& info) override {
    if (index < 0 || index >= KeyframeCount(row)) return E_INVALIDARG;
    rows_[row][index] = info;
    return S_OK;
  }
  HRESULT InsertKeyframe(int row, int64_t time, int* index) override {
    auto& keys = rows_[row];
    // Finds the first keyframe later than the new time, so one at an equal time stays in front.
    // Inserting 2 s into 1 s and 4 s gives index 1.
    auto at = std::find_if(keys.begin(), keys.end(), [&](const KeyframeInfo& k) { return k.time > time; });
    *index = static_cast<int>(at - keys.begin());
    // The insertion invalidates the iterator, which is why the index is taken from it beforehand.
    // Everything but the time starts as zero.
    keys.insert(at, KeyframeInfo{time, 0, 0, 0});
    return S_OK;
  }
  // The index must name an existing keyframe, since erase has no check of its own.
  // Track_DeleteKeyframe refuses index 2 in a row of two before it gets here.
  HRESULT DeleteKeyframe(int row, int index) override {
    rows_[row].erase(rows_[row].begin() + index);
    return S_OK;
  }
  // Exchanges whole keyframes, times included, so a sorted row usually ends up unsorted.
  HRESULT SwapKeyframes(int row, int a, int b) override {
    std::swap(rows_[row][a], rows_[row][b]);
    return S_OK;
  }
  // Keeps the given order on purpose: the sort test needs a row that starts as 3, 1, 2.
  void SetTimes(int row, std::initializer_list<double> seconds) {
    rows_[row].clear();
    for (double s : seconds) rows_[row].push_back(KeyframeInfo{static_cast<int64_t>(s * kSecond), 0, 0, 0});
  }
  std::vector<double> Times(int row) const {
    std::vector<double> out;
    // A time of INT64_MAX marks a keyframe pushed behind all others during a shift; it is shown as
    // -1 so that the expected lists stay readable.
    for (const KeyframeInfo& k : rows_[row])
      out.push_back(k.time == INT64_MAX ? -1.0 : static_cast<double>(k.time) / kSecond);
    return out;
  }
  // Gives direct access to the keyframes, for tests that check flags or fill a row themselves.
  std::vector<KeyframeInfo>& Row(int row) { return rows_[row]; }

 private:
  std::vector<std::vector<KeyframeInfo>> rows_;
};

// A plug-in with a single keyframe row. A hidden one takes a place in the chain but gets no row on
// the track, which is what separates chain indexes from row numbers in these tests.
class FakePlugin : public CVideoPluginInstance, public VectorRows<IVideoPluginKeyframes> {
 public:
  FakePlugin(const wchar_t* name, bool hidden) : VectorRows(1), name_(name), hidden_(hidden) {}
  HRESULT AttachToOwner(void*, int, int64_t) override { return S_OK; }
  HRESULT TrimKeyframes(int64_t, int64_t, int64_t) override { return S_OK; }
  CVideoPluginInstance* CreateCopy(HRESULT* hr) const override {
    if (hr) *hr = S_OK;
    // The copy gets the name and the hidden state only; its row is empty and it is not bypassed.
    return new FakePlugin(name_, hidden_);
  }
  bool IsHidden() const override { return hidden_; }
  void GetRowName(wchar_t* buffer, int size) const override { lstrcpynW(buffer, name_, size); }
  bool IsRowBypassed() const override { return bypassed; }
  HRESULT SetRowBypass(bool bypass) override {
    bypassed = bypass;
    return S_OK;
  }
  bool bypassed = false;

 private:
  // Only the pointer is kept, so the text must outlive the plug-in; the tests pass string
  // literals.
  const wchar_t* name_;
  bool hidden_;
};

// Motion data with three rows, which the track names Position, 2D Shadow and 2D Glow in that
// order. The flags decide whether the shadow and glow rows count as enabled.
class FakeMotion : public VectorRows<ITrackMotionKeyframes> {
 public:
  FakeMotion() : VectorRows(3) {}
  uint32_t MotionFlags() const override { return flags; }
  uint32_t flags = 0;
};

class FakeHostRows : public VectorRows<IKeyframeRowSet> {
 public:
  FakeHostRows() : VectorRows(3) {}
  int RowCount() const override { return 3; }
};

// The pointer must come from a FakeMotion: it is cast back to that exact type first, and only then
// converted to the interface.
ITrackMotionKeyframes* MotionOf(void* motion) { return static_cast<FakeMotion*>(motion); }
// The keyframe hosts of these tests are their row sets.
struct HostRowsOf final : IModelKeyframeHost {
  // Nothing to free, as the host is a member of the fixture.
  void Destroy(TrackKeyframeHost*) override {}
  // Undoes the cast the tests make when they store a FakeHostRows in a track's keyframeHost, so
  // any other pointer there would be misread.
  IKeyframeRowSet* GetRows(TrackKeyframeHost* host) override { return reinterpret_cast<FakeHostRows*>(host); }
  int GetRowCount(const TrackKeyframeHost* host) override { return host ? 3 : 0; }
} g_hostRowsOf;

// Lets a list stand inside an EXPECT macro, where the commas of a bare braced list would split the
// macro's arguments.
std::vector<double> V(std::initializer_list<double> values) { return values; }

// Gives each test a video track with the plug-ins Hidden, Blur and Glow at chain indexes 0, 1 and
// 2. Hidden has no row, so row 0 belongs to b and row 1 to c. Motion and host data are members
// that a test attaches when it needs them.
class KeyframeRowsTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    trackMotion.keyframesOf = MotionOf;
    ModelServices_SetTrackMotion(&trackMotion);
    ModelServices_SetFxWindows(FxWindows_ModelService());
    // The services are global, so the previous host and maker are saved before they are replaced
    // and put back in TearDown.
    savedHost_ = ModelServices_GetKeyframeHost();
    savedMaker_ = ModelServices_GetKeyframeHostMaker();
    ModelServices_SetKeyframeHost(&g_hostRowsOf);
    ModelServices_SetKeyframeHostMaker(nullptr);  // the tests give tracks their hosts
    video = AddTrack(QZTRACK_VIDEO);
    // The chain holds the plug-ins from here on; the fixture keeps plain pointers to look at them
    // and does not delete them.
    video->video.fxChain->InsertInstance(hidden = new FakePlugin(L"Hidden", true));
    video->video.fxChain->InsertInstance(b = new FakePlugin(L"Blur", false));
    video->video.fxChain->InsertInstance(c = new FakePlugin(L"Glow", false));
  }
  void TearDown() override {
    // The motion and host objects are members of the fixture, so they are detached before the base
    // class takes the project down.
    video->video.blocks[0].motion = nullptr;
    video->video.blocks[1].motion = nullptr;
    if (audio) audio->keyframeHost = nullptr;
    ModelServices_SetTrackMotion(nullptr);
    ModelServices_SetFxWindows(nullptr);
    ModelServices_SetKeyframeHost(savedHost_);
    ModelServices_SetKeyframeHostMaker(savedMaker_);
    VideoFxWindow_InstallOpener(nullptr);
    // The open target may still name this test's track, so it is cleared along with the opener.
    VideoFxWindow_SetOpen(kVideoFxTrackChain, nullptr);
    ModelTest::TearDown();
  }
  // Describes the track afresh on each call, so the total follows changes of mode, motion and
  // chains made in between.
  int Rows(QZTRACK* track) {
    KeyframeRowDescriptor d;
    KeyframeRows_Describe(track, &d);
    return KeyframeRows_Total(&d);
  }

  FakeTrackMotion trackMotion;
  IModelKeyframeHost* savedHost_ = nullptr;
  IModelKeyframeHostMaker* savedMaker_ = nullptr;
  QZTRACK* video = nullptr;
  QZTRACK* audio = nullptr;
  FakePlugin* hidden = nullptr;
  FakePlugin* b = nullptr;
  FakePlugin* c = nullptr;
  FakeMotion motion;
  FakeMotion parentMotion;
  FakeHostRows host;
};

TEST_F(KeyframeRowsTest, RowsMapToTheirOwnersInKindOrder) {
  KeyframeRowDescriptor d;
  KeyframeRows_Describe(video, &d);
  EXPECT_EQ(d.rows[kKeyframeRowFx], 2);
  EXPECT_EQ(d.hidden[0], 1);
  EXPECT_EQ(d.cacheRow, -1);
  int index = -1;
  EXPECT_EQ(Track_MapKeyframeRow(video, 0, &d, &index), kKeyframeRowFx);
  // The index returned is the place in the chain, so row 0 gives 1.
  EXPECT_EQ(index, 1);  // the hidden plug-in has no row
  // Mapping through a descriptor remembers the row in it; passing null gives the same answer
  // without a cache.
  EXPECT_EQ(d.cacheRow, 0);
  EXPECT_EQ(Track_MapKeyframeRow(video, 1, nullptr, &index), kKeyframeRowFx);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(Track_MapKeyframeRow(video, 2, nullptr, &index), kKeyframeRowNone);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(Track_MapKeyframeRow(video, -1, nullptr, &index), kKeyframeRowNone);

  // Track motion: no rows without keyframes, one for 2-D mode 12, else three.
  video->video.blocks[0].motion = &motion;
  EXPECT_EQ(Rows(video), 2);
  motion.SetTimes(0, {1});
  video->video.blocks[0].mode = 12;
  // Two FX rows and one motion row. Mode 4 below gives 2 + 3 = 5, although only the first motion
  // row holds a keyframe.
  EXPECT_EQ(Rows(video), 3);
  video->video.blocks[0].mode = 4;
  EXPECT_EQ(Rows(video), 5);
  EXPECT_EQ(Track_MapKeyframeRow(video, 4, nullptr, &index), kKeyframeRowMotion);
  // Row 4 less the two FX rows is row 2 of the motion data.
  EXPECT_EQ(index, 2);

  // A custom compositor's chain, and the parent's motion and compositor.
  video->video.blocks[0].mode = 1000;
  video->video.blocks[0].chain->InsertInstance(new FakePlugin(L"Mix", false));
  video->video.blocks[1].chain->InsertInstance(new FakePlugin(L"Parent mix", false));
  video->video.blocks[1].motion = &parentMotion;
  parentMotion.SetTimes(2, {3});
  // Two FX, three motion and one compositor row; the parent's data adds nothing until the switch
  // below is set.
  EXPECT_EQ(Rows(video), 6);  // not a parent yet
  video->video.switches |= 0x40;
  KeyframeRows_Describe(video, &d);
  EXPECT_EQ(KeyframeRows_Total(&d), 2 + 3 + 1 + 3 + 1);
  // Rows 0 and 1 are FX, 2 to 4 motion, 5 the compositor, 6 to 8 the parent's motion and 9 the
  // parent's compositor.
  const int kinds[] = {1, 1, 2, 2, 2, 3, 4, 4, 4, 5};
  for (int row = 0; row < 10; ++row) EXPECT_EQ(Track_MapKeyframeRow(video, row, &d, nullptr), kinds[row]) << row;
  // A motion row whose data lost its keyframes maps to nothing, even cached.
  EXPECT_EQ(Track_MapKeyframeRow(video, 2, &d, nullptr), kKeyframeRowMotion);
  motion.SetTimes(0, {});
  // The descriptor still counts three motion rows, so the mapping has to look at the live data as
  // well.
  EXPECT_EQ(Track_MapKeyframeRow(video, 2, &d, nullptr), kKeyframeRowNone);

  // An audio track's rows come from its keyframe host.
  audio = AddTrack(QZTRACK_AUDIO);
  EXPECT_FALSE(Track_HasKeyframeRows(audio, 0));
  audio->keyframeHost = reinterpret_cast<TrackKeyframeHost*>(&host);
  // Kind 0 asks for rows of any kind.
  EXPECT_TRUE(Track_HasKeyframeRows(audio, 0));
  EXPECT_TRUE(Track_HasKeyframeRows(audio, kKeyframeRowAudio));
  EXPECT_FALSE(Track_HasKeyframeRows(audio, kKeyframeRowFx));
  EXPECT_EQ(Track_MapKeyframeRow(audio, 2, nullptr, &index), kKeyframeRowAudio);
  EXPECT_EQ(Track_MapKeyframeRow(audio, 3, nullptr, &index), kKeyframeRowNone);
  EXPECT_EQ(Chain_VisiblePluginIndex(video->video.fxChain, 5), -1);
  EXPECT_EQ(Chain_VisiblePluginIndex(nullptr, 0), -1);
}

TEST_F(KeyframeRowsTest, NamesAndEnabledStates) {
  wchar_t text[64];
  BOOL enabled = FALSE;
  ASSERT_EQ(Track_GetKeyframeRowName(video, 0, nullptr, text, 64, &enabled), S_OK);
  EXPECT_STREQ(text, L"Blur");
  EXPECT_TRUE(enabled);
  EXPECT_EQ(Track_SetKeyframeRowEnabled(video, 0, nullptr, FALSE), S_OK);
  EXPECT_TRUE(b->bypassed);
  // The row is already off, so the call reports that nothing changed.
  EXPECT_EQ(Track_SetKeyframeRowEnabled(video, 0, nullptr, FALSE), S_FALSE);
  ASSERT_EQ(Track_GetKeyframeRowName(video, 0, nullptr, text, 64, &enabled), S_OK);
  EXPECT_FALSE(enabled);

  video->video.blocks[0].mode = 1000;
  video->video.blocks[0].chain->InsertInstance(new FakePlugin(L"Mix", false));
  video->video.blocks[0].motion = &motion;
  motion.SetTimes(0, {1});
  // Only the glow flag is set, so the shadow row reads as disabled; the position row is enabled
  // without a flag.
  motion.flags = QZTRACKMOTION_F_GLOW;
  const struct {
    int row;
    const wchar_t* name;
    BOOL enabled;
  } rows[] = {
      {2, L"Position", TRUE}, {3, L"2D Shadow", FALSE}, {4, L"2D Glow", TRUE}, {5, L"Composite Mode (Mix)", TRUE}};
  for (const auto& r : rows) {
    ASSERT_EQ(Track_GetKeyframeRowName(video, r.row, nullptr, text, 64, &enabled), S_OK) << r.row;
    EXPECT_STREQ(text, r.name);
    EXPECT_EQ(enabled, r.enabled) << r.row;
  }
  EXPECT_EQ(Track_SetKeyframeRowEnabled(video, 2, nullptr, FALSE), S_FALSE);  // motion rows have no switch
  video->video.switches |= 0x40;
  video->video.blocks[1].motion = &parentMotion;
  parentMotion.SetTimes(1, {2});
  video->video.blocks[1].chain->InsertInstance(new FakePlugin(L"Top", false));
  // Six rows come before the parent's, so row 7 is the second row of its motion and row 9 its
  // compositor.
  ASSERT_EQ(Track_GetKeyframeRowName(video, 7, nullptr, text, 64, &enabled), S_OK);
  EXPECT_STREQ(text, L"Parent 2D Shadow");
  ASSERT_EQ(Track_GetKeyframeRowName(video, 9, nullptr, text, 64, &enabled), S_OK);
  EXPECT_STREQ(text, L"Parent Composite Mode (Top)");

  audio = AddTrack(QZTRACK_AUDIO);
  audio->keyframeHost = reinterpret_cast<TrackKeyframeHost*>(&host);
  ASSERT_EQ(Track_GetKeyframeRowName(audio, 1, nullptr, text, 64, &enabled), S_OK);
  EXPECT_STREQ(text, L"Center Level");
  EXPECT_TRUE(enabled);
  EXPECT_EQ(Track_GetKeyframeRowName(audio, 3, nullptr, text, 64, &enabled), E_INVALIDARG);
  EXPECT_EQ(Track_GetKeyframeRowName(nullptr, 0, nullptr, text, 64, &enabled), E_POINTER);
}

TEST_F(KeyframeRowsTest, KeyframeEdits) {
  int index = -1;
  ASSERT_EQ(Track_InsertKeyframe(video, 1, nullptr, 5 * kSecond, &index), S_OK);
  EXPECT_EQ(index, 0);
  ASSERT_EQ(Track_InsertKeyframe(video, 1, nullptr, -kSecond, &index), S_OK);
  // The time of -1 s was raised to 0, so the second insertion landed in front of the first.
  EXPECT_EQ(c->Times(0), V({0, 5}));
  EXPECT_EQ(Track_GetKeyframeRowCount(video, 1, nullptr), 2);

  // Starts at 7 so that the zero checked below must have been written by the call.
  int32_t interpolation = 0, reserved = 7;
  int64_t time = 0, origin = -1;
  BOOL selected = TRUE;
  ASSERT_TRUE(Track_GetKeyframeAt(video, 1, 1, nullptr, &interpolation, &time, &selected, &reserved, &origin));
  EXPECT_EQ(time, 5 * kSecond);
  EXPECT_FALSE(selected);
  EXPECT_EQ(reserved, 0);
  const int32_t curve = 4;
  const int64_t negative = -3;
  const BOOL yes = TRUE;
  // Values are passed by pointer, and the null ones are left out of the request. The negative time
  // is raised to 0, as on insertion.
  ASSERT_TRUE(Track_SetKeyframeAt(video, 1, 1, nullptr, &curve, &negative, &yes, nullptr, nullptr));
  ASSERT_TRUE(Track_GetKeyframeAt(video, 1, 1, nullptr, &interpolation, &time, &selected, nullptr, nullptr));
  EXPECT_EQ(interpolation, 4);
  EXPECT_EQ(time, 0);
  EXPECT_TRUE(selected);
  EXPECT_FALSE(Track_GetKeyframeAt(video, 1, 2, nullptr, nullptr, &time, nullptr, nullptr, nullptr));
  EXPECT_FALSE(Track_SetKeyframeAt(video, 5, 0, nullptr, &curve, nullptr, nullptr, nullptr, nullptr));

  // Moving with sorting: the index follows the keyframe.
  c->SetTimes(0, {1, 2, 3});
  index = 0;
  int count = 0;
  // The 1 s keyframe moves to 9 s and the row is sorted to 2, 3, 9, so its index goes from 0 to 2.
  ASSERT_EQ(Track_MoveKeyframe(video, 1, &index, &count, nullptr, 9 * kSecond, TRUE), S_OK);
  EXPECT_EQ(c->Times(0), V({2, 3, 9}));
  EXPECT_EQ(index, 2);
  EXPECT_EQ(count, 3);
  ASSERT_EQ(Track_SwapKeyframes(video, 1, 0, 2, nullptr), S_OK);
  // Swapping does not sort, so the row is left in descending order for the deletions that follow.
  EXPECT_EQ(c->Times(0), V({9, 3, 2}));
  EXPECT_EQ(Track_SwapKeyframes(video, 1, 0, 3, nullptr), E_INVALIDARG);
  ASSERT_EQ(Track_DeleteKeyframe(video, 1, 0, nullptr), S_OK);
  EXPECT_EQ(c->Times(0), V({3, 2}));
  EXPECT_EQ(Track_DeleteKeyframe(video, 1, 2, nullptr), E_INVALIDARG);
  // The track has only rows 0 and 1 here.
  EXPECT_EQ(Track_InsertKeyframe(video, 4, nullptr, 0, &index), E_INVALIDARG);
  EXPECT_EQ(Track_InsertKeyframe(nullptr, 0, nullptr, 0, &index), E_POINTER);
  EXPECT_EQ(c->Times(0), V({3, 2}));  // failed edits changed nothing
}

TEST_F(KeyframeRowsTest, FindAndSort) {
  // The result is the last keyframe at or before the time: in 1, 2, 3, 4 a search at 3.5 s gives
  // index 2. An empty row and a time before the first keyframe both give 0, so a caller must check
  // the count to tell them apart.
  const struct {
    std::vector<double> times;
    double at;
    int want;
  } finds[] = {
      {{}, 1, 0},           {{5}, 9, 0},          {{1, 5}, 4, 0},          {{1, 5}, 5, 1},
      {{1, 2, 3, 4}, 0, 0}, {{1, 2, 3, 4}, 3, 2}, {{1, 2, 3, 4}, 3.5, 2}, {{1, 2, 3, 4}, 9, 3},
  };
  for (const auto& f : finds) {
    b->Row(0).clear();
    for (double t : f.times) b->Row(0).push_back(KeyframeInfo{static_cast<int64_t>(t * kSecond), 0, 0, 0});
    EXPECT_EQ(Track_FindKeyframeAtTime(video, 0, nullptr, static_cast<int64_t>(f.at * kSecond)), f.want) << f.at;
  }
  b->SetTimes(0, {3, 1, 2});
  // Follows the keyframe at index 0, the one at 3 s, which the sort carries to index 2.
  int tracked = 0;
  EXPECT_TRUE(Track_SortKeyframeRow(video, 0, nullptr, &tracked));
  EXPECT_EQ(b->Times(0), V({1, 2, 3}));
  EXPECT_EQ(tracked, 2);
  // A row already in order reports that nothing was moved.
  EXPECT_FALSE(Track_SortKeyframeRow(video, 0, nullptr, &tracked));
}

TEST_F(KeyframeRowsTest, SelectingARangeSelectsExactlyItsKeyframesOnEveryRow) {
  b->SetTimes(0, {5, 10, 15, 20});
  video->video.blocks[0].motion = &motion;
  motion.SetTimes(1, {10, 19.9999999, 25});
  // The arguments are a start and a length, so this covers 10 s up to but not including 20 s. The
  // keyframe just short of 20 s is selected, the one at 20 s is not.
  ASSERT_EQ(Track_SelectKeyframesInRange(video, 10 * kSecond, 10 * kSecond), S_OK);
  auto selected = [](const std::vector<KeyframeInfo>& row) {
    std::vector<bool> out;
    for (const KeyframeInfo& k : row) out.push_back((k.flags & QZKEYFRAME_F_SELECTED) != 0);
    return out;
  };
  EXPECT_EQ(selected(b->Row(0)), std::vector<bool>({false, true, true, false}));
  EXPECT_EQ(selected(motion.Row(1)), std::vector<bool>({true, true, false}));
  ASSERT_EQ(Track_SelectKeyframesInRange(video, 0, kSecond), S_OK);
  // Selecting a range also drops the earlier selection, even when the new range holds no
  // keyframes.
  EXPECT_EQ(selected(b->Row(0)), std::vector<bool>({false, false, false, false}));
}

TEST_F(KeyframeRowsTest, KeyframeShiftMovesPushesAndFinishes) {
  QZEVENT* dragged = AddEvent(video, kSecond, 3 * kSecond);
  // A start of 1 s and a length of 2.5 s cover the keyframes at 1, 2 and 3 s but not the one at 10
  // s.
  const KeyframeTimeRange range{kSecond, 5 * kSecond / 2};
  EXPECT_EQ(Track_ShiftKeyframes(video, kSecond, &range, 1), S_FALSE);  // no shift begun
  EXPECT_EQ(Track_FinishKeyframeShift(video, FALSE), S_FALSE);
  // The first round finishes the shift and the second cancels it, from the same starting times.
  for (int finish = 0; finish < 2; ++finish) {
    SCOPED_TRACE(finish ? "cancel" : "finish");
    b->SetTimes(0, {1, 2, 3, 10});
    ASSERT_EQ(UndoBegin(project, 21, L"Move"), S_OK);
    ASSERT_EQ(Track_SelectKeyframesInRanges(video, &range, 1), S_OK);
    // Both FX rows are recorded, including the one of c, which has no keyframes.
    EXPECT_EQ(project->undoBuffer->recordCount, 2);  // one record per row
    EXPECT_NE(video->flags & QZTRACK_F_KEYFRAME_SHIFT, 0u);
    // The moved keyframes pass over the one at 10 s, which goes behind all others.
    ASSERT_EQ(Track_ShiftKeyframes(video, 8 * kSecond, &range, 1), S_OK);
    // The keyframes land at 9, 10 and 11 s, and the one already at 10 s is pushed away, shown as
    // -1.
    EXPECT_EQ(b->Times(0), V({9, 10, 11, -1}));
    // Shifting back gives the passed keyframe its time again.
    ASSERT_EQ(Track_ShiftKeyframes(video, 0, &range, 1), S_OK);
    EXPECT_EQ(b->Times(0), V({1, 2, 3, 10}));
    ASSERT_EQ(Track_ShiftKeyframes(video, -5 * kSecond, &range, 1), S_OK);
    // The times stop at 0, yet the spacing is not lost: the next shift by 8 s ends at 9, 10 and 11
    // s again.
    EXPECT_EQ(b->Times(0), V({0, 0, 0, 10}));
    ASSERT_EQ(Track_ShiftKeyframes(video, 8 * kSecond, &range, 1), S_OK);
    ASSERT_EQ(Event_Move(project, dragged, 9 * kSecond, nullptr, FALSE), S_OK);
    ASSERT_EQ(Track_FinishKeyframeShift(video, finish == 1), S_OK);
    UndoEnd(project, FALSE);
    if (finish == 0)
      EXPECT_EQ(b->Times(0), V({9, 10, 11}));  // the overwritten keyframe goes
    else
      EXPECT_EQ(b->Times(0), V({1, 2, 3, 10}));
    for (const KeyframeInfo& k : b->Row(0)) EXPECT_EQ(k.flags, 0u);
    EXPECT_EQ(video->flags & QZTRACK_F_KEYFRAME_SHIFT, 0u);
    ASSERT_TRUE(SUCCEEDED(Project_UpdateLength(project, FALSE, FALSE)));
    // With the event at 9 s and 3 s long the project ends at 12 s, so no pushed keyframe may be
    // left at the far end to stretch it.
    EXPECT_EQ(project->length, dragged->start + dragged->length);
    // Puts the event back at 1 s for the next round.
    ASSERT_EQ(Event_Move(project, dragged, kSecond, nullptr, FALSE), S_OK);
  }
  // An empty range list takes the whole timeline; audio tracks have no shift.
  b->SetTimes(0, {1, 50});
  ASSERT_EQ(Track_SelectKeyframesInRanges(video, nullptr, 0), S_OK);
  ASSERT_EQ(Track_ShiftKeyframes(video, kSecond, nullptr, 0), S_OK);
  EXPECT_EQ(b->Times(0), V({2, 51}));
  ASSERT_EQ(Track_FinishKeyframeShift(video, FALSE), S_OK);
  audio = AddTrack(QZTRACK_AUDIO);
  EXPECT_EQ(Track_SelectKeyframesInRanges(audio, &range, 1), S_FALSE);
  // A null list is accepted only with a count of 0; the refused call also leaves the shift flag
  // clear.
  EXPECT_EQ(Track_SelectKeyframesInRanges(video, nullptr, 1), E_INVALIDARG);
  EXPECT_EQ(video->flags & QZTRACK_F_KEYFRAME_SHIFT, 0u);
}

TEST_F(KeyframeRowsTest, EditorsAndUndoNamedAfterTheRow) {
  // A local class can use only static variables of the function around it, so the opener records
  // into these.
  static VideoFxTarget opened;
  static int64_t openedAt;
  static struct RecordingOpener final : IVideoFxWindowOpener {
    HRESULT Open(const VideoFxTarget* t, int64_t time) override {
      // Copies the target, so the checks do not depend on the caller's object after the call.
      opened = *t;
      openedAt = time;
      return S_OK;
    }
  } opener;
  VideoFxWindow_InstallOpener(&opener);
  trackMotion.openResult = S_OK;
  ASSERT_EQ(Track_OpenKeyframeRowEditor(video, 1, nullptr, 7 * kSecond), S_OK);
  EXPECT_EQ(opened.kind, kVideoFxTrackChain);
  EXPECT_EQ(opened.owner, video);
  // Row 1 is the second visible plug-in, at chain index 2.
  EXPECT_EQ(opened.chainIndex, 2);
  EXPECT_EQ(openedAt, 7 * kSecond);
  video->video.blocks[0].mode = 1000;
  video->video.blocks[0].chain->InsertInstance(new FakePlugin(L"Mix", false));
  ASSERT_EQ(Track_OpenKeyframeRowEditor(video, 2, nullptr, 0), S_OK);
  // With no motion keyframes the compositor's row directly follows the FX rows, as row 2.
  EXPECT_EQ(opened.kind, kVideoFxCompositorChain);
  EXPECT_EQ(opened.chainIndex, 0);
  video->video.blocks[0].motion = &motion;
  motion.SetTimes(0, {1});
  ASSERT_EQ(Track_OpenKeyframeRowEditor(video, 2, nullptr, 0), S_OK);
  // The motion rows now come before the compositor, so the same row 2 opens the track motion
  // editor instead, for the track and not its parent.
  EXPECT_EQ(trackMotion.openedParent, FALSE);
  EXPECT_EQ(Track_OpenKeyframeRowEditor(video, 40, nullptr, 0), E_INVALIDARG);

  // Focus: only an open window of the kind that shows another plug-in moves.
  EXPECT_EQ(Track_FocusKeyframeRowEditor(video, 0, nullptr), S_FALSE);
  const VideoFxTarget showing{kVideoFxTrackChain, video, 2};
  VideoFxWindow_SetOpen(kVideoFxTrackChain, &showing);
  // Row 1 maps to chain index 2, which the window already shows; row 0 maps to 1, so the next call
  // moves it.
  EXPECT_EQ(Track_FocusKeyframeRowEditor(video, 1, nullptr), S_FALSE);
  EXPECT_EQ(Track_FocusKeyframeRowEditor(video, 0, nullptr), S_OK);
  VideoFxTarget now{};
  ASSERT_TRUE(VideoFxWindow_GetOpenTarget(kVideoFxTrackChain, &now));
  EXPECT_EQ(now.chainIndex, 1);

  ASSERT_EQ(Track_BeginKeyframeRowUndo(video, 0, nullptr, 42), S_OK);
  EXPECT_EQ(project->undoBuffer->opCode, 42);
  UndoEnd(project, FALSE);
  audio = AddTrack(QZTRACK_AUDIO);
  EXPECT_EQ(Track_BeginKeyframeRowUndo(audio, 0, nullptr, 42), S_FALSE);
}

}  // namespace

TEST_F(KeyframeRowsTest, AutomationInterfaceReachesTheRows) {
  CAutomationInterface* automation = video->automation;
  ASSERT_NE(automation, nullptr);
  int32_t key = 7;
  // The first number selects the kind of row, 27 for FX and 30 for motion here, and the second
  // counts within that kind. The key is the row number on the whole track, which the calls below
  // take.
  ASSERT_TRUE(automation->GetKeyframeRow(27, 1, &key));  // second visible FX plug-in
  EXPECT_EQ(key, 1);
  EXPECT_FALSE(automation->GetKeyframeRow(27, 2, &key));
  // A failed lookup overwrites the key with -1.
  EXPECT_EQ(key, -1);
  EXPECT_FALSE(automation->GetKeyframeRow(30, 0, &key));  // no motion keyframes
  EXPECT_FALSE(automation->GetKeyframeRow(19, 0, &key));

  c->SetTimes(0, {1, 4});
  // Returns the index of the new keyframe, or -1 on failure as for row 9 below, not a result code.
  EXPECT_EQ(automation->InsertKeyframe(1, 2 * kSecond), 1);
  EXPECT_EQ(c->Times(0), V({1, 2, 4}));
  EXPECT_EQ(automation->GetKeyframeCount(1), 3);
  EXPECT_EQ(automation->GetKeyframeIndexAt(1, 3 * kSecond), 1);
  EXPECT_EQ(automation->GetKeyframeTime(1, 2), 4 * kSecond);
  // An index past the end gives 0, the same as a keyframe at the very start, so the count has to
  // be checked first.
  EXPECT_EQ(automation->GetKeyframeTime(1, 3), 0);
  ASSERT_EQ(automation->CopyKeyframe(1, 1, 3 * kSecond), S_OK);
  // The row still has three keyframes: the one at 2 s now stands at 3 s, and none was added.
  EXPECT_EQ(c->Times(0), V({1, 3, 4}));
  ASSERT_EQ(automation->DeleteKeyframe(1, 0), S_OK);
  EXPECT_EQ(c->Times(0), V({3, 4}));
  EXPECT_EQ(automation->DeleteKeyframe(1, 5), E_INVALIDARG);
  EXPECT_EQ(automation->InsertKeyframe(9, 0), -1);

  video->video.blocks[0].motion = &motion;
  motion.SetTimes(0, {1});
  ASSERT_TRUE(automation->GetKeyframeRow(30, 2, &key));  // motion rows follow the FX rows
  // Two FX rows come first, so motion row 2 has the key 2 + 2 = 4.
  EXPECT_EQ(key, 4);
}
