/*
 * Reads the caption byte pairs drawn as a waveform in the top rows of a video's frames and adds
 * them to a side file. Three probe frames decide whether the video is worth a full pass; the pass
 * then reads each frame in order and stores the good pairs under their field's tag. FrameReader
 * fetches a frame as 32-bit RGB, turns one row per field into a luma line and decodes it, reusing
 * its buffers from frame to frame.
 */
#include "captions/line21/line21extract.h"

#include <cmath>
#include <vector>

#include "captions/line21/line21waveform.h"
#include "captions/tables/texthelpers.h"
#include "kernel/vocabulary/results.h"

namespace {

constexpr int32_t kLine21Width = 720;
constexpr int32_t kLine21MinHeight = 485;
constexpr int32_t kLine21MaxHeight = 575;
constexpr double kLine21MinRate = 29.96502997;
constexpr double kLine21MaxRate = 29.97502997;
// The first field's caption row counts from the bottom of the 485 lines.
constexpr int32_t kFirstFieldRowFromHeight = 485;
constexpr int32_t kBitsPerPixel = 32;
constexpr uint8_t kParityOff = 0x7F;
// Field 1 carries CC1 and CC2, field 2 CC3 and CC4.
constexpr int kFields = 2;
constexpr uint32_t kFieldTags[kFields] = {CCLib::kTagCea608Field1, CCLib::kTagCea608Field2};

// A top-down row of a bottom-up 32-bit BGR frame as the 720-pixel UYVY line
// the line-21 decoder reads (luma only; pixels past the row stay blank).
void RowLine(const uint8_t* frame, int32_t width, int32_t height, uint32_t stride, int32_t row, uint8_t* line) {
  // Row 0 is the top of the picture and so the last row in memory. Nothing is checked here: the
  // caller has to make sure that row, stride and buffer fit.
  const uint8_t* p = frame + size_t(height - 1 - row) * stride;
  for (int32_t x = 0; x < kLine21Pixels; ++x) {
    line[2 * x] = kLine21Chroma;
    line[2 * x + 1] = kLine21Low;
  }
  const int32_t pixels = width < kLine21Pixels ? width : kLine21Pixels;
  for (int32_t x = 0; x < pixels; ++x, p += 4)
    line[2 * x + 1] = static_cast<uint8_t>((29 * p[0] + 150 * p[1] + 77 * p[2]) >> 8);
}

class FrameReader {
 public:
  FrameReader(IQzReadVideoStream* video, int32_t fieldWord) : video_(video), fieldWord_(fieldWord) {
    request_.flags = QZFRAMEREQUEST_USE_FORMAT;
    request_.compression = BI_RGB;
    request_.bitCount = kBitsPerPixel;
    request_.scale = 1.0;
  }
  // The two fields' pairs of the frame; each `has` false when its row carries none.
  HRESULT Read(int64_t frame, uint8_t pairs[kFields][2], bool has[kFields]) {
    has[0] = has[1] = false;
    int32_t bytes = 0;
    HRESULT hr = video_->GetFrameBufferSize(frame, &request_, &bytes);
    if (FAILED(hr)) return hr;
    if (bytes <= 0) return E_FAIL;
    // Sized before the token is made, as resizing may move the memory the token points to.
    buffer_.resize(size_t(bytes));
    _qzmemorytoken token{};
    QzMemoryToken_Init(&token, buffer_.data(), static_cast<uint32_t>(bytes));
    QzFrameRecord record{};
    int32_t written = 0;
    hr = video_->ReadFrame(frame, &request_, token, &record, &written);
    // A success other than S_OK becomes S_FALSE: the frame has no pairs, but reading can go on.
    if (hr != S_OK) return FAILED(hr) ? hr : S_FALSE;
    const int32_t width = record.header.biWidth, height = std::abs(record.header.biHeight);
    const uint32_t stride = record.stride ? record.stride : uint32_t(width) * 4;
    // These checks keep RowLine inside the buffer. A narrower or wider picture than 720 pixels
    // passes, as RowLine pads or cuts the row.
    if (record.header.biBitCount != kBitsPerPixel || width <= 0 || height < kLine21MinHeight ||
        size_t(stride) * height > buffer_.size() || stride < uint32_t(width) * 4)
      return E_FAIL;
    line_.resize(size_t(kLine21LineBytes));
    for (int field = 0; field < kFields; ++field) {
      // A height of 485 gives rows 0 and 1, 486 gives rows 1 and 2; a field word of 1 moves both
      // down by one.
      const int32_t row = height - kFirstFieldRowFromHeight + field + (fieldWord_ == 1 ? 1 : 0);
      if (row < 0 || row >= height) continue;
      RowLine(buffer_.data(), width, height, stride, row, line_.data());
      // A pair whose bytes fail their odd parity is damaged: the field has none.
      has[field] = CCLib::DecodeLine21(line_.data(), &pairs[field][0], &pairs[field][1]) == S_OK &&
                   CCLib::Parity8(pairs[field][0]) && CCLib::Parity8(pairs[field][1]);
    }
    return S_OK;
  }

 private:
  IQzReadVideoStream* video_;
  int32_t fieldWord_;
  QzFrameRequest request_{};
  std::vector<uint8_t> buffer_;
  std::vector<uint8_t> line_;
};

}  // namespace

// The rate limits are 30000/1001 plus and minus 0.005. Line21_ExtractCaptions does not call this
// test, and its reader checks only the least height.
bool Line21_VideoQualifies(int32_t width, int32_t height, double frameRate) {
  return width == kLine21Width && height >= kLine21MinHeight && height <= kLine21MaxHeight &&
         frameRate >= kLine21MinRate && frameRate <= kLine21MaxRate;
}

// S_FALSE means no captions were found. The file may still have gained pairs by then, as it may
// before a cancel or an error, because they are added while the pass runs.
HRESULT Line21_ExtractCaptions(IQzReadVideoStream* video, int64_t frames, int32_t fieldWord, CaptionCancelCheck cancel,
                               void* context, CCLib::CaptionSideFile* file, bool* captions) {
  if (!video || !file || !captions) return E_POINTER;
  *captions = false;
  if (frames <= 0) return S_FALSE;
  FrameReader reader(video, fieldWord);
  uint8_t pairs[kFields][2];
  bool has[kFields];
  bool carries = false;
  // For 100 frames these are 25, 50 and 75. Padding pairs count as a hit too, so a pause in the
  // captions does not end the search.
  for (int64_t probe : {frames / 4, frames / 2, frames * 3 / 4}) {
    const HRESULT hr = reader.Read(probe, pairs, has);
    if (FAILED(hr)) return hr;
    if (hr == S_OK && (has[0] || has[1])) {
      carries = true;
      break;
    }
  }
  if (!carries) return S_FALSE;
  for (int64_t frame = 0; frame < frames; ++frame) {
    // The percentage runs from 0 to 99 at most, as frame stays below frames.
    if (cancel && cancel(context, static_cast<int>(frame * 100 / frames))) return QZ_E_CANCELLED;
    HRESULT hr = reader.Read(frame, pairs, has);
    if (FAILED(hr)) return hr;
    if (hr != S_OK) continue;
    for (int field = 0; field < kFields; ++field) {
      // Without `has`, the pair may still hold bytes of an earlier frame.
      if (!has[field]) continue;
      // Padding is 0x80 0x80, which is zero without the parity bit: it is stored to keep the
      // stream whole but does not count as captions.
      if ((pairs[field][0] & kParityOff) || (pairs[field][1] & kParityOff)) *captions = true;
      hr = file->AddFrame(frame, kFieldTags[field], pairs[field], sizeof(pairs[field]));
      if (FAILED(hr)) return hr;
    }
  }
  return *captions ? S_OK : S_FALSE;
}
