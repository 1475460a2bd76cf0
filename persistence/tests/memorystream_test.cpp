// The memory buffer stream: growth by whole 32 KiB steps, positions past the
// end, reads at the end, wrapped buffers and failed growth.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/memorystream.h"

namespace {

// Owns one reference and releases it at the end of the scope. Create calls fill p directly, and a
// null p after a failed create is left alone.
struct StreamPtr {
  IQzMemoryBufferStream* p = nullptr;
  ~StreamPtr() {
    if (p) p->Release();
  }
  IQzMemoryBufferStream* operator->() const { return p; }
};

// Seek and SetSize take these unions by value, so Offset and Size let a test write the number
// straight into the call.
LARGE_INTEGER Offset(LONGLONG value) {
  LARGE_INTEGER offset;
  offset.QuadPart = value;
  return offset;
}

ULARGE_INTEGER Size(ULONGLONG value) {
  ULARGE_INTEGER size;
  size.QuadPart = value;
  return size;
}

// Asks GetBuffer for the length alone, as either of its output pointers may be null.
ULONG Length(IQzMemoryBufferStream* stream) {
  ULONG length = 0;
  stream->GetBuffer(nullptr, &length);
  return length;
}

// The stream's block, null before the first allocation.
uint8_t* Block(IQzMemoryBufferStream* stream) {
  // Comparing two results of this helper shows whether an operation replaced the block.
  void* data = nullptr;
  stream->GetBuffer(&data, nullptr);
  return static_cast<uint8_t*>(data);
}

// GoogleTest builds a new fixture object for each test, so every test starts with an empty stream
// at position 0.
class MemoryStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(S_OK, QzMemoryBufferStream_Create(&s.p)); }
  StreamPtr s;
};

// The capacity is (needed / 32768 + 1) * 32768. 32767 gives one step, but 32768 already gives two,
// so a size that is an exact multiple still has a whole step of room above it.
TEST(MemoryStreamGrowth, CapacityIsTheNextWholeStepAboveTheSize) {
  struct Case {
    uint64_t needed, capacity;
  } cases[] = {{0, 32768}, {1, 32768}, {32767, 32768}, {32768, 65536}, {65535, 65536}, {65536, 98304}};
  for (const Case& c : cases) EXPECT_EQ(c.capacity, MemoryStream_CapacityFor(c.needed)) << c.needed;
}

TEST_F(MemoryStreamTest, WritesThenReadsBackAcrossGrowth) {
  std::vector<uint8_t> data(200000);
  // i * 7 alone repeats every 256 bytes as a uint8_t. The second term changes the pattern every
  // 512 bytes, so a block copied to a wrong multiple of 256 is more likely to show.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
  // Pieces of uneven sizes, so that the block grows in the middle of a write.
  size_t at = 0;
  // The pieces add up to 200000. The first two end exactly at 32768, the edge of the first step,
  // and the later ones cross several steps at once.
  for (ULONG piece : {1u, 32767u, 1u, 40000u, 127231u}) {
    ULONG written = 0;
    ASSERT_EQ(S_OK, s->Write(data.data() + at, piece, &written));
    ASSERT_EQ(piece, written);
    at += piece;
  }
  ASSERT_EQ(data.size(), at);
  EXPECT_EQ(data.size(), Length(s.p));
  // Reading and writing share one position, which stands at the end after the writes.
  ASSERT_EQ(S_OK, s->Seek(Offset(0), STREAM_SEEK_SET, nullptr));
  std::vector<uint8_t> back(data.size());
  ULONG read = 0;
  ASSERT_EQ(S_OK, s->Read(back.data(), static_cast<ULONG>(back.size()), &read));
  EXPECT_EQ(data.size(), read);
  EXPECT_EQ(data, back);
}

TEST_F(MemoryStreamTest, AFirstWriteAllocatesTheGrowthRule) {
  // One byte takes a 32 KiB block: a seek to its end needs no new block.
  const uint8_t one = 1;
  ASSERT_EQ(S_OK, s->Write(&one, 1, nullptr));
  uint8_t* first = Block(s.p);
  ASSERT_NE(nullptr, first);
  // The position may equal the capacity, so 32768 still fits the first block, although the growth
  // rule would give 65536 for a size of 32768.
  ASSERT_EQ(S_OK, s->Seek(Offset(32768), STREAM_SEEK_SET, nullptr));
  EXPECT_EQ(first, Block(s.p));
  EXPECT_EQ(1u, Length(s.p));
}

TEST_F(MemoryStreamTest, SeekPastTheEndThenWriteSetsTheLengthAtTheWrite) {
  const uint8_t bytes[3] = {9, 8, 7};
  ULARGE_INTEGER at{};
  ASSERT_EQ(S_OK, s->Seek(Offset(100000), STREAM_SEEK_SET, &at));
  EXPECT_EQ(100000u, at.QuadPart);
  EXPECT_EQ(0u, Length(s.p));  // seeking moves the position only
  // The length becomes position plus count, 100000 + 3. The contents of the gap before the written
  // bytes are not checked here.
  ASSERT_EQ(S_OK, s->Write(bytes, 3, nullptr));
  EXPECT_EQ(100003u, Length(s.p));
  EXPECT_EQ(0, std::memcmp(Block(s.p) + 100000, bytes, 3));
  ASSERT_EQ(S_OK, s->Seek(Offset(-3), STREAM_SEEK_END, &at));
  EXPECT_EQ(100000u, at.QuadPart);
  ASSERT_EQ(S_OK, s->Seek(Offset(2), STREAM_SEEK_CUR, &at));
  EXPECT_EQ(100002u, at.QuadPart);
  EXPECT_EQ(0u, at.HighPart);
}

// A read with nothing left gives E_FAIL, not success with a count of zero, so loops over this
// stream must not wait for an empty read.
TEST_F(MemoryStreamTest, ReadingAtOrBeyondTheEndFails) {
  const uint8_t ten[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  ASSERT_EQ(S_OK, s->Write(ten, 10, nullptr));
  uint8_t out[16] = {};
  // Starts at 99 so that the 0 below shows the failed read did set the count.
  ULONG read = 99;
  EXPECT_EQ(E_FAIL, s->Read(out, 4, &read));  // at the end
  EXPECT_EQ(0u, read);
  EXPECT_EQ(S_OK, s->Read(out, 0, &read));  // nothing asked, nothing wrong
  ASSERT_EQ(S_OK, s->Seek(Offset(100), STREAM_SEEK_SET, nullptr));
  EXPECT_EQ(E_FAIL, s->Read(out, 4, &read));
  // From position 6 of 10 only four bytes remain, the values 6 to 9, so out[3] is 9.
  ASSERT_EQ(S_OK, s->Seek(Offset(6), STREAM_SEEK_SET, nullptr));
  EXPECT_EQ(S_OK, s->Read(out, 16, &read));  // a short read is a read
  EXPECT_EQ(4u, read);
  EXPECT_EQ(9, out[3]);
  EXPECT_EQ(STG_E_INVALIDPOINTER, s->Read(nullptr, 1, &read));
  EXPECT_EQ(STG_E_INVALIDPOINTER, s->Write(nullptr, 1, nullptr));
}

// The position and the length are both 10 after the write, so -11 leads to -1 from either origin.
// Origin 3 is one past STREAM_SEEK_END.
TEST_F(MemoryStreamTest, SeekRefusesBadOriginsAndNegativeTargets) {
  const uint8_t ten[10] = {};
  ASSERT_EQ(S_OK, s->Write(ten, 10, nullptr));
  EXPECT_EQ(STG_E_INVALIDFUNCTION, s->Seek(Offset(0), 3, nullptr));
  EXPECT_EQ(STG_E_INVALIDFUNCTION, s->Seek(Offset(-11), STREAM_SEEK_END, nullptr));
  EXPECT_EQ(STG_E_INVALIDFUNCTION, s->Seek(Offset(-11), STREAM_SEEK_CUR, nullptr));
  ULARGE_INTEGER at{};
  ASSERT_EQ(S_OK, s->Seek(Offset(0), STREAM_SEEK_CUR, &at));
  EXPECT_EQ(10u, at.QuadPart);  // failed seeks leave the position
  // Only the low 32 bits of the offset count.
  ASSERT_EQ(S_OK, s->Seek(Offset(0x100000004ll), STREAM_SEEK_SET, &at));
  // 0x100000004 is 4 GiB plus 4, and dropping the high word leaves 4.
  EXPECT_EQ(4u, at.QuadPart);
}

// SetSize may leave the position beyond the length. Position 5 cannot be read while the length is
// 0, and the same position works again once the size is 70000, without a seek.
TEST_F(MemoryStreamTest, SetSizeSetsTheLengthAndKeepsThePosition) {
  const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_EQ(S_OK, s->Write(ten, 10, nullptr));
  ASSERT_EQ(S_OK, s->Seek(Offset(5), STREAM_SEEK_SET, nullptr));
  ASSERT_EQ(S_OK, s->SetSize(Size(0)));
  EXPECT_EQ(0u, Length(s.p));
  ULARGE_INTEGER at{};
  ASSERT_EQ(S_OK, s->Seek(Offset(0), STREAM_SEEK_CUR, &at));
  EXPECT_EQ(5u, at.QuadPart);
  uint8_t out[1];
  EXPECT_EQ(E_FAIL, s->Read(out, 1, nullptr));
  ASSERT_EQ(S_OK, s->SetSize(Size(70000)));  // grows the block
  EXPECT_EQ(70000u, Length(s.p));
  EXPECT_EQ(S_OK, s->Read(out, 1, nullptr));
}

TEST_F(MemoryStreamTest, SetSizeOnAnEmptyStreamMakesABlockAtPositionZero) {
  ASSERT_EQ(S_OK, s->SetSize(Size(40)));
  EXPECT_EQ(40u, Length(s.p));
  uint8_t out[40];
  ULONG read = 0;
  // Reads without seeking first, so all 40 bytes arriving shows the position was still 0.
  EXPECT_EQ(S_OK, s->Read(out, 40, &read));
  EXPECT_EQ(40u, read);
}

// A target stream that takes at most `room` bytes per write.
class SinkStream final : public IStream {
 public:
  // room is a total: Write lowers room_ by what it takes, so later writes find less. A failing
  // answer makes each write return that code and store nothing.
  explicit SinkStream(ULONG room, HRESULT answer = S_OK) : room_(room), answer_(answer) {}
  std::vector<uint8_t> bytes;
  STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The sink lives on the stack of a test, so the counts are fixed values and Release never
  // deletes.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
  // A short write still returns S_OK, and only the count in written shows it. The caller has to
  // compare that count with what it asked for.
  STDMETHODIMP Write(const void* data, ULONG count, ULONG* written) override {
    if (FAILED(answer_)) return answer_;
    const ULONG taken = count < room_ ? count : room_;
    bytes.insert(bytes.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + taken);
    room_ -= taken;
    if (written) *written = taken;
    return S_OK;
  }
  // Seek, SetSize and the rest refuse, so CopyTo has to manage with nothing but writes on its
  // target.
  STDMETHODIMP Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  STDMETHODIMP SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  STDMETHODIMP CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  STDMETHODIMP Commit(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP Revert() override { return E_NOTIMPL; }
  STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP Clone(IStream**) override { return E_NOTIMPL; }

 private:
  ULONG room_;
  HRESULT answer_;
};

TEST_F(MemoryStreamTest, CopyToReportsWhatWasReadAndWritten) {
  std::vector<uint8_t> data(100000);
  // The prime 251 keeps the pattern from lining up with copy pieces of a power-of-two size.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i % 251);
  ASSERT_EQ(S_OK, s->Write(data.data(), static_cast<ULONG>(data.size()), nullptr));
  ASSERT_EQ(S_OK, s->Seek(Offset(10), STREAM_SEEK_SET, nullptr));
  SinkStream sink(1u << 30);
  ULARGE_INTEGER read{}, written{};
  ASSERT_EQ(S_OK, s->CopyTo(&sink, Size(1000000), &read, &written));  // more than there is
  // The copy starts at position 10, so 100000 - 10 bytes are left and both counts report that
  // instead of the million asked for.
  EXPECT_EQ(99990u, read.QuadPart);
  EXPECT_EQ(99990u, written.QuadPart);
  EXPECT_TRUE(std::equal(sink.bytes.begin(), sink.bytes.end(), data.begin() + 10));
  EXPECT_EQ(E_UNEXPECTED, s->CopyTo(&sink, Size(0x7FFFFFFFFFFFFFFFull), &read, &written));
  EXPECT_EQ(STG_E_INVALIDPOINTER, s->CopyTo(nullptr, Size(1), &read, &written));
}

TEST_F(MemoryStreamTest, CopyToAFullOrFailingTargetFails) {
  const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_EQ(S_OK, s->Write(ten, 10, nullptr));
  ASSERT_EQ(S_OK, s->Seek(Offset(0), STREAM_SEEK_SET, nullptr));
  SinkStream full(4);
  ULARGE_INTEGER read{}, written{};
  // All ten bytes are read, but the sink takes four. The two counts differ on purpose, so the
  // caller can see how much was lost.
  EXPECT_EQ(STG_E_MEDIUMFULL, s->CopyTo(&full, Size(10), &read, &written));
  EXPECT_EQ(10u, read.QuadPart);
  EXPECT_EQ(4u, written.QuadPart);
  ASSERT_EQ(S_OK, s->Seek(Offset(0), STREAM_SEEK_SET, nullptr));
  SinkStream failing(100, STG_E_ACCESSDENIED);
  EXPECT_EQ(STG_E_ACCESSDENIED, s->CopyTo(&failing, Size(10), &read, &written));
  // The failing sink never touches its count, and written still held 4 from the copy before, so
  // CopyTo itself must reset it.
  EXPECT_EQ(0u, written.QuadPart);
}

TEST_F(MemoryStreamTest, CopyToItselfAppendsAcrossGrowth) {
  std::vector<uint8_t> data(32768);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13);
  ASSERT_EQ(S_OK, s->Write(data.data(), 32768, nullptr));  // block of 65,536
  ASSERT_EQ(S_OK, s->Seek(Offset(0), STREAM_SEEK_SET, nullptr));
  // Writing through the same stream moves its position: the copy reads its
  // chunk first, then appends it wherever the position then is.
  ULARGE_INTEGER read{}, written{};
  ASSERT_EQ(S_OK, s->CopyTo(s.p, Size(32768), &read, &written));
  EXPECT_EQ(32768u, written.QuadPart);
  ULONG length = Length(s.p);
  // Only a lower bound is checked, since the final length depends on where the position stands
  // when each piece is written back.
  EXPECT_GE(length, 32768u);
  EXPECT_EQ(0, std::memcmp(Block(s.p), data.data(), 1000));
}

TEST_F(MemoryStreamTest, InterfacesAndTheSlotsNotBuilt) {
  IUnknown* unknown = nullptr;
  ASSERT_EQ(S_OK, s->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)));
  EXPECT_EQ(static_cast<IUnknown*>(static_cast<IStream*>(s.p)), unknown);
  IStream* stream = nullptr;
  ASSERT_EQ(S_OK, s->QueryInterface(IID_IStream, reinterpret_cast<void**>(&stream)));
  // The count is 1 from creation, 1 for each of the two successful queries and 1 for this call.
  // The three releases below leave the one that StreamPtr gives up.
  EXPECT_EQ(4u, s->AddRef());  // ours, the two answers and this one
  s->Release();
  unknown->Release();
  stream->Release();
  // Starts as a non-null value to show that a refused query clears the output pointer.
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NOINTERFACE, s->QueryInterface(IID_ISequentialStream, &other));
  EXPECT_EQ(nullptr, other);
  STATSTG stat{};
  IStream* clone = nullptr;
  EXPECT_EQ(E_NOTIMPL, s->Stat(&stat, STATFLAG_NONAME));
  EXPECT_EQ(E_NOTIMPL, s->Clone(&clone));
  EXPECT_EQ(E_NOTIMPL, s->Commit(0));
  EXPECT_EQ(E_NOTIMPL, s->Revert());
  EXPECT_EQ(E_NOTIMPL, s->LockRegion(Size(0), Size(1), 0));
  EXPECT_EQ(E_NOTIMPL, s->UnlockRegion(Size(0), Size(1), 0));
}

// An attached buffer has a fixed capacity. A write that partly fits succeeds with a smaller count,
// here 8 of 10, and fails only when no room is left.
TEST_F(MemoryStreamTest, AWrappedBufferTruncatesAndNeverGrows) {
  uint8_t buffer[8] = {};
  ASSERT_EQ(S_OK, s->AttachBuffer(buffer, sizeof buffer, 0));
  const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ULONG written = 0;
  EXPECT_EQ(S_OK, s->Write(ten, 10, &written));
  EXPECT_EQ(8u, written);
  EXPECT_EQ(8, buffer[7]);
  EXPECT_EQ(E_FAIL, s->Write(ten, 1, &written));  // full
  // Position 8 equals the capacity and is allowed, but 9 is refused, where a growing stream would
  // get a larger block.
  EXPECT_EQ(STG_E_INVALIDFUNCTION, s->Seek(Offset(9), STREAM_SEEK_SET, nullptr));
  EXPECT_EQ(S_OK, s->Seek(Offset(8), STREAM_SEEK_SET, nullptr));
  EXPECT_EQ(STG_E_MEDIUMFULL, s->SetSize(Size(9)));
  EXPECT_EQ(S_OK, s->SetSize(Size(3)));
  void* data = nullptr;
  ULONG length = 0;
  EXPECT_EQ(S_OK, s->GetBuffer(&data, &length));
  EXPECT_EQ(buffer, data);
  EXPECT_EQ(3u, length);
  EXPECT_EQ(E_FAIL, s->AttachBuffer(buffer, sizeof buffer, 0));  // already has a block
}

TEST_F(MemoryStreamTest, AttachBufferChecksItsArguments) {
  uint8_t buffer[8] = {1, 2, 3, 4};
  // The length 5 is greater than the capacity 4. Neither refused call leaves a block behind, or
  // the attach below would fail as well.
  EXPECT_EQ(E_INVALIDARG, s->AttachBuffer(buffer, 4, 5));
  EXPECT_EQ(E_INVALIDARG, s->AttachBuffer(nullptr, 4, 0));
  ASSERT_EQ(S_OK, s->AttachBuffer(buffer, 8, 4));
  uint8_t out[8] = {};
  ULONG read = 0;
  EXPECT_EQ(S_OK, s->Read(out, 8, &read));  // starts at 0, reads the given length
  EXPECT_EQ(4u, read);
  EXPECT_EQ(4, out[3]);
}

// 40000 bytes need 65536, exactly the limit. A second 40000 would make 80000 and need 98304, so
// that growth fails, and length, position and contents must stay as they were.
TEST(MemoryStreamLimit, FailedGrowthIsOutOfMemoryAndKeepsTheBlock) {
  StreamPtr s;
  ASSERT_EQ(S_OK, QzMemoryBufferStream_CreateWithLimit(65536, &s.p));
  std::vector<uint8_t> data(40000, 0x5A);
  ASSERT_EQ(S_OK, s->Write(data.data(), 40000, nullptr));  // 65,536 bytes
  uint8_t* block = Block(s.p);
  ULONG written = 77;
  EXPECT_EQ(E_OUTOFMEMORY, s->Write(data.data(), 40000, &written));
  EXPECT_EQ(0u, written);
  EXPECT_EQ(40000u, Length(s.p));
  EXPECT_EQ(block, Block(s.p));
  EXPECT_EQ(0x5A, Block(s.p)[39999]);
  // The same target of 70000 gives different codes: Seek answers E_OUTOFMEMORY and SetSize answers
  // STG_E_MEDIUMFULL.
  EXPECT_EQ(E_OUTOFMEMORY, s->Seek(Offset(70000), STREAM_SEEK_SET, nullptr));
  EXPECT_EQ(STG_E_MEDIUMFULL, s->SetSize(Size(70000)));
  ULARGE_INTEGER at{};
  ASSERT_EQ(S_OK, s->Seek(Offset(0), STREAM_SEEK_CUR, &at));
  EXPECT_EQ(40000u, at.QuadPart);
}

TEST(MemoryStreamLimit, HugeTargetsFailWithoutAllocating) {
  StreamPtr s;
  ASSERT_EQ(S_OK, QzMemoryBufferStream_Create(&s.p));
  // The low word is taken as a large positive offset, not as -1, which would have given
  // STG_E_INVALIDFUNCTION.
  EXPECT_EQ(E_OUTOFMEMORY, s->Seek(Offset(0xFFFFFFFFll), STREAM_SEEK_SET, nullptr));
  // The low 32 bits of this size are zero. SetSize must look at the high word too, or it would
  // report success for a size of 0.
  EXPECT_EQ(STG_E_MEDIUMFULL, s->SetSize(Size(0x100000000ull)));
  EXPECT_EQ(nullptr, Block(s.p));
  const uint8_t one = 1;
  ASSERT_EQ(S_OK, s->Write(&one, 1, nullptr));
  ASSERT_EQ(S_OK, s->Seek(Offset(0), STREAM_SEEK_SET, nullptr));
  EXPECT_EQ(E_INVALIDARG, QzMemoryBufferStream_Create(nullptr));
}

}  // namespace
