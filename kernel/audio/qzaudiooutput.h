// Audio output devices: a device asks its render callback for one block of
// interleaved frames at a time, on the device's own thread, and plays it.
//
// The silent output plays nothing: it asks for blocks at the pace of the
// performance counter, so the engine, transport and capture run the same way
// on a machine without a sound device (and in the tests).
//
// Every output holds a number of blocks handed to it ahead of what is heard
// (its buffer count): its latency is that many blocks.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>

#include "kernel/vocabulary/results.h"

// Fills `frames` frames of the opened format at `buffer`, which every output
// hands over silent (what the callback leaves alone plays as silence);
// `position` counts the frames asked for since the start (the first block is at 0).
using QzAudioRenderCallback = void (*)(void* context, void* buffer, uint32_t frames, int64_t position);

enum QzAudioOutputKind : int32_t {
  QZAUDIOOUTPUT_SILENT = 1,   // clocked by the performance counter, plays nothing
  QZAUDIOOUTPUT_WAVEOUT = 2,  // the system's wave mapper
};

class IQzAudioOutput {
 public:
  virtual ~IQzAudioOutput() = default;
  virtual QzAudioOutputKind GetKind() const = 0;
  // Blocks of `blockFrames` frames (16 to 65,536); E_INVALIDARG for a bad format or size,
  // E_UNEXPECTED when already open, QZ_E_NOAUDIODEVICE when the device is missing.
  virtual HRESULT Open(const WAVEFORMATEX* format, uint32_t blockFrames, QzAudioRenderCallback callback,
                       void* context) = 0;
  // Starts asking for blocks from position 0; E_UNEXPECTED when not open; S_FALSE when running.
  virtual HRESULT Start() = 0;
  // Returns after the last callback has returned; S_FALSE when not running.
  virtual HRESULT Stop() = 0;
  // Stops and frees the device; the output can be opened again.
  virtual void Close() = 0;
  // Frames asked for since the last start.
  virtual int64_t GetPosition() const = 0;
  // The frames of each block and the blocks it holds ahead of what is heard,
  // as opened (0 while not open).
  virtual uint32_t GetBlockFrames() const = 0;
  virtual uint32_t GetQueuedBlocks() const = 0;
};

constexpr uint32_t QZAUDIOOUTPUT_MIN_BLOCK = 16;
constexpr uint32_t QZAUDIOOUTPUT_MAX_BLOCK = 65536;

// A new output of the kind (closed); delete it when done.
HRESULT QzAudioOutput_Create(QzAudioOutputKind kind, IQzAudioOutput** out);
// Opens the system output and, when that fails, the silent output in its
// place; `systemResult` (may be null) gets the system output's result.
HRESULT QzAudioOutput_OpenWithFallback(const WAVEFORMATEX* format, uint32_t blockFrames,
                                       QzAudioRenderCallback callback, void* context, IQzAudioOutput** out,
                                       HRESULT* systemResult);
// True when the format is PCM or float that an output can play.
bool QzAudioOutput_IsPlayableFormat(const WAVEFORMATEX* format);
