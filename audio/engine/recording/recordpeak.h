// The peaks of a take while it is recorded: every recorded block is reduced
// to a minimum and a maximum per channel for each 512 frames, kept in a ring
// that grows while memory allows, answered to the waveform drawing while the
// take grows and written as the take's ".qzk" peak file when it ends.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>
#include <vector>

#include "kernel/audio/qzaudiopeak.h"

constexpr uint32_t kRecordPeakFrames = kQzPeakFramesPerBlock;
constexpr uint32_t kRecordPeakRingStep = 65536;  // bytes the ring grows by
constexpr uint32_t kPeakFileHeaderBytes = kQzPeakHeaderBytes;
// A block the ring no longer holds draws a placeholder: odd pixels full
// height, even pixels flat, so lost history reads as hatched, not as silence.
constexpr int16_t kRecordPeakLostHeight = 32760;

class RecordPeak {
 public:
  RecordPeak();
  ~RecordPeak();
  // PCM 16 or 24-bit, one or two channels; E_INVALIDARG otherwise. The ring
  // grows by `ringStep` bytes while memory allows and never beyond
  // `ringLimit` bytes (0: no limit); after that it keeps the newest blocks.
  HRESULT Init(const WAVEFORMATEX* fileFormat, uint32_t ringStep = kRecordPeakRingStep, size_t ringLimit = 0);
  // Whether the waveform of this take is drawn while it records; when not,
  // every pixel answers the empty record.
  void SetDrawn(bool drawn) { drawn_ = drawn; }
  // Samples of the file format whose first frame is `position` frames after the record start.
  HRESULT AddSamples(const void* samples, uint32_t frames, int64_t position);
  // Min/max records per pixel over [first, first + count) frames (16-bit values,
  // channels x 2 per pixel); returns the pixels filled. A block the ring has
  // lost answers the placeholder (kRecordPeakLostHeight).
  int32_t GetPeaks(int64_t first, int64_t count, int16_t* out, int32_t pixels);
  int64_t FramesReceived() const { return framesReceived_; }
  // Writes the peak file beside the recorded file (extension ".qzk") for
  // `frames` frames through the kernel's peak file writer; S_FALSE when the
  // ring lost blocks (no file).
  HRESULT WritePeakFile(const wchar_t* recordedPath, int64_t frames);

 private:
  bool Grow(int64_t entriesNeeded);

  CRITICAL_SECTION lock_;
  std::vector<int16_t> ring_;  // min, max per channel per block
  bool cannotGrow_ = false;
  bool drawn_ = true;
  size_t ringLimit_ = 0;  // bytes, 0 none
  bool ready_ = false;
  uint32_t ringStep_ = kRecordPeakRingStep;
  WAVEFORMATEX format_ = {};
  int64_t framesReceived_ = 0;
  QzAudioPeakMinMaxFunction minMax_ = nullptr;  // of the file's sample type
  int16_t minimum_[2] = {};
  int16_t maximum_[2] = {};
  uint32_t inBlock_ = 0;
  int64_t block_ = 0;
};

// The peak file's path for a recorded file: its extension replaced by ".qzk".
void RecordPeak_PeakFilePath(const wchar_t* recordedPath, wchar_t* out, size_t capacity);
