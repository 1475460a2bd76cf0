/*
 * Writes PCM samples into the audio blocks of 525-line DV frames (5 sequences per area) and
 * 625-line ones (6), with the AAUX SOURCE and CONTROL packs that describe them. The frame
 * functions take everything as arguments, while DVAudioWriter is created, given streams and then
 * asked for one frame after another. On both routes StampArea first clears an area and writes its
 * packs, and any samples then go in through SamplePlace. The writer holds a position in a cycle of
 * per-frame sample counts: the first AddStream picks the cycle, WriteFrame and Advance move
 * through it, and the first written frame closes the stream list.
 */
#include "dv/audiowrite.h"

#include <cstring>

#include "kernel/vocabulary/results.h"

namespace {

constexpr HRESULT kUnsupported = DV_E_UNSUPPORTED;
constexpr HRESULT kTooFewSamples = DV_E_TOOFEWSAMPLES;

// A SOURCE pack states its sample count as an offset from the minimum in six bits, so max - min
// must stay below 64; the widest here is 1944 - 1896 = 48. The 48000 maxima fill the blocks
// exactly: 1620 samples over 45 blocks is 36 each, or 72 bytes.
struct RateLimits { uint32_t rate; uint32_t min525, max525, const525, min625, max625, const625; };
constexpr RateLimits kLimits[3] = {
  {48000, 1580, 1620, 20, 1896, 1944, 24},
  {44100, 1452, 1489, 19, 1742, 1786, 22},
  {32000, 1053, 1080, 14, 1264, 1296, 16},
};
const RateLimits* Limits(uint32_t rate) {
  for (const RateLimits& l : kLimits) if (l.rate == rate) return &l;
  return nullptr;
}

constexpr int32_t kCycle32[15] = {1066, 1068, 1068, 1068, 1068, 1068, 1068, 1066, 1068, 1068, 1068, 1068, 1068, 1068, 1068};
constexpr int32_t kCycle48[5] = {1600, 1602, 1602, 1602, 1602};
struct Cycle44 {
  int32_t v[100];
  constexpr Cycle44() : v() {
    // Each entry is the difference of two rounded running totals, so rounding errors do not build
    // up and 100 frames carry exactly 147147 samples. The first two are 1471 - 0 = 1471 and 2943 -
    // 1471 = 1472.
    for (int k = 0; k < 100; ++k) v[k] = int32_t(((k + 1) * 147147 + 50) / 100 - (k * 147147 + 50) / 100);
  }
};
constexpr Cycle44 kCycle44;
constexpr int32_t k625_32[1] = {1280}, k625_44[1] = {1764}, k625_48[1] = {1920};

// The tables have static storage, so the writer can keep the pointer without owning it. On an
// unknown rate the outputs stay unset.
bool CycleTable(uint32_t rate, bool is625, const int32_t** table, int* length) {
  switch (rate) {
    case 32000: *table = is625 ? k625_32 : kCycle32; *length = is625 ? 1 : 15; return true;
    case 44100: *table = is625 ? k625_44 : kCycle44.v; *length = is625 ? 1 : 100; return true;
    case 48000: *table = is625 ? k625_48 : kCycle48; *length = is625 ? 1 : 5; return true;
  }
  return false;
}

// An unknown rate gives 0, the same as 48000, so the rate has to be checked beforehand.
inline uint32_t RateBits(uint32_t rate) { return rate == 32000 ? 0x10 : rate == 44100 ? 0x08 : 0; }

// The low byte of data goes first, so bits 0-7 of a SOURCE word are its first payload byte, PC1,
// and bits 24-31 its last, PC4. The masks and shifts below rely on this order.
inline void AudioWritePutPack(uint8_t* p, uint8_t header, uint32_t data) {
  p[0] = header;
  p[1] = uint8_t(data);
  p[2] = uint8_t(data >> 8);
  p[3] = uint8_t(data >> 16);
  p[4] = uint8_t(data >> 24);
}

// Audio block b of sequence d of an area (area 0 or 1, S sequences per area).
inline uint8_t* AudioBlock(uint8_t* frame, int area, int S, int d, int b) {
  // 480 skips six 80-byte blocks and 1280 is a step of 16 blocks. An audio block has 3 ID bytes, a
  // 5-byte pack and 72 data bytes, hence the +3 and +8 added to this address.
  return frame + 12000 * (area * S + d) + 480 + 1280 * b;
}

// Where sample (or 12-bit pair) n of an area stands.
inline uint8_t* SamplePlace(uint8_t* frame, int area, int S, int n, int bytesPerUnit) {
  const int perBlock = S == 6 ? 54 : 45;
  // Neighbouring samples land in different sequences and blocks. With S = 5 and n = 100: d = (33 +
  // 2) % 5 = 0, b = 3 + 10 / 15 = 3, and the index in the block is 100 / 45 = 2, so a 16-bit
  // sample starts at byte 12.
  const int d = (n / 3 + 2 * (n % 3)) % S;
  const int b = 3 * (n % 3) + (n % perBlock) / (perBlock / 3);
  return AudioBlock(frame, area, S, d, b) + 8 + bytesPerUnit * (n / perBlock);
}

// Clears an area's audio data and writes its AAUX SOURCE and CONTROL packs.
void StampArea(uint8_t* frame, int area, int S, uint32_t source, uint32_t control) {
  for (int d = 0; d < S; ++d) {
    // Parity follows the sequence number in the whole frame, not in the area: with S = 5 the
    // second area starts at sequence 5, which is odd.
    const bool even = ((area * S + d) & 1) == 0;
    // This wipes samples already in the area, so it has to run before they are written. Places
    // left unfilled afterwards are silence.
    for (int b = 0; b < 9; ++b) std::memset(AudioBlock(frame, area, S, d, b) + 8, 0, 72);
    AudioWritePutPack(AudioBlock(frame, area, S, d, even ? 3 : 0) + 3, 0x50, source);
    AudioWritePutPack(AudioBlock(frame, area, S, d, even ? 4 : 1) + 3, 0x51, control);
  }
}

// The stride is in bytes: 2 for mono, 4 to pick one channel of interleaved stereo. Copying with
// memcpy allows unaligned samples.
inline int16_t SampleAt(const int16_t* base, int stride, int i) {
  int16_t v;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(base) + ptrdiff_t(stride) * i, 2);
  return v;
}

void Put16(uint8_t* frame, int area, int S, int n, int16_t v) {
  uint8_t* p = SamplePlace(frame, area, S, n, 2);
  // DV stores 16-bit samples high byte first.
  p[0] = uint8_t(uint16_t(v) >> 8);
  p[1] = uint8_t(v);
}

// Squeezes 16 bits into 12 by halving the magnitude until it is below 512 and adding 256 for each
// halving. 1000 becomes 500 after one step, giving 756; 32767 becomes 511 after six, giving 2047.
// Values from -512 to 511 keep full precision.
uint32_t Compress12(int16_t sample) {
  const int32_t x = sample;
  // The ones' complement maps -1 to 0 and -32768 to 32767, so the most negative sample cannot
  // overflow.
  int32_t m = x >= 0 ? x : ~x;
  int n = 0;
  while (m & 0x7E00) {
    m >>= 1;
    ++n;
  }
  uint32_t code = uint32_t(256 * n + m);
  if (x < 0) code = ~code & 0xFFF;
  // 0x800 is the DV error code for 12-bit samples. Only the loudest negative samples reach it, and
  // they move by one step.
  if (code == 0x800) code = 0x801;
  return code & 0xFFF;
}

}  // namespace

// Stateless 16-bit writer with one input per area, each with its own rate. The frame size alone
// selects the 525- or 625-line layout. Arguments are checked before the frame is touched.
HRESULT DVAudio_WriteFrame16(DVAudioFrameInput* first, DVAudioFrameInput* second, uint8_t* frame, uint32_t frameSize) {
  int S;
  if (frameSize == 120000) S = 5;
  else if (frameSize == 144000) S = 6;
  else return E_INVALIDARG;
  if (!frame || !first || (!second && (first->flags & DVAUDIO_IN_SPLITSTEREO))) return E_INVALIDARG;
  const bool is625 = S == 6;
  const bool split = (first->flags & DVAUDIO_IN_SPLITSTEREO) != 0;
  DVAudioFrameInput* inputs[2] = {first, second};
  for (DVAudioFrameInput* in : inputs) {
    if (!in) continue;
    if (!Limits(in->rate) || (in->available && !in->samples)) return E_INVALIDARG;
  }
  for (int area = 0; area < 2; ++area) {
    DVAudioFrameInput* in = inputs[area];
    // An area without input borrows the first input's rate and flags, so that its packs still
    // agree with the rest of the frame.
    const DVAudioFrameInput* ref = in ? in : first;
    const RateLimits& l = *Limits(ref->rate);
    const uint32_t lo = is625 ? l.min625 : l.min525, hi = is625 ? l.max625 : l.max525;
    uint32_t source = (ref->flags & DVAUDIO_IN_SOURCE) ? ref->aauxSource : 0xC0C01F40;
    uint32_t control = in ? ((in->flags & DVAUDIO_IN_CONTROL) ? in->aauxControl : 0xFFA0CF3F) : 0xFFA0FF3F;
    source = is625 ? (source | 0x200000) : (source & ~0x200000u);
    uint32_t pc2 = (source >> 8) & 0xFF;
    // Split stereo numbers the areas 0 and 1 in the low bits of PC2; otherwise both areas get the
    // same forced bits.
    pc2 = split ? (pc2 & 0x80) + uint32_t(area) : ((pc2 & 0x92) | 0x12);
    uint32_t pc4 = ((source >> 24) & 0xC0) | RateBits(ref->rate);
    uint32_t count = 0, pc1 = source & 0xC0;
    if (in) {
      count = in->available < hi ? in->available : hi;
      // The stated count may differ from the number of samples copied. At 48000 in 525 lines,
      // requested 1602 with 1500 available states 1602 - 1580 = 22 and leaves the last 102 samples
      // silent.
      uint32_t stated = in->requested > 0 ? uint32_t(in->requested) : in->available;
      if (stated < lo) stated = lo;
      if (stated > hi) stated = hi;
      pc1 |= stated - lo;
    } else {
      // A low nibble of 15 marks an area as carrying no audio; DVAudio_WriteSilentFrame tests for
      // the same value.
      pc2 = (pc2 & 0xF0) | 15;
    }
    source = pc1 | (pc2 << 8) | (source & 0x00FF0000) | (pc4 << 24);
    StampArea(frame, area, S, source, control);
    if (in) {
      for (uint32_t i = 0; i < count; ++i) Put16(frame, area, S, int(i), SampleAt(in->samples, in->stride, int(i)));
      in->sourceWritten = source;
      in->controlWritten = control;
      in->samplesWritten = int32_t(count);
    }
  }
  return S_OK;
}

// The frame must hold 2 * sequencesPerArea * 12000 bytes, as no size is passed to check. The
// caller's minimum must be the lower limit for this rate and system, because the stated count is
// relative to it.
HRESULT DVAudio_WriteSilentFrame(uint8_t* frame, uint32_t frameLow, uint32_t frameHigh, uint32_t rate,
                                 uint32_t minimum, uint32_t sequencesPerArea, uint32_t source1, uint32_t control1,
                                 uint32_t source2, uint32_t control2) {
  if (!frame || (sequencesPerArea != 5 && sequencesPerArea != 6)) return E_INVALIDARG;
  const bool is625 = sequencesPerArea == 6;
  const int32_t* table;
  int length;
  if (!CycleTable(rate, is625, &table, &length)) return kUnsupported;
  const int S = int(sequencesPerArea);
  uint32_t count;
  const bool noAudio = ((source1 >> 8) & 15) == 15 && ((source2 >> 8) & 15) == 15;
  // With both areas marked as having no audio, a fixed count is stated whatever the frame number.
  if (noAudio) {
    count = is625 ? (rate == 32000 ? 1280 : rate == 44100 ? 1764 : 1920)
                  : (rate == 32000 ? 1068 : rate == 44100 ? 1471 : 1602);
  } else {
    const uint64_t n = (uint64_t(frameHigh) << 32) | frameLow;
    count = uint32_t(table[n % uint64_t(length)]);
  }
  const uint32_t pc1 = (count - minimum) & 63;
  for (int i = 0; i < 2 * S; ++i)
    for (int b = 0; b < 9; ++b) {
      uint8_t* blk = frame + 12000 * i + 480 + 1280 * b;
      // Fills the pack of each audio block with 0xFF; StampArea then replaces two of the nine in
      // each sequence, so it has to come later.
      AudioWritePutPack(blk + 3, 0xFF, 0xFFFFFFFF);
      std::memset(blk + 8, 0, 72);
    }
  StampArea(frame, 0, S, (source1 & ~63u) | pc1, control1);
  StampArea(frame, 1, S, (source2 & ~63u) | pc1, control2);
  return S_OK;
}

HRESULT DVAudioWriter_Create(const BITMAPINFOHEADER* v, uint32_t flags, DVAudioWriter** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const DWORD dvsd = mmioFOURCC('d', 'v', 's', 'd');
  // A negative height means a top-down bitmap, so only its size counts.
  const LONG lines = v ? (v->biHeight < 0 ? -v->biHeight : v->biHeight) : 0;
  if (!v || v->biWidth != 720 || (v->biCompression != dvsd && v->biCompression != mmioFOURCC('D', 'V', 'S', 'D')) ||
      (lines != 480 && lines != 576))
    return kUnsupported;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DVAudioWriter));
  if (!h) return E_OUTOFMEMORY;
  // The block stays locked for the writer's whole life, and DVAudioWriter_Free undoes both lock
  // and allocation. Zeroed memory supplies the starting state: no streams, no table, not started.
  auto* w = static_cast<DVAudioWriter*>(GlobalLock(h));
  if (!w) {
    GlobalFree(h);
    return E_OUTOFMEMORY;
  }
  const bool is625 = lines == 576;
  w->sequences = is625 ? 6 : 5;
  w->source1 = w->source2 = (0xC0C01F40 & ~0x00FF0000u) | (is625 ? 0x00E00000u : 0x00C00000u);
  w->control1 = w->control2 = 0xFFA0FF3F;
  w->flags = flags;
  w->capacity = 4;
  *out = w;
  return S_OK;
}

// Returns 0 when the stream can be added and 1 when it cannot, so the result reads the opposite
// way to a bool.
int DVAudioWriter_CanAdd(const DVAudioWriter* w, const WAVEFORMATEX* wave, uint32_t mode) {
  if (!w || !wave || w->started) return 1;
  const bool twelve = (mode & DVAUDIOMODE_12BIT) != 0;
  if (wave->wFormatTag != WAVE_FORMAT_PCM || wave->wBitsPerSample != 16 || wave->nChannels < 1 || wave->nChannels > 2)
    return 1;
  // The first stream fixes rate and sample width; later ones must match both.
  if (w->channels == 0) {
    if (twelve && wave->nSamplesPerSec != 32000) return 1;
    if (wave->nSamplesPerSec == 44100 && (w->flags & DVAUDIOWRITER_UNLOCKED)) return 1;
    if (!Limits(wave->nSamplesPerSec)) return 1;
  } else {
    if (wave->nSamplesPerSec != w->rate || twelve != ((w->flags & DVAUDIOWRITER_12BIT) != 0)) return 1;
  }
  // 16-bit audio has one channel per area; 12-bit has two.
  const int capacity = twelve ? w->capacity : 2;
  return w->channels + wave->nChannels > capacity ? 1 : 0;
}

namespace {
inline uint32_t WithPc2(uint32_t pack, uint32_t mask, uint32_t bits) { return (pack & ~(mask << 8)) | ((bits & mask) << 8); }
}

HRESULT DVAudioWriter_AddStream(DVAudioWriter* w, const WAVEFORMATEX* wave, uint32_t mode, int* index) {
  if (!w || !wave) return E_POINTER;
  // Past this check the rate is known to be one of the three supported, so the table and limit
  // lookups below cannot fail.
  if (DVAudioWriter_CanAdd(w, wave, mode)) return E_UNEXPECTED;
  const bool is625 = w->sequences == 6;
  const bool twelve = (mode & DVAUDIOMODE_12BIT) != 0;
  if (w->channels == 0) {
    int length;
    CycleTable(wave->nSamplesPerSec, is625, &w->table, &length);
    w->cycle = length;
    w->index = 0;
    const RateLimits& l = *Limits(wave->nSamplesPerSec);
    w->minimum = is625 ? l.min625 : l.min525;
    w->maximum = is625 ? l.max625 : l.max525;
    w->constant = int32_t(is625 ? l.const625 : l.const525);
    w->rate = wave->nSamplesPerSec;
  }
  const bool stereo = wave->nChannels == 2;
  uint32_t layout;
  if (twelve) {
    if (stereo) {
      const bool firstArea = w->channels == 0;
      layout = firstArea ? 0x700 : 0xB00;
      uint32_t& src = firstArea ? w->source1 : w->source2;
      src = WithPc2(src, 0x0F, 0);
      (firstArea ? w->control1 : w->control2) = 0xFFA0CF3F;
    } else {
      int slot = w->channels;  // 0 first/first, 1 first/second, 2 second/first, 3 second/second
      // After mono then stereo, the stereo pair fills the second area and the free place is the
      // second sample of the first area, so the next mono goes there rather than to slot 3.
      if (slot == 3 && w->streams > 0 && (w->layout[w->streams - 1] & 0x300) == 0x300) slot = 1;
      const bool firstArea = slot < 2, secondSample = slot & 1;
      layout = (firstArea ? 0x400u : 0x800u) | (secondSample ? 0x200u : 0x100u);
      uint32_t& src = firstArea ? w->source1 : w->source2;
      src = WithPc2(src, 0x0F, secondSample ? 2 : 1);
      (firstArea ? w->control1 : w->control2) = 0xFFA0CF3F;
    }
    // Both packs get the 12-bit and 32000 Hz bits, even if one area has no stream yet, so the two
    // areas never disagree on format.
    for (uint32_t* src : {&w->source1, &w->source2}) {
      *src = WithPc2(*src, 0x70, 0x30);
      *src = (*src & 0x00FFFFFF) | ((((*src >> 24) & 0xC0) | 0x10 | 0x01) << 24);
    }
    w->flags |= DVAUDIOWRITER_12BIT;
  } else {
    if (stereo) {
      layout = 0xC00;
      w->source1 = WithPc2(w->source1, 0x0F, 0);
      w->source2 = WithPc2(w->source2, 0x0F, 1);
      w->control1 = w->control2 = 0xFFA0CF3F;
    } else {
      const bool firstArea = w->channels == 0;
      layout = firstArea ? 0x400 : 0x800;
      uint32_t& src = firstArea ? w->source1 : w->source2;
      src = WithPc2(src, 0x0F, 2);
      (firstArea ? w->control1 : w->control2) = 0xFFA0CF3F;
    }
    for (uint32_t* src : {&w->source1, &w->source2}) {
      *src = WithPc2(*src, 0x70, 0x10);
      *src = (*src & 0x00FFFFFF) | ((((*src >> 24) & 0xC0) | RateBits(w->rate)) << 24);
    }
  }
  w->layout[w->streams] = layout;
  if (index) *index = w->streams;
  ++w->streams;
  w->channels += wave->nChannels;
  return S_OK;
}

// Totals the next n frames from the current position without moving it. At 48000 in 525 lines,
// five frames give 8008 from any position.
HRESULT DVAudioWriter_SamplesInNext(const DVAudioWriter* w, int n, int* total) {
  if (!w || !total) return E_POINTER;
  if (!w->table || w->cycle <= 0) return E_UNEXPECTED;
  int sum = 0;
  for (int i = 0; i < n; ++i) sum += w->table[(w->index + i) % w->cycle];
  *total = sum;
  return S_OK;
}

// Counts from an absolute frame number instead of the writer's position: with a cycle of 5, frame
// 7 starts at entry 2.
HRESULT DVAudioWriter_SamplesFrom(const DVAudioWriter* w, uint64_t frame, int n, int* total) {
  if (!w || !total) return E_POINTER;
  if (!w->table || w->cycle <= 0) return E_UNEXPECTED;
  int sum = 0;
  const int start = int(frame % uint64_t(w->cycle));
  for (int i = 0; i < n; ++i) sum += w->table[(start + i) % w->cycle];
  *total = sum;
  return S_OK;
}

namespace {

// The channel of a stream that feeds one sample of an area's pairs, or -1.
struct Feed { int entry = -1; int channel = 0; int channels = 1; };

}  // namespace

HRESULT DVAudioWriter_WriteFrame(DVAudioWriter* w, uint32_t flags, uint8_t* frame, DVAudioWriterStreams* st) {
  if (!w || !frame || !st) return E_POINTER;
  if (w->channels == 0 || !w->table) return E_UNEXPECTED;
  const bool twelve = (w->flags & DVAUDIOWRITER_12BIT) != 0;
  if (st->count < 1 || st->count > 4 || (!twelve && st->count > 2)) return E_INVALIDARG;
  for (int e = 0; e < st->count; ++e) {
    const DVAudioWriterStream& s = st->entry[e];
    if (s.stream >= uint32_t(w->streams) || (s.available > 0 && !s.samples) || s.available < 0) return E_INVALIDARG;
    // 16-bit entries are matched to areas by position, so they must come in stream order. 12-bit
    // entries are placed by layout and may come in any order.
    if (!twelve && st->count == 2 && s.stream != uint32_t(e)) return E_INVALIDARG;
  }
  if (!twelve && st->count == 1 && st->entry[0].stream != 0) return E_INVALIDARG;
  const uint32_t n = uint32_t(w->table[w->index]);
  // The shortest stream limits the whole frame, since all streams are written to the same length.
  uint32_t available = uint32_t(st->entry[0].available);
  for (int e = 1; e < st->count; ++e)
    if (uint32_t(st->entry[e].available) < available) available = uint32_t(st->entry[e].available);
  // Returning here leaves the cycle position and packs unchanged, so the same frame can be tried
  // again with more samples.
  if (n > available && !(flags & DVAUDIOWRITE_PAD)) return kTooFewSamples;
  const uint32_t written = n < available ? n : available;
  if (!w->started && (w->flags & DVAUDIOWRITER_UNLOCK) && w->rate != 44100) {
    w->source1 &= ~0x80u;
    w->source2 &= ~0x80u;
    w->flags |= DVAUDIOWRITER_UNLOCKED;
  }
  // The frame states all the samples it carries, padding included.
  const uint32_t pc1 = (n - w->minimum) & 63;
  w->source1 = (w->source1 & ~63u) | pc1;
  w->source2 = (w->source2 & ~63u) | pc1;
  const int S = int(w->sequences);
  StampArea(frame, 0, S, w->source1, w->control1);
  StampArea(frame, 1, S, w->source2, w->control2);
  if (!twelve) {
    const DVAudioWriterStream& a = st->entry[0];
    const bool split = w->layout[0] == 0xC00;
    const DVAudioWriterStream& b = st->count == 2 ? st->entry[1] : st->entry[0];
    const int strideA = split ? 4 : 2;
    // For interleaved stereo the second area starts one sample later and steps over both channels.
    // A single mono entry feeds both areas.
    const int16_t* srcB = split && st->count == 1 ? a.samples + 1 : b.samples;
    const int strideB = split ? 4 : 2;
    for (uint32_t i = 0; i < written; ++i) {
      Put16(frame, 0, S, int(i), SampleAt(a.samples, strideA, int(i)));
      Put16(frame, 1, S, int(i), SampleAt(srcB, strideB, int(i)));
    }
  } else {
    // feeds[area][0 first sample, 1 second sample]
    Feed feeds[2][2];
    for (int e = 0; e < st->count; ++e) {
      const uint32_t lay = w->layout[st->entry[e].stream];
      const int area = (lay & 0x800) ? 1 : 0;
      const int ch = (lay & 0x300) == 0x300 ? 2 : 1;
      if (lay & 0x100) feeds[area][0] = {e, 0, ch};
      if (lay & 0x200) feeds[area][1] = {e, ch == 2 ? 1 : 0, ch};
    }
    for (int area = 0; area < 2; ++area) {
      Feed f0 = feeds[area][0], f1 = feeds[area][1];
      // An empty second area repeats the first, and a pair with one channel fed uses it for both
      // samples. If only the second area is fed, the first stays silent.
      if (f0.entry < 0 && f1.entry < 0) { f0 = feeds[0][0]; f1 = feeds[0][1]; }
      if (f0.entry < 0) f0 = f1;
      if (f1.entry < 0) f1 = f0;
      if (f0.entry < 0) continue;
      for (uint32_t i = 0; i < written; ++i) {
        const DVAudioWriterStream& s0 = st->entry[f0.entry];
        const DVAudioWriterStream& s1 = st->entry[f1.entry];
        const uint32_t a = Compress12(s0.samples[i * f0.channels + f0.channel]);
        const uint32_t b = Compress12(s1.samples[i * f1.channels + f1.channel]);
        uint8_t* p = SamplePlace(frame, area, S, int(i), 3);
        // Two 12-bit codes share three bytes: the high eight bits of each, then both low nibbles.
        // 0x738 and 0xFFF become 73 FF 8F.
        p[0] = uint8_t(a >> 4);
        p[1] = uint8_t(b >> 4);
        p[2] = uint8_t(((a & 15) << 4) | (b & 15));
      }
    }
  }
  for (int e = 0; e < st->count; ++e) {
    st->entry[e].written = int32_t(written);
    st->entry[e].padded = int32_t(n - written);
  }
  w->started = 1;
  w->index = (w->index + 1) % w->cycle;
  return S_OK;
}

void DVAudioWriter_Advance(DVAudioWriter* w, int n) {
  // The added cycle keeps the result in range for negative n: with cycle 5, index 1 and n = -3 the
  // new index is 3. Before the first stream there is no cycle and the call does nothing.
  if (w && w->channels > 0 && w->cycle > 0) w->index = int32_t((int64_t(w->index) + n % w->cycle + w->cycle) % w->cycle);
}

// Gives 0 until the first stream has set the rate.
uint32_t DVAudioWriter_MaxSamples(const DVAudioWriter* w) { return w ? w->maximum : 0; }

// Returns 0 on success and 1 on failure. The handle is recovered from the pointer because the
// writer does not store it.
int DVAudioWriter_Free(DVAudioWriter* w) {
  if (!w) return 1;
  HGLOBAL h = GlobalHandle(w);
  if (!h) return 1;
  GlobalUnlock(h);
  GlobalFree(h);
  return 0;
}
