// Keyframe strip operations through the source descriptor: the nearest
// keyframe, going to keyframes, adding at the cursor, deleting, the
// interpolation menu and the clipboard round trip through the Windows
// clipboard; every change is one edit of the source whose undo gives back the
// source as it was; damaged clipboard blocks are refused before anything changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "kernel/base/qzlist.h"
#include "timeline/edit/keyframestrip/keyframearea.h"
#include "timeline/edit/keyframestrip/keyframeclipboard.h"
#include "timeline/edit/keyframestrip/keyframesource.h"

namespace {

constexpr int64_t kLength = 1000;

// The whole structure is also the clipboard item, copied byte by byte. The row literals in the
// tests give five values, which leaves anchor at 0.
struct TestKeyframe {
  int64_t time;
  int32_t value;
  int32_t interpolation;
  uint32_t flags;
  uint32_t pad;
  int64_t anchor;
  bool operator==(const TestKeyframe& o) const {
    // Anchor and pad are left out, so two rows that differ only in their anchors count as equal.
    // Flags are compared, so a changed selection does count.
    return time == o.time && value == o.value && interpolation == o.interpolation && flags == o.flags;
  }
};

// A source of one row of keyframes kept in time order; its edits are counted
// and PrepareEdit keeps the row for undo.
struct TestSource {
  // The clipboard tests depend on this name: after it changes, a paste of keyframes copied under
  // the old one returns S_FALSE.
  const wchar_t* name = L"Tavro Test Keyframes";
  std::vector<TestKeyframe> row;
  std::vector<TestKeyframe> undo;
  // changedEnds counts only those EndEdit calls that report a change, so an edit opened and closed
  // without effect shows in ends but not here.
  int begins = 0, ends = 0, changedEnds = 0;
  void Undo() { row = undo; }
};

TestSource* Of(KeyframeSourceDesc* desc) { return static_cast<TestSource*>(desc->owner); }
void Sort(TestSource* s) {
  // The sort is stable: a keyframe pushed at the back lands after one that already has the same
  // time.
  std::stable_sort(s->row.begin(), s->row.end(), [](const TestKeyframe& a, const TestKeyframe& b) { return a.time < b.time; });
}

// The lambdas capture nothing, so they convert to plain function pointers and reach their data
// through desc->owner. The source must therefore outlive every use of the descriptor.
KeyframeSourceDesc MakeDesc(TestSource* source) {
  // Zeroed first, so a callback not set below is null.
  KeyframeSourceDesc d{};
  d.kind = kKeyframeSourceEventFx;
  d.owner = source;
  d.currentRow = 0;
  d.GetName = [](KeyframeSourceDesc* desc, int, wchar_t* buffer, int characters) {
    wcsncpy(buffer, Of(desc)->name, static_cast<size_t>(characters));
  };
  d.GetExtent = [](KeyframeSourceDesc*, int64_t* start) -> int64_t {
    // The start is far from 0 while the keyframe times count from 0. An operation that added it
    // would miss the expected times, such as 1000 for the end.
    if (start) *start = 5000;
    return kLength;
  };
  d.GetRowCount = [](KeyframeSourceDesc*) { return 1; };
  d.GetClipboardItemSize = [](KeyframeSourceDesc*) { return static_cast<int>(sizeof(TestKeyframe)); };
  d.GetKeyframeCount = [](KeyframeSourceDesc* desc, int) { return static_cast<int>(Of(desc)->row.size()); };
  d.GetKeyframeDataSize = [](KeyframeSourceDesc*, int) { return static_cast<int>(sizeof(TestKeyframe)); };
  d.AddKeyframe = [](KeyframeSourceDesc* desc, int, int64_t time) -> HRESULT {
    Of(desc)->row.push_back({time, 0, kKeyframeLinear, 0, 0});
    // Sorting at once can give the new keyframe an index in the middle: 250 added to 100, 200, 300
    // becomes index 2.
    Sort(Of(desc));
    return S_OK;
  };
  d.DeleteKeyframe = [](KeyframeSourceDesc* desc, int, int index) -> HRESULT {
    // The index must be valid, as nothing checks it here, and every later keyframe moves down by
    // one.
    Of(desc)->row.erase(Of(desc)->row.begin() + index);
    return S_OK;
  };
  d.GetKeyframe = [](KeyframeRecord* r, KeyframeSourceDesc* desc, int, int index) -> HRESULT {
    // at() throws on a bad index instead of reading past the row.
    const TestKeyframe& k = Of(desc)->row.at(static_cast<size_t>(index));
    *r = {k.time, k.anchor, k.interpolation, k.flags};
    return S_OK;
  };
  d.SetKeyframe = [](const KeyframeRecord* r, KeyframeSourceDesc* desc, int, int index) -> HRESULT {
    // The value is not part of the record and stays. The row is not sorted again, so the indexes
    // hold while a caller changes several keyframes in turn.
    TestKeyframe& k = Of(desc)->row.at(static_cast<size_t>(index));
    k.time = r->time;
    k.anchor = r->anchorTime;
    k.interpolation = r->interpolation;
    k.flags = r->flags;
    return S_OK;
  };
  d.GetKeyframeData = [](void* buffer, int size, KeyframeSourceDesc* desc, int, int index) -> HRESULT {
    if (size < static_cast<int>(sizeof(TestKeyframe))) return E_INVALIDARG;
    memcpy(buffer, &Of(desc)->row.at(static_cast<size_t>(index)), sizeof(TestKeyframe));
    return S_OK;
  };
  d.WriteClipboard = KeyframeClipboard_WriteItems;
  d.ReadClipboard = KeyframeClipboard_ReadItems;
  d.PasteKeyframe = [](KeyframeSourceDesc* desc, int, int64_t time, int mode, const void* item) -> int64_t {
    TestKeyframe k;
    memcpy(&k, item, sizeof(k));
    const int64_t own = k.time;
    // kKeyframePasteAt places the item at `time`; otherwise `time` is an offset to the item's own
    // time. Returning the own time lets a caller derive that offset: 200 placed at 500 gives 300,
    // and 300 then lands at 600.
    k.time = mode == kKeyframePasteAt ? time : own + time;
    // The copied flags are replaced, so a pasted keyframe is selected whatever it was when copied.
    k.flags = kKeyframeSelected;
    Of(desc)->row.push_back(k);
    Sort(Of(desc));
    return own;
  };
  d.BeginEdit = [](KeyframeSourceDesc* desc, int) { return ++Of(desc)->begins, 1; };
  // Keeps the row as it stands at this call, so it has to run before the first change of an edit.
  // A second call overwrites the first copy.
  d.PrepareEdit = [](KeyframeSourceDesc* desc) { return Of(desc)->undo = Of(desc)->row, 1; };
  d.EndEdit = [](KeyframeSourceDesc* desc, BOOL changed) {
    ++Of(desc)->ends;
    if (changed) ++Of(desc)->changedEnds;
    return 1;
  };
  return d;
}

// GoogleTest builds a new fixture for each test, so source and strip start fresh. The Windows
// clipboard is shared beyond the test, which is why TearDown empties it.
class KeyframeStripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A window without WS_VISIBLE is enough. It is needed because placing data on the clipboard
    // requires an owner, and EmptyClipboard makes the window that opened it the owner.
    window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    source.row = {{100, 1, kKeyframeLinear, 0, 0}, {200, 2, kKeyframeLinear, 0, 0}, {300, 3, kKeyframeLinear, 0, 0}};
    strip.window = window;
    // With 10, a cursor at 205 counts as being on the keyframe at 200, while 250 is free.
    strip.nearTolerance = 10;
    const KeyframeSourceDesc desc = MakeDesc(&source);
    KeyframeStrip_SetSource(&strip, &desc);
  }
  void TearDown() override {
    KeyframeClipboard_Clear(&strip);
    if (strip.clipboard) QzList_Destroy(strip.clipboard);
    // Emptied while the window still exists, so no keyframes are left for the next test to paste.
    if (OpenClipboard(window)) {
      EmptyClipboard();
      CloseClipboard();
    }
    DestroyWindow(window);
  }
  void Select(std::initializer_list<int> indexes) {
    // All flags are cleared first, so an empty list deselects everything.
    for (TestKeyframe& k : source.row) k.flags = 0;
    for (int i : indexes) source.row[static_cast<size_t>(i)].flags = kKeyframeSelected;
  }
  std::vector<int64_t> Times() const {
    std::vector<int64_t> t;
    for (const TestKeyframe& k : source.row) t.push_back(k.time);
    return t;
  }
  // The change must be one edit, and undoing it gives back the row.
  void ExpectOneEdit(const std::vector<TestKeyframe>& before) {
    // The counters run on from the last reset, so a test that makes several edits sets them to 0
    // before each one it checks.
    EXPECT_EQ(source.begins, 1);
    EXPECT_EQ(source.ends, 1);
    EXPECT_EQ(source.changedEnds, 1);
    // This really takes the change back: what follows in the calling test starts from the row
    // before the edit.
    source.Undo();
    EXPECT_TRUE(source.row == before) << "undo did not give back the keyframes";
  }
  // Puts `bytes` on the clipboard in the source's format.
  void PlaceBlock(const std::vector<uint8_t>& bytes) {
    // At least one byte is allocated, because cutting a block short can leave none and a movable
    // block of size 0 has no memory to lock.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, std::max<size_t>(bytes.size(), 1));
    ASSERT_NE(block, nullptr);
    if (!bytes.empty()) memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(window));
    EmptyClipboard();
    // Once this succeeds the system owns the block, so it is not freed here.
    ASSERT_NE(SetClipboardData(KeyframeClipboard_Format(&strip), block), nullptr);
    CloseClipboard();
  }
  using StreamForm = HRESULT (*)(IStream*, tQZLIST*, int);
  std::vector<uint8_t> ValidBlock(int count, StreamForm write = KeyframeClipboard_WriteItems) {
    tQZLIST* list = nullptr;
    EXPECT_EQ(QzList_CreateEx(&list, sizeof(TestKeyframe), 0, 4, QZLIST_F_ZEROED), S_OK);
    for (int i = 0; i < count; ++i) {
      // Three records have the times 0, 10, 20 and the values 7, 8, 9.
      TestKeyframe k{10 * i, 7 + i, kKeyframeSmooth, 0, 0};
      QzList_InsertList(list, -1, &k, 1);
    }
    IStream* stream = nullptr;
    // TRUE ties the memory to the stream: Release frees it, so the bytes are copied out before
    // that.
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    EXPECT_EQ(write(stream, list, sizeof(TestKeyframe)), S_OK);
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    // Stat gives the number of bytes written. The size of the memory block behind the stream may
    // be larger.
    std::vector<uint8_t> bytes(static_cast<size_t>(stat.cbSize.QuadPart));
    LARGE_INTEGER zero{};
    // Writing leaves the position at the end, where a read would return nothing.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    stream->Release();
    QzList_Destroy(list);
    return bytes;
  }

  // The valid block pastes; each seed's damage of it (`damage` changes the
  // copy) is refused before any edit, the row as it was.
  void ExpectSeededDamageRefused(const std::vector<uint8_t>& valid,
                                 const std::function<void(uint32_t, std::mt19937&, std::vector<uint8_t>&)>& damage) {
    // Pasting the undamaged block first shows that the refusals below come from the damage and not
    // from the block or the set-up.
    PlaceBlock(valid);
    ASSERT_EQ(KeyframeClipboard_Paste(&strip, 400), S_OK) << "the valid block pastes";
    // The pasted keyframes start at 400 and sort behind 100, 200 and 300, so cutting the row to
    // three removes just them.
    source.row.resize(3);
    source.begins = source.ends = source.changedEnds = 0;
    const std::vector<TestKeyframe> before = source.row;
    // By remainder modulo 3, which picks the kind of damage, these seeds give 0 three times, 1
    // four times and 2 five times. The generator's sequence is fixed by the standard, so a failing
    // seed can be repeated.
    for (uint32_t seed : {1u, 2u, 3u, 5u, 8u, 13u, 21u, 34u, 55u, 89u, 144u, 233u}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed);
      std::mt19937 random(seed);
      // Each seed starts from the valid bytes, so damage does not add up.
      std::vector<uint8_t> bytes = valid;
      damage(seed, random, bytes);
      PlaceBlock(bytes);
      EXPECT_TRUE(FAILED(KeyframeClipboard_Paste(&strip, 400)));
      EXPECT_TRUE(source.row == before);
      EXPECT_EQ(source.begins, 0) << "no edit was opened";
    }
  }

  HWND window = nullptr;
  TestSource source;
  KeyframeStripState strip;
};

TEST_F(KeyframeStripTest, TheNearestKeyframeLiesWithinTheToleranceAndTiesGoEarlier) {
  struct Case {
    int64_t time, tolerance;
    int index;
    int64_t found;
  } cases[] = {
      {104, 10, 0, 100}, {196, 10, 1, 200}, {150, 10, -1, 150}, {150, 50, 0, 100},  // a tie: the earlier
      {310, 10, 2, 300}, {311, 10, -1, 311}, {0, 100, 0, 100}, {-5, 10, -1, -5},
  };
  for (const Case& c : cases) {
    int64_t t = c.time;
    // The time is passed in and out: a hit replaces it with the keyframe's time, a miss leaves it
    // alone. A distance equal to the tolerance is a hit, so with 10 the time 310 finds 300 and 311
    // finds nothing.
    EXPECT_EQ(KeyframeStrip_NearestKeyframe(&strip, c.tolerance, &t), c.index) << c.time;
    EXPECT_EQ(t, c.found) << c.time;
  }
  // A keyframe past the source end counts at the end.
  source.row.push_back({kLength + 500, 4, 0, 0, 0});
  int64_t t = kLength;
  // With tolerance 0 only an exact match counts, so finding index 3 shows that 1500 was taken as
  // 1000.
  EXPECT_EQ(KeyframeStrip_NearestKeyframe(&strip, 0, &t), 3);
  EXPECT_EQ(t, kLength);
}

TEST_F(KeyframeStripTest, GoingToKeyframesMovesTheCursorAndSelectsOnlyThatOne) {
  struct Case {
    int64_t cursor;
    UINT command;
    int64_t expectedCursor;
    int selected;  // -1: the selection is left alone
  } cases[] = {
      {150, kCmdKeyframeFirst, 100, 0},    {100, kCmdKeyframeFirst, 0, -1},     // on the first: to the start
      {250, kCmdKeyframeLast, 300, 2},     {300, kCmdKeyframeLast, kLength, -1},
      {250, kCmdKeyframePrevious, 200, 1}, {50, kCmdKeyframePrevious, 100, 0},  // clamped to the first
      {200, kCmdKeyframeNext, 300, 2},     {900, kCmdKeyframeNext, 300, 2},     // clamped to the last
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Select({});
    strip.cursor = c.cursor;
    EXPECT_EQ(KeyframeStrip_OnCommand(&strip, c.command), 0);
    EXPECT_EQ(strip.cursor, c.expectedCursor);
    // No index equals -1, so for those cases each keyframe is expected to stay unselected.
    for (size_t i = 0; i < source.row.size(); ++i)
      EXPECT_EQ(source.row[i].flags & kKeyframeSelected, static_cast<int>(i) == c.selected ? kKeyframeSelected : 0u) << i;
  }
  EXPECT_EQ(source.begins, 0) << "going to keyframes edits nothing";
}

TEST_F(KeyframeStripTest, AddingAtTheCursorIsOneEditAndNotBesideAKeyframe) {
  const std::vector<TestKeyframe> before = source.row;
  strip.cursor = 205;  // within the tolerance of 200
  KeyframeStrip_OnCommand(&strip, kCmdKeyframeAdd);
  EXPECT_EQ(source.row.size(), 3u);
  // The refused add must not open an edit. This also leaves the counters at 0 for the one-edit
  // check of the second add.
  EXPECT_EQ(source.begins, 0);
  strip.cursor = 250;
  KeyframeStrip_OnCommand(&strip, kCmdKeyframeAdd);
  EXPECT_EQ(Times(), (std::vector<int64_t>{100, 200, 250, 300}));
  EXPECT_EQ(source.row[2].flags, kKeyframeSelected) << "the new keyframe is the only one selected";
  EXPECT_EQ(strip.focusKeyframe, 2);
  ExpectOneEdit(before);
}

TEST_F(KeyframeStripTest, DeletingKeepsOneKeyframeInTheRow) {
  struct Case {
    // The last case selects the whole row and expects the first keyframe to survive.
    std::initializer_list<int> selected;
    std::vector<int64_t> left;
  } cases[] = {{{1}, {100, 300}}, {{0, 2}, {200}}, {{0, 1, 2}, {100}}};
  for (const Case& c : cases) {
    source.begins = source.ends = source.changedEnds = 0;
    const std::vector<TestKeyframe> before = source.row;
    Select(c.selected);
    // Taken after the selection, because undo gives back the flags too and the comparison includes
    // them.
    const std::vector<TestKeyframe> selectedRow = source.row;
    EXPECT_EQ(KeyframeStrip_OnCommand(&strip, kCmdKeyframeDelete), 0);
    EXPECT_EQ(Times(), c.left);
    ExpectOneEdit(selectedRow);
    source.row = before;
  }
  // Nothing selected: an edit that changed nothing.
  source.begins = source.ends = source.changedEnds = 0;
  Select({});
  // S_FALSE is a success code, so the exact value is compared; a test for failure would not tell
  // it from S_OK.
  EXPECT_EQ(KeyframeStrip_DeleteSelected(&strip), S_FALSE);
  EXPECT_EQ(source.changedEnds, 0);
}

TEST_F(KeyframeStripTest, CopyAndPasteKeepTheSpacingAndPasteAsOneEdit) {
  Select({1, 2});
  ASSERT_EQ(KeyframeClipboard_Copy(&strip), S_OK);
  EXPECT_EQ(source.begins, 0) << "a copy edits nothing";
  ASSERT_TRUE(IsClipboardFormatAvailable(KeyframeClipboard_Format(&strip)));
  const std::vector<TestKeyframe> before = source.row;
  // Another instance of the list: what is pasted comes from the Windows clipboard.
  KeyframeClipboard_Clear(&strip);
  ASSERT_EQ(KeyframeClipboard_Paste(&strip, 500), S_OK);
  // The first copied keyframe lands at the paste time and the second keeps its distance: 200 and
  // 300 become 500 and 600.
  EXPECT_EQ(Times(), (std::vector<int64_t>{100, 200, 300, 500, 600}));
  EXPECT_EQ(source.row[3].value, 2);
  EXPECT_EQ(source.row[4].value, 3);
  EXPECT_EQ(source.row[1].flags, 0u) << "the old selection is cleared";
  EXPECT_EQ(strip.cursor, 500);
  ExpectOneEdit(before);
  // A source of another name cannot take them.
  source.name = L"Tavro Other Keyframes";
  // Nothing to paste gives S_FALSE and not a failure, unlike the damaged blocks, which must fail.
  EXPECT_EQ(KeyframeClipboard_Paste(&strip, 700), S_FALSE);
}

TEST_F(KeyframeStripTest, CutRemovesWhatItCopied) {
  Select({0});
  EXPECT_EQ(KeyframeClipboard_Cut(&strip), S_OK);
  EXPECT_EQ(Times(), (std::vector<int64_t>{200, 300}));
  // Cut also fills the strip's own list, which has to hold just the one keyframe removed.
  ASSERT_NE(strip.clipboard, nullptr);
  EXPECT_EQ(strip.clipboard->count, 1);
}

TEST_F(KeyframeStripTest, DamagedClipboardBlocksAreRefusedBeforeAnyEdit) {
  // Seeded damage: cut short, a head word changed, the count raised.
  ExpectSeededDamageRefused(ValidBlock(3), [](uint32_t seed, std::mt19937& random, std::vector<uint8_t>& bytes) {
    switch (seed % 3) {
      // The remainder is always below the size, so at least one byte is missing, and the block may
      // end up empty.
      case 0: bytes.resize(random() % bytes.size()); break;
      // Exactly one bit in the first 16 bytes is flipped, so the block always differs from the
      // valid one.
      case 1: bytes[random() % 16] ^= static_cast<uint8_t>(1u << (random() % 8)); break;
      default: {
        // Between 4 and 1003, always more than the three records present.
        const int32_t count = 4 + static_cast<int32_t>(random() % 1000);
        memcpy(bytes.data() + 12, &count, sizeof(count));
        break;
      }
    }
  });
}

// The counted form: the count first, then the records, nothing else.
TEST_F(KeyframeStripTest, TheCountedFormIsTheCountThenTheRecordsAndRefusesDamage) {
  // Writer and reader are replaced together, since each form can only be read by its own reader.
  strip.desc.WriteClipboard = KeyframeClipboard_WriteCounted;
  strip.desc.ReadClipboard = KeyframeClipboard_ReadCounted;
  Select({0, 2});
  ASSERT_EQ(KeyframeClipboard_Copy(&strip), S_OK);
  ASSERT_TRUE(OpenClipboard(window));
  HGLOBAL copied = GetClipboardData(KeyframeClipboard_Format(&strip));
  ASSERT_NE(copied, nullptr);
  // The handle still belongs to the clipboard, so the bytes are copied before it is closed and the
  // handle is not freed. GlobalSize may report more than was written, which is why the size check
  // below is a minimum.
  std::vector<uint8_t> seen(GlobalSize(copied));
  memcpy(seen.data(), GlobalLock(copied), seen.size());
  GlobalUnlock(copied);
  CloseClipboard();
  ASSERT_GE(seen.size(), sizeof(int32_t) + 2 * sizeof(TestKeyframe));
  int32_t count = 0;
  memcpy(&count, seen.data(), sizeof(count));
  EXPECT_EQ(count, 2);
  TestKeyframe second{};
  // Skips the 4 bytes of the count and one record of 32, so the second record starts at byte 36.
  memcpy(&second, seen.data() + sizeof(int32_t) + sizeof(TestKeyframe), sizeof(second));
  EXPECT_EQ(second.time, 300) << "the records follow the count in copy order";

  const std::vector<uint8_t> valid = ValidBlock(3, KeyframeClipboard_WriteCounted);
  // An exact size can be asked for here, as ValidBlock takes its length from the stream: 4 + 3 *
  // 32 = 100 bytes.
  ASSERT_EQ(valid.size(), sizeof(int32_t) + 3 * sizeof(TestKeyframe));
  // Seeded damage: cut short, the count raised past the records, the count negative.
  ExpectSeededDamageRefused(valid, [](uint32_t seed, std::mt19937& random, std::vector<uint8_t>& bytes) {
    // 0 means that the count is left alone. The cut case needs this, since fewer than 4 bytes may
    // remain and writing a count would run past them. The other cases give 4 to 1003 or -1 to
    // -1000.
    int32_t damaged = 0;
    switch (seed % 3) {
      case 0: bytes.resize(random() % bytes.size()); break;
      case 1: damaged = 4 + static_cast<int32_t>(random() % 1000); break;
      default: damaged = -1 - static_cast<int32_t>(random() % 1000); break;
    }
    if (damaged) memcpy(bytes.data(), &damaged, sizeof(damaged));
  });
}

TEST_F(KeyframeStripTest, TheMenuSetsInterpolationAndEnablesByTheSelection) {
  Select({});
  KeyframeMenuState none = KeyframeStrip_MenuState(&strip, FALSE);
  EXPECT_FALSE(none.cut || none.copy || none.remove || none.interpolation);
  Select({0, 2});
  // The checked entry follows the focused keyframe: index 2 is slow while index 0, also selected,
  // is linear.
  strip.focusKeyframe = 2;
  source.row[2].interpolation = kKeyframeSlow;
  KeyframeMenuState some = KeyframeStrip_MenuState(&strip, TRUE);
  EXPECT_TRUE(some.cut && some.copy && some.remove && some.interpolation);
  EXPECT_EQ(some.checkedInterpolation, kKeyframeSlow);
  const std::vector<TestKeyframe> before = source.row;
  // The command is the menu's base number plus the interpolation type. It applies to both selected
  // keyframes and leaves index 1 as it was.
  EXPECT_EQ(KeyframeStrip_OnMenuCommand(&strip, kCmdKeyframeMenuLinear + kKeyframeFast), 0);
  EXPECT_EQ(source.row[0].interpolation, kKeyframeFast);
  EXPECT_EQ(source.row[1].interpolation, kKeyframeLinear);
  EXPECT_EQ(source.row[2].interpolation, kKeyframeFast);
  ExpectOneEdit(before);
  // One keyframe left: copy, but neither cut nor delete.
  source.row.resize(1);
  Select({0});
  KeyframeMenuState last = KeyframeStrip_MenuState(&strip, FALSE);
  EXPECT_TRUE(last.copy);
  EXPECT_FALSE(last.cut || last.remove);
}

TEST_F(KeyframeStripTest, MovingTheSelectionStopsAtTheSourceEdges) {
  struct Case {
    std::initializer_list<int> selected;
    int64_t offset;
    std::vector<int64_t> times;
  } cases[] = {
      {{0, 1}, -150, {0, 100, 300}},     // the earliest stops at 0
      {{1, 2}, 900, {100, 900, 1000}},   // the latest stops at the length
      {{0, 2}, 50, {150, 200, 350}},
  };
  for (const Case& c : cases) {
    source.row = {{100, 1, 0, 0, 0}, {200, 2, 0, 0, 0}, {300, 3, 0, 0, 0}};
    Select(c.selected);
    // The anchors are set to the fresh times before the move. Without this they would still be 0
    // from the literals above.
    KeyframeSource_CommitAnchors(&strip.desc);
    // The distance is the first time less the second, here just the offset. The limit holds for
    // the selection as a whole, so spacing is kept: -150 is cut to -100 for 100 and 200, and 900
    // to 700 for 200 and 300.
    KeyframeStrip_MoveSelected(&strip, 1000 + c.offset, 1000);
    EXPECT_EQ(Times(), c.times) << c.offset;
  }
}

TEST_F(KeyframeStripTest, StretchingPivotsOnTheFarEndAndStaysInsideTheSource) {
  struct Case {
    int64_t anchor, time;
    std::vector<int64_t> times;
  } cases[] = {
      {300, 500, {100, 300, 500}},    // around the first keyframe, twice as long
      {300, 5000, {100, 550, 999}},   // limited so that the last stays inside
      {100, 0, {0, 150, 300}},        // around the last keyframe
      {300, 300, {100, 200, 300}},
  };
  for (const Case& c : cases) {
    source.row = {{100, 1, 0, 0, 0}, {200, 2, 0, 0, 0}, {300, 3, 0, 0, 0}};
    Select({0, 1, 2});
    KeyframeSource_CommitAnchors(&strip.desc);
    // Here the time comes before the anchor, the other way round from the struct. Dragging 300 to
    // 500 about 100 doubles the distances, so 200 goes to 300. Dragging to 5000 stops at 999, a
    // factor of 899 / 200, which puts 200 at 549.5, rounded to 550. Dragging 100 to 0 about 300
    // gives the factor 1.5 and puts 200 at 150.
    KeyframeStrip_ScaleSelected(&strip, c.time, c.anchor);
    EXPECT_EQ(Times(), c.times) << c.anchor << " to " << c.time;
  }
}

TEST_F(KeyframeStripTest, AreaKeysNudgeAddAndDeleteAsOneEditEach) {
  Select({1});
  std::vector<TestKeyframe> before = source.row;
  // The last two arguments are the plain step and the step with Ctrl: 200 + 7 = 207 here, 200 - 33
  // = 167 below.
  EXPECT_EQ(KeyframeStrip_AreaKey(&strip, VK_NUMPAD6, FALSE, 7, 33), 1);
  EXPECT_EQ(Times(), (std::vector<int64_t>{100, 207, 300}));
  ExpectOneEdit(before);
  source.begins = source.ends = source.changedEnds = 0;
  EXPECT_EQ(KeyframeStrip_AreaKey(&strip, VK_NUMPAD4, TRUE, 7, 33), 1);  // a frame with Ctrl
  EXPECT_EQ(Times(), (std::vector<int64_t>{100, 167, 300}));  // from 200 again: the undo took the first nudge back
  // No undo ran after the second nudge, so the time is put back by hand before the next key is
  // tried.
  source.row[1].time = 200;
  source.begins = source.ends = source.changedEnds = 0;
  strip.cursor = 600;
  before = source.row;
  EXPECT_EQ(KeyframeStrip_AreaKey(&strip, VK_INSERT, FALSE, 7, 33), 1);
  EXPECT_EQ(Times(), (std::vector<int64_t>{100, 200, 300, 600}));
  ExpectOneEdit(before);
  // The one-edit check has undone the insert, so 300 is the last keyframe again.
  strip.cursor = 250;
  EXPECT_EQ(KeyframeStrip_AreaKey(&strip, VK_END, TRUE, 7, 33), 1);
  EXPECT_EQ(strip.cursor, 300) << "Ctrl+End before the last keyframe goes to it";
  // 0 reports a key that was not handled; the keys above return 1.
  EXPECT_EQ(KeyframeStrip_AreaKey(&strip, 'Q', FALSE, 7, 33), 0);
}

TEST_F(KeyframeStripTest, KeyframeMarksShowTheirTypeAndSelection) {
  constexpr int kWidth = 240, kHeight = 40, kMark = 13;
  BITMAPINFO info{};
  // The negative height makes the bitmap top-down, so pixel (x, y) lies at y * kWidth + x. At 32
  // bits a pixel the rows have no padding.
  info.bmiHeader = {sizeof(info.bmiHeader), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all = {0, 0, kWidth, kHeight};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  // The marks are centred 36 pixels apart at y = 20, and the odd types are drawn selected.
  for (int type = kKeyframeLinear; type <= kKeyframeSharp; ++type)
    KeyframeStrip_DrawKeyframe(dc, 12 + 36 * type, 20, kMark, kMark, type, type % 2, type == kKeyframeSharp, FALSE);
  // GDI may hold drawing calls back in a batch, so they are flushed before the pixels are read
  // straight from memory.
  GdiFlush();
  const auto* pixels = static_cast<const uint32_t*>(bits);
  auto at = [&](int x, int y) {
    const uint32_t p = pixels[y * kWidth + x];
    // A pixel of the bitmap has red in its high colour byte while a COLORREF has it in the low
    // one, so the channels are repacked before comparing.
    return RGB((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff);
  };
  for (int type = kKeyframeLinear; type <= kKeyframeSharp; ++type) {
    const int x = 12 + 36 * type;
    // Selected marks are white at the centre; the rest show the type's colour, also beside the centre.
    EXPECT_EQ(at(x, 20), type % 2 ? RGB(255, 255, 255) : Keyframe_InterpolationColour(type)) << type;
    // Four pixels left of the centre a selected mark still shows its type's colour, so white is
    // limited to the middle.
    EXPECT_EQ(at(x - 4, 20), Keyframe_InterpolationColour(type)) << type;
    EXPECT_NE(at(x, 20 + kMark / 2 + 6), at(x, 20)) << type;
  }
  // The stacked mark has its extra lines below the lower edges.
  EXPECT_NE(at(12 + 36 * kKeyframeSharp, 20 + kMark / 2 + 2), at(12 + 36 * kKeyframeSmooth, 20 + kMark / 2 + 2));
  wchar_t path[MAX_PATH];
  // The picture is written only when the variable is set; the call returns 0 otherwise and the
  // test leaves no file.
  if (GetEnvironmentVariableW(L"TAVRO_TIMELINE_SHOT", path, MAX_PATH)) {
    const std::wstring name = std::wstring(path) + L"-keyframes.bmp";
    BITMAPFILEHEADER header{};
    header.bfType = 0x4D42;
    // The pixels follow the two headers directly: 14 + 40 = 54 bytes, and 54 + 240 * 40 * 4 =
    // 38454 for the whole file.
    header.bfOffBits = sizeof(header) + sizeof(info.bmiHeader);
    header.bfSize = header.bfOffBits + kWidth * kHeight * 4;
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, &header, sizeof(header), &written, nullptr);
    WriteFile(file, &info.bmiHeader, sizeof(info.bmiHeader), &written, nullptr);
    WriteFile(file, bits, kWidth * kHeight * 4, &written, nullptr);
    CloseHandle(file);
  }
  // The old bitmap goes back in first, because a bitmap still selected into a device context
  // cannot be deleted.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

}  // namespace

