// Many 1080p H.264 decoders made, read through and closed in one process,
// each on a thread of its own and a few at once, as the plays, cuts and
// project closes of a session make them: the process's working set settles
// instead of growing with every decoder made (the system decoders' threads
// allocate from the host's C heap, whose memory each thread's arena kept).
#include <gtest/gtest.h>
#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "kernel/fileio/systemdecoders/comscope.h"
#include "kernel/fileio/systemdecoders/mfsourcereader.h"
#include "kernel/fileio/systemdecoders/tests/decoderfixtures.h"

namespace {

using decodertest::Fixture;

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int64_t kFrames = 5;  // h264_hd.mp4: 0.2 s at 25 fps
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 4;
constexpr int kDecodersAtOnce = 3;  // two events of a cross-fade and one made ready ahead
constexpr int kWarmRounds = 8;      // the heap and Media Foundation reach their working size
constexpr int kMeasuredRounds = 24;
constexpr double kMegabyte = 1024.0 * 1024.0;
// What the second half of the measured rounds may add to the first's most.
// The system's decoders under Wine keep about 1 MB of the host's heap for
// each one made (a plain loop of source readers with none of this code shows
// it too), some 50 to 150 MB over the half's 36 decoders here; a decoder, its
// source reader or its sample pool never released holds tens of MB each.
constexpr double kMostGrowthMb = 192.0;

double WorkingSetMb() {
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof(memory);
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory));
  return double(memory.WorkingSetSize) / kMegabyte;
}

// Opens the file, reads every frame whole and closes it, on the calling thread.
HRESULT ReadThrough(const std::wstring& path) {
  QzComScope com;
  QzMfSourceReader reader;
  HRESULT hr = reader.Open(path.c_str());
  const int video = SUCCEEDED(hr) ? reader.FindStream(QZ_STREAMTYPE_VIDEO, 0) : -1;
  if (SUCCEEDED(hr) && video < 0) hr = E_FAIL;
  std::vector<uint8_t> frame(kFrameBytes);
  for (int64_t n = 0; SUCCEEDED(hr) && n < kFrames; ++n) hr = reader.ReadVideoFrame(video, n, frame.data(), frame.size());
  reader.Close();
  return hr;
}

// A round: as many decoders at once, each on a new thread.
void Round(const std::wstring& path, int round) {
  std::vector<HRESULT> results(kDecodersAtOnce, E_PENDING);
  std::vector<std::thread> threads;
  for (int i = 0; i < kDecodersAtOnce; ++i) threads.emplace_back([&, i] { results[size_t(i)] = ReadThrough(path); });
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < kDecodersAtOnce; ++i)
    ASSERT_EQ(S_OK, results[size_t(i)]) << "round " << round << ", decoder " << i;
}

TEST(DecoderMemory, WorkingSetSettlesOverManyDecodersMadeAndClosed) {
  REQUIRE_DECODER_FIXTURES();
  const std::wstring path = Fixture(L"h264_hd.mp4");
  for (int r = 0; r < kWarmRounds; ++r) {
    Round(path, r);
    if (HasFatalFailure()) return;
  }
  // The most of each half of the measured rounds: what the host's heap and
  // Media Foundation take settles in the first; a decoder's memory never
  // given back goes on growing through the second.
  double most[2] = {WorkingSetMb(), 0.0};
  for (int r = 0; r < kMeasuredRounds; ++r) {
    Round(path, kWarmRounds + r);
    if (HasFatalFailure()) return;
    double& half = most[r < kMeasuredRounds / 2 ? 0 : 1];
    half = std::max(half, WorkingSetMb());
  }
  std::printf("working set at most %.0f MB over rounds %d to %d, %.0f MB over the %d after\n", most[0], kWarmRounds + 1,
              kWarmRounds + kMeasuredRounds / 2, most[1], kMeasuredRounds / 2);
  EXPECT_LE(most[1] - most[0], kMostGrowthMb) << "the working set grows with every decoder made and closed";
}

}  // namespace
