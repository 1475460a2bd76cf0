// Reads the samples of one audio stream through its own Media Foundation
// source reader, decoded to 32-bit float: reads in sequence continue the
// decode, others seek a little before the position and decode up to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/formats/decodedstream.h"
#include "kernel/formats/mfcommon.h"

class QzMfAudioCursor {
 public:
  QzMfAudioCursor(const wchar_t* path, DWORD readerStream, const QzDecodedStreamInfo& info);
  QzMfAudioCursor(const QzMfAudioCursor&) = delete;
  QzMfAudioCursor& operator=(const QzMfAudioCursor&) = delete;

  // Interleaved sample frames from `position` into `buffer` (room for `frames`
  // frames of the layout). A read that crosses the stream's end is shortened;
  // one at or after the end is S_FALSE with 0 frames. Where the decoder has no
  // samples for a stretch within the stream, silence is delivered.
  HRESULT Read(int64_t position, QzSampleLayout layout, void* buffer, int64_t frames, int64_t* framesRead);

 private:
  HRESULT EnsureReader();
  HRESULT SetOutputType(bool asFloat);
  HRESULT SeekBefore(int64_t position);
  HRESULT NextBlock();
  int64_t BlockEnd() const { return blockStart_ + blockFrames_; }

  std::wstring path_;
  DWORD readerStream_;
  QzDecodedStreamInfo info_;
  ComPtr<IMFSourceReader> reader_;
  bool floatOutput_ = true;
  bool positioned_ = false;
  bool atEnd_ = false;
  std::vector<float> block_;  // the decoded block, interleaved
  int64_t blockStart_ = 0;    // its first sample frame
  int64_t blockFrames_ = 0;
};
