/*
 * Codes four black I-pictures bit by bit on first use and serves them as a stream of any length
 * without storing the repeats. Headers and Slice write a picture of fixed size, which lets Read
 * turn a byte position into a picture number and an offset by division alone.
 * Mpeg_CreateBlackVideoReader converts a duration to a picture count and puts a video reader on
 * top of that buffer.
 */
#include "disc/mpeg/blackvideo.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "disc/mpeg/writestreambuffer.h"

namespace {

// Every slice fills 249 bytes. The start code and slice header take 38 bits, 45 macroblocks take
// 43 bits each, and the first DC adds 12, in all 1985 bits. A quantiser change adds 6, and 1991
// bits still fit into the 1992.
constexpr uint32_t kHeaderBytes = 59, kSliceBytes = 249, kMacroblocksPerSlice = 45;
constexpr uint8_t kEndCode[4] = {0x00, 0x00, 0x01, 0xB7};
constexpr uint64_t kTicksPerSecond = 27000000;
constexpr uint32_t kVideoStreamId = 0x1E0;

// What differs between the four pictures.
struct BlackPicture {
  int32_t system, aspect;
  uint32_t height, aspectCode, rateCode, bitRate, videoFormat, primaries, transfer, matrix, slices;
  uint32_t firstChangeSlice, firstChangeMacroblock, firstQuantiser;
  uint32_t secondChangeSlice, secondChangeMacroblock, secondQuantiser;  // slice 0: none
};
constexpr uint32_t kStartQuantiser = 20;
constexpr BlackPicture kPictures[4] = {
    {kBlackVideoNtsc, kBlackVideoNarrow, 480, 2, 4, 15000, 2, 4, 4, 5, 30, 14, 13, 24, 0, 0, 0},
    {kBlackVideoNtsc, kBlackVideoWide, 480, 3, 4, 15000, 2, 4, 4, 5, 30, 14, 13, 24, 0, 0, 0},
    {kBlackVideoPal, kBlackVideoNarrow, 576, 2, 3, 20000, 1, 5, 5, 5, 36, 12, 6, 24, 30, 18, 27},
    {kBlackVideoPal, kBlackVideoWide, 576, 3, 3, 15000, 1, 5, 5, 5, 36, 16, 43, 24, 0, 0, 0},
};

void StartCode(CQzMpegWriteStreamBuffer& w, uint32_t code) {
  // Start codes must begin on a byte boundary, and most headers end in the middle of a byte.
  w.PadToByte(true);
  w.PutBits(code, 32);
}

void Headers(const BlackPicture& p, CQzMpegWriteStreamBuffer& w) {
  StartCode(w, 0x1B3);
  w.PutBits(720, 12), w.PutBits(p.height, 12), w.PutBits(p.aspectCode, 4), w.PutBits(p.rateCode, 4);
  // The bit rate is in units of 400 bits a second, so 15000 stands for 6 Mbit/s and 20000 for 8
  // Mbit/s. The single 1 is a marker bit.
  w.PutBits(p.bitRate, 18), w.PutBits(1, 1), w.PutBits(112, 10), w.PutBits(0, 3);
  StartCode(w, 0x1B5);  // sequence extension: Main profile at Main level, 4:2:0, interlaced
  w.PutBits(1, 4), w.PutBits(0x48, 8), w.PutBits(0, 1), w.PutBits(1, 2), w.PutBits(0, 4), w.PutBits(0, 12);
  w.PutBits(1, 1), w.PutBits(0, 8), w.PutBits(0, 1), w.PutBits(0, 7);
  StartCode(w, 0x1B5);  // sequence display extension
  w.PutBits(2, 4), w.PutBits(p.videoFormat, 3), w.PutBits(1, 1);
  w.PutBits(p.primaries, 8), w.PutBits(p.transfer, 8), w.PutBits(p.matrix, 8);
  w.PutBits(720, 14), w.PutBits(1, 1), w.PutBits(p.height, 14);
  StartCode(w, 0x1B8);  // a closed group with time code zero
  // The time code's 24 zero bits are split by a marker bit; the last two bits are closed_gop 1 and
  // broken_link 0.
  w.PutBits(0, 12), w.PutBits(1, 1), w.PutBits(0, 12), w.PutBits(1, 1), w.PutBits(0, 1);
  StartCode(w, 0x100);  // an I-picture
  w.PutBits(0, 10), w.PutBits(1, 3), w.PutBits(0xFFFF, 16), w.PutBits(0, 1);
  StartCode(w, 0x1B5);  // picture coding extension: 9-bit DC, frame picture, table one
  w.PutBits(8, 4);
  // 15 marks the motion vector ranges as unused, as an I-picture has no vectors.
  for (int i = 0; i < 4; ++i) w.PutBits(15, 4);
  // The three zeros include frame_pred_frame_dct, and with that at 0 each macroblock must carry
  // the dct_type bit that Slice writes. The DC precision set here also fixes the value of the DC
  // difference there.
  w.PutBits(1, 2), w.PutBits(3, 2), w.PutBits(0, 3), w.PutBits(1, 1), w.PutBits(1, 1), w.PutBits(1, 1);
  w.PutBits(0, 4);
  w.PadToByte(true);
}

// One slice of black macroblocks: the first luminance block sets the DC to
// luminance 16, every other block keeps it, none codes an AC coefficient.
void Slice(const BlackPicture& p, uint32_t slice, CQzMpegWriteStreamBuffer& w) {
  // Taken before the start code, because the zero fill at the end measures the whole slice from
  // here.
  const uint64_t start = w.Position();
  uint32_t quantiser = kStartQuantiser;
  // The slice in which a change falls still starts with the old quantiser; only later slices start
  // with the new one. In the narrow PAL picture slices 1 to 12 start with 20, 13 to 30 with 24 and
  // 31 to 36 with 27. No AC coefficients are coded, so the black itself does not depend on it.
  if (slice > p.firstChangeSlice) quantiser = p.firstQuantiser;
  if (p.secondChangeSlice && slice > p.secondChangeSlice) quantiser = p.secondQuantiser;
  StartCode(w, 0x100 + slice);
  w.PutBits(quantiser, 5), w.PutBits(0, 1);
  constexpr uint32_t kLumaSize8 = 0x7E, kLumaSize0 = 0x4, kChromaSize0 = 0x0, kEndOfBlockTableOne = 0x6;
  // Each slice resets the DC predictor to 256 at 9-bit precision. 256 - 224 = 32, and 32 / 2 is
  // luminance 16. A negative difference of size 8 is coded by adding 255, here 31.
  constexpr uint32_t kDifferential = 255 - 224;  // -224 in 8 bits
  for (uint32_t mb = 1; mb <= kMacroblocksPerSlice; ++mb) {
    w.PutBits(1, 1);  // macroblock_address_increment 1
    const bool change = (slice == p.firstChangeSlice && mb == p.firstChangeMacroblock) ||
                        (p.secondChangeSlice && slice == p.secondChangeSlice && mb == p.secondChangeMacroblock);
    if (change) {
      const uint32_t code = slice == p.firstChangeSlice ? p.firstQuantiser : p.secondQuantiser;
      w.PutBits(1, 2), w.PutBits(code, 5);  // intra with a quantiser
    } else {
      w.PutBits(1, 1);  // intra
    }
    w.PutBits(0, 1);  // dct_type: frame
    for (int block = 0; block < 6; ++block) {
      // Only the slice's first block needs a difference. Later luminance blocks inherit its value,
      // and chrominance stays at the reset value, which is neutral.
      if (block == 0 && mb == 1) {
        w.PutBits(kLumaSize8, 7), w.PutBits(kDifferential, 8);
      } else if (block < 4) {
        w.PutBits(kLumaSize0, 3);
      } else {
        w.PutBits(kChromaSize0, 2);
      }
      w.PutBits(kEndOfBlockTableOne, 4);
    }
  }
  while (w.Position() < start + uint64_t(kSliceBytes) * 8) w.PutBits(0, 1);
}

struct Pictures {
  std::vector<uint8_t> bytes[4];
  Pictures() {
    for (int i = 0; i < 4; ++i) {
      const BlackPicture& p = kPictures[i];
      const uint32_t size = kHeaderBytes + p.slices * kSliceBytes;
      bytes[i].assign(size, 0);
      auto w = std::make_unique<CQzMpegWriteMemoryBitStream>(bytes[i].data(), size);
      Headers(p, *w);
      for (uint32_t s = 1; s <= p.slices; ++s) Slice(p, s, *w);
      w->Flush();
    }
  }
};

const Pictures& ThePictures() {
  // Built once at the first call, even if several threads arrive together, and kept until the
  // program ends. Pointers into it therefore stay valid and must not be freed.
  static const Pictures pictures;
  return pictures;
}

double FrameRate(int32_t system) {
  // 0 marks an unknown system, which Mpeg_CreateBlackVideoReader turns into E_INVALIDARG.
  return system == kBlackVideoNtsc ? 30000.0 / 1001.0 : system == kBlackVideoPal ? 25.0 : 0.0;
}

}  // namespace

const uint8_t* BlackVideo_Picture(int32_t system, int32_t aspect, uint32_t* bytes) {
  for (int i = 0; i < 4; ++i)
    if (kPictures[i].system == system && kPictures[i].aspect == aspect) {
      const std::vector<uint8_t>& b = ThePictures().bytes[i];
      if (bytes) *bytes = uint32_t(b.size());
      return b.data();
    }
  if (bytes) *bytes = 0;
  return nullptr;
}

HRESULT CQzMpegReadStreamBufferBlackVideo::Read(uint8_t* destination, uint64_t position, uint32_t count,
                                                uint32_t* delivered) {
  *delivered = 0;
  uint32_t size = 0;
  const uint8_t* picture = BlackVideo_Picture(info_.field[1], info_.field[3], &size);
  if (!picture) return E_INVALIDARG;
  uint64_t q = position / size, o = position % size;
  // The end code sits where picture number frames_ would begin. With two NTSC pictures of 7,529
  // bytes it covers positions 15,058 to 15,061, and 15,062 is the end of the data.
  if (q > frames_ || (q == frames_ && o >= sizeof kEndCode)) return MPEG_E_END_OF_DATA;
  uint32_t copied = 0;
  while (copied < count) {
    if (q < frames_) {
      const uint32_t n = uint32_t(std::min<uint64_t>(size - o, count - copied));
      std::memcpy(destination + copied, picture + o, n);
      copied += n;
    } else if (q == frames_ && o < sizeof kEndCode) {
      const uint32_t n = uint32_t(std::min<uint64_t>(sizeof kEndCode - o, count - copied));
      std::memcpy(destination + copied, kEndCode + o, n);
      copied += n;
    } else {
      break;
    }
    // Recomputed from the absolute position, so one request can run across several pictures and
    // into the end code. A request that passes the end delivers fewer bytes with S_OK.
    const uint64_t at = position + copied;
    q = at / size, o = at % size;
  }
  *delivered = copied;
  return S_OK;
}

HRESULT CQzMpegReadStreamBufferBlackVideo::Progress(uint32_t* percent) {
  if (!percent) return E_POINTER;
  uint32_t size = 0;
  if (info_.field[1] != kBlackVideoNtsc && info_.field[1] != kBlackVideoPal) return E_INVALIDARG;
  // Both aspects of a system have the same size, so an unknown aspect may count as narrow here,
  // though Read refuses it.
  BlackVideo_Picture(info_.field[1], info_.field[3] == kBlackVideoWide ? kBlackVideoWide : kBlackVideoNarrow, &size);
  // Widened before multiplying, because the bit count of NTSC pictures passes 32 bits after about
  // 40 minutes.
  const uint64_t total = uint64_t(size) * frames_ * 8;
  *percent = total ? uint32_t(BitPosition() * 100 / total) : 0;
  return S_OK;
}

HRESULT Mpeg_CreateBlackVideoReader(const MPEG_BLACKVIDEO_INFO* info, int64_t duration,
                                    CQzMpegVideoStreamReader** reader, int64_t* actualDuration) {
  if (!info || !reader) return E_POINTER;
  *reader = nullptr;
  const double rate = FrameRate(info->field[1]);
  if (rate == 0) return E_INVALIDARG;
  // One second of PAL, 27,000,000 ticks, gives 1 + 25 = 26 pictures and an actual duration of
  // 28,080,000. A duration of 0 gives one picture.
  const uint32_t frames = uint32_t(1 + int64_t(double(duration) * rate / double(kTicksPerSecond)));
  if (actualDuration) *actualDuration = int64_t(double(frames) * double(kTicksPerSecond) / rate);
  auto* buffer = new (std::nothrow) CQzMpegReadStreamBufferBlackVideo(frames, *info);
  if (!buffer) return E_OUTOFMEMORY;
  auto* made = new (std::nothrow) CQzMpegVideoStreamReader(buffer, kVideoStreamId, CQzMpegStreamReader::kNoEnd);
  if (!made) {
    // No reader exists yet to take the buffer, so it is deleted directly. After this point a
    // failure releases the reader instead.
    delete buffer;
    return E_OUTOFMEMORY;
  }
  // This reads the first picture through Read, so a bad aspect comes to light here and not in the
  // rate test above.
  const HRESULT hr = made->ScanVideoHeaders();
  if (FAILED(hr)) {
    made->Release();
    return hr;
  }
  buffer->SetBitPosition(0, false);
  *reader = made;
  return S_OK;
}
