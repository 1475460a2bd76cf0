// Decoding of DV files made by an outside encoder, against its own decode of them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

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
      EXPECT_GE(Psnr(half.data(), down.data(), pixels / 4), 30.0);
    }
  }
  DVCodec_Destroy(ctx);
}

INSTANTIATE_TEST_SUITE_P(Systems, DVInterop, ::testing::ValuesIn(kSystems),
                         [](const auto& info) { return info.param.is625 ? "S625" : "S525"; });

}  // namespace
