// Our own MPEG-1 Layer II audio encoder, the sound of the transport streams
// (.m2t) the MPEG-2 writer makes: 48,000 Hz, one or two channels (stereo, no
// joint stereo), 56 to 192 kbit/s a channel, no CRC. The 32 sub-bands come
// from a polyphase analysis whose prototype filter is a Kaiser-windowed sinc
// (a stand-in for the tabled prototype of the standard, which decoders use:
// their synthesis brings tones back at 45 to 80 dB; the tabled window is what
// replaces it); the bits
// go to the sub-bands by a greedy noise-to-level allocation over the
// threshold of hearing (no masking model). One encoder per stream; any thread.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class QzMpegAudioEncoder {
 public:
  static constexpr int kSamplesPerFrame = 1152;
  static constexpr int kSubbands = 32;
  // Sample frames a decoder's output lags the input by (the analysis and
  // the synthesis filter bank together).
  static constexpr int kDelay = 481;

  // E_INVALIDARG for a rate, channel count or bit rate outside the above.
  HRESULT Init(int32_t sampleRate, int channels, int32_t bitRate);
  // Codes one frame of `kSamplesPerFrame` interleaved sample frames (each
  // sample -1..1) and appends its bytes (the frame length) to `out`.
  void EncodeFrame(const float* interleaved, std::vector<uint8_t>* out);
  // Bytes of every frame.
  size_t FrameBytes() const { return frameBytes_; }

 private:
  // The 36 sub-band samples of each band of one channel.
  using BandSamples = std::array<std::array<float, 36>, kSubbands>;
  void Analyse(int channel, const float* interleaved, BandSamples* bands);

  int channels_ = 0;
  int bitRateIndex_ = 0;
  size_t frameBytes_ = 0;
  // The last 512 samples of each channel, the newest at [0].
  std::array<std::array<float, 512>, 2> history_{};
};
