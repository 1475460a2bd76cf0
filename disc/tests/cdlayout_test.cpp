// The CD layout's numbering, frames and pregap rule, as one table of lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/text/qzerrortext.h"
#include "model/core/cdlayout.h"

namespace {

constexpr int64_t kSecond = 10000000;

// One marker of a test list, in 100 ns units: a track with a length, or an index point when
// `index` is set.
struct Entry {
  int64_t position, length;
  bool index;
};

// A list of entries (tracks are regions; index markers carry CD data that says so).
class Layout {
 public:
  // Builds the marker list in two passes. Growing markers_ can move its elements, so their
  // addresses are taken only once it is complete. The list ends up pointing into this object's own
  // vectors, and a copy of a Layout would still point at the original's markers.
  explicit Layout(const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
      _qzmarker m{};
      m.position = e.position;
      m.length = e.length;
      m.flags = static_cast<uint16_t>(e.index ? 0u : uint32_t(QZMARKER_F_REGION));
      if (e.index) {
        m.tag = QZMARKER_TAG_CDTRACK;
        // The index markers of a layout share this one block, as they need nothing from it but its
        // flag.
        m.extra = &indexData_;
      }
      markers_.push_back(m);
    }
    for (_qzmarker& m : markers_) pointers_.push_back(&m);
    list_ = tQZLIST{static_cast<int32_t>(pointers_.size()), static_cast<int32_t>(sizeof(_qzmarker*)), pointers_.data()};
  }
  const tQZLIST* List() const { return &list_; }
  // The sector check moves markers in place and needs this form. At() then shows the moved values,
  // since both reach the same markers.
  tQZLIST* List() { return &list_; }
  const _qzmarker* At(size_t i) const { return pointers_[i]; }

 private:
  QZCDTRACKEXTRA indexData_{kCdDataIndexMarker, {}, 0};
  std::vector<_qzmarker> markers_;
  std::vector<_qzmarker*> pointers_;
  tQZLIST list_{};
};

// `asked` is the position in `entries` of the entry to number, tracks and index points alike.
// `track` and `index` are the expected results, with -1 for a number that can't be given.
struct NumberCase {
  const char* name;
  std::vector<Entry> entries;
  int32_t firstTrack;
  size_t asked;
  int track, index;
};

// `count` tracks of five seconds each, one after the other from 0.
std::vector<Entry> FiveSecondTracks(int count) {
  std::vector<Entry> entries;
  for (int i = 0; i < count; ++i) entries.push_back({i * 5 * kSecond, 5 * kSecond, false});
  return entries;
}

// Index numbers start at 2, as 1 is the track's own start. Markers at 10 s and 1000 units later
// (0.1 ms) share frame 750: the second gets -1, and the next one, at 20 s, is index 3 and not 4.
// With numbering from 5, entry 94 is track 99. Entry 95 would be 100, so its track is -1, yet its
// index stays 1.
const NumberCase kNumberCases[] = {
    {"FirstTrack", {{0, 60 * kSecond, false}, {60 * kSecond, 60 * kSecond, false}}, 1, 0, 1, 1},
    {"SecondTrack", {{0, 60 * kSecond, false}, {60 * kSecond, 60 * kSecond, false}}, 1, 1, 2, 1},
    {"IndexInsideItsTrack", {{0, 60 * kSecond, false}, {10 * kSecond, 0, true}}, 1, 1, 1, 2},
    {"ASecondIndexOnTheSameFrameIsInvalid",
     {{0, 60 * kSecond, false}, {10 * kSecond, 0, true}, {10 * kSecond + 1000, 0, true}}, 1, 2, -1, -1},
    {"TwoIndicesOnOneFrameCountOnce",
     {{0, 60 * kSecond, false}, {10 * kSecond, 0, true}, {10 * kSecond + 1000, 0, true}, {20 * kSecond, 0, true}},
     1, 3, 1, 3},
    {"IndexOnTheTrackStartFrame", {{0, 60 * kSecond, false}, {1000, 0, true}}, 1, 1, -1, -1},
    {"IndexOnTheTrackEndFrame", {{0, 60 * kSecond, false}, {60 * kSecond, 0, true}}, 1, 1, -1, -1},
    {"IndexBeforeEveryTrack", {{kSecond, 0, true}, {10 * kSecond, 60 * kSecond, false}}, 1, 0, -1, -1},
    {"NumberingFromFive", {{0, 60 * kSecond, false}, {60 * kSecond, 60 * kSecond, false}}, 5, 1, 6, 1},
    {"TheFirstTrackFromFiveIsFive", {{0, 60 * kSecond, false}, {60 * kSecond, 60 * kSecond, false}}, 5, 0, 5, 1},
    {"TheNinetyFifthTrackFromFiveIs99", FiveSecondTracks(96), 5, 94, 99, 1},
    {"TheNinetySixthTrackFromFiveWouldBe100AndIsOutOfRange", FiveSecondTracks(96), 5, 95, -1, 1},
};

class CdLayoutNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(CdLayoutNumbers, NumberTheEntry) {
  const NumberCase& c = GetParam();
  const Layout layout(c.entries);
  // No case expects 0, so a result the call fails to write shows up as a mismatch.
  int track = 0, index = 0;
  CdLayout_Number(layout.List(), c.firstTrack, layout.At(c.asked), &track, &index);
  EXPECT_EQ(track, c.track);
  EXPECT_EQ(index, c.index);
}

// The case's name becomes part of the test's name, so it has to be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Cases, CdLayoutNumbers, ::testing::ValuesIn(kNumberCases),
                         [](const ::testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

TEST(CdLayoutNumbers, TheNinetySixthTrackFromFiveIsOutOfRange) {
  std::vector<Entry> entries;
  for (int i = 0; i < 96; ++i) entries.push_back({i * 5 * kSecond, 5 * kSecond, false});
  const Layout layout(entries);
  int track = 0, index = 0;
  CdLayout_Number(layout.List(), 5, layout.At(94), &track, &index);
  EXPECT_EQ(track, 99);
  CdLayout_Number(layout.List(), 5, layout.At(95), &track, &index);
  EXPECT_EQ(track, -1);
  // With no entry given, the track result is the count and not a track number: 96 tracks give 96,
  // with no upper limit of 99 applied.
  CdLayout_Number(layout.List(), 1, nullptr, &track, &index);
  EXPECT_EQ(track, 96) << "no entry asked: the number of tracks";
}

// The shortfall is what the first track's start lacks to 2 s: a start at 0.5 s lacks 1.5 s, or
// 15000000 units. A start at 3 s gives 0 and not a negative value, and so does a list with no
// tracks. An index marker ahead of the first track doesn't upset the result.
TEST(CdLayoutPregap, TheFirstTrackNeedsTwoSeconds) {
  struct Case {
    std::vector<Entry> entries;
    int64_t shortfall;
  } cases[] = {
      {{{0, 4 * kSecond, false}}, 2 * kSecond},
      {{{kSecond / 2, 4 * kSecond, false}}, 15000000},
      {{{3 * kSecond, 4 * kSecond, false}}, 0},
      {{{kSecond, 0, true}, {kSecond, 4 * kSecond, false}}, kSecond},
      {{}, 0},
  };
  for (const Case& c : cases) {
    const Layout layout(c.entries);
    EXPECT_EQ(CdLayout_PregapShortfall(layout.List()), c.shortfall);
  }
}

TEST(CdLayoutFrames, FramesAndSamplesOfTimes) {
  EXPECT_EQ(CdLayout_FrameOf(0), 0);
  EXPECT_EQ(CdLayout_FrameOf(kSecond), 75);
  EXPECT_EQ(CdLayout_FrameOf(kSecond - 1), 75) << "a hair below a frame counts as the frame";
  // 2000 units are 0.2 ms, already too far below frame 75 to be counted as it. The tolerance only
  // absorbs the rounding of times that can't hit a frame exactly.
  EXPECT_EQ(CdLayout_FrameOf(kSecond - 2000), 74);
  // A sector boundary moved by one unit still converts to its sample.
  EXPECT_EQ(CdLayout_TimeToSamples(2 * kSecond + 1), 88200);
  // The division gives 133333 units, a third of a unit short of a frame, or 587.9985 samples.
  // Cutting that off would give 587, so the conversion has to round.
  EXPECT_EQ(CdLayout_TimeToSamples(kSecond / 75), 588);
}

}  // namespace

namespace {

// A time `samples` 44.1 kHz samples in (rounded as the check rounds).
int64_t AtSamples(int64_t samples) { return (samples * kSecond + kCdSampleRate / 2) / kCdSampleRate; }

// The sector check of each entry's position and length: off a sector it is
// reported by entry number and remainder and, when fixing, moved to the
// nearest boundary (a tie up) one unit past it; the length on its own.
TEST(CdLayoutSectors, EntriesOffASectorAreReportedAndMovedToTheNearestBoundary) {
  // The remainder is taken in samples, 588 to a sector. At 300 past sector 10 the next boundary is
  // only 288 away, so the entry moves up to 11. At 5 past it moves back to 10, and 294 is exactly
  // half. The expected positions are samples, because the extra unit added to a moved position
  // disappears in that conversion.
  struct Case {
    const char* name;
    int64_t position, length;
    int64_t fixedPositionSamples, fixedLengthSamples;
    std::vector<std::wstring> lines;
  } const cases[] = {
      {"on sectors", AtSamples(588 * 10), AtSamples(588 * 3), 588 * 10, 588 * 3, {}},
      {"one sample past a sector", AtSamples(588 * 10 + 1), 0, 588 * 10, 0, {L"Track Marker 1, start cCellMod = 1"}},
      {"start just past a sector", AtSamples(588 * 10 + 5), 0, 588 * 10, 0, {L"Track Marker 1, start cCellMod = 5"}},
      {"start past the middle", AtSamples(588 * 10 + 300), 0, 588 * 11, 0,
       {L"Track Marker 1, start cCellMod = 300"}},
      {"a tie goes up", AtSamples(588 * 10 + 294), 0, 588 * 11, 0, {L"Track Marker 1, start cCellMod = 294"}},
      {"the length on its own", AtSamples(588 * 2), AtSamples(588 * 4 + 100), 588 * 2, 588 * 4,
       {L"Track Marker 1, length cCellMod = 100"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Layout layout({{c.position, c.length, false}});
    QzErrorHandler_DetailsInit();
    // The first flag asks for fixing, the second for reporting. The result tells whether the
    // entries were aligned when the call began, so the fixing call below also returns false for an
    // entry it has just moved.
    EXPECT_EQ(CdLayout_CheckSectorAlignment(layout.List(), false, true), c.lines.empty());
    EXPECT_EQ(QzErrorHandler_DetailsTake(), c.lines);
    EXPECT_EQ(layout.At(0)->position, c.position) << "only reported";
    EXPECT_EQ(CdLayout_CheckSectorAlignment(layout.List(), true, false), c.lines.empty());
    // Taking the lines above emptied the collection, so any line counted here would come from the
    // fixing call.
    EXPECT_EQ(QzErrorHandler_DetailsCount(), 0) << "fixed without a report";
    EXPECT_EQ(CdLayout_TimeToSamples(layout.At(0)->position), c.fixedPositionSamples);
    EXPECT_EQ(CdLayout_TimeToSamples(layout.At(0)->length), c.fixedLengthSamples);
    EXPECT_TRUE(CdLayout_CheckSectorAlignment(layout.List(), false, false)) << "aligned once fixed";
  }
  // Entries are numbered from 1 in the lines.
  Layout two({{AtSamples(588), 0, false}, {AtSamples(588 * 5 + 1), 0, false}});
  QzErrorHandler_DetailsInit();
  EXPECT_FALSE(CdLayout_CheckSectorAlignment(two.List(), false, true));
  // The aligned first entry gives no line but still counts, so the second one is reported as 2.
  EXPECT_EQ(QzErrorHandler_DetailsTake(), (std::vector<std::wstring>{L"Track Marker 2, start cCellMod = 1"}));
}

}  // namespace

namespace {

// Three frames are 400000 units, while a single frame is 133333.33. The cases build their times
// from this step so that they land on a frame exactly.
constexpr int64_t kThreeFrames = kSecond / 25;  // a whole number of units

// The CD time of a time: the number of the track that holds it and the
// distance from that track's start in minutes, seconds and CD frames.
TEST(CdLayoutTime, ATimeReadsAsItsTrackAndTheDistanceFromItsStart) {
  // Track 1 runs from 10 to 70 s with an index point at 30 s, and track 2 from 70 to 3770 s, long
  // enough for a distance of over an hour.
  const std::vector<Entry> disc = {{10 * kSecond, 60 * kSecond, false},
                                   {30 * kSecond, 0, true},
                                   {70 * kSecond, 3700 * kSecond, false}};
  // A minus sign marks a time before the first track, counted back from its start: 7 s is 3 s
  // ahead of 10 s. Unlike the frame numbers above, frames are cut off here, so one unit short of
  // three frames shows 02. Minutes wrap at the hour: 4000 - 70 = 3930 s is 1:05:30 and shows as
  // 05:30. With no tracks the number is 00 and the distance runs from 0.
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    int64_t time;
    const wchar_t* text;
  } const cases[] = {
      {"before the first track", disc, 7 * kSecond, L"01-00:03:00"},
      {"on the first track's start", disc, 10 * kSecond, L"01+00:00:00"},
      {"frames of the first track", disc, 51 * kSecond + 2 * kThreeFrames, L"01+00:41:06"},
      {"an index leaves the count alone", disc, 40 * kSecond, L"01+00:30:00"},
      {"the first track's end is the second's start", disc, 70 * kSecond, L"02+00:00:00"},
      {"part of a frame is left out", disc, 70 * kSecond + kThreeFrames - 1, L"02+00:00:02"},
      {"whole hours are not shown", disc, 70 * kSecond + 3661 * kSecond, L"02+01:01:00"},
      {"after the last track: from its start", disc, 4000 * kSecond, L"02+05:30:00"},
      {"no tracks", {}, 2 * kSecond + 3 * kThreeFrames, L"00+00:02:09"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Layout layout(c.entries);
    wchar_t text[32] = {};
    const size_t bytes = CdLayout_FormatCdTime(layout.List(), c.time, text, 32);
    EXPECT_STREQ(text, c.text);
    // The returned size is in bytes and includes the terminator, whereas the capacity passed in
    // counts characters. The 11 characters of "01+00:00:00" give 24 bytes.
    EXPECT_EQ(bytes, (wcslen(c.text) + 1) * sizeof(wchar_t));
  }
  // Filled with x so that the terminator found in the last place must have been written by the
  // call. Time 0 lies before the first track, hence the minus sign in the part that fits.
  wchar_t small[4] = {L'x', L'x', L'x', L'x'};
  Layout one(disc);
  EXPECT_EQ(CdLayout_FormatCdTime(one.List(), 0, small, 4), 0u) << "no room";
  EXPECT_STREQ(small, L"01-") << "a short buffer holds what fits, terminated";
}

}  // namespace
