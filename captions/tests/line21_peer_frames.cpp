// Writes 720x486 UYVY frames whose caption line (frame row 1, field 1's line
// 21) carries seeded random byte pairs drawn by the line-21 encoder, and the
// list of those pairs, for ffmpeg's readeia608 to read back
// (line21_peer_check.sh). Usage: line21_peer_frames <folder> [frames]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "captions/line21/line21waveform.h"

namespace {
constexpr int kHeight = 486;
constexpr int kCaptionRow = 1;
constexpr uint32_t kSeed = 608;
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const int frames = argc > 2 ? atoi(argv[2]) : 1000;
  const std::string folder = argv[1];
  FILE* video = fopen((folder + "/line21_peer.uyvy").c_str(), "wb");
  FILE* pairs = fopen((folder + "/line21_peer_pairs.txt").c_str(), "wb");
  if (!video || !pairs) return 1;
  std::vector<uint8_t> frame(static_cast<size_t>(kLine21LineBytes) * kHeight);
  for (size_t i = 0; i < frame.size(); i += 2) {
    frame[i] = kLine21Chroma;
    frame[i + 1] = kLine21Low;
  }
  CCLib::CaptionFrameState state;
  std::mt19937 random(kSeed);
  for (int f = 0; f < frames; ++f) {
    const uint8_t first = static_cast<uint8_t>(random()), second = static_cast<uint8_t>(random());
    state.EncodePair(first, second);
    std::copy(state.Line(), state.Line() + kLine21LineBytes, frame.begin() + kCaptionRow * kLine21LineBytes);
    if (fwrite(frame.data(), 1, frame.size(), video) != frame.size()) return 1;
    fprintf(pairs, "%d 0x%02x%02x\n", f, first, second);
  }
  const bool ok = fclose(video) == 0 && fclose(pairs) == 0;
  return ok ? 0 : 1;
}
