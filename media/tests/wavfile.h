// WAV files for tests: 16-bit PCM bytes of a given shape and sample pattern,
// and writing them to a path.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace test_wav {

// The bytes of a 16-bit PCM WAV holding the samples (channels interleaved).
inline std::vector<uint8_t> PcmBytesOf(uint32_t rate, uint16_t channels, const std::vector<int16_t>& samples) {
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::vector<uint8_t> bytes(44 + dataBytes, 0);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&bytes[at], &v, 2); };
  std::memcpy(&bytes[0], "RIFF", 4);
  put32(4, static_cast<uint32_t>(bytes.size() - 8));
  std::memcpy(&bytes[8], "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, channels);
  put32(24, rate);
  put32(28, rate * channels * 2);
  put16(32, static_cast<uint16_t>(channels * 2));
  put16(34, 16);
  std::memcpy(&bytes[36], "data", 4);
  put32(40, dataBytes);
  if (dataBytes) std::memcpy(&bytes[44], samples.data(), dataBytes);
  return bytes;
}

// The bytes of a 16-bit PCM WAV of `frames` frames; sample i (over all
// channels in order) is `step` * i, so 0 gives silence.
inline std::vector<uint8_t> PcmBytes(uint32_t rate, uint16_t channels, uint32_t frames, int step) {
  std::vector<int16_t> samples(size_t(frames) * channels);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(static_cast<uint16_t>(i * step));
  return PcmBytesOf(rate, channels, samples);
}

// Writes the bytes to the path (replacing it); false when it cannot.
inline bool WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                            0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size();
}

}  // namespace test_wav
