// Finishing the open of audio streams in the background, and stream options
// passed to a reader's audio streams.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

enum : UINT {
  IDS_JOB_OPEN_AUDIO = 16155,
};

// Optional interface of a reader: options of its audio streams.
struct IQzAudioStreamOptions : public IUnknown {
  // S_OK when the stream took the mode.
  virtual HRESULT STDMETHODCALLTYPE SetStreamOption(int32_t audioIndex, int32_t mode) = 0;
};
extern const IID IID_IQzAudioStreamOptions;  // {6C3A1E52-0B7D-4F61-9E0A-3D5C2B7A9F14}
