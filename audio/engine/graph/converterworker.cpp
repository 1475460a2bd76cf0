/*
 * Sizes pool buffers for a chain and fills in the derived fields of wave formats.
 */
#include "audio/engine/graph/converterworker.h"

int64_t CQzDataConverterWorker::GetBufferSize(int64_t position, int32_t frames) const {
  const int64_t own = int64_t(frames) * format.nBlockAlign;
  // Recurses down to the stage without a source and keeps the largest need, since every stage
  // shares the pool's one buffer size.
  const int64_t below = source ? source->GetBufferSize(position, frames) : 0;
  return own > below ? own : below;
}

WAVEFORMATEX ConverterFormat_Make(QzSampleType type, uint32_t channels, uint32_t rate) {
  WAVEFORMATEX f = {};
  const uint32_t bytes = QzAudio_SampleBytes(type);
  f.wFormatTag = (type == QZSAMPLE_FLOAT32 || type == QZSAMPLE_FLOAT64) ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
  f.nChannels = WORD(channels);
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = WORD(bytes * 8);
  f.nBlockAlign = WORD(bytes * channels);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  f.cbSize = 0;
  return f;
}

WAVEFORMATEX ConverterFormat_Normalised(const WAVEFORMATEX& format) {
  WAVEFORMATEX out = format;
  // Incoming block align and byte rate are ignored: 2 channels of 16 bits give 4 bytes a frame.
  out.nBlockAlign = WORD(out.nChannels * out.wBitsPerSample / 8);
  out.nAvgBytesPerSec = out.nSamplesPerSec * out.nBlockAlign;
  out.cbSize = 0;
  return out;
}
