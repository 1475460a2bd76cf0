// The kernel mixer's mixdown mixer: opened over a mixer whose live graph is
// down, in the render target's mix and file formats, for the buses of a mask;
// it keeps the play range (the loop record) and the render range of the pass
// until it is stopped and closed. Stand-in for the kernel library's mixdown
// mixer; the render itself is QzMixerEngine_Mixdown (kernel/mixer/qzmixerrender.h).
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>

#include "kernel/mixer/qzplayformat.h"

class QzMixerEngine;

// What the host hands the mixer to open a mixdown.
struct QzMixdownOpenRecord {
  uint32_t size;  // sizeof(QzMixdownOpenRecord)
  HWND window;
  WAVEFORMATEX mixFormat;
  WAVEFORMATEX fileFormat;
  void* renderCallback;  // the engine's mixdown render callback
  void* renderContext;
};

constexpr int32_t kMixdownStateClosed = 1;
constexpr int32_t kMixdownStateOpen = 2;

class QzMixdownMixer {
 public:
  // E_POINTER without mixer, record or out pointer; E_INVALIDARG for a record
  // of another size, a mix or file format that is not 2-channel PCM or IEEE
  // float with a rate and a bit depth, or an empty mask.
  static HRESULT Open(QzMixerEngine* mixer, const QzMixdownOpenRecord* record, int32_t mask, QzMixdownMixer** out);
  ~QzMixdownMixer();
  QzMixdownMixer(const QzMixdownMixer&) = delete;
  QzMixdownMixer& operator=(const QzMixdownMixer&) = delete;

  // Ends the pass and closes the mixdown; S_FALSE when it was closed.
  HRESULT Stop();
  HRESULT Close();
  int32_t GetState() const { return state_; }

  // (start, end, reserved, loop record): -1, -1 keep the mixer's own range.
  // E_POINTER without a loop record, E_UNEXPECTED once closed.
  HRESULT SetPlayRange(int64_t start, int64_t end, int32_t reserved, const QzTransportLoop* loop);
  // E_INVALIDARG when the end lies before the start; E_UNEXPECTED once closed.
  HRESULT SetRenderRange(int64_t start, int64_t end);

  const QzMixdownOpenRecord& GetRecord() const { return record_; }
  int32_t GetMask() const { return mask_; }
  const QzTransportLoop& GetLoop() const { return loop_; }
  int64_t GetRenderStart() const { return renderStart_; }
  int64_t GetRenderEnd() const { return renderEnd_; }

 private:
  QzMixdownMixer(QzMixerEngine* mixer, const QzMixdownOpenRecord& record, int32_t mask);

  QzMixerEngine* mixer_;  // referenced while open
  QzMixdownOpenRecord record_;
  int32_t mask_;
  int32_t state_ = kMixdownStateOpen;
  QzTransportLoop loop_ = {-1, -1, -1, -1, -1, 0, 0, 0, QZTF_TIME, 0};
  int64_t renderStart_ = 0, renderEnd_ = 0;
};
