// What every caption file reader shares: the reader's settings (caption
// channel, frame rate, the receiver of the records and its data), the file's
// bytes, and the shape of a reader. Each reader hands one new caption data
// record (CCLib::CaptionData) per caption to the receiver, which owns it from
// then on; a receiver's failure ends the reading with that failure.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "captions/cc608/captionrecordcallback.h"

namespace CCLib {

struct CaptionReader {
  int32_t channel = 0;                       // 0-3 (CC1-CC4); anything else reads as 0
  double frameRate = kCc608DefaultFrameRate;  // taken only above kCaptionLowestFrameRate
  CaptionRecordCallback callback = nullptr;
  void* user = nullptr;
  int64_t startTime = 0;                     // 100 ns: where plain text starts
};

// The whole file as read from disk.
struct CaptionFileBytes {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

using CaptionFileReadFn = HRESULT (*)(const CaptionReader& reader, const CaptionFileBytes& file);

// The largest caption file read (a larger one gives kCaptionFileTooLarge).
constexpr size_t kCaptionFileMaxBytes = 64u << 20;

// A line longer than its format allows: the file is damaged or is no caption
// file of its kind.
constexpr HRESULT kCaptionFileLineTooLong = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
// A file larger than kCaptionFileMaxBytes, or one whose captions pass what an
// import takes.
constexpr HRESULT kCaptionFileTooLarge = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);

// The reader's settings as every reader uses them: the channel in 0-3 and
// a frame rate above kCaptionLowestFrameRate (30000/1001 otherwise).
int32_t CaptionReader_Channel(const CaptionReader& reader);
double CaptionReader_FrameRate(const CaptionReader& reader);

}  // namespace CCLib
