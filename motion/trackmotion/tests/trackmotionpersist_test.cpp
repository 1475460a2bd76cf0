/*
 * Checks that motion sets survive storing and loading, and that short, oversized or unusable
 * stored values are defaulted, repaired or refused. The tests for damaged input serialise a set
 * with Persist, overwrite bytes at a known offset and pass the result to Load. Those offsets rest
 * on one layout: a 36-byte header, then for each of three rows a 4-byte count and its
 * length-prefixed records, 220 bytes for Position and 216 for shadow and glow. A change to the
 * stored format has to be carried through the literal offsets. Loaded sets own their lists, so
 * they go through TrackMotion_Free before the variable is reused.
 */
#include "motion/trackmotion/trackmotionpersist.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "framework/recordrepairs.h"
#include "kernel/vocabulary/results.h"
#include "model/tests/mutation.h"
#include "model/tests/readlimits.h"
#include "model/tests/streamtestutil.h"
#include "motion/trackmotion/tests/trackmotionfixture.h"

namespace {

class TrackMotionPersistTest : public TrackMotionFixture {
 protected:
  std::vector<uint8_t> Persist(const TrackMotionData* set) {
    MemoryStream s;
    EXPECT_EQ(TrackMotion_Persist(set, s.get()), S_OK);
    return s.Bytes();
  }
  static TrackMotionKeyframe* PositionOf(TrackMotionData* set, int i) {
    return QzList_Item<TrackMotionKeyframe>(set->rows[0], i);
  }
  // Each call wraps the bytes in a new stream, so reading starts at the beginning whatever an
  // earlier load consumed.
  HRESULT Load(const std::vector<uint8_t>& bytes, TrackMotionData* into) {
    MemoryStream s(bytes);
    return TrackMotion_Load(s.get(), into, track_.get());
  }
  // A set with random keyframes in every row; every stored field differs from its default.
  void Randomise(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-3, 3);
    Make(seed % 2 ? TRUE : FALSE, 1.5);
    set_.flags |= kTrackMotionShadowOn | (seed % 3 ? static_cast<uint32_t>(kTrackMotionGlowOn) : 0u);
    // Ranges from 2 to 101, which keeps it apart from the 1 of a fresh set and from 0, which loads
    // as 1.
    set_.revision = static_cast<int32_t>(rng() % 100 + 2);
    set_.cursor = rng();
    set_.selectedRow = static_cast<int32_t>(rng() % 3);
    for (int row = 0; row < 3; ++row) {
      const int extra = static_cast<int>(rng() % 4);
      // The bands 1000-1499, 2000-2499 and 3000-3499 do not overlap and lie after the keyframe at
      // 0, so insertions append in order and a row ends with one to four keyframes.
      for (int i = 0; i < extra; ++i) TrackMotion_InsertKeyframe(&set_, row, 1000 * (i + 1) + rng() % 500, TRUE);
      for (int i = 0; i < Count(row); ++i) {
        auto* k = QzList_Item<TrackMotionKeyframeHead>(set_.rows[row], i);
        k->curve = static_cast<int32_t>(rng() % 6);
        k->smoothness = d(rng);
        // Treats the box as 20 consecutive doubles from centreOffset.x on, the same 160 bytes the
        // round-trip test compares. A change to the box's members has to be followed in both
        // places.
        double* v = &k->box.centreOffset.x;
        for (int j = 0; j < 20; ++j) v[j] = d(rng);
        if (row == 0) {
          auto* p = Position(i);
          p->extras.mode = rng() % 8;
          for (double& x : p->extras.vector) x = d(rng);
          p->extras.last = d(rng);
        } else {
          auto* f = Fx(row, i);
          for (float& c : f->fx.colour) c = static_cast<float>(d(rng));
          f->fx.blur = d(rng), f->fx.intensity = d(rng);
        }
      }
    }
  }
};

TEST_F(TrackMotionPersistTest, RoundTripsByteForByteForASeedTable) {
  // The table has odd and even seeds, and 3, 6 and 99 are multiples of three that leave the glow
  // flag off.
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 17u, 99u}) {
    Randomise(seed);
    const std::vector<uint8_t> bytes = Persist(&set_);
    // 36 header bytes plus three 4-byte row counts. With one keyframe in each row the total is 48
    // + 220 + 216 + 216 = 700.
    size_t expected = 36 + 12;
    for (int row = 0; row < 3; ++row) expected += Count(row) * (row ? 216u : 220u);
    EXPECT_EQ(bytes.size(), expected) << seed;
    TrackMotionData loaded{};
    ASSERT_EQ(Load(bytes, &loaded), S_OK) << seed;
    // Equal bytes alone would not reveal a field that writer and reader both drop, so flags,
    // selected row and boxes are also compared in memory.
    EXPECT_EQ(Persist(&loaded), bytes) << seed;
    EXPECT_EQ(loaded.flags, set_.flags) << seed;
    EXPECT_EQ(loaded.selectedRow, set_.selectedRow) << seed;
    for (int row = 0; row < 3; ++row) {
      ASSERT_EQ(loaded.rows[row]->count, Count(row)) << seed;
      for (int i = 0; i < Count(row); ++i)
        EXPECT_EQ(std::memcmp(&QzList_Item<TrackMotionKeyframeHead>(loaded.rows[row], i)->box,
                              &QzList_Item<TrackMotionKeyframeHead>(set_.rows[row], i)->box, 160),
                  0)
            << seed << " " << row << " " << i;
    }
    TrackMotion_Free(&loaded);
    // Randomise builds another set in set_ on the next pass, so the lists of this one are released
    // first.
    TrackMotion_Free(&set_);
  }
}

TEST_F(TrackMotionPersistTest, LayoutOfTheHeaderAndAPositionRecord) {
  Make(FALSE, 1.25);
  set_.revision = 7;
  Position(0)->time = 0x0102030405060708LL;
  Position(0)->curve = 4;
  Position(0)->smoothness = 0.5;
  const std::vector<uint8_t> b = Persist(&set_);
  // The second argument only supplies the type to read. memcpy is used because stored fields are
  // packed: the aspect, a double, sits at offset 20, which is not a multiple of 8.
  auto at = [&](size_t offset, auto value) {
    decltype(value) v;
    std::memcpy(&v, &b[offset], sizeof(v));
    return v;
  };
  EXPECT_EQ(at(0, uint32_t{}), 36u);
  EXPECT_EQ(at(4, uint32_t{}), kTrackMotionPresent);
  EXPECT_EQ(at(8, int32_t{}), 7);
  EXPECT_EQ(at(20, double{}), 1.25);
  EXPECT_EQ(at(28, uint32_t{}), 3u);
  EXPECT_EQ(at(36, uint32_t{}), 1u);  // row 0 count
  // The length counts its own four bytes: 4 length + 4 curve + 8 time + 160 box + 8 smoothness + 4
  // mode + 24 vector + 8 last = 220.
  EXPECT_EQ(at(40, uint32_t{}), 220u);
  EXPECT_EQ(at(44, int32_t{}), 4);
  EXPECT_EQ(at(48, int64_t{}), 0x0102030405060708LL);
  EXPECT_EQ(at(40 + 16 + 64, double{}), 1.0);  // size x
  EXPECT_EQ(at(40 + 176, double{}), 0.5);      // smoothness
  EXPECT_EQ(at(40 + 188 + 16, double{}), -1.0);
  EXPECT_EQ(at(40 + 212, double{}), 1.0);
}

TEST_F(TrackMotionPersistTest, ShortHeadersAndRecordsTakeDefaults) {
  Make();
  set_.selectedRow = 2;
  set_.revision = 0;
  std::vector<uint8_t> b = Persist(&set_);
  // Header of 28 bytes: no row count (3) and no selected row.
  std::vector<uint8_t> shortHeader = b;
  const uint32_t h28 = 28;
  std::memcpy(&shortHeader[0], &h28, 4);
  // Dropping bytes 28 to 35 moves the first row count to offset 28, so the reader has to find the
  // rows by the stored header length and not by a fixed 36.
  shortHeader.erase(shortHeader.begin() + 28, shortHeader.begin() + 36);
  TrackMotionData loaded{};
  ASSERT_EQ(Load(shortHeader, &loaded), S_OK);
  EXPECT_EQ(loaded.selectedRow, 0);
  EXPECT_EQ(loaded.revision, 1);
  EXPECT_EQ(Persist(&loaded).size(), b.size());
  TrackMotion_Free(&loaded);

  // One stored row: rows 1 and 2 get a default keyframe each.
  std::vector<uint8_t> oneRow(b.begin(), b.begin() + 36 + 4 + 220);
  const uint32_t one = 1;
  std::memcpy(&oneRow[28], &one, 4);
  ASSERT_EQ(Load(oneRow, &loaded), S_OK);
  ASSERT_EQ(loaded.rows[1]->count, 1);
  ASSERT_EQ(loaded.rows[2]->count, 1);
  // 1.05 is the glow row's own default width, so the filled-in keyframe must be built for its row.
  EXPECT_DOUBLE_EQ(QzList_Item<TrackMotionFxKeyframe>(loaded.rows[2], 0)->box.size.x, 1.05);
  TrackMotion_Free(&loaded);

  // A shadow record of 192 bytes: blur, intensity and smoothness default.
  const size_t shadowAt = 36 + 4 + 220 + 4;
  // shadowAt is 264: the header, row 0's count and single record, then row 1's count.
  std::vector<uint8_t> shortShadow(b.begin(), b.begin() + shadowAt);
  std::vector<uint8_t> record(b.begin() + shadowAt, b.begin() + shadowAt + 192);
  const uint32_t l192 = 192;
  std::memcpy(&record[0], &l192, 4);
  const double blur = 0.7;
  std::memcpy(&record[192 - 8], &blur, 8);  // lies beyond: must not be read
  shortShadow.insert(shortShadow.end(), record.begin(), record.end());
  // The rest of the payload, from byte 480 of the intact one, follows the shortened record
  // directly. It is only found if the reader advances by the stored 192 and not by 216.
  shortShadow.insert(shortShadow.end(), b.begin() + shadowAt + 216, b.end());
  ASSERT_EQ(Load(shortShadow, &loaded), S_OK);
  const auto* shadow = QzList_Item<TrackMotionFxKeyframe>(loaded.rows[1], 0);
  EXPECT_DOUBLE_EQ(shadow->fx.blur, 0.05);
  EXPECT_DOUBLE_EQ(shadow->fx.intensity, 0.0);
  EXPECT_DOUBLE_EQ(shadow->smoothness, 1.0);
  TrackMotion_Free(&loaded);
}

TEST_F(TrackMotionPersistTest, MalformedPayloadsAreRefused) {
  Make();
  const std::vector<uint8_t> b = Persist(&set_);
  struct Case {
    const char* name;
    size_t offset;
    uint32_t value;
  } cases[] = {{"record length 224 in row 1", 36 + 4 + 220 + 4, 224},
               {"record length 2", 36 + 4, 2},
               {"header length 40", 0, 40},
               {"header length 2", 0, 2},
               {"row count 4", 28, 4}};
  // Stored lengths may be shorter than the reader knows but not longer: 224 exceeds the 216 of a
  // shadow record, 40 the 36 of the header, and 4 the three rows. A length of 2 does not even
  // cover its own 4-byte field.
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = b;
    std::memcpy(&bad[c.offset], &c.value, 4);
    TrackMotionData loaded{};
    EXPECT_EQ(Load(bad, &loaded), QZ_E_NOTPROJECTFILE) << c.name;
    TrackMotion_Free(&loaded);
  }
  TrackMotionData loaded{};
  // 100 bytes end inside row 0's record, which spans bytes 40 to 259.
  EXPECT_EQ(Load(std::vector<uint8_t>(b.begin(), b.begin() + 100), &loaded), QZ_E_NOTPROJECTFILE);
  TrackMotion_Free(&loaded);
  MemoryStream s;
  EXPECT_EQ(TrackMotion_WriteKeyframes(s.get(), set_.rows[0], 0, 0, 0), E_INVALIDARG);
}

TEST_F(TrackMotionPersistTest, ClipboardRecordsRoundTripIntoAList) {
  Make();
  TrackMotion_InsertKeyframe(&set_, 2, 300, FALSE);
  Fx(2, 1)->fx.intensity = 0.4;
  Fx(2, 1)->flags = kTrackMotionKeySelected;
  MemoryStream s;
  ASSERT_EQ(TrackMotion_WriteKeyframes(s.get(), set_.rows[2], 2, 1, 1), S_OK);
  s.Rewind();
  tQZLIST* list = nullptr;
  ASSERT_EQ(QzList_CreateExZ(&list, TrackMotion_RowItemSize(2), -1, -1, 0, nullptr, nullptr, nullptr), S_OK);
  ASSERT_EQ(TrackMotion_ReadKeyframes(list, 2, s.get(), 1), S_OK);
  ASSERT_EQ(list->count, 1);
  // Time 300 shows that the keyframe at index 1 was transferred and not the one at 0.
  EXPECT_EQ(QzList_Item<TrackMotionFxKeyframe>(list, 0)->time, 300);
  EXPECT_DOUBLE_EQ(QzList_Item<TrackMotionFxKeyframe>(list, 0)->fx.intensity, 0.4);
  EXPECT_EQ(QzList_Item<TrackMotionFxKeyframe>(list, 0)->flags, 0u);  // flags are not stored
  QzList_Destroy(list);
}

// Every stored size is held against what the stream holds: the header length,
// a row's keyframe count and a record length, each set to 0, 1, the bytes
// that remain plus one and 0xFFFFFFFF.
TEST_F(TrackMotionPersistTest, StoredSizesAreHeldAgainstTheBytesThatRemain) {
  Make();
  const std::vector<uint8_t> b = Persist(&set_);
  const size_t countAt = 36, recordAt = 40;
  struct Field {
    const char* name;
    size_t offset;
  } fields[] = {{"header length", 0}, {"row 0 count", countAt}, {"row 0 record length", recordAt}};
  for (const Field& f : fields) {
    // Bytes left after the field itself. For the 700-byte payload that is 696, 660 and 656, so the
    // values tried are 697, 661 and 657, each one too many.
    const uint32_t remaining = static_cast<uint32_t>(b.size() - f.offset - 4);
    for (uint32_t value : {0u, 1u, remaining + 1, 0xFFFFFFFFu}) {
      SCOPED_TRACE(std::string(f.name) + " " + std::to_string(value));
      std::vector<uint8_t> bad = b;
      std::memcpy(&bad[f.offset], &value, 4);
      TrackMotionData loaded{};
      // The intact set holds one keyframe a row: a count of 1 is the stored one.
      const HRESULT expected = f.offset == countAt && value == 1 ? S_OK : QZ_E_NOTPROJECTFILE;
      EXPECT_EQ(Load(bad, &loaded), expected);
      TrackMotion_Free(&loaded);
    }
  }
}

// Values no edit can make: an aspect that is not a positive finite number
// and a keyframe with a number that is not finite take their defaults, and
// the read is counted as repaired.
TEST_F(TrackMotionPersistTest, ImpossibleAspectsAndValuesTakeTheirDefaults) {
  Make();
  const std::vector<uint8_t> b = Persist(&set_);
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // Negative zero compares equal to zero and so is not positive either; infinity is positive and
  // is caught only by a finiteness check.
  for (double aspect : {nan, 0.0, -0.0, -1.5, inf}) {
    SCOPED_TRACE(aspect);
    std::vector<uint8_t> bad = b;
    std::memcpy(&bad[20], &aspect, 8);
    // The repair counter runs on across loads, so only the difference belongs to this one.
    const int before = RecordRepairs_Count();
    TrackMotionData loaded{};
    ASSERT_EQ(Load(bad, &loaded), S_OK);
    EXPECT_EQ(loaded.aspect, 1.0);
    EXPECT_EQ(RecordRepairs_Count() - before, 1);
    TrackMotion_Free(&loaded);
  }
  // Offsets 120, 216 and 236 are size.x, smoothness and vector[1] of row 0's record. One bad
  // number costs the whole record its values, not just the field concerned.
  for (size_t at : {size_t(40 + 16 + 64), size_t(40 + 176), size_t(40 + 188 + 8)}) {
    SCOPED_TRACE(at);
    std::vector<uint8_t> bad = b;
    std::memcpy(&bad[at], &nan, 8);
    const int before = RecordRepairs_Count();
    TrackMotionData loaded{};
    ASSERT_EQ(Load(bad, &loaded), S_OK);
    EXPECT_EQ(RecordRepairs_Count() - before, 1);
    // The repaired record is the reader's default record at the stored time.
    ASSERT_EQ(loaded.rows[0]->count, 1);
    const auto* k = PositionOf(&loaded, 0);
    EXPECT_EQ(k->box.size.x, 1.0);
    EXPECT_EQ(k->smoothness, 1.0);
    EXPECT_EQ(k->extras.vector[2], -1.0);
    EXPECT_EQ(k->time, 0);
    TrackMotion_Free(&loaded);
  }
}

// Seeded mutations of a real payload: every one is refused or loads into a
// set whose numbers are all usable, which stores, loads and stores again to
// the same bytes.
TEST_F(TrackMotionPersistTest, MutatedPayloadsAreRefusedOrLoadToAStableForm) {
  Randomise(7);
  const std::vector<uint8_t> real = Persist(&set_);
#ifdef TAVRO_LONG_SEED_TABLES
  const unsigned seeds = 20000;
#else
  const unsigned seeds = 600;
#endif
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    const std::vector<uint8_t> bytes = test_mutation::Mutate(real, seed);
    TrackMotionData loaded{};
    HRESULT hr = E_FAIL;
    const test_mutation::ReadCost cost = test_mutation::MeasureRead([&] { hr = Load(bytes, &loaded); });
    EXPECT_TRUE(test_mutation::WithinReadLimits(cost, bytes.size())) << "seed " << seed;
    if (SUCCEEDED(hr)) {
      EXPECT_TRUE(std::isfinite(loaded.aspect) && loaded.aspect > 0) << "seed " << seed;
      // The load may have replaced values by defaults, so stability is measured from this first
      // re-store and not from the mutated bytes.
      const std::vector<uint8_t> first = Persist(&loaded);
      TrackMotionData again{};
      ASSERT_EQ(Load(first, &again), S_OK) << "seed " << seed;
      EXPECT_EQ(Persist(&again), first) << "seed " << seed;
      TrackMotion_Free(&again);
    }
    TrackMotion_Free(&loaded);
    // Stops at the first failing seed, so one fault is not reported for hundreds of seeds.
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
