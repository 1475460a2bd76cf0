/*
 * Checks that envelope lists and single envelopes survive being written to a stream and read back,
 * and pins the byte format on the way. The tests fill a list with known values or build records by
 * hand as bytes, pass them through a memory stream, and compare fields, sizes, stream positions
 * and result codes. A stream that has just been written must be rewound before it is read; one
 * built from bytes is read from its start. Later tests feed truncated, malformed and randomly
 * damaged data, where a failed load must leave the target list as it was.
 */
#include "model/storage/envelopestream.h"

#include <gtest/gtest.h>

#include <random>

#include "kernel/vocabulary/results.h"
#include "model/core/envelopeeval.h"
#include "model/tests/streamtestutil.h"

#include "model/tests/mutation.h"

namespace {

// The point is zeroed first, so fields without a parameter here have a fixed value.
tQZENVELOPE_PT Pt(int64_t time, float value, int32_t curve, uint32_t flags = 0) {
  tQZENVELOPE_PT p{};
  p.time = time;
  p.value = value;
  p.curve = curve;
  p.flags = flags;
  return p;
}

// Clearing in the destructor frees the envelopes even when a failed ASSERT leaves the test early.
struct EnvelopeStreamOwnedList {
  EnvelopeList list{};
  EnvelopeStreamOwnedList() { EnvelopeList_Init(&list, nullptr); }
  ~EnvelopeStreamOwnedList() { EnvelopeList_Clear(&list); }
};

// A list with a pan envelope of three points and an effect envelope.
void FillSample(EnvelopeList* list) {
  // The header values mostly differ from each other, so two fields swapped in the stream show up.
  // The eight bytes of viewStart all differ, which exposes a lost or exchanged half of the 64-bit
  // value.
  list->start = 123456789;
  list->length = 987654321;
  list->displayRect = RECT{1, 2, 3, 4};
  list->viewStart = 0x1122334455667788LL;
  list->viewDuration = 42;
  list->shownLane = -2;
  list->hotEnvelope = 7;
  tQZENVELOPE_PT pan[] = {Pt(0, 0.0f, kCurveFast), Pt(1000, -0.5f, kCurveSharp, 0x6),
                          Pt(5000, 0.75f, kCurveHold)};
  // A failed ASSERT in this helper returns from the helper alone; the calling test runs on.
  ASSERT_EQ(S_OK, EnvelopeList_Add(list, list->start, list->length, -1, 1, 0, kEnvPan, 3, pan));
  tQZENVELOPE_PT fx[] = {Pt(0, 3.0f, kCurveSmooth), Pt(250, 9.0f, kCurveSlow)};
  ASSERT_EQ(S_OK, EnvelopeList_Add(list, list->start, list->length, 2, 10, 5, 305, 2, fx));
  // EnvelopeList_Add takes no arguments for these fields, so they are set on the stored envelope,
  // looked up again by its key.
  Envelope* e = EnvelopeList_Find(list, 305);
  e->flags = 0x82;
  e->paramIndex = 4;
  e->effectSlot = 2;
  e->classId = GUID{0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
  list->currentEnvelope = 1;
  list->state = 3;
}

// The order of the arguments matters: a is the source and b the loaded copy, because the point
// flags are masked on one side only.
void ExpectSameEnvelope(const Envelope* a, const Envelope* b) {
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(a->typeKey, b->typeKey);
  EXPECT_EQ(a->flags, b->flags);
  EXPECT_EQ(a->minimum, b->minimum);
  EXPECT_EQ(a->maximum, b->maximum);
  EXPECT_EQ(a->defaultValue, b->defaultValue);
  EXPECT_EQ(a->paramIndex, b->paramIndex);
  EXPECT_EQ(a->effectSlot, b->effectSlot);
  EXPECT_TRUE(IsEqualGUID(a->classId, b->classId));
  // Equal counts are asserted before the loop, since the loop indexes both point arrays with the
  // count of a.
  ASSERT_EQ(Envelope_PointCount(a), Envelope_PointCount(b));
  for (int i = 0; i < Envelope_PointCount(a); ++i) {
    const tQZENVELOPE_PT &p = Envelope_Points(a)[i], &q = Envelope_Points(b)[i];
    EXPECT_EQ(p.time, q.time);
    EXPECT_EQ(p.value, q.value);
    EXPECT_EQ(p.curve, q.curve);
    // Of the point flags just bit 2 reaches the stream, so a source value of 0x6 must come back as
    // 4. The loaded side is compared unmasked to catch stray bits.
    EXPECT_EQ(p.flags & 4, q.flags);
  }
}

TEST(EnvelopeStream, DeepListRoundTripsEveryField) {
  EnvelopeStreamOwnedList src, dst;
  FillSample(&src.list);
  MemoryStream stream;
  // TRUE writes the envelopes after the header. For the sample this gives 72 + 4 + 128 + 104 = 308
  // bytes.
  ASSERT_EQ(S_OK, EnvelopeList_Persist(&src.list, stream.get(), TRUE));
  // Header, count, and records of 56 + n * 24 bytes.
  EXPECT_EQ(72u + 4 + (56 + 3 * 24) + (56 + 2 * 24), stream.Bytes().size());
  stream.Rewind();
  int owner = 32;
  ASSERT_EQ(S_OK, EnvelopeList_Load(stream.get(), TRUE, nullptr, &dst.list, &owner));
  // The reader has to stop exactly at the end of the list, so that data following it in a larger
  // stream could be read next.
  EXPECT_EQ(static_cast<int64_t>(stream.Bytes().size()), stream.Position());
  EXPECT_EQ(kEnvelopeListKind, dst.list.kind);
  EXPECT_EQ(&owner, dst.list.ownerRecord);
  EXPECT_EQ(src.list.start, dst.list.start);
  EXPECT_EQ(src.list.length, dst.list.length);
  EXPECT_TRUE(EqualRect(&src.list.displayRect, &dst.list.displayRect));
  EXPECT_EQ(src.list.viewStart, dst.list.viewStart);
  EXPECT_EQ(src.list.viewDuration, dst.list.viewDuration);
  EXPECT_EQ(1, dst.list.currentEnvelope);
  EXPECT_EQ(-2, dst.list.shownLane);
  EXPECT_EQ(7, dst.list.hotEnvelope);
  EXPECT_EQ(3, dst.list.state);
  ASSERT_EQ(2, EnvelopeList_Count(&dst.list));
  ExpectSameEnvelope(EnvelopeList_At(&src.list, 0), EnvelopeList_At(&dst.list, 0));
  ExpectSameEnvelope(EnvelopeList_At(&src.list, 1), EnvelopeList_At(&dst.list, 1));
  // The owner must be the list that was loaded into, not the one the record was written from.
  EXPECT_EQ(&dst.list, EnvelopeList_At(&dst.list, 0)->owner);
  EXPECT_EQ(4u, Envelope_Points(EnvelopeList_At(&dst.list, 0))[1].flags);  // 0x6 keeps bit 2
  // Written again, the loaded list gives the same bytes.
  MemoryStream again;
  ASSERT_EQ(S_OK, EnvelopeList_Persist(&dst.list, again.get(), TRUE));
  EXPECT_EQ(stream.Bytes(), again.Bytes());
}

// The deep flag must be the same for writing and reading: a shallow stream ends after 72 bytes and
// has no count word to read.
TEST(EnvelopeStream, ShallowListIsTheHeaderAlone) {
  EnvelopeStreamOwnedList src, dst;
  FillSample(&src.list);
  MemoryStream stream;
  ASSERT_EQ(S_OK, EnvelopeList_Persist(&src.list, stream.get(), FALSE));
  ASSERT_EQ(72u, stream.Bytes().size());
  stream.Rewind();
  ASSERT_EQ(S_OK, EnvelopeList_Load(stream.get(), FALSE, nullptr, &dst.list, nullptr));
  EXPECT_EQ(0, EnvelopeList_Count(&dst.list));
  EXPECT_EQ(src.list.start, dst.list.start);
  EXPECT_EQ(-2, dst.list.shownLane);
  // A list without envelopes writes the count 0.
  EnvelopeStreamOwnedList empty;
  MemoryStream deep;
  ASSERT_EQ(S_OK, EnvelopeList_Persist(&empty.list, deep.get(), TRUE));
  const std::vector<uint8_t> bytes = deep.Bytes();
  ASSERT_EQ(76u, bytes.size());
  // The OR of the four count bytes is 0 exactly when each of them is 0.
  EXPECT_EQ(0u, bytes[72] | bytes[73] | bytes[74] | bytes[75]);
}

// The record is a 56-byte header followed by 24 bytes for each point, here 56 + 3 * 24 = 128. Any
// change in field order or width breaks this test, and with it the reading of stored data.
TEST(EnvelopeStream, EnvelopeRecordLayoutIsByteExact) {
  Envelope* e = nullptr;
  tQZENVELOPE_PT pts[] = {Pt(0, 0.5f, kCurveLinear), Pt(10, 1.0f, kCurveHold, 0x6), Pt(20, 0.0f, -4)};
  ASSERT_EQ(S_OK, Envelope_Create(&e, 0.0f, 2.0f, 1.0f, 29, 3, pts));
  e->flags = 0x8;
  MemoryStream stream;
  ASSERT_EQ(S_OK, Envelope_Persist(e, stream.get()));
  Envelope_Destroy(e);
  Bytes expected;
  // These seven words are the header size, flags, type key, minimum, maximum, default value and
  // point count, 28 bytes together.
  expected.u32(56).u32(0x8).i32(29).f32(0.0f).f32(2.0f).f32(1.0f).i32(3);
  // The other 28 header bytes end with the size of one point, 24, which the reader checks.
  expected.i32(0).i32(-1).zeros(16).u32(24);
  expected.i64(0).f32(0.5f).i32(1).u32(0).u32(0);
  // The flags were set to 0x6 and are written as 4, so the masking happens on the way out.
  expected.i64(10).f32(1.0f).i32(0).u32(4).u32(0);
  expected.i64(20).f32(0.0f).i32(-4).u32(0).u32(0);
  EXPECT_EQ(128u, stream.Bytes().size());
  EXPECT_EQ(expected.data(), stream.Bytes());
}

// Older forms, built by hand.
TEST(EnvelopeStream, OlderFormsLoad) {
  // 64-byte list header, then an old 48-byte record with three points.
  Bytes old;
  // This part takes 24 bytes; nine words and the shown lane add 40, which makes the 64 announced
  // in the size word. The form is 8 bytes shorter than the present header, and state and
  // hotEnvelope are expected to load as 0.
  old.u32(64).u32(0).i64(500).i64(9000);
  for (int i = 0; i < 9; ++i) old.i32(i == 8 ? 0 : 100 + i);
  old.i32(-1);                                   // shown lane
  old.u32(1);                                    // one envelope
  // The old record has eight words, 32 bytes, before its first point. A point takes 16 bytes and
  // has no flags, so the first one ends at byte 48 and further points follow the record.
  old.u32(48).u32(0x2).i32(1).f32(-1).f32(1).f32(0).i32(3).u32(0);
  old.i64(0).f32(0.1f).i32(2);                   // first point in the header
  old.i64(100).f32(0.2f).i32(-2);
  old.i64(200).f32(0.3f).i32(4);
  MemoryStream stream(old.data());
  EnvelopeStreamOwnedList dst;
  ASSERT_EQ(S_OK, EnvelopeList_Load(stream.get(), TRUE, nullptr, &dst.list, nullptr));
  EXPECT_EQ(500, dst.list.start);
  EXPECT_EQ(9000, dst.list.length);
  EXPECT_EQ(0, dst.list.state);
  EXPECT_EQ(0, dst.list.hotEnvelope);
  EXPECT_EQ(100, dst.list.displayRect.left);
  Envelope* e = EnvelopeList_Find(&dst.list, kEnvPan);
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(0x2u, e->flags);
  EXPECT_EQ(-1.0f, e->minimum);
  ASSERT_EQ(3, Envelope_PointCount(e));
  EXPECT_EQ(200, Envelope_Points(e)[2].time);
  EXPECT_EQ(0.3f, Envelope_Points(e)[2].value);
  EXPECT_EQ(kCurveSlow, Envelope_Points(e)[1].curve);
  EXPECT_EQ(-1, e->effectSlot);  // no lane words in the old form

  // A one-point old record is exactly 48 bytes.
  Bytes one;
  one.u32(48).u32(0).i32(0).f32(0).f32(2).f32(1).i32(1).u32(0).i64(0).f32(1.5f).i32(1);
  ASSERT_EQ(48u, one.data().size());
  MemoryStream s1(one.data());
  EnvelopeStreamOwnedList l1;
  ASSERT_EQ(S_OK, Envelope_Load(s1.get(), TRUE, nullptr, &l1.list));
  ASSERT_EQ(1, EnvelopeList_Count(&l1.list));
  EXPECT_EQ(1.5f, Envelope_Points(EnvelopeList_At(&l1.list, 0))[0].value);
  // With one point nothing follows the header, so the reader must not go beyond byte 48.
  EXPECT_EQ(48, s1.Position());
}

// A list header size the reader does not know, here 56, is no error: the load succeeds with an
// empty list and the stream position is back at 0.
TEST(EnvelopeStream, UnknownListHeaderLoadsEmpty) {
  Bytes b;
  b.u32(56).zeros(52);
  MemoryStream stream(b.data());
  EnvelopeStreamOwnedList dst;
  dst.list.start = 77;
  ASSERT_EQ(S_OK, EnvelopeList_Load(stream.get(), TRUE, nullptr, &dst.list, nullptr));
  EXPECT_EQ(0, EnvelopeList_Count(&dst.list));
  EXPECT_EQ(0, stream.Position());
}

// The bad records are complete, so the refusals come from the size fields and not from missing
// data. A record with zero points is accepted but adds no envelope.
TEST(EnvelopeStream, EnvelopeRecordsRefusedForBadSizes) {
  struct Case {
    const char* name;
    Bytes bytes;
    HRESULT expected;
  };
  Bytes oversize, pointSize, zeroCount;
  oversize.u32(60).zeros(56);
  pointSize.u32(56).u32(0).i32(0).f32(0).f32(1).f32(0).i32(1).zeros(24).u32(32).zeros(32);
  zeroCount.u32(56).u32(0).i32(0).f32(0).f32(1).f32(0).i32(0).zeros(24).u32(24);
  const Case cases[] = {{"header above 56", oversize, QZ_E_SHORTRECORD},
                        {"point size 32", pointSize, QZ_E_SHORTRECORD},
                        {"no points", zeroCount, S_OK}};
  for (const Case& c : cases) {
    MemoryStream stream(c.bytes.data());
    EnvelopeStreamOwnedList list;
    EXPECT_EQ(c.expected, Envelope_Load(stream.get(), TRUE, nullptr, &list.list)) << c.name;
    EXPECT_EQ(0, EnvelopeList_Count(&list.list)) << c.name;
  }
}

TEST(EnvelopeStream, EveryTruncationFailsAndLeavesTheTargetAsItWas) {
  EnvelopeStreamOwnedList src;
  FillSample(&src.list);
  MemoryStream full;
  ASSERT_EQ(S_OK, EnvelopeList_Persist(&src.list, full.get(), TRUE));
  const std::vector<uint8_t> bytes = full.Bytes();
  // The cuts begin after the 4-byte size word and go up to one byte short of the full stream, so
  // they fall inside the header, the count and the records alike.
  for (size_t cut = 4; cut < bytes.size(); ++cut) {
    MemoryStream stream(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
    EnvelopeStreamOwnedList dst;
    tQZENVELOPE_PT keep{};
    keep.value = 0.5f;
    // The target already holds an envelope with a key of its own. Its survival shows that a load
    // may not change the list until the whole stream has been read.
    ASSERT_EQ(S_OK, EnvelopeList_Add(&dst.list, 11, 22, 0, 1, 0, 200, 1, &keep));
    EXPECT_EQ(QZ_E_SHORTRECORD, EnvelopeList_Load(stream.get(), TRUE, nullptr, &dst.list, nullptr))
        << cut;
    EXPECT_EQ(11, dst.list.start);
    ASSERT_EQ(1, EnvelopeList_Count(&dst.list));
    EXPECT_EQ(200, EnvelopeList_At(&dst.list, 0)->typeKey);
  }
}

TEST(EnvelopeStream, EnvelopeWithoutPointsIsNotWritten) {
  EnvelopeStreamOwnedList src;
  FillSample(&src.list);
  Envelope* pan = EnvelopeList_Find(&src.list, kEnvPan);
  // This empties the point list while the envelope itself stays in its list.
  QzList_DeleteList(pan->editPoints, 0, -1, 0);
  MemoryStream stream;
  EXPECT_EQ(E_UNEXPECTED, Envelope_Persist(pan, stream.get()));
  EXPECT_EQ(0u, stream.Bytes().size());
  // The failed write above left the stream empty, so the size checked next comes from this call
  // alone. Pan is the first envelope in the list, hence no record gets written.
  EXPECT_EQ(E_UNEXPECTED, EnvelopeList_Persist(&src.list, stream.get(), TRUE));
  EXPECT_EQ(76u, stream.Bytes().size());  // stopped after the header and count
  EXPECT_EQ(E_POINTER, EnvelopeList_Persist(nullptr, stream.get(), TRUE));
  EXPECT_EQ(E_POINTER, EnvelopeList_Load(nullptr, TRUE, nullptr, &src.list, nullptr));
  EXPECT_EQ(E_POINTER, Envelope_Persist(nullptr, stream.get()));
}

// Two equal records stand one behind the other in the stream. The second load must still succeed,
// with S_FALSE, which SUCCEEDED accepts, and the list keeps a single envelope for the key.
TEST(EnvelopeStream, DuplicateKeyIsReportedAndSkipped) {
  EnvelopeStreamOwnedList src, dst;
  FillSample(&src.list);
  MemoryStream stream;
  ASSERT_EQ(S_OK, Envelope_Persist(EnvelopeList_Find(&src.list, kEnvPan), stream.get()));
  ASSERT_EQ(S_OK, Envelope_Persist(EnvelopeList_Find(&src.list, kEnvPan), stream.get()));
  stream.Rewind();
  EXPECT_EQ(S_OK, Envelope_Load(stream.get(), TRUE, nullptr, &dst.list));
  EXPECT_EQ(S_FALSE, Envelope_Load(stream.get(), TRUE, nullptr, &dst.list));
  EXPECT_EQ(1, EnvelopeList_Count(&dst.list));
}

// Damaged streams load or fail cleanly; what loads is a usable list.
TEST(EnvelopeStream, MutatedStreamsNeverBreakTheReader) {
  EnvelopeStreamOwnedList src;
  FillSample(&src.list);
  MemoryStream full;
  ASSERT_EQ(S_OK, EnvelopeList_Persist(&src.list, full.get(), TRUE));
  const std::vector<uint8_t> bytes = full.Bytes();
  // The fixed seed makes the run repeatable. The lookups below draw from the same generator, so a
  // failing round can be reproduced only by running the rounds before it too.
  std::mt19937 rng(5);
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> damaged = bytes;
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < edits; ++k) damaged[rng() % damaged.size()] = static_cast<uint8_t>(rng());
    // The new length lies between 0 and one less than the full size, so even the size word may be
    // cut.
    if (round % 3 == 0) damaged.resize(rng() % damaged.size());
    // Every third round the shared mutations as well: size words and cut runs.
    if (round % 3 == 1) damaged = test_mutation::Mutate(damaged, static_cast<unsigned>(round));
    MemoryStream stream(damaged);
    EnvelopeStreamOwnedList dst;
    const HRESULT hr = EnvelopeList_Load(stream.get(), TRUE, nullptr, &dst.list, nullptr);
    if (FAILED(hr)) {
      EXPECT_EQ(0, EnvelopeList_Count(&dst.list));
      continue;
    }
    for (int i = 0; i < EnvelopeList_Count(&dst.list); ++i) {
      Envelope* e = EnvelopeList_At(&dst.list, i);
      // A loaded envelope without points could not be written again, because Envelope_Persist
      // refuses it.
      ASSERT_GE(Envelope_PointCount(e), 1);
      QZEnvelopeReadProxy proxy(e);
      // The value is ignored; the lookup just has to cope with whatever times and curves were
      // loaded.
      proxy.GetValueAt(rng() % 10000, -1);
    }
    // What reads writes a list that reads and writes again to the same bytes.
    MemoryStream once;
    // The damaged bytes are no measure here, since loading and writing can normalise them, for
    // example by dropping duplicate keys or flag bits. The first write is therefore compared with
    // the second.
    ASSERT_EQ(S_OK, EnvelopeList_Persist(&dst.list, once.get(), TRUE)) << "round " << round;
    MemoryStream back(once.Bytes());
    EnvelopeStreamOwnedList again;
    ASSERT_EQ(S_OK, EnvelopeList_Load(back.get(), TRUE, nullptr, &again.list, nullptr)) << "round " << round;
    MemoryStream twice;
    ASSERT_EQ(S_OK, EnvelopeList_Persist(&again.list, twice.get(), TRUE));
    // Comparing inside EXPECT_TRUE keeps both byte vectors out of the failure message.
    EXPECT_TRUE(twice.Bytes() == once.Bytes()) << "round " << round << ": the second write differs";
    // Stopping at the first bad round avoids thousands of follow-up messages.
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
