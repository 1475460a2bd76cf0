// What the drive library reads a disc's audio through: a reader the program
// answers, giving 16-bit stereo PCM at 44.1 kHz on the library's schedule.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>

struct IQzCDAudioReader : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Open() = 0;
  // Up to `count` stereo samples into the buffer (4 bytes each); S_FALSE with
  // fewer at the end.
  virtual HRESULT STDMETHODCALLTYPE Read(void* buffer, uint32_t count, uint32_t* read) = 0;
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFormat(WAVEFORMATEX** format) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSampleCount(int64_t* samples) = 0;
};

// The disc-at-once reader: its further method answers 1.
struct IQzCDAudioReaderStats : public IQzCDAudioReader {
  virtual HRESULT STDMETHODCALLTYPE GetStats() = 0;
};

// The track-at-once reader: the whole mix, or the loop region when asked.
// {B9C9A3AE-C346-4C29-BDB4-9EC7A1FBAC89}
struct IQzCDTAOXAudioReader : public IQzCDAudioReader {
  virtual HRESULT STDMETHODCALLTYPE SetUseSelection(BOOL useSelection) = 0;
};
