// ffmpeg as the peer of a rendered file: the host's ffmpeg, started from the
// test through Wine, decodes the rendered file and the source (the source
// through a filter chain of its own, such as ffmpeg's scaling and rate
// conversion) and measures the PSNR of chosen frames, frame N of the one
// against frame N of the other. Paths are the test's own (Windows) paths.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace journey {

// The host's path of a file the test names by its Windows path; empty when
// Wine cannot say.
std::string UnixPath(const std::wstring& path);

// A host program run to its end with the arguments (bounded wait): through a
// shell script in `work` that says when the program has ended, since Wine
// hands back a host program's process as soon as it started. Its exit code,
// 0xDEAD when it did not end in time or could not start; what it printed is
// in `work`'s "peer.log".
DWORD RunHostProgram(const char* program, const std::vector<std::string>& arguments, const std::wstring& work);

// Frame numbers for a seed: `count` distinct frames of [0, frames), in order.
std::vector<int> SeededFrames(unsigned seed, int frames, int count);

struct FramePsnr {
  int frame;
  double psnr;  // dB over Y, U and V of the frames as 4:4:4; 100 for identical frames
};

// The PSNR of each chosen frame of the rendered file against the same frame
// of the source after `sourceChain` (an ffmpeg filter chain, may be empty),
// both compared as 8-bit 4:4:4 YUV. Empty on failure, with `why` said.
std::vector<FramePsnr> ComparedFrames(const std::wstring& rendered, const std::wstring& source,
                                      const std::string& sourceChain, const std::vector<int>& frames,
                                      const std::wstring& work, std::string* why);

// As ComparedFrames, over one field of each frame alone ("top" or "bottom",
// ffmpeg's `field` filter on both sides): the field an interlaced render
// makes at the frame's own instant, where the other is made half a frame later.
std::vector<FramePsnr> ComparedFields(const std::wstring& rendered, const std::wstring& source,
                                      const std::string& sourceChain, const char* field, const std::vector<int>& frames,
                                      const std::wstring& work, std::string* why);

// The frames each seed picks (SeededFrames: `count` of `frames`), compared as
// ComparedFrames compares them, in one run of the peer for all the seeds: the
// PSNRs of each seed's frames, one list per seed in the order of `seeds`.
// Empty on failure, with `why` said.
std::vector<std::vector<FramePsnr>> ComparedSeededFrames(const std::wstring& rendered, const std::wstring& source,
                                                         const std::string& sourceChain,
                                                         const std::vector<unsigned>& seeds, int frames, int count,
                                                         const std::wstring& work, std::string* why);

// The chain that reads 625/50 DV (or a picture laid out as it is) as our
// reader does: its chroma per field, each field (one half of the
// deinterleaved picture) converted on its own with its edges repeated.
constexpr char kDvFieldChain[] =
    "il=l=d:c=d,split[ft][fb];[ft]crop=iw:ih/2:0:0,format=yuv444p[ftt];[fb]crop=iw:ih/2:0:ih/2,format=yuv444p[fbb];"
    "[ftt][fbb]vstack,il=l=i:c=i";

// ffmpeg's decode of frame `frame` of the file as 8-bit R, G, B bytes, top
// row first; empty on failure.
std::vector<uint8_t> DecodedRgbFrame(const std::wstring& file, int frame, const std::wstring& work);

// The PSNR of two R, G, B pictures of one size over all their bytes; 99 for
// identical pictures, 0 when the sizes differ or they are empty.
double RgbPsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// The R, G, B bytes of the pixels `within` takes of an R, G, B picture
// `width` pixels wide (top row first), row by row: the part of a picture
// RgbPsnr is to measure.
std::vector<uint8_t> RgbPixelsWithin(const std::vector<uint8_t>& rgb, int width,
                                     const std::function<bool(long x, long y)>& within);

// What ffprobe says of the first video stream.
struct ProbedVideo {
  int width = 0, height = 0, frames = 0;
  std::string codec, rate, fieldOrder;  // ffprobe's names and ratio
  int interlaced = -1, topFieldFirst = -1;  // of the first frame, as ffprobe decodes it
  std::string Describe() const;
};
ProbedVideo ProbeVideo(const std::wstring& file, const std::wstring& work);

}  // namespace journey
