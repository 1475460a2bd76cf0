// Decoding of DV files made by an outside encoder, against its own decode of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "dv/audio.h"
#include "dv/decode.h"
#include "dv/difframe.h"

namespace {

std::string FixturePath(const char* name) {
  wchar_t dir[MAX_PATH] = {};
  if (!GetEnvironmentVariableW(L"TAVRO_DV_FIXTURES", dir, MAX_PATH)) return {};
  char narrow[MAX_PATH * 3] = {};
  WideCharToMultiByte(CP_UTF8, 0, dir, -1, narrow, sizeof(narrow), nullptr, nullptr);
  return std::string(narrow) + "\\" + name;
}

std::vector<uint8_t> ReadFile(const char* name) {
  std::vector<uint8_t> data;
  std::string path = FixturePath(name);
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return data;
  fseek(f, 0, SEEK_END);
  data.resize(size_t(ftell(f)));
  fseek(f, 0, SEEK_SET);
  if (fread(data.data(), 1, data.size(), f) != data.size()) data.clear();
  fclose(f);
  return data;
}

double Psnr(const uint8_t* a, const uint8_t* b, int pixels) {
  double se = 0;
  for (int i = 0; i < pixels; ++i)
    for (int c = 0; c < 3; ++c) {
      const double d = double(a[4 * i + c]) - double(b[4 * i + c]);
      se += d * d;
    }
  if (se == 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 * 3.0 * pixels / se);
}

struct System {
  const char* dv;
  const char* bgra;
  bool is625;
  int height;
  int fullSlot, halfSlot;
};
const System kSystems[] = {{"v525.dv", "v525.bgra", false, 480, DV_SLOT_DECODE525_32, DV_SLOT_DECODE525H_32},
                           {"v625.dv", "v625.bgra", true, 576, DV_SLOT_DECODE625_32, DV_SLOT_DECODE625H_32}};

class DVInterop : public ::testing::TestWithParam<System> {};

TEST_P(DVInterop, FullAndHalfSizeDecodeMatchTheReferenceDecode) {
  const System& sys = GetParam();
  std::vector<uint8_t> dv = ReadFile(sys.dv), ref = ReadFile(sys.bgra);
  ASSERT_FALSE(dv.empty()) << "fixture " << FixturePath(sys.dv);
  const size_t frameBytes = sys.is625 ? DV_FRAME_BYTES_625 : DV_FRAME_BYTES_525;
  const int frames = int(dv.size() / frameBytes);
  const int w = 720, h = sys.height, pixels = w * h;
  ASSERT_GT(frames, 0);
  ASSERT_EQ(size_t(frames) * pixels * 4, ref.size());
  DVCodecContext* ctx = nullptr;
  ASSERT_EQ(S_OK, DVCodec_Create(&ctx, 0));
  std::vector<uint8_t> out(size_t(pixels) * 4), half(size_t(pixels) + 0), down(size_t(pixels) + 0);
  for (int set = DV_SET_PORTABLE; set <= DV_SET_SSE2; ++set) {
    const DVKernelSet& ks = DV_DecodeKernelSet(DVKernelSetId(set));
    for (int f = 0; f < frames; ++f) {
      SCOPED_TRACE(testing::Message() << "set " << set << " frame " << f);
      uint8_t* frame = dv.data() + f * frameBytes;
      ASSERT_EQ(S_OK, DV_CheckFrame(frame, frameBytes));
      const uint8_t* r = ref.data() + size_t(f) * pixels * 4;
      ks.slot[sys.fullSlot](ctx, frame, out.data(), w * 4);
      EXPECT_GE(Psnr(out.data(), r, pixels), 45.0);
      for (int i = 0; i < pixels; ++i) ASSERT_EQ(255, out[4 * i + 3]);
      // Half size: the first field's lines, every second pixel averaged with its neighbour.
      ks.slot[sys.halfSlot](ctx, frame, half.data(), (w / 2) * 4);
      for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w / 2; ++x)
          for (int c = 0; c < 4; ++c) {
            const uint8_t* p = r + (size_t(2 * y) * w + 2 * x) * 4 + c;
            down[(size_t(y) * (w / 2) + x) * 4 + c] = uint8_t((p[0] + p[4] + 1) / 2);
          }
      // The SSE2 compact form keeps half the chroma columns (Cr, Cb shared by four pixels
      // of a 525/60 half-size line): sharp colour edges spread further.
      EXPECT_GE(Psnr(half.data(), down.data(), pixels / 4), set == DV_SET_SSE2 ? 24.0 : 30.0);
    }
  }
  DVCodec_Destroy(ctx);
}

// Every kernel set on the same frames: the pixel writers agree exactly, the transforms
// differ by their constants and 16-bit saturation, so samples may differ by at most 2;
// the SIMD sets agree exactly with each other at full size.
TEST_P(DVInterop, KernelSetsAgreeWithinTheTransformTolerance) {
  const System& sys = GetParam();
  std::vector<uint8_t> dv = ReadFile(sys.dv);
  ASSERT_FALSE(dv.empty());
  const size_t frameBytes = sys.is625 ? DV_FRAME_BYTES_625 : DV_FRAME_BYTES_525;
  const int frames = int(dv.size() / frameBytes), pixels = 720 * sys.height;
  DVCodecContext* ctx = nullptr;
  ASSERT_EQ(S_OK, DVCodec_Create(&ctx, 0));
  const int slots[4][2] = {{sys.fullSlot, 4}, {sys.fullSlot - 1, 3}, {sys.halfSlot, 4}, {sys.halfSlot - 1, 3}};
  for (const auto& slot : slots) {
    const int n = (slot[0] == sys.halfSlot || slot[0] == sys.halfSlot - 1) ? pixels / 4 : pixels;
    const int width = n == pixels ? 720 : 360;
    std::vector<uint8_t> ref(size_t(n) * slot[1]);
    for (int f = 0; f < frames; ++f) {
      uint8_t* frame = dv.data() + f * frameBytes;
      DV_DecodeKernelSet(DV_SET_PORTABLE).slot[slot[0]](ctx, frame, ref.data(), width * slot[1]);
      std::vector<uint8_t> mmx;
      for (int set = DV_SET_MMX; set <= DV_SET_SSE2; ++set) {
        std::vector<uint8_t> out(ref.size());
        DV_DecodeKernelSet(DVKernelSetId(set)).slot[slot[0]](ctx, frame, out.data(), width * slot[1]);
        int worst = 0;
        double se = 0, sum = 0;
        for (size_t i = 0; i < out.size(); ++i) {
          const int d = int(out[i]) - int(ref[i]);
          worst = std::max(worst, std::abs(d));
          se += double(d) * d;
          sum += std::abs(d);
        }
        if ((set == DV_SET_XMMX && slot[0] == DV_SLOT_DECODE525H_24) || (set == DV_SET_SSE2 && n != pixels)) {
          // The reduced 16-bit and compact forms keep half the chroma columns, 4 fraction
          // bits and round every product down: close on average, apart at sharp colour edges.
          EXPECT_LE(sum / double(out.size()), 4.0) << "frame " << f;
          EXPECT_GE(10.0 * std::log10(255.0 * 255.0 * double(out.size()) / std::max(se, 1.0)), 24.0) << "frame " << f;
          continue;
        }
        EXPECT_LE(worst, 2) << "slot " << slot[0] << " set " << set << " frame " << f;
        // The SIMD sets share constants and saturation: at full size their bytes agree.
        if (set == DV_SET_MMX) mmx = out;
        if (set != DV_SET_MMX && n == pixels) {
          EXPECT_EQ(mmx, out) << "slot " << slot[0] << " set " << set;
        }
      }
    }
  }
  DVCodec_Destroy(ctx);
}

double PlanePsnr(const uint8_t* a, const uint8_t* b, size_t count, int* worst) {
  double se = 0;
  for (size_t i = 0; i < count; ++i) {
    const int d = int(a[i]) - int(b[i]);
    *worst = std::max(*worst, std::abs(d));
    se += double(d) * d;
  }
  return se == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * double(count) / se);
}

// The frame's own planes, as the reader converts them: luminance and both
// colour differences agree with the outside decoder's planes sample by sample
// (the two inverse transforms differ by their rounding), the 525/60 right-edge
// chroma and the 625/50 field-alternating chroma rows included.
TEST_P(DVInterop, PlanesMatchTheReferencePlanes) {
  const System& sys = GetParam();
  const std::string yuvName = std::string(sys.dv).replace(std::string(sys.dv).find(".dv"), 3, ".yuv");
  std::vector<uint8_t> dv = ReadFile(sys.dv), ref = ReadFile(yuvName.c_str());
  ASSERT_FALSE(dv.empty()) << "fixture " << FixturePath(sys.dv);
  const size_t frameBytes = sys.is625 ? DV_FRAME_BYTES_625 : DV_FRAME_BYTES_525;
  const int frames = int(dv.size() / frameBytes);
  const int chromaWidth = sys.is625 ? 360 : 180, chromaRows = sys.is625 ? 288 : 480;
  const size_t luma = size_t(720) * sys.height, chroma = size_t(chromaWidth) * chromaRows;
  ASSERT_EQ(size_t(frames) * (luma + 2 * chroma), ref.size()) << yuvName;
  DVCodecContext* ctx = nullptr;
  ASSERT_EQ(S_OK, DVCodec_Create(&ctx, 0));
  // A gap after each row that must stay untouched.
  constexpr int kGap = 8;
  const ptrdiff_t yPitch = 720 + kGap, cPitch = chromaWidth + kGap;
  std::vector<uint8_t> y(size_t(yPitch) * sys.height, 0xAB), cb(size_t(cPitch) * chromaRows, 0xAB), cr(cb);
  for (int f = 0; f < frames; ++f) {
    SCOPED_TRACE(testing::Message() << "frame " << f);
    const uint8_t* frame = dv.data() + f * frameBytes;
    DV_DecodePlanes(ctx, frame, sys.is625, DVPlanes{y.data(), yPitch, cb.data(), cr.data(), cPitch});
    const uint8_t* r = ref.data() + size_t(f) * (luma + 2 * chroma);
    const struct {
      const char* name;
      const std::vector<uint8_t>& got;
      ptrdiff_t pitch;
      int width, rows;
      const uint8_t* expected;
    } planes[] = {{"Y", y, yPitch, 720, sys.height, r},
                  {"Cb", cb, cPitch, chromaWidth, chromaRows, r + luma},
                  {"Cr", cr, cPitch, chromaWidth, chromaRows, r + luma + chroma}};
    for (const auto& p : planes) {
      std::vector<uint8_t> packed(size_t(p.width) * p.rows);
      for (int row = 0; row < p.rows; ++row) {
        std::memcpy(packed.data() + size_t(row) * p.width, p.got.data() + p.pitch * row, size_t(p.width));
        for (int g = 0; g < kGap; ++g) ASSERT_EQ(0xAB, p.got[p.pitch * row + p.width + g]) << p.name << " row " << row;
      }
      int worst = 0;
      EXPECT_GE(PlanePsnr(packed.data(), p.expected, packed.size(), &worst), 50.0) << p.name;
      EXPECT_LE(worst, 3) << p.name;
    }
  }
  DVCodec_Destroy(ctx);
}

INSTANTIATE_TEST_SUITE_P(Systems, DVInterop, ::testing::ValuesIn(kSystems),
                         [](const auto& info) { return info.param.is625 ? "S625" : "S525"; });

}  // namespace

namespace {

// 16-bit 48 kHz stereo audio of the outside encoder's frames, against the PCM it was given
// and against its own reading of the frames.
TEST(DVInteropAudio, SixteenBitStereoExtractsSampleExact) {
  for (bool is625 : {false, true}) {
    SCOPED_TRACE(is625 ? "625" : "525");
    std::vector<uint8_t> dv = ReadFile(is625 ? "av625.dv" : "av525.dv");
    std::vector<uint8_t> tone = ReadFile(is625 ? "tone625.pcm" : "tone525.pcm");
    std::vector<uint8_t> back = ReadFile(is625 ? "av625.pcm" : "av525.pcm");
    ASSERT_FALSE(dv.empty());
    const size_t fb = is625 ? DV_FRAME_BYTES_625 : DV_FRAME_BYTES_525;
    const int frames = int(dv.size() / fb);
    ASSERT_GT(frames, 2);
    const short* src = reinterpret_cast<const short*>(tone.data());
    const short* ref = reinterpret_cast<const short*>(back.data());
    size_t pos = 0;
    for (int f = 0; f < frames; ++f) {
      const uint8_t* frame = dv.data() + f * fb;
      uint32_t a1 = 0, a2 = 0;
      ASSERT_EQ(S_OK, DVAudio_ReadAauxSources(frame, &a1, &a2));
      ASSERT_EQ(1, DVAudio_StreamCount(a1, a2));
      DVAudioFormat fmt;
      int written = 0;
      ASSERT_EQ(S_OK, DVAudio_DescribeStream(a1, a2, 0, &fmt, sizeof(fmt), &written));
      ASSERT_EQ(48000u, fmt.wfx.nSamplesPerSec);
      ASSERT_EQ(16, fmt.wfx.wBitsPerSample);
      const int count = int(a1 & 0x3F) + fmt.minSamples;
      ASSERT_LE(count, int(fmt.maxSamples));
      std::vector<short> out(size_t(2 * count));
      DVAudio_Extract16Stereo(frame, is625, out.data(), count);
      ASSERT_LE((pos + count) * 4, tone.size());
      for (int i = 0; i < 2 * count; ++i) {
        ASSERT_EQ(src[2 * pos + i], out[i]) << "frame " << f << " value " << i;
        if ((pos + count) * 4 <= back.size()) {
          ASSERT_EQ(ref[2 * pos + i], out[i]);
        }
      }
      pos += size_t(count);
    }
  }
}

}  // namespace

namespace {

// A buffer that ends at an inaccessible page, so that any read past its end faults.
struct GuardedBuffer {
  explicit GuardedBuffer(size_t n) : size(n) {
    const size_t pages = (n + 4095) / 4096 + 1;
    base = static_cast<uint8_t*>(VirtualAlloc(nullptr, pages * 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old;
    VirtualProtect(base + (pages - 1) * 4096, 4096, PAGE_NOACCESS, &old);
    data = base + (pages - 1) * 4096 - n;
  }
  ~GuardedBuffer() { VirtualFree(base, 0, MEM_RELEASE); }
  uint8_t* base;
  uint8_t* data;
  size_t size;
};

uint32_t Next(uint32_t& s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return s;
}

// Damaged frames: byte flips, garbage blocks, damaged packs and IDs, truncation.
TEST(DVDamagedInput, MutatedFramesGiveTheErrorCodesAndStayInBounds) {
  for (bool is625 : {false, true}) {
    std::vector<uint8_t> dv = ReadFile(is625 ? "av625.dv" : "av525.dv");
    ASSERT_FALSE(dv.empty());
    const size_t fb = is625 ? DV_FRAME_BYTES_625 : DV_FRAME_BYTES_525;
    GuardedBuffer frame(fb);
    const int h = is625 ? 576 : 480;
    std::vector<uint8_t> pixels(size_t(720) * h * 4 + 64, 0xEE);
    DVCodecContext* ctx = nullptr;
    ASSERT_EQ(S_OK, DVCodec_Create(&ctx, 0));
    uint32_t seed = is625 ? 0x625625u : 0x525525u;
    for (int round = 0; round < 150; ++round) {
      std::memcpy(frame.data, dv.data() + (round % 3) * fb, fb);
      const int kind = int(Next(seed) % 4);
      const int edits = 1 + int(Next(seed) % 40);
      for (int e = 0; e < edits; ++e) {
        const size_t at = Next(seed) % fb;
        if (kind == 0) frame.data[at] ^= uint8_t(1u << (Next(seed) % 8));        // bit flips
        else if (kind == 1) frame.data[at] = uint8_t(Next(seed));                 // byte garbage
        else if (kind == 2) {                                                     // garbage block
          uint8_t* b = frame.data + (at / 80) * 80;
          for (int i = 0; i < 80; ++i) b[i] = uint8_t(Next(seed));
        } else {                                                                  // block IDs and packs
          uint8_t* b = frame.data + (at / 80) * 80;
          b[Next(seed) % 8] = uint8_t(Next(seed));
        }
      }
      SCOPED_TRACE(round);
      const HRESULT check = DV_CheckFrame(frame.data, fb);
      ASSERT_TRUE(check == S_OK || check == DV_E_NOTDIF);
      DVFramePackInfo info;
      const HRESULT packs = DV_ReadFramePacks(frame.data, &info);
      ASSERT_TRUE(packs == S_OK || packs == S_FALSE || packs == DV_E_NOTDIF);
      uint32_t tc = 0, a1 = 0, a2 = 0;
      const HRESULT t = DV_ReadTimeCode(frame.data, !is625, &tc);
      ASSERT_TRUE(t == S_OK || t == DV_E_NOTFOUND);
      const HRESULT a = DVAudio_ReadAauxSources(frame.data, &a1, &a2);
      ASSERT_TRUE(a == S_OK || a == S_FALSE || a == DV_E_NOTDIF);
      if (check != S_OK) continue;
      // Decoding with the system the header names, every set, full and half size.
      const bool sys625 = DV_SequenceCount(frame.data) == 12;
      for (int set = 0; set <= DV_SET_SSE2; ++set) {
        const DVKernelSet& ks = DV_DecodeKernelSet(DVKernelSetId(set));
        ks.slot[sys625 ? DV_SLOT_DECODE625_32 : DV_SLOT_DECODE525_32](ctx, frame.data, pixels.data(), 720 * 4);
        ks.slot[sys625 ? DV_SLOT_DECODE625H_24 : DV_SLOT_DECODE525H_24](ctx, frame.data, pixels.data(), -360 * 3);
      }
      for (int i = 0; i < 64; ++i) ASSERT_EQ(0xEE, pixels[size_t(720) * h * 4 + i]);
      // Audio with whatever the damaged packs say, within the frame's limits.
      if (a == S_OK) {
        DVAudioFormat fmt;
        int written = 0;
        if (DVAudio_DescribeStream(a1, a2, 0, &fmt, sizeof(fmt), &written) == S_OK && fmt.maxSamples) {
          std::vector<short> out(2 * 1944);
          const int n = std::min<int>(int(a1 & 0x3F) + fmt.minSamples, fmt.maxSamples);
          if (fmt.wfx.wBitsPerSample == 12)
            DVAudio_Extract12Pair(frame.data, sys625, out.data(), std::min(n, 216 * (sys625 ? 6 : 5)));
          else
            DVAudio_Extract16Stereo(frame.data, sys625, out.data(), std::min(n, 324 * (sys625 ? 6 : 5)));
        }
      }
    }
    // Truncated frames and frames of the other system's size are refused.
    EXPECT_EQ(DV_E_NOTDIF, DV_CheckFrame(dv.data(), fb - 80));
    EXPECT_EQ(DV_E_NOTDIF, DV_CheckFrame(dv.data(), is625 ? DV_FRAME_BYTES_525 : DV_FRAME_BYTES_625));
    DVCodec_Destroy(ctx);
  }
}

}  // namespace
