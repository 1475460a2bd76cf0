// The media files the media benchmarks import: half 0.1-second WAV files,
// half 48 x 36 PNG stills, each different.
#pragma once

#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include "mediapool/tests/testmedia.h"

namespace bench {

inline std::vector<std::wstring> MakeWavAndPngFiles(const std::wstring& folder, int count) {
  std::vector<std::wstring> paths;
  for (int i = 0; i < count; ++i) {
    wchar_t name[64];
    if (i % 2 == 0) {
      swprintf(name, 64, L"\\take %04d.wav", i);
      test_media::WriteWav(folder + name, 22050, 1, 2205, i + 1);
    } else {
      swprintf(name, 64, L"\\still %04d.png", i);
      test_media::WritePng(folder + name, 48, 36, static_cast<uint8_t>(i * 37), static_cast<uint8_t>(i * 11), 160);
    }
    paths.push_back(folder + name);
  }
  return paths;
}

}  // namespace bench
