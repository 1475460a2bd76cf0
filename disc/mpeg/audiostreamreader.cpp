/*
 * Decodes MPEG audio frame headers and locates the first frame of a stream by checking that a long
 * run of frames fits together. OpenAudio records the packet times and places the buffer, then
 * FindStableSync takes candidates from FindSync and follows each one with ParseFrameHeader and
 * Mpeg_AudioFrameBytes. Each successful parse replaces header_, which the bit rate and sampling
 * rate getters read.
 */
#include "disc/mpeg/audiostreamreader.h"

#include "disc/mpeg/demuxbuffer.h"

namespace {

constexpr uint32_t kAudioSyncAbove = 0xFFEFFFFFu;  // twelve 1 bits first
constexpr uint32_t kLayer1 = 3, kLayer2 = 2, kLayer3 = 1;
constexpr int32_t kLayer1Rates[15] = {0,       32000,  64000,  96000,  128000, 160000, 192000, 224000,
                                      256000,  288000, 320000, 352000, 384000, 416000, 448000};
constexpr int32_t kLayer2Rates[15] = {0,       32000,  48000,  56000,  64000,  80000,  96000, 112000,
                                      128000,  160000, 192000, 224000, 256000, 320000, 384000};
constexpr int32_t kLayer3Rates[15] = {0,      32000,  40000,  48000,  56000,  64000,  80000, 96000,
                                      112000, 128000, 160000, 192000, 224000, 256000, 320000};
constexpr int32_t kSampleRates[4] = {44100, 48000, 32000, 0};

}  // namespace

int32_t Mpeg_AudioBitRate(uint32_t layer, uint32_t bitRateIndex) {
  if (bitRateIndex > 14) return -1;
  switch (layer) {
    case kLayer1:
      return kLayer1Rates[bitRateIndex];
    case kLayer2:
      return kLayer2Rates[bitRateIndex];
    case kLayer3:
      return kLayer3Rates[bitRateIndex];
    default:
      return -1;
  }
}

int32_t Mpeg_AudioSampleRate(uint32_t code) { return code < 4 ? kSampleRates[code] : 0; }

int32_t Mpeg_AudioFrameBytes(const MpegAudioFrameHeader& h) {
  if (h.layer == 0) return 0;
  const int32_t rate = Mpeg_AudioSampleRate(h.samplingFrequency);
  if (rate == 0) return -1;
  const int32_t bits = Mpeg_AudioBitRate(h.layer, h.bitRateIndex);
  if (bits < 0) return -1;
  if (h.layer == kLayer1) return (bits * 12 / rate + int32_t(h.padding)) * 4;
  return int32_t(int64_t(bits) * 144 / rate) + int32_t(h.padding);
}

HRESULT CQzMpegAudioStreamReader::ParseFrameHeader() {
  CQzMpegReadStreamBuffer* b = Buffer();
  HRESULT hr = b->EnsureBits(32);
  if (FAILED(hr)) return hr;
  const uint32_t word = b->ReadBits(32);
  // The lowest word accepted is 0xFFF00000. A rejected word has still been consumed, so a caller
  // that wants to retry must set the cursor itself.
  if (word <= kAudioSyncAbove) return MPEG_E_BAD_SYNTAX;
  MpegAudioFrameHeader h;
  h.id = word >> 19 & 1;
  h.layer = word >> 17 & 3;
  h.protection = word >> 16 & 1;
  h.bitRateIndex = word >> 12 & 15;
  h.samplingFrequency = word >> 10 & 3;
  h.padding = word >> 9 & 1;
  h.privateBit = word >> 8 & 1;
  h.mode = word >> 6 & 3;
  h.modeExtension = word >> 4 & 3;
  h.copyright = word >> 3 & 1;
  h.original = word >> 2 & 1;
  h.emphasis = word & 3;
  if (h.bitRateIndex == 15 || h.samplingFrequency == 3) return MPEG_E_BAD_SYNTAX;
  // The bit is inverted: 0 means that a 16-bit CRC follows. Without one, crc keeps its -1.
  if (!h.protection) {
    uint32_t crc = 0;
    hr = b->GetBits(16, &crc);
    if (FAILED(hr)) return hr;
    h.crc = int32_t(crc);
  }
  // Stored only after every check, so a failed parse leaves the previous header in place.
  header_ = h;
  return S_OK;
}

HRESULT CQzMpegAudioStreamReader::FindSync(uint32_t limit) {
  CQzMpegReadStreamBuffer* b = Buffer();
  b->AlignToByte();
  for (uint32_t examined = 0; examined < limit; ++examined) {
    const HRESULT hr = b->EnsureBits(16);
    if (FAILED(hr)) return hr;
    const uint32_t pair = b->ReadBits(16);
    // Steps back over the pair and then one byte forward, so the pairs overlap and a sync at an
    // odd offset is found too.
    b->SkipBits(-16);
    if (pair >= 0xFFF0) return S_OK;
    b->SkipBits(8);
  }
  return MPEG_E_NOT_FOUND;
}

HRESULT CQzMpegAudioStreamReader::FindStableSync(uint32_t limit) {
  CQzMpegReadStreamBuffer* b = Buffer();
  b->AlignToByte();
  // The limit is measured from here over all candidates together, not afresh for each one.
  const uint64_t origin = b->BitPosition();
  for (;;) {
    const uint64_t moved = (b->BitPosition() - origin) / 8;
    if (moved >= limit) return MPEG_E_NOT_FOUND;
    HRESULT hr = FindSync(uint32_t(limit - moved));
    if (FAILED(hr)) return hr;
    const uint64_t candidate = b->BitPosition();
    if ((candidate - origin) / 8 >= limit) return MPEG_E_NOT_FOUND;
    uint64_t frame = candidate;
    int parsed = 0;
    for (; parsed < kStableFrames; ++parsed) {
      b->SetBitPosition(frame, false);
      hr = ParseFrameHeader();
      if (FAILED(hr)) break;
      // A free-format or reserved-layer frame gives no length to the next:
      // not a sync point.
      const int32_t bytes = Mpeg_AudioFrameBytes(header_);
      if (bytes <= 4) {
        hr = MPEG_E_BAD_SYNTAX;
        break;
      }
      frame += uint64_t(bytes) * 8;
    }
    // Frames that follow each other up to the end of the data are a stream too.
    if (parsed == kStableFrames || (hr == MPEG_E_END_OF_DATA && parsed > 0)) {
      b->SetBitPosition(candidate, false);
      // Needed because header_ holds the last frame of the run by now; the cursor then goes back
      // in front of the header.
      hr = ParseFrameHeader();  // the header record describes the first frame
      b->SetBitPosition(candidate, false);
      return hr;
    }
    if (hr != MPEG_E_BAD_SYNTAX) return hr;
    // Retries one byte on, not after the false frame, since its supposed length means nothing and
    // the true sync may lie inside it.
    b->SetBitPosition(candidate + 8, false);
  }
}

HRESULT CQzMpegAudioStreamReader::OpenAudio() {
  if (CQzMpegReadStreamBufferMux* demux = CQzMpegReadStreamBufferMux::Of(Buffer())) {
    CQzMpegFileReader* file = demux->FileReader();
    MPEG_PES_HEADER first, last;
    HRESULT hr = file->LookupTime(&first, 0, demux->Code(), demux->SubStream());
    // The largest possible time asks for the last stamped packet.
    if (SUCCEEDED(hr)) hr = file->LookupTime(&last, INT64_MAX, demux->Code(), demux->SubStream());
    if (FAILED(hr)) return hr;
    firstPts_ = first.pts;
    firstDts_ = first.DecodeTime();
    lastPts_ = last.pts;
    lastDts_ = last.DecodeTime();
    // The stream from its first stamped packet; the stable sync below finds
    // its first frame whether or not the packet starts with one.
    demux->StartAt(first.startPosition);
  }
  // For an elementary stream the four times stay at -1. For a program stream they are already set,
  // even if no sync is found.
  return FindStableSync(kStableSyncLimit);
}
