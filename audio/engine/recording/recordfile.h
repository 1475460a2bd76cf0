// Recorded files: the first 1,024 bytes are the header and the samples follow
// from byte 1,024, so a header can be rewritten for any data size without
// moving the samples. The header is a RIFF/WAVE header (optionally with a
// broadcast-wave "bext" chunk carrying the time reference) while the data fit
// the WAV size limit, and a Wave64 header above it; both are padded to 1,024
// bytes with a junk chunk.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/vocabulary/results.h"

constexpr uint32_t kRecordHeaderBytes = 1024;
constexpr uint32_t kBextBytes = 602;
constexpr int64_t kDefaultWavSizeLimit = 2000000000;
constexpr HRESULT kRecordOpenFailed = QZ_E_FILEMISSING;
constexpr HRESULT kRecordWriteFailed = QZ_E_WRITEFAILED;

struct RecordHeaderInfo {
  const WAVEFORMATEX* format;  // followed by its cbSize extra bytes
  int64_t timeReference;       // the first sample's timeline sample; negative writes 0
  BOOL broadcastWave;          // write the "bext" chunk (WAV only)
};

// Builds the 1,024-byte header for `dataSize` bytes of samples. Wave64 when `wave64`.
// E_INVALIDARG when the format does not fit the header.
HRESULT RecordFile_BuildHeader(const RecordHeaderInfo& info, int64_t dataSize, bool wave64,
                               uint8_t header[kRecordHeaderBytes]);
// The pad bytes after the data: 1 for an odd WAV size, up to 7 for Wave64.
uint32_t RecordFile_PadBytes(int64_t dataSize, bool wave64);

// Write the header at byte 0 and the pad after the data; add the pad to *dataSize.
// kRecordWriteFailed when a write fails.
HRESULT RecordFile_WriteWaveHeader(HANDLE file, const RecordHeaderInfo& info, int64_t* dataSize);
HRESULT RecordFile_WriteWave64Header(HANDLE file, const RecordHeaderInfo& info, int64_t* dataSize);
// Reopens the file (shared for reading: a reader of the growing file may
// still hold it), writes the header for the final size (Wave64 above the
// limit) and cuts the file after the data and pad. kRecordOpenFailed when the
// file cannot be opened; the header write's result is not passed on.
HRESULT RecordFile_Finalize(const wchar_t* path, const RecordHeaderInfo& info, int64_t dataSize,
                            int64_t wavSizeLimit, bool* wave64);

// A region of a recorded file (a take of it): where it starts in the file
// and how long it is (100-ns units), and its name.
struct RecordRegion {
  int64_t position;
  int64_t length;
  std::wstring name;
};
// Adds the regions to a finished WAV file as a cue list with its region
// texts and labels after the data (the RIFF size grows with them), frames at
// the file's `rate`. S_FALSE without regions; E_INVALIDARG for a file that is
// not RIFF/WAVE; kRecordOpenFailed, kRecordWriteFailed.
HRESULT RecordFile_AppendRegions(const wchar_t* path, uint32_t rate, const std::vector<RecordRegion>& regions);
