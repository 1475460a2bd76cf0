/*
 * Copies bytes out of a read buffer and parses MPEG-1 and MPEG-2 video headers from it. Parsing is
 * driven by start codes: ScanVideoHeaders steps through the opening headers with a small state
 * machine, while NextPicture searches from one code to the next until a picture is complete. Both
 * hand the bits after a code to the Parse methods, which store their results in members that the
 * next header of that kind overwrites. Fields, FrameRate and the other derived values read those
 * members, so they describe the headers parsed last. All of it shares the buffer's one bit cursor.
 */
#include "disc/mpeg/videostreamreader.h"

#include <algorithm>
#include <cstring>

#include "mpeg2/scantables.h"
#include "mpeg2/streamsettings.h"

namespace {

// Start codes are compared as whole 32-bit values including their 00 00 01 prefix, so the bytes 00
// 00 01 B3 read as 0x1B3.
constexpr uint32_t kPictureCode = 0x100, kUserDataCode = 0x1B2, kSequenceCode = 0x1B3, kExtensionCode = 0x1B5,
                   kGroupCode = 0x1B8;
// The four bits that follow an extension start code and tell which extension it is.
constexpr uint32_t kSequenceExtensionId = 1, kDisplayExtensionId = 2, kScalableExtensionId = 5,
                   kCodingExtensionId = 8;
constexpr double kMpeg1PelAspects[15] = {0,      1.0,    0.6735, 0.7031, 0.7615, 0.8055, 0.8437, 0.8935,
                                         0.9157, 0.9815, 1.0255, 1.0695, 1.095,  1.1575, 1.2015};
constexpr uint64_t kSystemClock = 27000000;

// A sequence header that loads no matrices means the default ones, so these must be in place
// before parsing. Loaded matrices then overwrite them.
MpegSequenceHeader FreshSequence() {
  MpegSequenceHeader s;
  std::memcpy(s.intraMatrix, kMpeg2DefaultIntraMatrix, 64);
  std::memset(s.nonIntraMatrix, 16, 64);
  return s;
}

}  // namespace

// The reader owns the buffer and gives it up through SelfDelete, not through delete.
CQzMpegStreamReader::~CQzMpegStreamReader() {
  if (buffer_) buffer_->SelfDelete();
}

ULONG CQzMpegStreamReader::Release() {
  // The decremented value is kept in a local, because references_ no longer exists after the
  // delete.
  const LONG left = InterlockedDecrement(&references_);
  if (left == 0) delete this;
  return ULONG(left);
}

HRESULT CQzMpegStreamReader::Read(uint8_t* destination, uint32_t count, uint32_t* delivered) {
  if (!delivered) return E_POINTER;
  *delivered = 0;
  if (!destination) return E_POINTER;
  buffer_->AlignToByte();
  bool cut = false;
  // The limit and the cursor are in bits, the request in bytes: a limit of 8000 with the cursor at
  // 7200 leaves 100 bytes. A request that exactly meets the limit is not cut and still returns
  // S_OK.
  if (endLimit_ != kNoEnd) {
    const uint64_t at = buffer_->BitPosition();
    const uint64_t left = at >= endLimit_ ? 0 : (endLimit_ - at) / 8;
    if (left < count) {
      count = uint32_t(left);
      cut = true;
    }
  }
  // GetContiguous may offer less than was asked for, so the copy goes span by span, moving the
  // cursor past each. A failure or an empty span just ends the loop; the caller sees
  // MPEG_E_END_OF_DATA and the bytes copied so far.
  while (*delivered < count) {
    const uint8_t* bytes = nullptr;
    uint32_t span = 0;
    const HRESULT hr = buffer_->GetContiguous(&bytes, &span);
    if (FAILED(hr) || span == 0) break;
    const uint32_t n = std::min(span, count - *delivered);
    std::memcpy(destination + *delivered, bytes, n);
    *delivered += n;
    buffer_->SkipBits(int64_t(n) * 8);
  }
  return cut || *delivered == 0 || *delivered < count ? MPEG_E_END_OF_DATA : S_OK;
}

// Aligns, then reads 32 bits, shifting in bytes past the zeros before a start code.
HRESULT CQzMpegVideoStreamReader::NextCode(uint32_t* code) {
  CQzMpegReadStreamBuffer* b = Buffer();
  b->AlignToByte();
  uint32_t value = 0;
  HRESULT hr = b->GetBits(32, &value);
  // A value below 0x100 has three leading zero bytes but no 01 yet. The bytes 00 00 00 00 01 B3
  // give 0, then 1, then 0x1B3, which ends the loop. Other data is returned as it stands, so
  // callers must check the code.
  while (SUCCEEDED(hr) && value < 0x100) {
    uint32_t next = 0;
    hr = b->GetBits(8, &next);
    value = value << 8 | next;
  }
  if (FAILED(hr)) return hr;
  lastCode_ = *code = value;
  return S_OK;
}

HRESULT CQzMpegVideoStreamReader::ReadMatrix(uint8_t* matrix) {
  CQzMpegReadStreamBuffer* b = Buffer();
  // EnsureBits is where running out of data shows, so it comes before the ReadBits calls, which
  // return plain values. 512 bits are the 64 one-byte entries, coded in zigzag order and stored at
  // their matrix positions.
  const HRESULT hr = b->EnsureBits(512);
  if (FAILED(hr)) return hr;
  for (int i = 0; i < 64; ++i) matrix[kMpeg2Zigzag[i]] = uint8_t(b->ReadBits(8));
  return S_OK;
}

HRESULT CQzMpegVideoStreamReader::ParseSequenceHeader() {
  CQzMpegReadStreamBuffer* b = Buffer();
  // Starting afresh drops the matrices and the MPEG-2 extension of an earlier sequence header, so
  // version is 1 again until an extension follows this one.
  sequence_ = FreshSequence();
  MpegSequenceHeader& s = sequence_;
  // The 64 bits cover the fixed fields and both matrix flags when no intra matrix is loaded.
  HRESULT hr = b->EnsureBits(64);
  if (FAILED(hr)) return hr;
  s.horizontalSize = b->ReadBits(12);
  s.verticalSize = b->ReadBits(12);
  if (s.horizontalSize == 0 || s.verticalSize == 0) return MPEG_E_BAD_SYNTAX;
  s.aspectRatio = b->ReadBits(4);
  s.frameRateCode = b->ReadBits(4);
  s.bitRateValue = b->ReadBits(18);
  // A marker bit, which must be 1.
  if (b->ReadBits(1) != 1) return MPEG_E_BAD_SYNTAX;
  s.vbvBufferSize = b->ReadBits(10);
  s.constrainedParameters = b->ReadBits(1);
  s.loadIntraMatrix = b->ReadBits(1);
  if (s.loadIntraMatrix) {
    hr = ReadMatrix(s.intraMatrix);
    if (FAILED(hr)) return hr;
    // The loaded matrix pushed the second flag beyond the 64 bits ensured above, so it needs its
    // own check.
    hr = b->EnsureBits(1);
    if (FAILED(hr)) return hr;
  }
  s.loadNonIntraMatrix = b->ReadBits(1);
  if (s.loadNonIntraMatrix) {
    hr = ReadMatrix(s.nonIntraMatrix);
    if (FAILED(hr)) return hr;
  }
  // A sequence extension right after it makes the stream MPEG-2.
  b->AlignToByte();
  // Too few bits here is no error, as an MPEG-1 header may be the last thing in the data. The 36
  // bits are a start code and an extension id; if either doesn't match, the cursor goes back to
  // the code so the caller meets it again.
  if (SUCCEEDED(b->EnsureBits(36))) {
    if (b->ReadBits(32) == kExtensionCode) {
      if (b->ReadBits(4) == kSequenceExtensionId) {
        hr = b->EnsureBits(44);
        if (FAILED(hr)) return hr;
        s.version = 2;
        s.profileAndLevel = b->ReadBits(8);
        s.progressiveSequence = b->ReadBits(1);
        s.chromaFormat = b->ReadBits(2);
        s.horizontalExtension = b->ReadBits(2);
        s.verticalExtension = b->ReadBits(2);
        s.bitRateExtension = b->ReadBits(12);
        if (b->ReadBits(1) != 1) return MPEG_E_BAD_SYNTAX;
        s.vbvBufferExtension = b->ReadBits(8);
        s.lowDelay = b->ReadBits(1);
        s.frameRateExtensionN = b->ReadBits(2);
        s.frameRateExtensionD = b->ReadBits(5);
      } else {
        b->SkipBits(-36);
      }
    } else {
      b->SkipBits(-32);
    }
  }
  // MPEG-2 defines aspect codes 1 to 4 only, while MPEG-1 has a longer table. The check must wait
  // until the extension has settled the version.
  const bool aspectGood = s.version == 2 ? s.aspectRatio >= 1 && s.aspectRatio <= 4 : s.aspectRatio >= 1;
  if (!aspectGood || s.frameRateCode < 1 || s.frameRateCode > 8 || BitRate() == 0 || s.chromaFormat == 0)
    return MPEG_E_BAD_SYNTAX;
  return S_OK;
}

HRESULT CQzMpegVideoStreamReader::ParseDisplayExtension() {
  CQzMpegReadStreamBuffer* b = Buffer();
  display_ = MpegDisplayExtension();
  // The caller has already read the four-bit extension id, so the cursor stands on the video
  // format.
  HRESULT hr = b->EnsureBits(4);
  if (FAILED(hr)) return hr;
  display_.videoFormat = b->ReadBits(3);
  display_.colourDescription = b->ReadBits(1);
  if (display_.colourDescription) {
    hr = b->EnsureBits(56);
    if (FAILED(hr)) return hr;
    // A coded 0 is kept as 1 (unspecified is 2; 0 is forbidden).
    display_.colourPrimaries = std::max(1u, b->ReadBits(8));
    display_.transferCharacteristics = std::max(1u, b->ReadBits(8));
    display_.matrixCoefficients = std::max(1u, b->ReadBits(8));
  }
  hr = b->EnsureBits(32);
  if (FAILED(hr)) return hr;
  display_.displayHorizontalSize = b->ReadBits(14);
  if (b->ReadBits(1) != 1) return MPEG_E_BAD_SYNTAX;
  display_.displayVerticalSize = b->ReadBits(14);
  b->ReadBits(3);
  return S_OK;
}

HRESULT CQzMpegVideoStreamReader::ParseGroupHeader() {
  CQzMpegReadStreamBuffer* b = Buffer();
  const HRESULT hr = b->EnsureBits(32);
  if (FAILED(hr)) return hr;
  // The time code stays packed as its 25 coded bits. With the two flags and five bits of filler
  // the header takes 32.
  group_.timeCode = b->ReadBits(25);
  group_.closedGop = b->ReadBits(1);
  group_.brokenLink = b->ReadBits(1);
  b->ReadBits(5);
  return S_OK;
}

HRESULT CQzMpegVideoStreamReader::ParsePictureHeader() {
  CQzMpegReadStreamBuffer* b = Buffer();
  HRESULT hr = b->EnsureBits(29);
  if (FAILED(hr)) return hr;
  // Reset because an I-picture codes no motion fields and would otherwise keep those of the
  // picture before it.
  picture_ = MpegPictureHeader();
  picture_.temporalReference = b->ReadBits(10);
  picture_.codingType = b->ReadBits(3);
  picture_.vbvDelay = b->ReadBits(16);
  if (picture_.codingType == 2 || picture_.codingType == 3) {
    // P-pictures carry only the forward flag and code (4 bits), B-pictures the backward pair as
    // well (8 bits).
    hr = b->EnsureBits(picture_.codingType == 3 ? 8 : 4);
    if (FAILED(hr)) return hr;
    picture_.fullPelForward = b->ReadBits(1);
    picture_.forwardFCode = b->ReadBits(3);
    if (picture_.codingType == 3) {
      picture_.fullPelBackward = b->ReadBits(1);
      picture_.backwardFCode = b->ReadBits(3);
    }
  }
  // Extra information: a byte after each set flag.
  uint32_t extra = 0;
  for (;;) {
    hr = b->GetBits(1, &extra);
    if (FAILED(hr)) return hr;
    if (!extra) break;
    hr = b->EnsureBits(8);
    if (FAILED(hr)) return hr;
    b->ReadBits(8);
  }
  return S_OK;
}

HRESULT CQzMpegVideoStreamReader::ParseCodingExtension() {
  CQzMpegReadStreamBuffer* b = Buffer();
  HRESULT hr = b->EnsureBits(30);
  if (FAILED(hr)) return hr;
  // coding_ is not reset here: without a composite display part, its five fields keep their
  // earlier values.
  MpegPictureCodingExtension& c = coding_;
  c.fCode[0][0] = b->ReadBits(4);
  c.fCode[0][1] = b->ReadBits(4);
  c.fCode[1][0] = b->ReadBits(4);
  c.fCode[1][1] = b->ReadBits(4);
  c.intraDcPrecision = b->ReadBits(2);
  c.pictureStructure = b->ReadBits(2);
  c.topFieldFirst = b->ReadBits(1);
  c.framePredFrameDct = b->ReadBits(1);
  c.concealmentMotionVectors = b->ReadBits(1);
  c.qScaleType = b->ReadBits(1);
  c.intraVlcFormat = b->ReadBits(1);
  c.alternateScan = b->ReadBits(1);
  c.repeatFirstField = b->ReadBits(1);
  c.chroma420Type = b->ReadBits(1);
  c.progressiveFrame = b->ReadBits(1);
  c.compositeDisplay = b->ReadBits(1);
  if (c.compositeDisplay) {
    hr = b->EnsureBits(22);
    if (FAILED(hr)) return hr;
    c.vAxis = b->ReadBits(1);
    c.fieldSequence = b->ReadBits(3);
    c.subCarrier = b->ReadBits(1);
    c.burstAmplitude = b->ReadBits(7);
    c.subCarrierPhase = b->ReadBits(8);
    if (b->ReadBits(2) != 0) return MPEG_E_BAD_SYNTAX;
  }
  return S_OK;
}

uint32_t CQzMpegVideoStreamReader::Fields() const {
  // In a progressive sequence the repeat flags repeat whole frames, so a picture lasts one, two or
  // three frames: 2, 4 or 6 fields. The version test is needed because progressiveSequence is true
  // by default, for MPEG-1 too.
  if (sequence_.progressiveSequence && sequence_.version == 2)
    return coding_.repeatFirstField ? (coding_.topFieldFirst ? 6 : 4) : 2;
  if (sequence_.version != 2) return 2;
  // A repeated first field adds one: film in 3:2 pulldown alternates 3 and 2, so two pictures last
  // five fields.
  if (coding_.progressiveFrame) return coding_.repeatFirstField ? 3 : 2;
  // Structure 3 is a full frame; a picture coded as a single field lasts one.
  return coding_.pictureStructure == 3 || coding_.pictureStructure == 0 ? 2 : 1;
}

HRESULT CQzMpegVideoStreamReader::ScanVideoHeaders() {
  CQzMpegReadStreamBuffer* b = Buffer();
  coding_ = MpegPictureCodingExtension();
  state_ = 0;
  HRESULT hr = S_OK;
  bool done = false;
  while (SUCCEEDED(hr) && !done) {
    uint32_t code = 0;
    hr = NextCode(&code);
    if (FAILED(hr)) break;
    // State 0 wants the sequence header, 1 and 2 take what follows it up to a group header, 5
    // waits for a picture header, and 6 (the default case) for the coding extension of that
    // picture.
    switch (state_) {
      case 0:
        if (code != kSequenceCode) return MPEG_E_BAD_SYNTAX;
        hr = ParseSequenceHeader();
        state_ = 1;
        break;
      case 1:
      case 2:
        if (code == kExtensionCode) {
          uint32_t id = 0;
          hr = b->GetBits(4, &id);
          if (FAILED(hr)) break;
          if (id == kDisplayExtensionId) {
            hr = ParseDisplayExtension();
            state_ = 2;
          } else if (id == kScalableExtensionId) {
            uint32_t next = 0;
            hr = b->FindStartCode(CQzMpegReadStreamBuffer::kNoLimit, &next);
            // FindStartCode leaves the cursor behind the code it found, so stepping back 32 bits
            // lets NextCode read that code again.
            if (SUCCEEDED(hr)) b->SkipBits(-32);
          } else {
            return MPEG_E_BAD_SYNTAX;
          }
        } else if (code == kUserDataCode) {
          uint32_t next = 0;
          hr = b->FindStartCode(CQzMpegReadStreamBuffer::kNoLimit, &next);
          if (SUCCEEDED(hr)) b->SkipBits(-32);
        } else if (code == kGroupCode) {
          hr = ParseGroupHeader();
          state_ = 5;
        } else {
          return MPEG_E_BAD_SYNTAX;
        }
        break;
      case 5:
        if (code == kPictureCode) {
          hr = ParsePictureHeader();
          state_ = 6;
          // MPEG-1 pictures have no coding extension, so the picture header is the last one
          // needed.
          if (SUCCEEDED(hr) && sequence_.version == 1) done = true;
        } else {
          uint32_t next = 0;
          hr = b->FindStartCode(CQzMpegReadStreamBuffer::kNoLimit, &next);
          if (SUCCEEDED(hr)) b->SkipBits(-32);
        }
        break;
      default:
        if (code == kExtensionCode) {
          uint32_t id = 0;
          hr = b->GetBits(4, &id);
          if (SUCCEEDED(hr) && id == kCodingExtensionId) {
            hr = ParseCodingExtension();
            done = true;
            // Leaves the switch only; `done` or a failed result then ends the loop.
            break;
          }
        }
        if (SUCCEEDED(hr)) {
          uint32_t next = 0;
          hr = b->FindStartCode(CQzMpegReadStreamBuffer::kNoLimit, &next);
          if (SUCCEEDED(hr)) b->SkipBits(-32);
        }
        break;
    }
  }
  b->SetBitPosition(0, false);
  return hr;
}

HRESULT CQzMpegVideoStreamReader::NextPicture(MpegPictureFound* found, uint64_t* endPosition) {
  if (!found) return E_POINTER;
  CQzMpegReadStreamBuffer* b = Buffer();
  b->AlignToByte();
  bool headerSeen = false;
  uint64_t firstHeader = 0;
  for (;;) {
    uint32_t code = 0;
    HRESULT hr = b->FindStartCode(CQzMpegReadStreamBuffer::kNoLimit, &code);
    if (FAILED(hr)) {
      if (hr == MPEG_E_END_OF_DATA && endPosition) *endPosition = b->BitPosition();
      return hr;
    }
    lastCode_ = code;
    // The cursor is already behind the code, so its first byte lies 32 bits back.
    const uint64_t at = b->BitPosition() - 32;
    const bool header = code == kSequenceCode || code == kExtensionCode || code == kUserDataCode || code == kGroupCode;
    if (header && !headerSeen) {
      headerSeen = true;
      firstHeader = at;
    }
    if (code == kSequenceCode) {
      hr = ParseSequenceHeader();
    } else if (code == kExtensionCode) {
      uint32_t id = 0;
      hr = b->GetBits(4, &id);
      if (SUCCEEDED(hr) && id == kDisplayExtensionId) hr = ParseDisplayExtension();
    } else if (code == kGroupCode) {
      hr = ParseGroupHeader();
    } else if (code == kPictureCode) {
      hr = ParsePictureHeader();
      // In MPEG-2 the next start code after a picture header has to be the picture coding
      // extension. Fields depends on it, so a picture without one is bad syntax.
      if (SUCCEEDED(hr) && sequence_.version == 2) {
        uint32_t next = 0;
        hr = b->FindStartCode(CQzMpegReadStreamBuffer::kNoLimit, &next);
        uint32_t id = 0;
        if (SUCCEEDED(hr)) hr = next == kExtensionCode ? b->GetBits(4, &id) : MPEG_E_BAD_SYNTAX;
        if (SUCCEEDED(hr) && id != kCodingExtensionId) hr = MPEG_E_BAD_SYNTAX;
        if (SUCCEEDED(hr)) hr = ParseCodingExtension();
      }
      if (FAILED(hr)) return hr;
      found->position = at;
      found->codingType = picture_.codingType;
      found->fields = Fields();
      // Measured from the first header met in this call: one at bit 8000 and the picture at 9120
      // give 140 bytes. Slices don't count as headers.
      found->headerBytes = headerSeen ? uint32_t((at - firstHeader) / 8) : 0;
      return S_OK;
    }
    if (FAILED(hr)) return hr;
  }
}

double CQzMpegVideoStreamReader::FrameRate() const {
  const uint32_t code = sequence_.frameRateCode;
  // The extension scales the coded rate by (N + 1) / (D + 1): 30 with N 0 and D 1 gives 15. Both
  // are 0 in MPEG-1, which leaves the rate unchanged.
  return Mpeg2_FrameRate(code) * double(sequence_.frameRateExtensionN + 1) / double(sequence_.frameRateExtensionD + 1);
}

uint64_t CQzMpegVideoStreamReader::FieldPeriod() const {
  const double rate = FrameRate();
  // At 25 frames a second a field lasts 540000 ticks. The result is cut to whole ticks, and 0
  // means that the rate is unknown.
  return rate > 0 ? uint64_t(double(kSystemClock) / (2 * rate)) : 0;
}

double CQzMpegVideoStreamReader::PelAspect() const {
  // In MPEG-2 only code 1 gives the pel shape directly; the others describe the display's shape,
  // so 0.0 is returned for them.
  if (sequence_.version == 2) return sequence_.aspectRatio == 1 ? 1.0 : 0.0;
  return sequence_.aspectRatio < 15 ? kMpeg1PelAspects[sequence_.aspectRatio] : 0.0;
}
