/*
 * Unpacks 16-bit and 12-bit sound from the shuffled audio blocks of DV frames, and reads the AAUX
 * source packs that describe it. The extractors share one path: a table of pointers to audio
 * blocks, a walk that undoes the shuffle, then a repair of the samples marked 0x8000. A frame has
 * two areas of 5 sequences each (525 lines) or 6 (625). The extractors take their sample count
 * from the caller and don't look at the packs. The only shared state is the shuffle table, filled
 * during static initialisation and constant from then on.
 */
#include "dv/audio.h"

#include <cstring>

#include "dv/difframe.h"

namespace {

// 525-line video runs at 30000/1001 frames a second, so a frame holds no whole number of samples
// and the counts vary over a cycle. These 15 add up to 16016, the 5 below to 8008;
// DVAudio_SamplesPerFrame relies on both sums.
constexpr int kCycle525_32k[15] = {1066, 1068, 1068, 1068, 1068, 1068, 1068, 1066,
                                   1068, 1068, 1068, 1068, 1068, 1068, 1068};
constexpr int kCycle525_48k[5] = {1600, 1602, 1602, 1602, 1602};

// Samples before frame k of a 44.1 kHz cycle, rounded. The difference of two neighbours is a
// frame's count: 1471 for frame 0, then 2943 - 1471 = 1472 for frame 1.
inline int Round1471(int k) { return int((1471.47 * k) + 0.5); }

// First sample n0 of each (sequence, block) of an area.
struct ShuffleTables {
  // Indexed by 625-line flag, sequence and block. The largest entry is 53, so a byte is enough.
  uint8_t n0[2][6][9];
  ShuffleTables() {
    for (int sys = 0; sys < 2; ++sys) {
      const int period = sys ? 54 : 45;
      for (int n = 0; n < period; ++n) {
        int d, b, j;
        DVAudio_SamplePlace(sys != 0, n, &d, &b, &j);
        n0[sys][d][b] = uint8_t(n);
      }
    }
  }
};
// Other static initialisers must not extract samples, as this table may not be filled yet when
// they run.
const ShuffleTables g_shuffle;

inline short Read16(const uint8_t* p) { return short((p[0] << 8) | p[1]); }

// Walks the samples of one area: f(n, data bytes of the slot) for 16-bit (2 bytes) or
// 12-bit (3 bytes) slots with n below limit.
template <int SlotBytes, class F>
void ForEachSlot(const uint8_t* const* blocks, bool is625, int limit, F f) {
  // The 72 data bytes of a block hold 36 slots of 16 bits or 24 pairs of 12 bits. A 525-line area
  // thus has 45 * 36 = 1620 or 45 * 24 = 1080 places.
  const int s = is625 ? 6 : 5, period = is625 ? 54 : 45, slots = 72 / SlotBytes;
  for (int d = 0; d < s; ++d)
    for (int b = 0; b < 9; ++b) {
      // Skips the block's 3 ID bytes and its 5-byte AAUX pack.
      const uint8_t* data = blocks[9 * d + b] + 8;
      const int n0 = g_shuffle.n0[is625][d][b];
      for (int j = 0; j < slots; ++j) {
        // Samples one period apart lie in the same block, in neighbouring slots. As n only grows
        // with j, the first one at the limit ends this block, but later blocks may still hold
        // lower ones.
        const int n = n0 + period * j;
        if (n >= limit) break;
        f(n, data + SlotBytes * j);
      }
    }
}

void AreaBlocks(const uint8_t* area, bool is625, const uint8_t** table) {
  DVAudio_SequenceBlocks(area, is625 ? 6 : 5, table);
}

void Extract16(const uint8_t* area, bool is625, short* out, int step, int count) {
  const uint8_t* blocks[54];
  AreaBlocks(area, is625, blocks);
  bool invalid = false;
  ForEachSlot<2>(blocks, is625, count, [&](int n, const uint8_t* p) {
    const short v = Read16(p);
    invalid |= v == short(0x8000);
    out[step * n] = v;
  });
  // The repair needs the neighbours in time, which the shuffle delivers from other blocks, so it
  // has to wait until the whole area is in place.
  if (invalid) DVAudio_RepairInvalid(out, step, count);
}

// A 3-byte slot holds the high eight bits of each code in its first two bytes and both low nibbles
// in the third: 12 45 36 (hex) gives 0x123 and 0x456.
inline int Code12First(const uint8_t* p) { return (p[0] << 4) | (p[2] >> 4); }
inline int Code12Second(const uint8_t* p) { return (p[1] << 4) | (p[2] & 15); }

// which: 1 first of each pair, 2 second, 3 both interleaved.
void Extract12(const uint8_t* area, bool is625, short* out, int count, int which) {
  const uint8_t* blocks[54];
  AreaBlocks(area, is625, blocks);
  const int step = which == 3 ? 2 : 1;
  bool bad[2] = {false, false};
  ForEachSlot<3>(blocks, is625, count, [&](int n, const uint8_t* p) {
    if (which & 1) {
      const short v = DVAudio_Expand12(Code12First(p));
      // The 12-bit error code 0x800 expands to exactly 0x8000, so the 16-bit marker and repair
      // serve here too.
      bad[0] |= v == short(0x8000);
      out[step * n] = v;
    }
    if (which & 2) {
      const short v = DVAudio_Expand12(Code12Second(p));
      bad[1] |= v == short(0x8000);
      out[step * n + (which == 3 ? 1 : 0)] = v;
    }
  });
  // Interleaved channels are repaired apart, at a stride of 2, so that a bad sample is never
  // averaged from the other channel.
  if (which == 3) {
    if (bad[0]) DVAudio_RepairInvalid(out, 2, count);
    if (bad[1]) DVAudio_RepairInvalid(out + 1, 2, count);
  } else if (bad[0] || bad[1]) {
    DVAudio_RepairInvalid(out, 1, count);
  }
}

inline int Clip(int count, int max) {
  // A range that starts past the end of the area gives a negative max, which counts as no samples.
  if (max < 0) max = 0;
  return count < 0 ? 0 : count > max ? max : count;
}

}  // namespace

// The DV shuffle: neighbouring samples go to different sequences and blocks, so a lost block
// leaves gaps of single samples. For 525 lines n = 47 gives sequence (15 + 2 * 2) % 5 = 4, block 6
// + 2 / 15 = 6 and index 1. Sequence and block repeat with the period, which lets ShuffleTables
// store the first sample only.
void DVAudio_SamplePlace(bool is625, int n, int* sequence, int* block, int* index) {
  const int s = is625 ? 6 : 5, period = is625 ? 54 : 45;
  *sequence = (n / 3 + 2 * (n % 3)) % s;
  *block = 3 * (n % 3) + (n % period) / (period / 3);
  *index = n / period;
}

// Any of the three results may be null. An unknown rate returns false and leaves them as they
// were.
bool DVAudio_FrameLimits(int rate, bool is625, int* mn, int* mx, int* constant) {
  int a, b, c;
  switch (rate) {
    case 48000: a = is625 ? 1896 : 1580; b = is625 ? 1944 : 1620; c = is625 ? 24 : 20; break;
    case 44100: a = is625 ? 1742 : 1452; b = is625 ? 1786 : 1489; c = is625 ? 22 : 19; break;
    case 32000: a = is625 ? 1264 : 1053; b = is625 ? 1296 : 1080; c = is625 ? 16 : 14; break;
    default: return false;
  }
  if (mn) *mn = a;
  if (mx) *mx = b;
  if (constant) *constant = c;
  return true;
}

HRESULT DVAudio_SamplesPerFrame(int rate, DWORD frameLow, DWORD frameHigh, bool is625, int* count,
                                uint64_t* firstSample) {
  const uint64_t frame = (uint64_t(frameHigh) << 32) | frameLow;
  *count = 0;
  if (rate != 32000 && rate != 44100 && rate != 48000) return DV_E_UNSUPPORTED;
  // At exactly 25 frames a second each rate divides evenly, so no cycle is needed.
  if (is625) {
    *count = rate == 32000 ? 1280 : rate == 44100 ? 1764 : 1920;
    if (firstSample) *firstSample = uint64_t(*count) * frame;
    return S_OK;
  }
  const int len = rate == 32000 ? 15 : rate == 44100 ? 100 : 5;
  const uint64_t perCycle = rate == 32000 ? 16016 : rate == 44100 ? 147147 : 8008;
  const int k = int(frame % len);
  int before = 0;
  if (rate == 44100) {
    *count = Round1471(k + 1) - Round1471(k);
    before = Round1471(k);
  } else {
    const int* t = rate == 32000 ? kCycle525_32k : kCycle525_48k;
    for (int i = 0; i < k; ++i) before += t[i];
    *count = t[k];
  }
  // Whole cycles first, then the frames of the current one: at 48 kHz frame 7 is k = 2 of the
  // second cycle, so it starts at 8008 + 1600 + 1602 = 11210 and holds 1602 samples.
  if (firstSample) *firstSample = perCycle * (frame / len) + before;
  return S_OK;
}

void DVAudio_Extract16Mono(const uint8_t* area, bool is625, short* out, int n) { Extract16(area, is625, out, 1, n); }
void DVAudio_Extract16Stereo(const uint8_t* frame, bool is625, short* out, int n) {
  Extract16(frame, is625, out, 2, n);
  // The second channel lies in the second area and fills the odd places. Here n counts samples per
  // channel, so out needs room for 2 * n.
  Extract16(frame + (is625 ? 6 : 5) * DV_SEQUENCE_BYTES, is625, out + 1, 2, n);
}
void DVAudio_Extract12First(const uint8_t* area, bool is625, short* out, int n) { Extract12(area, is625, out, n, 1); }
void DVAudio_Extract12Second(const uint8_t* area, bool is625, short* out, int n) { Extract12(area, is625, out, n, 2); }
void DVAudio_Extract12Pair(const uint8_t* area, bool is625, short* out, int n) { Extract12(area, is625, out, n, 3); }

HRESULT DVAudio_ExtractRange16(const uint8_t* const* blocks, bool is625, int outStep, int firstSample, int count,
                               short* out, int* samples, int* bytes) {
  const int total = 324 * (is625 ? 6 : 5);
  if (firstSample < 0) firstSample = 0;
  const int n = Clip(count, total - firstSample);
  // Without a buffer the call only reports how much the range would give, so at least one of the
  // counts must be asked for.
  if (!out) {
    if (!samples && !bytes) return E_POINTER;
  } else if (n > 0) {
    // outStep is in bytes, from one sample to the next: 4 leaves room for another channel. Values
    // below 2 are stepped as 1 sample.
    const int step = outStep / 2 ? outStep / 2 : 1;
    bool invalid = false;
    ForEachSlot<2>(blocks, is625, firstSample + n, [&](int i, const uint8_t* p) {
      // The walk runs in block order, so samples before the range turn up throughout and are
      // skipped one by one. The repair then sees the range alone, and a bad sample at its edge
      // takes its value from inside.
      if (i < firstSample) return;
      const short v = Read16(p);
      invalid |= v == short(0x8000);
      out[step * (i - firstSample)] = v;
    });
    if (invalid) DVAudio_RepairInvalid(out, step, n);
  }
  if (samples) *samples = n;
  if (bytes) *bytes = outStep * n;
  return S_OK;
}

HRESULT DVAudio_ExtractRange12(const uint8_t* const* blocks, bool is625, int layout, int firstSample, int count,
                               short* out, int* samples, int* bytes) {
  // The channel bits are those DVAudio_DescribeStream puts in the layout: 0x100 the first code of
  // each pair, 0x200 the second, both for an interleaved pair.
  const int which = (layout & 0x100 ? 1 : 0) | (layout & 0x200 ? 2 : 0);
  if (!which) return E_INVALIDARG;
  const int total = 216 * (is625 ? 6 : 5);
  if (firstSample < 0) firstSample = 0;
  const int n = Clip(count, total - firstSample);
  const int step = which == 3 ? 2 : 1;
  if (out && n > 0) {
    bool bad[2] = {false, false};
    ForEachSlot<3>(blocks, is625, firstSample + n, [&](int i, const uint8_t* p) {
      if (i < firstSample) return;
      short* o = out + step * (i - firstSample);
      if (which & 1) { *o = DVAudio_Expand12(Code12First(p)); bad[0] |= *o == short(0x8000); ++o; }
      if (which & 2) { *o = DVAudio_Expand12(Code12Second(p)); bad[1] |= *o == short(0x8000); }
    });
    if (which == 3) {
      if (bad[0]) DVAudio_RepairInvalid(out, 2, n);
      if (bad[1]) DVAudio_RepairInvalid(out + 1, 2, n);
    } else if (bad[0] || bad[1]) {
      DVAudio_RepairInvalid(out, 1, n);
    }
  }
  if (samples) *samples = n;
  if (bytes) *bytes = 2 * step * n - ((which & 1) ? 2 : 0) - ((which & 2) ? 2 : 0);
  return S_OK;
}

// Replaces each 0x8000 by the mean of its neighbours, or by 0 when the next one is bad too; no
// marker remains. Going left to right, the previous sample is already repaired: 100, bad, bad, 300
// becomes 100, 0, 150, 300.
void DVAudio_RepairInvalid(short* s, int step, int count) {
  const short bad = short(0x8000);
  if (count <= 0) return;
  // A lone sample has no neighbours and is silenced without a look at its value; the extractors
  // call only after they have met a marker.
  if (count == 1) {
    s[0] = 0;
    return;
  }
  if (s[0] == bad) s[0] = s[step] == bad ? 0 : s[step];
  for (int i = 1; i + 1 < count; ++i) {
    short& v = s[step * i];
    if (v != bad) continue;
    const short next = s[step * (i + 1)];
    v = next == bad ? 0 : short((s[step * (i - 1)] + next) / 2);
  }
  if (s[step * (count - 1)] == bad) s[step * (count - 1)] = s[step * (count - 2)];
}

// Codes below 512 in magnitude stand for themselves; above that each step of 256 doubles the
// spacing. 756 has e = 1 and gives (756 - 256) << 1 = 1000. Negative codes are worked on as their
// complement, and 1 << e carries the result to the far end of its step.
short DVAudio_Expand12(int code) {
  const int s = (code & 0x800) ? (code | ~0xFFF) : (code & 0xFFF);
  const int m = s >= 0 ? s : ~s;
  const int e = m / 256 - 1;
  const int r = e > 0 ? (m - 256 * e) << e : m;
  if (s >= 0) return short(r);
  return short(e <= 0 ? s : -(r + (1 << e)));
}

int DVAudio_Compress12(short sample) {
  const int x = sample;
  int m = x >= 0 ? x : ~x;
  int n = 0;
  // Halves the magnitude until it fits nine bits, counting the shifts: 1000 becomes 500 with n =
  // 1, so the code is 256 + 500 = 756, which DVAudio_Expand12 turns back into 1000.
  while (m & 0x7E00) {
    m >>= 1;
    ++n;
  }
  int code = (256 * n + m) & 0xFFF;
  if (x < 0) code = ~code & 0xFFF;
  // Samples of -32705 and below would come out as 0x800, the error code, and be repaired away on
  // reading; they take the next code instead.
  if (code == 0x800) code = 0x801;
  return code;
}

// For a = 0x123 and b = 0x456 the result is 0x45361200; the low byte stays zero.
uint32_t DVAudio_Pack12Pair(int a, int b) {
  return (uint32_t((a >> 4) & 0xFF) << 8) | (uint32_t(((a & 15) << 4) | (b & 15)) << 16) |
         (uint32_t((b >> 4) & 0xFF) << 24);
}

// Counts separate streams, not channels: 0x01002000 is one stream, though DVAudio_DescribeStream
// gives it two channels, while 0x01002200 is two streams of one channel. Layouts not listed count
// as none.
int DVAudio_ChannelsInArea(uint32_t aauxSource) {
  switch (aauxSource & DV_AAUX_LAYOUT_MASK) {
    case 0x00000200: case 0x01002000: case 0x01002100: case 0x01002300: case 0x01002500: return 1;
    case 0x01002200: case 0x01002400: case 0x01002600: return 2;
    default: return 0;
  }
}

int DVAudio_StreamCount(uint32_t first, uint32_t second) {
  // This pair of packs is one stereo stream spread over both areas, so it must be caught before
  // the areas are counted apart.
  if ((first & DV_AAUX_LAYOUT_MASK) == 0 && (second & DV_AAUX_LAYOUT_MASK) == 0x100) return 1;
  return DVAudio_ChannelsInArea(first) + DVAudio_ChannelsInArea(second);
}

HRESULT DVAudio_DescribeStream(uint32_t first, uint32_t second, int stream, DVAudioFormat* out, int size,
                               int* written) {
  if (stream < 0 || stream >= DVAudio_StreamCount(first, second)) return E_INVALIDARG;
  if (!out) {
    if (!written) return E_POINTER;
    *written = int(sizeof(DVAudioFormat));
    return S_OK;
  }
  DVAudioFormat f;
  std::memset(&f, 0, sizeof(f));
  int channels = 1, areas = 1;
  WORD layout;
  uint32_t pack;
  if ((first & DV_AAUX_LAYOUT_MASK) == 0 && (second & DV_AAUX_LAYOUT_MASK) == 0x100) {
    channels = 2;
    areas = 2;
    layout = DV_LAYOUT_SPLIT_STEREO;
    pack = first;
  } else {
    const int inFirst = DVAudio_ChannelsInArea(first);
    int index = stream;
    if (index < inFirst) {
      layout = DV_LAYOUT_FIRST_AREA;
      pack = first;
    } else {
      layout = DV_LAYOUT_SECOND_AREA;
      pack = second;
      // From here index is the place within the area: 0 takes the first code of each pair, 1 the
      // second.
      index -= inFirst;
    }
    switch (pack & DV_AAUX_LAYOUT_MASK) {
      case 0x01002000: case 0x01002300: channels = 2; layout |= 0x300; break;
      case 0x01002100: case 0x01002500: layout |= 0x100; break;
      case 0x01002200: case 0x01002400: case 0x01002600: layout |= index == 0 ? 0x100 : 0x200; break;
      default: break;
    }
  }
  const int quant = (pack >> 24) & 7, rateCode = (pack >> 27) & 7;
  const int bits = quant == 0 ? 16 : quant == 1 ? 12 : 20;
  const int rate = rateCode == 0 ? 48000 : rateCode == 1 ? 44100 : 32000;
  const bool is625 = (pack >> 21) & 1;
  const int seqs = is625 ? 6 : 5;
  int mn = 0, mx = 0;
  DVAudio_FrameLimits(rate, is625, &mn, &mx, nullptr);
  f.wfx.wFormatTag = DV_AUDIO_FORMAT_TAG;
  f.wfx.nChannels = WORD(channels);
  f.wfx.nSamplesPerSec = DWORD(rate);
  // The size of the audio blocks, not of the decoded samples: 9 blocks of 80 bytes make 720 a
  // sequence, so both areas of a 525-line frame come to 7200.
  f.wfx.nBlockAlign = WORD(areas * 720 * seqs);
  f.wfx.nAvgBytesPerSec = DWORD(MulDiv(f.wfx.nBlockAlign, is625 ? 25 : 30000, is625 ? 1 : 1001));
  f.wfx.wBitsPerSample = WORD(bits);
  f.wfx.cbSize = 16;
  f.layout = layout;
  f.aauxSource1 = first;
  f.aauxSource2 = second;
  f.minSamples = WORD(mn);
  f.maxSamples = WORD(mx);
  f.sequencesPerArea = WORD(seqs);
  // A short buffer gets the start of the description and no error; written tells how much was
  // copied.
  const int n = size < int(sizeof(f)) ? (size < 0 ? 0 : size) : int(sizeof(f));
  std::memcpy(out, &f, size_t(n));
  if (written) *written = n;
  return S_OK;
}

HRESULT DVAudio_ReadAauxSources(const uint8_t* frame, uint32_t* first, uint32_t* second) {
  // The frame must begin with the header block of sequence 0, whose fourth byte then tells 525
  // from 625 lines.
  if (!(frame[0] < 0x20 && frame[1] <= 15 && frame[2] == 0)) return DV_E_NOTDIF;
  const int s = (frame[3] & 0x80) ? 6 : 5;
  HRESULT hr = S_OK;
  uint32_t* outs[2] = {first, second};
  for (int area = 0; area < 2; ++area) {
    if (!outs[area]) continue;
    bool found = false;
    for (int d = 0; d < s && !found; ++d) {
      const int i = area * s + d;
      // Even sequences carry the source pack in audio block 3, odd ones in block 0. The parity is
      // that of the sequence in the whole frame: the second area of a 525-line frame starts at the
      // odd sequence 5.
      const int k = (i & 1) ? 0 : 3;
      const uint8_t* b = DV_AudioBlock(frame + i * DV_SEQUENCE_BYTES, k);
      // A block whose ID doesn't match its place ends the search of this area; the other area is
      // still tried.
      if (b[0] < 0x60 || (b[1] >> 4) != i || b[2] != k) break;
      if (b[3] == 0x50) {
        *outs[area] = DV_PackData(b + 3);
        found = true;
      }
    }
    // The result for this area is then left untouched, and S_FALSE tells the caller that at least
    // one is missing.
    if (!found) hr = S_FALSE;
  }
  return hr;
}

HRESULT DVAudio_FindAauxSource(const uint8_t* const* blocks, bool even, uint32_t* out) {
  // Tries six blocks, 3 to 8 or 0 to 5, so the index stays within the nine of a sequence.
  for (int k = even ? 3 : 0, j = 0; j < 6; ++j, ++k)
    if (blocks[k][3] == 0x50) {
      *out = DV_PackData(blocks[k] + 3);
      return S_OK;
    }
  *out = DV_AAUX_DEFAULT_SOURCE;
  return DV_E_NOTFOUND;
}

HRESULT DVAudio_FindAauxSourceInSequence(const uint8_t* sequence, bool even, uint32_t* out) {
  const uint8_t* blocks[9];
  DVAudio_SequenceBlocks(sequence, 1, blocks);
  return DVAudio_FindAauxSource(blocks, even, out);
}

HRESULT DVAudio_FindAauxSourceInSequences(const uint8_t* const* sequences, int count, int firstIndex, uint32_t* out) {
  for (int i = 0; i < count; ++i)
    if (DVAudio_FindAauxSourceInSequence(sequences[i], ((firstIndex + i) & 1) == 0, out) == S_OK) return S_OK;
  *out = DV_AAUX_DEFAULT_SOURCE;
  return DV_E_NOTFOUND;
}

HRESULT DVAudio_FindAauxSourceInArea(const uint8_t* frame, bool is625, int area, uint32_t* out) {
  const int s = is625 ? 6 : 5;
  const uint8_t* seqs[6];
  for (int d = 0; d < s; ++d) seqs[d] = DVAudio_Sequence(frame, area * s + d);
  // area * s keeps the parity that of the whole frame, which matters for the second area of 525
  // lines.
  return DVAudio_FindAauxSourceInSequences(seqs, s, area * s, out);
}

// Audio starts after the 6 blocks of header, subcode and VAUX (480 bytes) and returns every 16
// blocks (1280 bytes), ahead of 15 video blocks. The table needs 9 entries a sequence; the result
// points just past the last sequence, where a second area would begin.
const uint8_t* DVAudio_SequenceBlocks(const uint8_t* frame, int sequences, const uint8_t** table) {
  for (int d = 0; d < sequences; ++d)
    for (int k = 0; k < 9; ++k) table[9 * d + k] = frame + d * DV_SEQUENCE_BYTES + 480 + 1280 * k;
  return frame + sequences * DV_SEQUENCE_BYTES;
}
