// The metadata supplier's list streams byte by byte: the header, the items of
// markers, regions, commands, keyframes and summaries, the range rule, and
// reads and seeks that cross item boundaries.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kernel/base/qzlist.h"
#include "kernel/fileio/qzsummary.h"
#include "kernel/vocabulary/results.h"
#include "model/core/markers.h"
#include "render/rendermeta.h"

namespace {

// Owns a list of marker pointers and the markers behind them for the length of a test. It is
// declared before the supplier in each test, so the markers outlive the calls that read them.
class MarkerList {
 public:
  MarkerList() { QzList_CreateExZ(&list_, sizeof(void*), 4, 4, 0, nullptr, nullptr, nullptr); }
  // The list holds bare pointers, so each marker is freed first, while the list can still be
  // walked, and the list itself goes last.
  ~MarkerList() {
    for (int i = 0; i < list_->count; ++i) Marker_Free(*QzList_Item<_qzmarker*>(list_, i));
    QzList_Destroy(list_);
  }
  void Add(int64_t position, int64_t length, bool region, const wchar_t* name, const wchar_t* comment = nullptr) {
    _qzmarker* m = nullptr;
    ASSERT_EQ(Marker_Create(&m, position, length, region ? QZMARKER_F_REGION : 0, name, comment), S_OK);
    // The address of `m` is passed because the list's element is the pointer itself; from here on
    // the destructor frees the marker.
    ASSERT_EQ(QzList_InsertList(list_, list_->count, &m, 1), S_OK);
  }
  tQZLIST* get() { return list_; }

 private:
  tQZLIST* list_ = nullptr;
};

// Gathers a stream from its current position until a read comes up short. The result of Read is
// ignored because the last, short read reports a failure although it delivers bytes; the count
// decides instead. When the length is an exact multiple of `chunk`, one more read of 0 bytes ends
// the loop. `chunk` must not be 0, or the loop would not end.
std::vector<uint8_t> ReadAll(IStream* s, ULONG chunk) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> buffer(chunk);
  for (;;) {
    ULONG read = 0;
    s->Read(buffer.data(), chunk, &read);
    out.insert(out.end(), buffer.begin(), buffer.begin() + read);
    if (read < chunk) return out;
  }
}

// Copies the bytes out because items follow each other without padding, so a field can lie at an
// unaligned offset. The caller must have checked that four bytes are there.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, &b[at], 4);
  return v;
}
int64_t I64(const std::vector<uint8_t>& b, size_t at) {
  int64_t v;
  std::memcpy(&v, &b[at], 8);
  return v;
}

CQzReadMeta* Made() {
  CQzReadMeta* m = new CQzReadMeta();
  m->AddRef();
  return m;
}

}  // namespace

TEST(RenderMetaTest, AnEmptyListIsTheTwelveByteHeader) {
  MarkerList list;
  CQzReadMeta* meta = Made();
  ASSERT_EQ(meta->Setup(list.get(), nullptr, nullptr, nullptr, 0, 0, 0, 25.0), S_OK);
  IStream* s = nullptr;
  ASSERT_EQ(meta->GetMarkerStream(&s), S_OK);
  const std::vector<uint8_t> bytes = ReadAll(s, 64);
  ASSERT_EQ(bytes.size(), 12u);
  EXPECT_EQ(U32(bytes, 0), 12u);
  EXPECT_EQ(U32(bytes, 4), 100u);
  EXPECT_EQ(U32(bytes, 8), 0u);
  s->Release();
  // `s` still holds the released marker stream here, so the null check below shows that the
  // failing call clears its out pointer.
  EXPECT_EQ(meta->GetCommandStream(&s), QZ_E_NOTFOUND);
  EXPECT_EQ(s, nullptr);
  meta->Release();
}

// Start 100, length 1000: the range rule of markers and regions, both ends included.
TEST(RenderMetaTest, MarkersInTheRangeWithTheirNamesAndRegionsThatEndInside) {
  MarkerList list;
  list.Add(50, 0, false, L"before");
  list.Add(100, 0, false, L"A");
  list.Add(600, 600, true, L"too long");
  list.Add(600, 400, true, L"");
  list.Add(1100, 0, false, L"at the end");
  list.Add(700, 0, false, L"with a comment", L"note");
  CQzReadMeta* meta = Made();
  ASSERT_EQ(meta->Setup(list.get(), nullptr, nullptr, nullptr, 100, 1000, 0, 25.0), S_OK);
  IStream* s = nullptr;
  ASSERT_EQ(meta->GetMarkerStream(&s), S_OK);
  // The small chunks split integers and names between reads, 28 is the fixed part of an item, and
  // 4096 takes the whole stream in one read.
  for (ULONG chunk : {1u, 5u, 7u, 28u, 4096u}) {
    SCOPED_TRACE(chunk);
    const LARGE_INTEGER zero{};
    ASSERT_EQ(s->Seek(zero, STREAM_SEEK_SET, nullptr), S_OK);
    const std::vector<uint8_t> b = ReadAll(s, chunk);
    // Six markers go in and three come out: 50 lies before the start, the region from 600 to 1200
    // ends past 1100, and the marker with a comment is left out as well.
    ASSERT_EQ(U32(b, 8), 3u);
    // "A": 28 + 4 bytes, position 0.
    EXPECT_EQ(U32(b, 12), 28u);
    EXPECT_EQ(I64(b, 16), 0);
    EXPECT_EQ(U32(b, 32), 0u);
    // The name's size is in bytes and counts the terminator: "A" is two UTF-16 units, 4 bytes.
    EXPECT_EQ(U32(b, 36), 4u);
    EXPECT_EQ(b[40], 'A');
    // The nameless region: no name bytes.
    const size_t second = 12 + 32;
    // Positions are relative to the start of the range: 600 - 100 = 500.
    EXPECT_EQ(I64(b, second + 4), 500);
    EXPECT_EQ(I64(b, second + 12), 400);
    EXPECT_EQ(U32(b, second + 20), 1u);
    EXPECT_EQ(U32(b, second + 24), 0u);
    const size_t third = second + 28;
    EXPECT_EQ(I64(b, third + 4), 1000);
    EXPECT_EQ(b.size(), third + 28 + 2 * (wcslen(L"at the end") + 1));
  }
  s->Release();
  meta->Release();
}

TEST(RenderMetaTest, ReadsAcrossTheHeaderGoOnWithoutAGapAndEndWithInvalidArg) {
  MarkerList list;
  list.Add(10, 0, false, L"x");
  CQzReadMeta* meta = Made();
  // With a length of 0 the marker at 10 is still listed, so the stream is 12 + 32 = 44 bytes.
  ASSERT_EQ(meta->Setup(list.get(), nullptr, nullptr, nullptr, 0, 0, 0, 25.0), S_OK);
  IStream* s = nullptr;
  ASSERT_EQ(meta->GetMarkerStream(&s), S_OK);
  uint8_t a[5], b[20];
  ULONG read = 0;
  EXPECT_EQ(s->Read(a, 5, &read), S_OK);
  EXPECT_EQ(read, 5u);
  EXPECT_EQ(s->Read(b, 20, &read), S_OK);
  EXPECT_EQ(read, 20u);
  EXPECT_EQ(b[7], 28u);  // byte 12 of the stream: the item's size
  uint8_t rest[64];
  EXPECT_EQ(s->Read(rest, 64, &read), E_FAIL);  // more than is left
  // The first two reads took 25 bytes, the header and 13 of the item's 32, which leaves 19.
  EXPECT_EQ(read, 32u - 13u);
  EXPECT_EQ(s->Read(rest, 64, &read), E_INVALIDARG);
  EXPECT_EQ(read, 0u);
  // The offset of 123 is not honoured: the seek succeeds and the next read starts at byte 0, the
  // header's own size.
  const LARGE_INTEGER any{{123, 0}};
  EXPECT_EQ(s->Seek(any, STREAM_SEEK_SET, nullptr), S_OK);
  EXPECT_EQ(s->Read(a, 4, &read), S_OK);
  EXPECT_EQ(a[0], 12u);
  s->Release();
  meta->Release();
}

TEST(RenderMetaTest, CommandsKeyframesAndTheSummaryWithItsTimeCodeItems) {
  MarkerList commands, keyframes;
  commands.Add(200, 0, false, nullptr, L"URL: https://example.org/");
  keyframes.Add(300, 0, false, nullptr);
  HQZSUMMARY summary = nullptr;
  ASSERT_EQ(QzSummary_Create(&summary), S_OK);
  ASSERT_EQ(QzSummary_SetItem(summary, QzSummaryCode("INAM"), L"Name"), S_OK);
  CQzReadMeta* meta = Made();
  // The marker list may be null while the other sources are set.
  ASSERT_EQ(meta->Setup(nullptr, commands.get(), keyframes.get(), summary, 100, 1000, 7, 29.97), S_OK);
  IStream* s = nullptr;
  ASSERT_EQ(meta->GetKeyframeStream(&s), S_OK);
  std::vector<uint8_t> k = ReadAll(s, 100);
  s->Release();
  ASSERT_EQ(k.size(), 12u + 20u);
  // A keyframe item is 20 bytes: its size, the position (300 - 100 = 200) and the frame rate as a
  // double.
  EXPECT_EQ(U32(k, 12), 20u);
  EXPECT_EQ(I64(k, 16), 200);
  double rate = 0;
  std::memcpy(&rate, &k[24], 8);
  EXPECT_DOUBLE_EQ(rate, 29.97);
  ASSERT_EQ(meta->GetCommandStream(&s), S_OK);
  std::vector<uint8_t> c = ReadAll(s, 100);
  s->Release();
  ASSERT_GE(c.size(), 12u + 28u);
  EXPECT_EQ(I64(c, 16), 100);
  EXPECT_GT(U32(c, 32), 0u);
  ASSERT_EQ(meta->GetSummaryStream(&s), S_OK);
  std::vector<uint8_t> m = ReadAll(s, 100);
  s->Release();
  // Only INAM was set; the supplier adds the other two itself.
  ASSERT_EQ(U32(m, 8), 3u);  // INAM, TCOD, TCDO
  EXPECT_EQ(U32(m, 16), QzSummaryCode("INAM"));
  // "Name" and its terminator, five UTF-16 units.
  EXPECT_EQ(U32(m, 20), 10u);
  wchar_t text[32];
  EXPECT_EQ(meta->GetSummaryText(QzSummaryCode("TCOD"), text, 32), S_OK);
  // The start plus the offset given to Setup, 100 + 7; the second item adds the length too, 100 +
  // 1000 + 7 = 1107.
  EXPECT_STREQ(text, L"107");
  EXPECT_EQ(meta->GetSummaryText(QzSummaryCode("TCDO"), text, 32), S_OK);
  EXPECT_STREQ(text, L"1107");
  EXPECT_EQ(meta->GetSummaryText(QzSummaryCode("IART"), text, 32), QZ_E_NOTFOUND);
  meta->Release();
  QzSummary_Destroy(summary);
}
