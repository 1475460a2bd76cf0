/*
 * Recognises AC-3 frames in a bit buffer, steps over them, and converts a program stream's packet
 * times into sample positions. ProbeAc3 and NextFrame both begin with FrameStart, which leaves the
 * cursor just after the frame size code; the first then rewinds to 0, the second moves on to the
 * next frame. LoadTimes and SeekToSample need a demultiplexing buffer and move its origin with
 * StartAt, so bit position 0 means another place after them. Times are 27 MHz ticks.
 */
#include "disc/mpeg/ac3streamreader.h"

#include "disc/mpeg/demuxbuffer.h"

namespace {

constexpr uint32_t kAc3Sync = 0x0B77, kAc3SwappedSync = 0x770B;
constexpr uint32_t kKbits[19] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640};
constexpr uint32_t kProbeLowest = 8, kProbeHighest = 37, kWalkHighest = 31;
constexpr uint32_t kPrefixBlock = 0x00, kLongestPrefix = 0x3F;
constexpr uint32_t kPrefixBlockBytes = 16;
// 1536 samples at 48 kHz last 32 ms, which is 864,000 ticks.
constexpr int64_t kTicksPerFrame = int64_t(CQzMpegDolbyAC3AudioStreamReader::kSamplesPerFrame) * 27000000 /
                                   CQzMpegDolbyAC3AudioStreamReader::kSampleRate;

HRESULT SkipBytes(CQzMpegReadStreamBuffer* b, uint32_t bytes) {
  if (bytes == 0) return S_OK;
  const HRESULT hr = b->EnsureBits(bytes * 8);
  if (SUCCEEDED(hr)) b->SkipBits(int64_t(bytes) * 8);
  return hr;
}

}  // namespace

// Two neighbouring codes share one rate: 20 and 21 both give entry 10, 192,000 bits a second.
int32_t Mpeg_Ac3BitRate(uint32_t frameSizeCode) {
  return frameSizeCode / 2 < 19 ? int32_t(kKbits[frameSizeCode / 2] * 1000) : 0;
}

HRESULT CQzMpegDolbyAC3AudioStreamReader::FrameStart(bool* swapped, uint32_t* frameSizeCode) {
  CQzMpegReadStreamBuffer* b = Buffer();
  b->AlignToByte();
  uint32_t first = 0;
  HRESULT hr = b->GetBits(8, &first);
  if (FAILED(hr)) return hr;
  *swapped = false;
  if (first == kPrefixBlock) {
    hr = SkipBytes(b, kPrefixBlockBytes - 1);
  } else if (first == (kAc3Sync >> 8)) {
    // Puts the byte back so that the 16-bit sync is read whole. This test must come before the
    // range test below, because 0x0B also lies in the prefix range.
    b->SkipBits(-8);
  } else if (first <= kLongestPrefix) {
    uint32_t n = 0;
    hr = b->GetBits(8, &n);
    // The length counts the two bytes already read, so a length below 2 is impossible and would
    // wrap in the subtraction.
    if (SUCCEEDED(hr)) hr = n >= 2 ? SkipBytes(b, n - 2) : MPEG_E_BAD_SYNTAX;
  } else if (first == (kAc3SwappedSync >> 8)) {
    *swapped = true;
    b->SkipBits(-8);
  } else {
    return MPEG_E_BAD_SYNTAX;
  }
  if (FAILED(hr)) return hr;
  hr = b->EnsureBits(48);
  if (FAILED(hr)) return hr;
  const uint32_t sync = b->ReadBits(16);
  // Behind a prefix the byte order is not known until the sync itself is read.
  if (sync == kAc3SwappedSync && first <= kLongestPrefix) *swapped = true;
  if (sync != (*swapped ? kAc3SwappedSync : kAc3Sync)) return MPEG_E_BAD_SYNTAX;
  // Plain order passes the 16-bit CRC. Swapped order also passes the byte that changed places with
  // the one holding the sampling rate and size codes.
  b->SkipBits(*swapped ? 24 : 16);
  if (b->ReadBits(2) != 0) return MPEG_E_BAD_SYNTAX;  // 48 kHz only
  *frameSizeCode = b->ReadBits(6);
  return S_OK;
}

HRESULT CQzMpegDolbyAC3AudioStreamReader::ProbeAc3() {
  CQzMpegReadStreamBuffer* b = Buffer();
  bool swapped = false;
  uint32_t code = 0;
  HRESULT hr = FrameStart(&swapped, &code);
  if (FAILED(hr)) return hr;
  if (code < kProbeLowest || code > kProbeHighest) return MPEG_E_BAD_SYNTAX;
  hr = b->EnsureBits(8 + 3 + 6 + 1);
  if (FAILED(hr)) return hr;
  b->ReadBits(8);  // bsid, bsmod
  acmod_ = b->ReadBits(3);
  if ((acmod_ & 1) && acmod_ != 1) b->ReadBits(2);  // centre mix level
  if (acmod_ & 4) b->ReadBits(2);                   // surround mix level
  if (acmod_ == 2) b->ReadBits(2);                  // Dolby surround mode
  lfeon_ = b->ReadBits(1);
  bitRate_ = Mpeg_Ac3BitRate(code);
  b->SetBitPosition(0, false);
  return S_OK;
}

HRESULT CQzMpegDolbyAC3AudioStreamReader::NextFrame() {
  CQzMpegReadStreamBuffer* b = Buffer();
  bool swapped = false;
  uint32_t code = 0;
  const HRESULT hr = FrameStart(&swapped, &code);
  if (FAILED(hr)) return hr;
  if (code < kProbeLowest || code > kWalkHighest) return MPEG_E_BAD_SYNTAX;
  // The swapped path has already consumed this byte, so both paths now stand 48 bits into the
  // frame.
  if (!swapped) b->SkipBits(8);
  bitRate_ = Mpeg_Ac3BitRate(code);
  // At 48 kHz a frame has 2 words of 16 bits per kbit/s: 192 kbit/s gives 384 words, or 768 bytes.
  const uint32_t words = 2 * kKbits[code / 2];
  b->SkipBits(int64_t(words) * 16 - 48);
  return S_OK;
}

HRESULT CQzMpegDolbyAC3AudioStreamReader::LoadTimes() {
  CQzMpegReadStreamBufferMux* demux = CQzMpegReadStreamBufferMux::Of(Buffer());
  // An elementary stream has no packet times; this succeeds with timesKnown_ still false.
  if (!demux) return S_OK;
  CQzMpegFileReader* file = demux->FileReader();
  MPEG_PES_HEADER first, last;
  HRESULT hr = file->LookupTime(&first, 0, demux->Code(), demux->SubStream());
  if (SUCCEEDED(hr)) hr = file->LookupTime(&last, INT64_MAX, demux->Code(), demux->SubStream());
  if (FAILED(hr)) return hr;
  int64_t end = last.DecodeTime();
  // The frames from the last packet's first access unit on.
  demux->StartAt(last.startPosition);
  const uint32_t pointer = last.ac3.firstAccessUnit;
  // The pointer counts from 1, so 5 means bit 32 of the payload; 0 starts at the payload's first
  // byte.
  Buffer()->SetBitPosition(pointer ? uint64_t(pointer - 1) * 8 : 0, false);
  while (SUCCEEDED(hr = NextFrame())) end += kTicksPerFrame;
  demux->StartAt(0);
  // Only running out of data proves that the frames were counted to the end. Any other failure
  // leaves the times unknown.
  if (hr != MPEG_E_END_OF_DATA) return hr;
  firstPts_ = first.pts;
  firstDts_ = first.DecodeTime();
  endTime_ = end;
  timesKnown_ = true;
  return S_OK;
}

uint64_t CQzMpegDolbyAC3AudioStreamReader::DurationSamples() const {
  if (!timesKnown_ || endTime_ <= firstPts_) return 0;
  return uint64_t(endTime_ - firstPts_) * kSampleRate / 27000000;
}

HRESULT CQzMpegDolbyAC3AudioStreamReader::SeekToSample(uint64_t sample, uint64_t* found) {
  if (!found) return E_INVALIDARG;
  *found = 0;
  CQzMpegReadStreamBufferMux* demux = CQzMpegReadStreamBufferMux::Of(Buffer());
  if (!demux) return E_FAIL;
  HRESULT hr = timesKnown_ ? S_OK : LoadTimes();
  if (FAILED(hr)) return hr;
  const int64_t time = firstDts_ + int64_t(sample * 27000000 / kSampleRate);
  MPEG_PES_HEADER packet;
  hr = demux->FileReader()->LookupTime(&packet, time, demux->Code(), demux->SubStream());
  if (FAILED(hr)) return hr;
  demux->StartAt(packet.startPosition);
  const uint32_t pointer = packet.ac3.firstAccessUnit;
  Buffer()->SetBitPosition(pointer ? uint64_t(pointer - 1) * 8 : 0, false);
  // The result comes from the packet's own decode time, so it can differ from the sample asked
  // for, and the caller has to allow for the difference.
  const int64_t since = packet.DecodeTime() - firstDts_;
  *found = since > 0 ? uint64_t(since) * kSampleRate / 27000000 : 0;
  return S_OK;
}
