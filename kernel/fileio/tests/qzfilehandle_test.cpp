/*
 * Runs the QzFileHandle calls against scratch files and checks that an attached buffer changes
 * when bytes reach the file, but not what a caller reads or is told. Two tests drive seeded random
 * operations: one compares a buffered file with an unbuffered twin, the other compares buffered
 * reads with a vector of the bytes put in the file. The other two cover attaching, flushing,
 * detaching, bad handles and reads at an explicit offset. A buffer stays with its handle from a
 * Begin call until EndBuffered, so written bytes are compared only after a flush or detach.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

#include "kernel/fileio/qzfilehandle.h"
#include "kernel/tests/scratchfile.h"

namespace {

// Random reads, writes and seeks on two files, one buffered and one not:
// every answer and the final bytes must agree.
TEST(QzFileHandle, BufferedMatchesUnbufferedUnderRandomAccess) {
  const unsigned seeds[] = {1, 2, 3, 17, 99, 12345};
  for (unsigned seed : seeds) {
    ScratchFile plain, buffered;
    // Transfers run up to 149 bytes against a buffer of 64, so some fit in it and others are
    // larger than it.
    ASSERT_EQ(QzFileHandle_BeginBuffered(buffered.handle(), 64), S_OK);
    std::mt19937 rng(seed);
    std::vector<uint8_t> data(200), a(200), b(200);
    for (int step = 0; step < 2000; ++step) {
      const int op = static_cast<int>(rng() % 4);
      if (op == 0) {
        const DWORD n = rng() % 150;
        for (DWORD i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(rng());
        ASSERT_EQ(QzFileHandle_Write(plain.handle(), data.data(), n), S_OK);
        ASSERT_EQ(QzFileHandle_Write(buffered.handle(), data.data(), n), S_OK);
      } else if (op == 1) {
        const DWORD n = rng() % 150;
        DWORD gotA = 0, gotB = 0;
        ASSERT_EQ(QzFileHandle_Read(plain.handle(), a.data(), n, &gotA), S_OK);
        ASSERT_EQ(QzFileHandle_Read(buffered.handle(), b.data(), n, &gotB), S_OK);
        // The counts come first because a read at the end of the file returns S_OK with fewer
        // bytes than asked, and the vectors still hold older data behind them.
        ASSERT_EQ(gotA, gotB) << "seed " << seed << " step " << step;
        ASSERT_TRUE(std::equal(a.begin(), a.begin() + gotA, b.begin())) << "seed " << seed << " step " << step;
      } else {
        const DWORD origin = op == 2 ? FILE_BEGIN : FILE_END;
        // Distances are 0 to 599 from the start or 0 to -99 from the end. While the file is short
        // the target can be negative: 40 bytes and -60 would give -20, which both handles must
        // refuse.
        const int64_t distance = origin == FILE_BEGIN ? rng() % 600 : -static_cast<int64_t>(rng() % 100);
        // The two start values differ, so a seek that succeeds without storing its position cannot
        // pass as a match.
        int64_t atA = -1, atB = -2;
        HRESULT hrA = QzFileHandle_Seek(plain.handle(), distance, origin, &atA);
        HRESULT hrB = QzFileHandle_Seek(buffered.handle(), distance, origin, &atB);
        ASSERT_EQ(SUCCEEDED(hrA), SUCCEEDED(hrB)) << "seed " << seed << " step " << step;
        if (SUCCEEDED(hrA)) {
          ASSERT_EQ(atA, atB) << "seed " << seed << " step " << step;
        }
      }
    }
    int64_t sizeA = 0, sizeB = 0;
    // The size is asked while the buffer is still attached, so it must also count written bytes
    // that have not reached the file.
    ASSERT_EQ(QzFileHandle_GetSize(plain.handle(), &sizeA), S_OK);
    ASSERT_EQ(QzFileHandle_GetSize(buffered.handle(), &sizeB), S_OK);
    EXPECT_EQ(sizeA, sizeB) << "seed " << seed;
    ASSERT_EQ(QzFileHandle_EndBuffered(buffered.handle()), S_OK);
    EXPECT_EQ(plain.Bytes(), buffered.Bytes()) << "seed " << seed;
  }
}

// A read buffer sized to what is left of the file reads what the file holds
// under random reads and seeks, before and past its end, from any start.
TEST(QzFileHandle, AReadBufferSizedToTheFileReadsTheFile) {
  const struct {
    size_t size;
    int64_t start;
  } cases[] = {{0, 0}, {10, 0}, {5000, 0}, {5000, 4990}, {70000, 1234}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " from " << c.start);
    ScratchFile file;
    std::mt19937 rng(static_cast<unsigned>(c.size + c.start));
    std::vector<uint8_t> bytes(c.size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    file.SetBytes(bytes);
    // The seek comes before the buffer is attached, so what is left is counted from here: 10 bytes
    // for 5000 from 4990. Later seeks go back before this start and must still read correctly.
    ASSERT_EQ(QzFileHandle_Seek(file.handle(), c.start, FILE_BEGIN, nullptr), S_OK);
    ASSERT_EQ(QzFileHandle_BeginBufferedRead(file.handle()), S_OK);
    int64_t at = c.start;
    std::vector<uint8_t> got(9000);
    for (int step = 0; step < 300; ++step) {
      if (rng() % 3 == 0) {
        // Positions reach up to 99 bytes past the end. The added 100 also keeps the divisor above
        // zero for the empty file.
        at = static_cast<int64_t>(rng() % (c.size + 100));
        ASSERT_EQ(QzFileHandle_Seek(file.handle(), at, FILE_BEGIN, nullptr), S_OK);
      }
      const DWORD n = rng() % 9000;
      DWORD read = 0;
      ASSERT_EQ(QzFileHandle_Read(file.handle(), got.data(), n, &read), S_OK);
      // With 5000 bytes, a read of 300 at 4990 gives 10. The test for the end comes first because
      // the unsigned subtraction would wrap around for a position past it.
      const size_t expected = at >= int64_t(c.size) ? 0 : std::min<size_t>(n, c.size - size_t(at));
      ASSERT_EQ(read, expected) << "step " << step;
      ASSERT_TRUE(std::equal(got.begin(), got.begin() + read, bytes.begin() + at)) << "step " << step;
      at += read;
    }
    // S_FALSE says a buffer is already attached; the S_OK from EndBuffered after it shows that
    // this buffer stayed in place.
    EXPECT_EQ(QzFileHandle_BeginBufferedRead(file.handle()), S_FALSE);
    ASSERT_EQ(QzFileHandle_EndBuffered(file.handle()), S_OK);
  }
  EXPECT_EQ(QzFileHandle_BeginBufferedRead(nullptr), E_INVALIDARG);
  EXPECT_EQ(QzFileHandle_BeginBufferedRead(INVALID_HANDLE_VALUE), E_INVALIDARG);
}

TEST(QzFileHandle, AttachDetachAndBadHandles) {
  ScratchFile file;
  EXPECT_EQ(QzFileHandle_BeginBuffered(nullptr, 0), E_INVALIDARG);
  EXPECT_EQ(QzFileHandle_BeginBuffered(INVALID_HANDLE_VALUE, 0), E_INVALIDARG);
  EXPECT_EQ(QzFileHandle_EndBuffered(file.handle()), S_FALSE);
  // A capacity of 0 is accepted and still gives a buffer that holds at least the three bytes
  // written below.
  ASSERT_EQ(QzFileHandle_BeginBuffered(file.handle(), 0), S_OK);
  EXPECT_EQ(QzFileHandle_BeginBuffered(file.handle(), 0), S_FALSE);
  ASSERT_EQ(QzFileHandle_Write(file.handle(), "abc", 3), S_OK);
  EXPECT_TRUE(file.Bytes().empty());  // still in the buffer
  ASSERT_EQ(QzFileHandle_Flush(file.handle()), S_OK);
  EXPECT_EQ(file.Bytes().size(), 3u);
  ASSERT_EQ(QzFileHandle_EndBuffered(file.handle()), S_OK);
  // The handle's own pointer follows the logical position after detaching.
  LARGE_INTEGER zero{}, at{};
  // A move of zero from FILE_CURRENT asks the system for its own pointer, without going through
  // the QzFileHandle calls.
  SetFilePointerEx(file.handle(), zero, &at, FILE_CURRENT);
  EXPECT_EQ(at.QuadPart, 3);
  // From position 3 this would land at -7.
  EXPECT_EQ(QzFileHandle_Seek(file.handle(), -10, FILE_CURRENT, nullptr), HRESULT_FROM_WIN32(ERROR_NEGATIVE_SEEK));
  EXPECT_EQ(QzFileHandle_Write(nullptr, "a", 1), E_INVALIDARG);
  // Starting at 7 makes the 0 below show that the refused call cleared the count.
  DWORD got = 7;
  EXPECT_EQ(QzFileHandle_Read(nullptr, nullptr, 0, &got), E_INVALIDARG);
  EXPECT_EQ(got, 0u);
}

// Positional reads: the bytes at the offset, a short read at the end and none
// past it, from several threads on one handle at once (each thread's reads
// land at its own offsets whatever the others do), and the bad arguments.
TEST(QzFileHandle, ReadAtReadsTheBytesAtTheOffsetFromAnyThread) {
  ScratchFile file;
  std::vector<uint8_t> bytes(300000);
  std::mt19937 rng(41);
  for (uint8_t& b : bytes) b = uint8_t(rng());
  file.SetBytes(bytes);
  std::vector<uint8_t> out(5000);
  DWORD got = 0;
  ASSERT_EQ(S_OK, QzFileHandle_ReadAt(file.handle(), 123457, out.data(), 5000, &got));
  ASSERT_EQ(5000u, got);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin() + 123457));
  // The offset is 299900, so 100 of the 5000 bytes exist. That is a success with a smaller count,
  // not an error.
  ASSERT_EQ(S_OK, QzFileHandle_ReadAt(file.handle(), int64_t(bytes.size()) - 100, out.data(), 5000, &got));
  EXPECT_EQ(100u, got) << "short at the end";
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 100, bytes.end() - 100));
  ASSERT_EQ(S_OK, QzFileHandle_ReadAt(file.handle(), int64_t(bytes.size()) + 10, out.data(), 5000, &got));
  EXPECT_EQ(0u, got) << "nothing past the end";
  std::vector<std::thread> threads;
  // Each thread writes only its own element, so no lock is needed, and the elements are read only
  // after join().
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      std::mt19937 pick(100 + t);
      std::vector<uint8_t> buffer(4096);
      for (int i = 0; i < 300; ++i) {
        // Offsets stay below 300000 - 4096 = 295904, so a full buffer fits at each of them and a
        // short count is counted as wrong.
        const int64_t at = int64_t(pick() % (bytes.size() - buffer.size()));
        DWORD n = 0;
        if (FAILED(QzFileHandle_ReadAt(file.handle(), at, buffer.data(), DWORD(buffer.size()), &n)) ||
            n != buffer.size() || !std::equal(buffer.begin(), buffer.end(), bytes.begin() + at))
          ++wrong[size_t(t)];
      }
    });
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(0, wrong[size_t(t)]) << "thread " << t;
  EXPECT_EQ(E_INVALIDARG, QzFileHandle_ReadAt(nullptr, 0, out.data(), 1, &got));
  EXPECT_EQ(E_INVALIDARG, QzFileHandle_ReadAt(file.handle(), -1, out.data(), 1, &got));
  EXPECT_EQ(0u, got);
}

}  // namespace
