// WAV files for tests: 16-bit PCM bytes of a given shape and sample pattern,
// and writing them to a path.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace test_wav {

// The bytes of a 16-bit WAV holding the samples (channels interleaved): PCM,
// or WAVE_FORMAT_EXTENSIBLE naming its speakers when `channelMask` is not 0.
inline std::vector<uint8_t> WaveBytesOf(uint32_t rate, uint16_t channels, uint32_t channelMask,
                                        const std::vector<int16_t>& samples) {
  const bool extensible = channelMask != 0;
  const uint32_t formatBytes = extensible ? 40 : 16;
  const size_t dataAt = 28 + formatBytes;
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::vector<uint8_t> bytes(dataAt + dataBytes, 0);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&bytes[at], &v, 2); };
  std::memcpy(&bytes[0], "RIFF", 4);
  put32(4, static_cast<uint32_t>(bytes.size() - 8));
  std::memcpy(&bytes[8], "WAVEfmt ", 8);
  put32(16, formatBytes);
  put16(20, extensible ? 0xFFFE : 1);
  put16(22, channels);
  put32(24, rate);
  put32(28, rate * channels * 2);
  put16(32, static_cast<uint16_t>(channels * 2));
  put16(34, 16);
  if (extensible) {
    put16(36, 22);  // extension size
    put16(38, 16);  // valid bits
    put32(40, channelMask);
    // KSDATAFORMAT_SUBTYPE_PCM
    static const uint8_t kPcm[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                     0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    std::memcpy(&bytes[44], kPcm, 16);
  }
  std::memcpy(&bytes[dataAt - 8], "data", 4);
  put32(dataAt - 4, dataBytes);
  if (dataBytes) std::memcpy(&bytes[dataAt], samples.data(), dataBytes);
  return bytes;
}

// The bytes of a 16-bit PCM WAV holding the samples (channels interleaved).
inline std::vector<uint8_t> PcmBytesOf(uint32_t rate, uint16_t channels, const std::vector<int16_t>& samples) {
  return WaveBytesOf(rate, channels, 0, samples);
}

// Sample i (over all channels in order) of `frames` frames is `step` * i, so 0 gives silence.
inline std::vector<int16_t> RampSamples(uint16_t channels, uint32_t frames, int step) {
  std::vector<int16_t> samples(size_t(frames) * channels);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(static_cast<uint16_t>(i * step));
  return samples;
}

// The bytes of a 16-bit PCM WAV of `frames` frames of the ramp.
inline std::vector<uint8_t> PcmBytes(uint32_t rate, uint16_t channels, uint32_t frames, int step) {
  return PcmBytesOf(rate, channels, RampSamples(channels, frames, step));
}

// The bytes of a 16-bit WAVE_FORMAT_EXTENSIBLE WAV naming its speakers by
// `channelMask`, `frames` frames of the ramp.
inline std::vector<uint8_t> ExtensibleBytes(uint32_t rate, uint16_t channels, uint32_t channelMask, uint32_t frames,
                                            int step) {
  return WaveBytesOf(rate, channels, channelMask, RampSamples(channels, frames, step));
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

// The WAV bytes with one more chunk at their end (the RIFF size grown to hold it).
inline std::vector<uint8_t> WithChunk(std::vector<uint8_t> wav, const char* id, const std::vector<uint8_t>& body) {
  const uint32_t size = static_cast<uint32_t>(body.size());
  wav.insert(wav.end(), id, id + 4);
  wav.insert(wav.end(), reinterpret_cast<const uint8_t*>(&size), reinterpret_cast<const uint8_t*>(&size) + 4);
  wav.insert(wav.end(), body.begin(), body.end());
  if (size & 1) wav.push_back(0);
  const uint32_t riff = static_cast<uint32_t>(wav.size() - 8);
  std::memcpy(&wav[4], &riff, 4);
  return wav;
}

// The body of a loop information chunk ("acid"): flags, root note, beats,
// four beats a measure of quarter notes, tempo.
inline std::vector<uint8_t> LoopChunk(uint32_t flags, uint8_t rootNote, uint32_t beats, float tempo) {
  std::vector<uint8_t> body(24, 0);
  const uint16_t four = 4;
  std::memcpy(&body[0], &flags, 4);
  body[4] = rootNote;
  body[7] = 0x80;
  std::memcpy(&body[12], &beats, 4);
  std::memcpy(&body[16], &four, 2);
  std::memcpy(&body[18], &four, 2);
  std::memcpy(&body[20], &tempo, 4);
  return body;
}

}  // namespace test_wav
