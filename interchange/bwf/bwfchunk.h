// What a WAVE file's broadcast-wave extension ("bext") says about where it
// belongs: its time reference (in samples since midnight), origination date
// and time, description and originator, with the audio format it counts
// samples in. Read from the file's chunks; a chunk whose size runs past the
// end of the file is taken only as far as the file holds it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "kernel/vocabulary/results.h"

enum : uint32_t {
  kBwfHasText = 0x1,  // description and originator
  kBwfHasTime = 0x4,  // origination date, time and time reference
};

// No bext chunk in the file.
constexpr HRESULT BWF_E_NOBEXT = QZ_E_NOTFOUND;

struct BwfInfo {
  uint32_t flags = 0;
  std::wstring description, originator;
  std::wstring date;  // "yyyy-mm-dd" as written
  std::wstring time;  // "hh:mm:ss" as written
  uint64_t timeReference = 0;
  uint32_t sampleRate = 0;
  uint16_t channels = 0;
  uint64_t frames = 0;  // samples of one channel in the data chunk
};

// Reads what reads the bytes of a file: false when the range is not there.
struct BwfSource {
  virtual bool Read(uint64_t offset, void* buffer, size_t count) = 0;
  virtual uint64_t Size() = 0;

 protected:
  ~BwfSource() = default;
};

// S_OK; QZ_E_MALFORMED for no RIFF WAVE file or no usable format chunk;
// BWF_E_NOBEXT without a bext chunk.
HRESULT Bwf_ReadInfo(BwfSource* source, BwfInfo* info);
HRESULT BwfFile_ReadInfo(const wchar_t* path, BwfInfo* info);
HRESULT BwfBytes_ReadInfo(const uint8_t* data, size_t size, BwfInfo* info);

// The time reference in 100-ns units: samples x 10,000,000 / rate, rounded.
int64_t Bwf_TimeStamp(const BwfInfo& info);
// The audio's length in 100-ns units.
int64_t Bwf_Length(const BwfInfo& info);
