// What the system decoder tests share: the fixture folder the set-up script
// filled, its reference decodes, picture comparison and a watchdog that turns
// a hanging decoder into a failure.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/dib/qzvideolevels.h"

namespace decodertest {

// The fixture folder (a Windows path), or empty when the tests run without it.
inline std::wstring FixtureFolder() {
  wchar_t buffer[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableW(L"TAVRO_DECODER_FIXTURES", buffer, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(buffer) : std::wstring();
}

inline std::wstring Fixture(const std::wstring& name) { return FixtureFolder() + L"\\" + name; }

inline std::wstring Widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }
inline std::string Narrow(const std::wstring& s) {
  std::string out;
  for (wchar_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

#define REQUIRE_DECODER_FIXTURES()                                                   \
  do {                                                                               \
    if (decodertest::FixtureFolder().empty())                                        \
      GTEST_SKIP() << "TAVRO_DECODER_FIXTURES is not set (ctest sets it)";           \
  } while (0)

inline std::vector<uint8_t> ReadAll(const std::wstring& path) {
  std::vector<uint8_t> data;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return data;
  LARGE_INTEGER size;
  if (GetFileSizeEx(file, &size)) {
    data.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    size_t at = 0;
    while (at < data.size() && ReadFile(file, data.data() + at, static_cast<DWORD>(std::min<size_t>(data.size() - at, 1 << 24)), &read, nullptr) && read) at += read;
    data.resize(at);
  }
  CloseHandle(file);
  return data;
}

inline bool WriteAll(const std::wstring& path, const std::vector<uint8_t>& data) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = data.empty() || (WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) &&
                                   written == data.size());
  CloseHandle(file);
  return ok;
}

// Peak signal to noise over the colour bytes of two BGRA pictures, in dB
// (infinity when equal).
inline double PsnrBgr(const uint8_t* a, const uint8_t* b, size_t pixels) {
  double sum = 0;
  for (size_t i = 0; i < pixels; ++i) {
    for (int c = 0; c < 3; ++c) {
      const double d = double(a[i * 4 + c]) - double(b[i * 4 + c]);
      sum += d * d;
    }
  }
  if (sum == 0) return INFINITY;
  const double mse = sum / double(pixels * 3);
  return 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The PSNR of one of our frames, the engine's studio RGB, against ffmpeg's
// decode to computer RGB: ours as the render writers store it.
inline double PsnrStudioBgr(const uint8_t* ours, const uint8_t* ffmpegs, size_t pixels) {
  std::vector<uint8_t> full(ours, ours + pixels * 4);
  QzLevels_StudioToFull(full.data(), 0, int(pixels), 1, 4);
  return PsnrBgr(full.data(), ffmpegs, pixels);
}

// Work the watchdog gave up on (its threads are left running).
inline volatile LONG g_abandonedWork = 0;

// Runs `work` on a thread of its own and waits `milliseconds` for it. False
// when it did not end in time: the thread is then left to itself (a thread
// stopped inside a decoder call would leave the decoder's locks held, and
// every later call would wait on them), so `work` must own what it uses, and
// the program ends without unloading the decoders (g_abandonedWork).
inline bool FinishesWithin(DWORD milliseconds, std::function<void()> work) {
  auto job = new std::function<void()>(std::move(work));
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(p));
        (*owned)();
        return 0;
      },
      job, 0, nullptr);
  if (!thread) {
    delete job;
    return false;
  }
  const bool finished = WaitForSingleObject(thread, milliseconds) == WAIT_OBJECT_0;
  if (!finished) InterlockedIncrement(&g_abandonedWork);
  CloseHandle(thread);
  return finished;
}

// A small deterministic generator, so that a seed names a sequence everywhere.
class SplitMix {
 public:
  explicit SplitMix(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int64_t Below(int64_t bound) { return bound > 0 ? static_cast<int64_t>(Next() % uint64_t(bound)) : 0; }

 private:
  uint64_t state_;
};

}  // namespace decodertest
