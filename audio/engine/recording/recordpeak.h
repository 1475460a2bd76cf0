// The peaks of a take while it is recorded: every recorded block is reduced
// to a minimum and a maximum per channel for each 512 frames, kept in a ring
// that grows while memory allows, answered to the waveform drawing while the
// take grows (the object is the peak object of the record media's stream)
// and written as the take's ".qzk" peak file when it ends.
//
// Threads: the record writer thread adds samples, the GUI thread draws. The
// ring, its entries and the counts are handed over under the ring's lock
// (taken once per finished block by the writer, never by a real-time thread).
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>
#include <vector>

#include "kernel/audio/qzaudiopeak.h"
#include "kernel/base/qzrefcounted.h"

constexpr uint32_t kRecordPeakFrames = kQzPeakFramesPerBlock;
constexpr uint32_t kRecordPeakRingStep = 65536;  // bytes the ring grows by
constexpr uint32_t kPeakFileHeaderBytes = kQzPeakHeaderBytes;
// A block the ring no longer holds draws a placeholder: odd pixels full
// height, even pixels flat, so lost history reads as hatched, not as silence.
constexpr int16_t kRecordPeakLostHeight = 32760;

class RecordPeak final : public QzComObject<IQzAudioPeak, IID_IQzAudioPeak> {
 public:
  RecordPeak();
  // Public so that a test may keep one on the stack; others let the last
  // Release free it.
  ~RecordPeak() override;
  // PCM 16 or 24-bit, one or two channels; E_INVALIDARG otherwise. The ring
  // grows by `ringStep` bytes while memory allows and never beyond
  // `ringLimit` bytes (0: no limit); after that it keeps the newest blocks.
  HRESULT Init(const WAVEFORMATEX* fileFormat, uint32_t ringStep = kRecordPeakRingStep, size_t ringLimit = 0);
  // Whether the waveform of this take is drawn while it records; when not,
  // every pixel answers the empty record.
  void SetDrawn(bool drawn) { drawn_ = drawn; }
  // Recording over a loop: only the current pass is drawn. `preroll` frames
  // come before the loop's first pass, each pass is `loopFrames` long (0: no loop).
  void SetLoop(int64_t preroll, int64_t loopFrames);
  // Samples of the file format whose first frame is `position` frames after the record start.
  // A position off the end of what came before (a gap, or an overlap) moves
  // to it: the peaks stand where their samples do.
  HRESULT AddSamples(const void* samples, uint32_t frames, int64_t position);
  // Min/max records per pixel over [first, first + count) frames (16-bit values,
  // channels x 2 per pixel); returns the pixels filled. A block the ring has
  // lost answers the placeholder (kRecordPeakLostHeight).
  int32_t GetPeaks(int64_t first, int64_t count, int16_t* out, int32_t pixels);
  int64_t FramesReceived();
  // Writes the peak file beside the recorded file (extension ".qzk") for
  // `frames` frames through the kernel's peak file writer; S_FALSE when the
  // ring lost blocks (no file).
  HRESULT WritePeakFile(const wchar_t* recordedPath, int64_t frames);

 // The peak object's face: the waveform drawing reads GetPeaks and
  // GetPeaksScaled; a take being recorded has no file to build from, so the
  // other operations answer E_NOTIMPL (Commit has nothing to write: S_FALSE).
  HRESULT STDMETHODCALLTYPE IsReady() override { return ready_ ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE GetPeakFilePath(wchar_t*, int32_t) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Build(BOOL, CQzPeakBuildProgress*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE IsComplete() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE Restart() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DetachData() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetChannels(int32_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFrames(int64_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved11() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved12() override { return E_NOTIMPL; }
  // S_FALSE with nothing filled before Init.
  HRESULT STDMETHODCALLTYPE GetPeaks(int64_t first, int64_t count, int16_t* records, int32_t pixels,
                                     int32_t* filled) override;
  HRESULT STDMETHODCALLTYPE Reserved14() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved15() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved16() override { return E_NOTIMPL; }
  // The frames of a pixel from its width in 100-ns units at the file's rate.
  HRESULT STDMETHODCALLTYPE GetPeaksScaled(int64_t first, int64_t count, int16_t* records, int32_t pixels,
                                           DWORD word1, DWORD word2, double unitsPerPixel,
                                           int32_t* filled) override;
  HRESULT STDMETHODCALLTYPE Commit() override { return S_FALSE; }

 private:
  bool Grow(int64_t entriesNeeded);
  void StoreBlock();
  int32_t FillPeaks(int64_t first, int64_t count, double step, int16_t* out, int32_t pixels);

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
  int64_t loopPreroll_ = 0;
  int64_t loopFrames_ = 0;
};

// The peak file's path for a recorded file: its extension replaced by ".qzk".
void RecordPeak_PeakFilePath(const wchar_t* recordedPath, wchar_t* out, size_t capacity);
