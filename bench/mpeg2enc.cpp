// Encode speed of the intra-only MPEG-2 encoder: raw 4:2:0 pictures (a file
// of whole frames, used in a loop) coded for the frames asked at the rate
// asked, on one thread (frames per second of the thread's processor time)
// and on all (wall clock), with the average rate the stream kept and the
// lowest the decoder's buffer came to (filled at the rate up to its size, a
// picture taken out whole at its time; below 0 it ran dry); the stream of the
// first pass is written for the PSNR against the source.
// Usage: mpeg2enc WIDTH HEIGHT RATECODE BITRATE FRAMES SOURCE.yuv OUT.m2v [progressive]
#include <windows.h>

#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/benchutil.h"
#include "mpeg2/intraencoder.h"

namespace {

struct Pass {
  double seconds = 0;
  double bits = 0;
  double lowestBuffer = 0;  // bits
  int64_t slicePasses = 0;  // the encoder's codings of a picture's slices
};

Pass Encode(const Mpeg2StreamSettings& s, const std::vector<uint8_t>& source, int frames, int threads, FILE* out) {
  omp_set_num_threads(threads);
  Mpeg2IntraEncoder encoder;
  Pass pass;
  if (!encoder.Start(s)) return pass;
  const size_t luma = size_t(s.width) * size_t(s.height), frame = luma * 3 / 2;
  const size_t pictures = source.size() / frame;
  std::vector<uint8_t> coded;
  const double share = double(s.bitRate) / Mpeg2_FrameRate(s.frameRateCode);
  double buffer = double(s.vbvBufferBits);
  pass.lowestBuffer = buffer;
  const double start = threads == 1 ? bench::ThreadSeconds() : bench::WallSeconds();
  for (int f = 0; f < frames; ++f) {
    const uint8_t* p = source.data() + frame * (size_t(f) % pictures);
    Mpeg2Planes planes;
    planes.y = p, planes.yPitch = s.width;
    planes.cb = p + luma, planes.cr = p + luma + luma / 4, planes.chromaPitch = s.width / 2;
    planes.macroblocksWide = s.width / 16, planes.macroblockRows = s.height / 16;
    coded.clear();
    encoder.EncodePlanes(planes, &coded);
    pass.bits += double(coded.size()) * 8;
    buffer = std::min(buffer + share, double(s.vbvBufferBits)) - double(coded.size()) * 8;
    pass.lowestBuffer = std::min(pass.lowestBuffer, buffer);
    if (out) fwrite(coded.data(), 1, coded.size(), out);
  }
  pass.slicePasses = encoder.SlicePasses();
  pass.seconds = (threads == 1 ? bench::ThreadSeconds() : bench::WallSeconds()) - start;
  if (out) {
    coded.clear();
    encoder.Finish(&coded);
    fwrite(coded.data(), 1, coded.size(), out);
  }
  return pass;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 8) {
    std::fprintf(stderr, "usage: mpeg2enc WIDTH HEIGHT RATECODE BITRATE FRAMES SOURCE.yuv OUT.m2v [progressive]\n");
    return 1;
  }
  Mpeg2StreamSettings s;
  s.width = atoi(argv[1]);
  s.height = atoi(argv[2]);
  s.frameRateCode = uint32_t(atoi(argv[3]));
  s.bitRate = atoll(argv[4]);
  const int frames = atoi(argv[5]);
  s.progressive = argc > 8 && atoi(argv[8]) != 0;
  const bool hd = s.width > 720;
  s.profileLevel = hd ? 0x44 : 0x48;
  s.vbvBufferBits = hd ? 9781248 : 1835008;
  const std::vector<uint8_t> source = bench::ReadAll(argv[6]);
  if (source.size() < size_t(s.width) * size_t(s.height) * 3 / 2 || s.width % 16 || s.height % 16) {
    std::fprintf(stderr, "no source pictures of %dx%d in %s\n", s.width, s.height, argv[6]);
    return 1;
  }
  FILE* out = fopen(argv[7], "wb");
  const Pass one = Encode(s, source, frames, 1, out);
  if (out) fclose(out);
  const Pass all = Encode(s, source, frames, omp_get_num_procs(), nullptr);
  const double rate = Mpeg2_FrameRate(s.frameRateCode);
  std::printf("%dx%d %d frames at %.1f Mbit/s: one thread %.1f fps (processor time), %d threads %.1f fps (wall), "
              "%.2fx real time; average rate %.3f of the target; decoder's buffer at least %.0f of %u bits; %.2f codings a picture\n",
              s.width, s.height, frames, double(s.bitRate) / 1e6, frames / one.seconds, omp_get_num_procs(),
              frames / all.seconds, frames / all.seconds / rate, one.bits / frames * rate / double(s.bitRate), one.lowestBuffer,
              unsigned(s.vbvBufferBits), double(one.slicePasses) / frames);
  return 0;
}
