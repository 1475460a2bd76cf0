/*
 * Drives the disk reader's block cache against fake streams whose samples can be computed from
 * frame and channel, so a block is checked by content as well as by status. A test asks for the
 * block at a position, waits for the load where it is queued, compares the samples and gives its
 * reference back. Cached blocks belong to a reader and are looked up by stream, stamp and
 * position, which is why tests purge before they expect a new read. The concurrency tests run
 * requests on their own threads and use two events to hold a read in progress while other requests
 * are made.
 */
#include "audio/engine/graph/diskreader.h"

#include <gtest/gtest.h>

#include "audio/engine/tests/fakeaudiostream.h"

namespace {

// Owns a playback reader with 4,096-byte blocks for one test. The pool starts at `poolBlocks`
// blocks, grows by 4 and stops at 16, the limit the recycling test runs into. Blocks must be
// released before this goes out of scope, since the destructor destroys the reader.
struct Reader {
  DiskReader* r = nullptr;
  explicit Reader(int32_t poolBlocks = 8) {
    DiskReaderSettings s;
    s.bufferBytes = 4096;
    s.poolMinBytes = 4096 * poolBlocks;
    s.poolGrowBytes = 4096 * 4;
    s.poolLimitBytes = 4096 * 16;
    EXPECT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_PLAYBACK, &s, &r));
  }
  ~Reader() { DiskReader_Destroy(&r); }
};

bool HoldsFakeSamples(const ReadBuffer* b) {
  // Reads the block as interleaved 16-bit stereo, so frame f sits at indices 2f and 2f+1. The
  // expected value depends on `firstSample + f`, so a block with good data under a wrong start
  // fails too. With `samples` at 0 the loop does not run and the result is true.
  const auto* s = reinterpret_cast<const int16_t*>(b->begin);
  for (int32_t f = 0; f < b->samples; ++f)
    if (s[2 * f] != FakeSample(b->firstSample + f, 0) || s[2 * f + 1] != FakeSample(b->firstSample + f, 1)) return false;
  return true;
}

TEST(DiskReader, SizesComeFromThePreferencesWithinTheirBounds) {
  // Block size is rounded up to a multiple of 4,096 and kept within 4,096 to 1,048,576, so 5000
  // becomes 8192 and 3000000 becomes 1048576. The counts are whole blocks: 67108864 / 196608 gives
  // 341. A limit of 100000 holds no whole block and yields the floor of 16, and a growth of 1000
  // yields 1.
  struct Case { int32_t buffer, limit, grow, block, max, step; } cases[] = {
      {196608, 67108864, 3145728, 196608, 341, 16},
      {1000, 67108864, 3145728, 4096, 16384, 768},
      {3000000, 67108864, 3145728, 1048576, 64, 3},
      {5000, 67108864, 3145728, 8192, 8192, 384},
      {196608, 100000, 3145728, 196608, 16, 16},
      {196608, 67108864, 1000, 196608, 341, 1},
  };
  for (const auto& c : cases) {
    DiskReaderSettings s;
    s.bufferBytes = c.buffer;
    s.poolLimitBytes = c.limit;
    s.poolGrowBytes = c.grow;
    const DiskReaderSizes z = DiskReader_DeriveSizes(s, DISKREADER_MODE_PLAYBACK);
    EXPECT_EQ(c.block, z.blockBytes) << c.buffer;
    EXPECT_EQ(c.max, z.maxBlocks) << c.limit;
    EXPECT_EQ(c.step, z.growBlocks) << c.grow;
  }
  DiskReaderSettings s;
  // Render mode takes its block size from its own setting; `bufferBytes` keeps its default here.
  s.renderBufferBytes = 8192;
  EXPECT_EQ(8192, DiskReader_DeriveSizes(s, DISKREADER_MODE_RENDER).blockBytes);
}

TEST(DiskReader, LoadsOnTheCallerOrTheThreadAndServesCachedBlocksWithoutReading) {
  Reader reader;
  FakeAudioStream stream(100000, 48000, 2);
  for (int32_t mode : {DISKREADER_LOAD_CALLER, DISKREADER_LOAD_THREAD}) {
    SCOPED_TRACE(mode);
    // Drops what the previous pass cached. Otherwise the second mode would find the block at 5000
    // already loaded, and its read count would be 0 instead of 1.
    DiskReader_Purge(reader.r, nullptr);
    stream.reads = 0;
    HRESULT hr = E_FAIL;
    DiskReadRequest q = {1, reader.r, &stream, 0, mode, 5000, 10, &hr};
    ReadBuffer* b = DiskReader_GetBlock(&q);
    ASSERT_NE(nullptr, b);
    // A load on the caller is finished on return, while one queued for the thread reports S_FALSE
    // and must be waited for before the samples are looked at.
    EXPECT_EQ(mode == DISKREADER_LOAD_CALLER ? S_OK : S_FALSE, hr);
    EXPECT_EQ(S_OK, DiskReader_WaitBlock(b));
    // Blocks start at the position asked for and are not aligned to a multiple of 1,024, so this
    // one covers frames 5000 to 6023.
    EXPECT_EQ(5000, b->firstSample);
    EXPECT_EQ(1024, b->samples) << "4,096-byte blocks of 4-byte frames";
    EXPECT_TRUE(HoldsFakeSamples(b));
    // Inside the block: the same block, no read.
    ReadBuffer* again = DiskReader_FindBlock(2, reader.r, &stream, 0, 5000 + 1023, 3);
    EXPECT_EQ(b, again);
    // A hit updates the block it finds: the priority goes from 10 to 3, and the use bits combine
    // as 1 | 2 = 3.
    EXPECT_EQ(3u, b->priority);
    EXPECT_EQ(3u, b->useBits);
    q.position = 5500;
    EXPECT_EQ(b, DiskReader_GetBlock(&q));
    EXPECT_EQ(1, stream.reads.load());
    // Another stamp is another key.
    EXPECT_EQ(nullptr, DiskReader_FindBlock(1, reader.r, &stream, 1, 5000, 0));
    // Three calls returned this block, two gets and one find, and each took a reference. The
    // lookup with stamp 1 found nothing and took none.
    for (int i = 0; i < 3; ++i) DiskReader_ReleaseBlock(b);
  }
}

TEST(DiskReader, TheLastBlockEndsWithTheDataAndBlocksPastItAreSilent) {
  Reader reader;
  FakeAudioStream stream(3000, 48000, 2);
  HRESULT hr;
  ReadBuffer* last = DiskReader_RequestBlock(1, reader.r, &stream, 0, DISKREADER_LOAD_CALLER, 2500, 0,
                                             DISKREADER_WAIT_LOADED, &hr);
  ASSERT_NE(nullptr, last);
  // 3000 - 2500 leaves 500 frames, so the block is cut short at the end of the data. The block
  // wholly past the end, below, has its full 1,024 frames of zeros instead.
  EXPECT_EQ(500, last->samples);
  EXPECT_TRUE(HoldsFakeSamples(last));
  ReadBuffer* past = DiskReader_RequestBlock(1, reader.r, &stream, 0, DISKREADER_LOAD_THREAD, 9000, 0,
                                             DISKREADER_WAIT_LOADED, &hr);
  ASSERT_NE(nullptr, past);
  EXPECT_EQ(S_OK, hr);
  EXPECT_EQ(1024, past->samples);
  const auto* s = reinterpret_cast<const int16_t*>(past->begin);
  for (int i = 0; i < 2048; ++i) ASSERT_EQ(0, s[i]);
  DiskReader_ReleaseBlock(last);
  DiskReader_ReleaseBlock(past);
}

TEST(DiskReader, AFailingStreamGivesItsErrorAndNoBlock) {
  Reader reader;
  FakeAudioStream stream(3000, 48000, 2);
  stream.failWith = E_ACCESSDENIED;
  HRESULT hr = S_OK;
  DiskReadRequest q = {1, reader.r, &stream, 0, DISKREADER_LOAD_CALLER, 0, 0, &hr};
  EXPECT_EQ(nullptr, DiskReader_GetBlock(&q));
  EXPECT_EQ(E_ACCESSDENIED, hr);
  // A missing stream is reported with the reader's own code, not the error the fake stream was set
  // to give.
  q.stream = nullptr;
  EXPECT_EQ(nullptr, DiskReader_GetBlock(&q));
  EXPECT_EQ(QZ_E_DISKREADER_NOSTREAM, hr);
}

TEST(DiskReader, UrgentLoadsGoFirstAndAFlushCancelsTheRestForGood) {
  Reader reader;
  FakeAudioStream stream(100000, 48000, 2);
  // Holds queued loads back, so both requests are still unread when the flush comes. Without it
  // the thread could finish either block first and the cancellation checks would depend on timing.
  DiskReader_SetBusy(reader.r, 1);
  HRESULT hr;
  ReadBuffer* late = DiskReader_RequestBlock(1, reader.r, &stream, 0, DISKREADER_LOAD_THREAD, 0, 50,
                                             DISKREADER_WAIT_ISSUED, &hr);
  ReadBuffer* soon = DiskReader_RequestBlock(1, reader.r, &stream, 0, DISKREADER_LOAD_THREAD, 20000, 5,
                                             DISKREADER_WAIT_ISSUED, &hr);
  ASSERT_NE(nullptr, late);
  ASSERT_NE(nullptr, soon);
  EXPECT_EQ(S_FALSE, hr);
  EXPECT_EQ(0, DiskReader_IsLoaded(late));
  EXPECT_EQ(0, stream.reads.load());
  DiskReader_Flush(reader.r);
  // Both references are still held, so the blocks can be read after the flush; they have to be
  // released like loaded ones.
  EXPECT_EQ(QZ_E_DISKREADER_CANCELLED, late->result);
  EXPECT_EQ(QZ_E_DISKREADER_CANCELLED, soon->result);
  EXPECT_EQ(nullptr, DiskReader_FindBlock(1, reader.r, &stream, 0, 0, 0)) << "a cancelled block is never found";
  DiskReader_ReleaseBlock(late);
  DiskReader_ReleaseBlock(soon);
  DiskReader_SetBusy(reader.r, 0);
  // Loaded again after the flush, from the stream.
  ReadBuffer* b = DiskReader_RequestBlock(1, reader.r, &stream, 0, DISKREADER_LOAD_THREAD, 0, 0,
                                          DISKREADER_WAIT_LOADED, &hr);
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(S_OK, hr);
  EXPECT_TRUE(HoldsFakeSamples(b));
  DiskReader_ReleaseBlock(b);
}

TEST(DiskReader, TheLeastRecentlyUsedFreeBlockIsRecycledAndHeldBlocksNeverAre) {
  Reader reader(4);
  FakeAudioStream stream(1000000, 48000, 2);
  std::vector<ReadBuffer*> held;
  HRESULT hr = S_OK;
  // The pool grows to its limit of 16 blocks, then has none left.
  for (int i = 0; i < 16; ++i) {
    // Blocks hold 1,024 frames, so these positions give 16 adjacent blocks with no overlap, and no
    // request is served from an earlier one.
    ReadBuffer* b = DiskReader_RequestBlock(1, reader.r, &stream, 0, DISKREADER_LOAD_CALLER, i * 1024, 0,
                                            DISKREADER_WAIT_LOADED, &hr);
    ASSERT_NE(nullptr, b) << i;
    held.push_back(b);
  }
  EXPECT_EQ(16, DiskReader_GetTotalBlocks(reader.r));
  DiskReadRequest q = {1, reader.r, &stream, 0, DISKREADER_LOAD_CALLER, 50 * 1024, 0, &hr};
  EXPECT_EQ(nullptr, DiskReader_GetBlock(&q));
  EXPECT_EQ(S_OK, hr) << "all in use: no block, try again later";
  // The order of these two releases decides the test: block 3 becomes free before block 7 and is
  // therefore the older one.
  DiskReader_ReleaseBlock(held[3]);
  DiskReader_ReleaseBlock(held[7]);
  ReadBuffer* b = DiskReader_GetBlock(&q);
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(held[3], b) << "the older of the two free blocks";
  EXPECT_EQ(nullptr, DiskReader_FindBlock(1, reader.r, &stream, 0, 3 * 1024, 0));
  // Block 7 was free but still cached, so the lookup succeeds and takes a new reference, given
  // back on the next line.
  EXPECT_EQ(held[7], DiskReader_FindBlock(1, reader.r, &stream, 0, 7 * 1024, 0));
  DiskReader_ReleaseBlock(held[7]);
  // References 3 and 7 were given back above. `held[3]` and `b` are the same block by now, and its
  // new reference is released through `b`.
  for (int i = 0; i < 16; ++i)
    if (i != 3 && i != 7) DiskReader_ReleaseBlock(held[i]);
  DiskReader_ReleaseBlock(b);
  DiskReader_Purge(reader.r, &stream);
  EXPECT_EQ(nullptr, DiskReader_FindBlock(1, reader.r, &stream, 0, 0, 0));
}

// A stream's load held in its read must not hold up another stream's: a
// waiter reads its queued block itself. One stream is never read twice at once.
// A caller waiting on its own thread for the block at a position of a stream.
struct Wait {
  DiskReader* reader;
  FakeAudioStream* stream;
  int64_t position;
  ReadBuffer* block = nullptr;
  HRESULT hr = E_FAIL;
  // Thread entry point. `p` must outlive the thread, and `block` and `hr` may be read only after
  // the thread has ended, because nothing else synchronises them.
  static DWORD WINAPI Run(void* p) {
    auto* w = static_cast<Wait*>(p);
    w->block = DiskReader_RequestBlock(1, w->reader, w->stream, 0, DISKREADER_LOAD_THREAD, w->position, 0,
                                       DISKREADER_WAIT_LOADED, &w->hr);
    return 0;
  }
};

TEST(DiskReader, WaitersLoadOtherStreamsWhileOneReadHangsButNeverOneStreamTwice) {
  Reader reader;
  FakeAudioStream slow(1000000, 48000, 2), other(1000000, 48000, 2);
  // The gate is manual-reset, so a single SetEvent lets through reads that wait now and reads that
  // come later. `started` is auto-reset, so each successful wait uses up one signal.
  slow.gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  slow.started = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  // 4096 / 4 gives 1,024 frames a block, so the second request at 5 * 1024 = 5120 needs a read of
  // its own and cannot share the first block.
  const int64_t frames = DiskReader_GetBlockSize(reader.r) / 4;
  Wait first{reader.r, &slow, 0}, second{reader.r, &slow, 5 * frames}, unrelated{reader.r, &other, 0};
  HANDLE a = CreateThread(nullptr, 0, &Wait::Run, &first, 0, nullptr);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(slow.started, 30000)) << "the first read never began";
  HANDLE b = CreateThread(nullptr, 0, &Wait::Run, &second, 0, nullptr);
  HANDLE c = CreateThread(nullptr, 0, &Wait::Run, &unrelated, 0, nullptr);
  // The gate is still closed here, so this thread can end only if its load does not depend on the
  // slow stream's read.
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(c, 30000)) << "the other stream waited for the hanging read";
  EXPECT_EQ(S_OK, unrelated.hr);
  SetEvent(slow.gate);
  for (HANDLE h : {a, b, c}) {
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(h, 30000));
    CloseHandle(h);
  }
  EXPECT_EQ(1, slow.maxInFlight.load()) << "two reads of one stream ran at once";
  for (Wait* w : {&first, &second, &unrelated}) {
    ASSERT_NE(nullptr, w->block) << w->position;
    EXPECT_EQ(S_OK, w->hr);
    EXPECT_EQ(w->position, w->block->firstSample);
    EXPECT_TRUE(HoldsFakeSamples(w->block));
    DiskReader_ReleaseBlock(w->block);
  }
  // The streams are declared after the reader and are destroyed before it, so their cached blocks
  // are dropped while the streams still exist.
  DiskReader_Purge(reader.r, nullptr);
  CloseHandle(slow.gate);
  CloseHandle(slow.started);
}

// "Allow multiple audio reads per stream": a second read of a stream whose
// first read hangs starts beside it.
TEST(DiskReader, WithMultipleReadsPerStreamASecondReadOfTheStreamStartsBesideTheFirst) {
  // `Reader` has no way to pass the multiple-reads setting, so this test creates and destroys its
  // reader itself.
  DiskReaderSettings s;
  s.bufferBytes = 4096;
  s.poolMinBytes = 4096 * 8;
  s.allowMultipleReadsPerStream = 1;
  DiskReader* reader = nullptr;
  ASSERT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_PLAYBACK, &s, &reader));
  FakeAudioStream slow(1000000, 48000, 2);
  slow.gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  slow.started = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  const int64_t frames = DiskReader_GetBlockSize(reader) / 4;
  Wait first{reader, &slow, 0}, second{reader, &slow, 5 * frames};
  HANDLE a = CreateThread(nullptr, 0, &Wait::Run, &first, 0, nullptr);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(slow.started, 30000)) << "the first read never began";
  HANDLE b = CreateThread(nullptr, 0, &Wait::Run, &second, 0, nullptr);
  // The wait above used up the first read's signal and the gate is still closed, so a second
  // signal means another read has begun beside the hanging one.
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(slow.started, 30000)) << "the second read waited for the first";
  SetEvent(slow.gate);
  for (HANDLE h : {a, b}) {
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(h, 30000));
    CloseHandle(h);
  }
  EXPECT_EQ(2, slow.maxInFlight.load());
  for (Wait* w : {&first, &second}) {
    ASSERT_NE(nullptr, w->block);
    EXPECT_EQ(S_OK, w->hr);
    EXPECT_TRUE(HoldsFakeSamples(w->block));
    DiskReader_ReleaseBlock(w->block);
  }
  DiskReader_Purge(reader, nullptr);
  DiskReader_Destroy(&reader);
  CloseHandle(slow.gate);
  CloseHandle(slow.started);
}

}  // namespace
