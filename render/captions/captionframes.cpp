#include "render/captions/captionframes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

#include "captions/line21/line21waveform.h"
#include "kernel/dib/qzyuv.h"
#include "model/core/commandmarker.h"
#include "model/core/markers.h"

namespace {

constexpr wchar_t kCaptionPrefix[] = L"608CC";
constexpr int kCaptionPrefixLength = 5;
constexpr int kCommandChars = 64;
constexpr int kParameterChars = 2084;
constexpr uint32_t kPairBytes = 2;
constexpr size_t kFramePairBytes = 2 * kPairBytes;  // a pair of each field
// The data bytes of one frame's read: one pair a field.
constexpr uint32_t kSideFileBudget = 20;
// A pair's frame is counted from its caption's start on the frame grid. The
// start lies on the project's grid (29.97 frames a second, say) in 100-ns
// steps, the asked time on the output's (30000/1001): the two differ by a few
// 100-ns steps, which must not put a pair a frame early or late. A
// thousandth of a frame (33 microseconds at 29.97) covers them.
constexpr double kFrameTolerance = 1e-3;

constexpr DWORD kFourCCQzdb = QzYUV_FourCC('Q', 'Z', 'D', 'B');
constexpr DWORD kFourCCQzgs = QzYUV_FourCC('Q', 'Z', 'G', 'S');

// The line-21 line of a pair at the frame's width: the encoder's 720-pixel
// line in the first 720 pixels and blank after them, or squeezed into a
// narrower row (each pixel the nearest of the encoder's). One encoder per
// thread draws its template once; each frame redraws only the data bits.
HRESULT CaptionLine(uint8_t first, uint8_t second, int width, uint8_t* row) {
  if (!row || width <= 0) return E_INVALIDARG;
  thread_local CCLib::CaptionFrameState state;
  state.EncodePair(first, second);
  const uint8_t* line = state.Line();
  if (width >= kLine21Pixels) {
    std::memcpy(row, line, kLine21LineBytes);
    for (int x = kLine21Pixels; x < width; ++x) {
      row[2 * x] = kLine21Chroma;
      row[2 * x + 1] = kLine21Low;
    }
    return S_OK;
  }
  for (int x = 0; x < width; ++x) {
    const int from = static_cast<int>(static_cast<int64_t>(x) * kLine21Pixels / width);
    row[2 * x] = kLine21Chroma;
    row[2 * x + 1] = line[2 * from + 1];
  }
  return S_OK;
}

DWORD Normalise(DWORD code) {
  switch (code) {
    case QzYUV_FourCC('V', '2', '1', '0'): return QZFOURCC_V210;
    case QzYUV_FourCC('V', '4', '2', '2'):
    case QzYUV_FourCC('Y', 'U', 'Y', '2'):
    case QzYUV_FourCC('Y', 'U', 'N', 'V'): return QZFOURCC_YUYV;
    case QzYUV_FourCC('Y', '4', '2', '2'):
    case QzYUV_FourCC('H', 'D', 'Y', 'C'):
    case QzYUV_FourCC('U', 'Y', 'N', 'V'):
    case QzYUV_FourCC('2', 'v', 'u', 'y'): return QZFOURCC_UYVY;
    case QzYUV_FourCC('I', 'Y', 'U', 'V'): return QZFOURCC_I420;
    default: return code;
  }
}

constexpr uint32_t kV210GroupPixels = 6;
constexpr uint32_t kV210GroupBytes = 16;
constexpr int kTenBitShift = 2;  // an 8-bit sample's 10-bit code

uint32_t V210RowBytes(int width) { return static_cast<uint32_t>(((width + 47) / 48) * 128); }

// The UYVY line (whole pairs: U Y V Y, blank past the line) as one v210 row:
// six pixels in four words, Cb0 Y0 Cr0 | Y1 Cb2 Y2 | Cr2 Y3 Cb4 | Y4 Cr4 Y5,
// each sample its 8-bit code scaled to ten bits.
void PutV210Row(const uint8_t* line, int width, BYTE* row) {
  const int pairs = (width + 1) / 2;
  for (uint32_t g = 0; g * kV210GroupPixels < static_cast<uint32_t>(width); ++g) {
    uint32_t samples[12];
    for (int p = 0; p < 3; ++p) {
      const int pair = static_cast<int>(3 * g) + p;
      for (int i = 0; i < 4; ++i) {
        const uint32_t blank = i % 2 ? kLine21Low : kLine21Chroma;
        samples[4 * p + i] = (pair < pairs ? line[4 * pair + i] : blank) << kTenBitShift;
      }
    }
    uint32_t words[4];
    for (int w = 0; w < 4; ++w) words[w] = samples[3 * w] | samples[3 * w + 1] << 10 | samples[3 * w + 2] << 20;
    std::memcpy(row + g * kV210GroupBytes, words, sizeof(words));
  }
}

// The UYVY line into an I420 frame: its luma into row `d` of the Y plane, its
// chroma into the chroma row that holds row `d` (shared with the row beside
// it, which is also outside the picture).
void PutI420Row(const uint8_t* line, int width, int height, int32_t stride, int d, BYTE* frame) {
  const size_t lumaStride = stride ? static_cast<size_t>(stride) : static_cast<size_t>(width);
  const size_t chromaStride = stride ? static_cast<size_t>(stride) / 2 : static_cast<size_t>(width + 1) / 2;
  const size_t chromaRows = static_cast<size_t>(height + 1) / 2;
  BYTE* y = frame + static_cast<size_t>(d) * lumaStride;
  for (int x = 0; x < width; ++x) y[x] = line[2 * x + 1];
  BYTE* u = frame + lumaStride * height + static_cast<size_t>(d / 2) * chromaStride;
  BYTE* v = u + chromaStride * chromaRows;
  for (int p = 0; p < (width + 1) / 2; ++p) {
    u[p] = line[4 * p];
    v[p] = line[4 * p + 2];
  }
}

void AppendRecord(std::vector<uint8_t>* out, uint32_t tag, const uint8_t pair[2]) {
  const size_t at = out->size();
  out->resize(at + 8 + kPairBytes);
  std::memcpy(out->data() + at, &tag, 4);
  std::memcpy(out->data() + at + 4, &kPairBytes, 4);
  std::memcpy(out->data() + at + 8, pair, kPairBytes);
}


}  // namespace

int CaptionChannel_Parse(const wchar_t* command, int32_t* channel) {
  if (!command || std::wcslen(command) != kCaptionPrefixLength + 1) return 0;
  if (std::wcsncmp(command, kCaptionPrefix, kCaptionPrefixLength) != 0) return 0;
  const wchar_t digit = command[kCaptionPrefixLength];
  if (digit < L'1' || digit > L'4') return 0;
  if (channel) *channel = digit - L'1';
  return 1;
}

HRESULT CommandMarkerCaption_Get(int index, const CaptionSourceContext* context, CCLib::CaptionData** out) {
  if (out) *out = nullptr;
  if (!context || !out) return E_POINTER;
  if (!context->markers || index < 0 || index >= context->markers->count) return S_FALSE;
  const _qzmarker* marker = *QzList_Item<_qzmarker*>(context->markers, index);
  if (!marker || !marker->name) return S_FALSE;
  wchar_t command[kCommandChars];
  wchar_t* parameter = new (std::nothrow) wchar_t[kParameterChars];
  if (!parameter) return E_OUTOFMEMORY;
  CommandMarker_SplitText(command, kCommandChars, parameter, kParameterChars, marker->comment);
  int32_t channel = 0;
  if (!CaptionChannel_Parse(command, &channel) || marker->position < context->startTime) {
    delete[] parameter;
    return S_FALSE;
  }
  // The command's markup is the caption; without one, a name that is markup
  // itself (control codes in braces, as caption imports name their markers)
  // is the caption, and a plain name is shown as a pop-on caption (plain text
  // holds no control codes, which no decoder would show).
  const bool nameIsMarkup = std::wcschr(marker->name, L'{') != nullptr;
  wchar_t* popOn = parameter[0] || nameIsMarkup ? nullptr : CC608_TextToPopOnMarkup(marker->name);
  const wchar_t* markup = parameter[0] ? parameter : nameIsMarkup ? marker->name : popOn;
  HRESULT hr = S_FALSE;
  if (markup) {
    CCLib::CaptionText request;
    request.time = marker->position - context->startTime;
    request.channel = channel;
    request.text = markup;
    request.length = static_cast<int32_t>(std::wcslen(markup));
    request.frameRate = context->frameRate;
    hr = CC608_TextToData(&request, out, false);
  }
  delete[] parameter;
  std::free(popOn);
  // CC3 and CC4 send the control codes of CC1 and CC2 on the second field:
  // the record keeps the channel the command named.
  if (SUCCEEDED(hr) && *out) (*out)->channel = ((*out)->channel & ~0xFFu) | static_cast<uint32_t>(channel);
  // A caption file read back shows a pop-on or roll-up caption the frame
  // after the one that follows its last pair, and its import puts the marker
  // there: sent one frame before the codec's start (which ends the pairs at
  // the marker), the caption reads back at its marker, so that importing and
  // rendering in turn leave it where it was. A paint-on caption's marker is
  // its first pair's frame already.
  if (SUCCEEDED(hr) && *out && (*out)->mode != CCLib::kCaptionModePaintOn) {
    const double rate = context->frameRate > 0.1 ? context->frameRate : kCc608DefaultFrameRate;
    const int64_t frame = static_cast<int64_t>(std::floor(1e7 / rate + 0.5));
    (*out)->start = std::max<int64_t>(0, (*out)->start - frame);
  }
  return hr;
}

CaptionFrameSource::~CaptionFrameSource() { Clear(); }

void CaptionFrameSource::Clear() {
  for (CCLib::CaptionData* c : captions_) std::free(c);
  captions_.clear();
  if (stream_) stream_->Release();
  stream_ = nullptr;
  if (out_) out_->Release();
  out_ = nullptr;
  frames_.clear();
}

CCLib::CaptionData* CaptionFrameSource::Item(int32_t index, void* user) {
  const auto* source = static_cast<const CaptionFrameSource*>(user);
  if (index < 0 || static_cast<size_t>(index) >= source->captions_.size()) return nullptr;
  const CCLib::CaptionData* c = source->captions_[static_cast<size_t>(index)];
  auto* copy = static_cast<CCLib::CaptionData*>(std::malloc(c->size));
  if (copy) std::memcpy(copy, c, c->size);
  return copy;
}

HRESULT CaptionFrameSource::Setup(const CaptionSourceContext& context) {
  Clear();
  frameRate_ = context.frameRate > 0.1 ? context.frameRate : kCc608DefaultFrameRate;
  const int count = context.markers ? context.markers->count : 0;
  const int64_t frame = static_cast<int64_t>(std::floor(1e7 / frameRate_ + 0.5));
  for (int i = 0; i < count; ++i) {
    CCLib::CaptionData* data = nullptr;
    const HRESULT hr = CommandMarkerCaption_Get(i, &context, &data);
    if (FAILED(hr)) return hr;
    if (hr != S_OK || !data) continue;
    // The stream ends a pop-on or roll-up caption's pairs at the frame it
    // shows: a frame before the marker, as the record's start already is.
    if (data->mode != CCLib::kCaptionModePaintOn) data->display = std::max<int64_t>(0, data->display - frame);
    try {
      captions_.push_back(data);
    } catch (const std::bad_alloc&) {
      std::free(data);
      return E_OUTOFMEMORY;
    }
  }
  if (captions_.empty()) return S_OK;
  stream_ = new (std::nothrow) CCLib::CQzReadCCTextStream;
  if (!stream_) return E_OUTOFMEMORY;
  HRESULT hr = stream_->Setup(Item, static_cast<int32_t>(captions_.size()), frameRate_, this,
                              static_cast<uint32_t>(CCLib::kCaptionLatenessFrames), 0, 0);
  if (SUCCEEDED(hr)) hr = CreateStreamOnHGlobal(nullptr, TRUE, &out_);
  if (FAILED(hr)) Clear();
  return hr;
}

HRESULT CaptionFrameSource::ReadTo(int64_t frame) const {
  while (static_cast<int64_t>(frames_.size() / kFramePairBytes) <= frame) {
    const int64_t next = static_cast<int64_t>(frames_.size() / kFramePairBytes);
    HRESULT hr = stream_->ReadCaptionBytes(out_, next, kSideFileBudget, nullptr, nullptr);
    LARGE_INTEGER zero{};
    ULARGE_INTEGER end{};
    if (SUCCEEDED(hr)) hr = out_->Seek(zero, STREAM_SEEK_CUR, &end);
    if (SUCCEEDED(hr)) hr = out_->Seek(zero, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr)) return hr;
    uint8_t pairs[kFramePairBytes] = {};
    for (uint64_t at = 0; at + 8 + kPairBytes <= end.QuadPart; at += 8 + kPairBytes) {
      uint8_t record[8 + kPairBytes];
      ULONG read = 0;
      hr = out_->Read(record, sizeof(record), &read);
      if (FAILED(hr) || read != sizeof(record)) return FAILED(hr) ? hr : E_FAIL;
      uint32_t tag = 0;
      std::memcpy(&tag, record, 4);
      const int field = tag == kCaptionTagField2 ? 1 : tag == kCaptionTagField1 ? 0 : -1;
      if (field >= 0) std::memcpy(pairs + kPairBytes * field, record + 8, kPairBytes);
    }
    try {
      frames_.insert(frames_.end(), pairs, pairs + kFramePairBytes);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  return S_OK;
}

HRESULT CaptionFrameSource::WriteFrame(int64_t time, std::vector<uint8_t>* records) const {
  if (!records) return E_POINTER;
  if (!stream_) return S_OK;
  const int64_t frame = static_cast<int64_t>(std::floor(time * frameRate_ / 1e7 + kFrameTolerance));
  if (frame < 0) return S_OK;
  std::lock_guard<std::mutex> hold(lock_);
  const HRESULT hr = ReadTo(frame);
  if (FAILED(hr)) return hr;
  try {
    for (int field = 0; field < 2; ++field) {
      const uint8_t* pair = frames_.data() + frame * kFramePairBytes + field * kPairBytes;
      if (pair[0] || pair[1]) AppendRecord(records, field ? kCaptionTagField2 : kCaptionTagField1, pair);
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT Line21_EncodePair(uint8_t second, uint8_t first, const BITMAPINFOHEADER* header, uint32_t tag, void* pixels,
                          const tQZVIDEOEXTENSION* extension, int32_t stride, Line21Waveform waveform) {
  if (!header || !pixels) return E_POINTER;
  if (tag != kCaptionTagField1 && tag != kCaptionTagField2) return S_FALSE;
  const int32_t width = header->biWidth, height = std::abs(header->biHeight);
  if (height < kLine21FrameRows + 1 || width <= 0) return S_FALSE;
  const int32_t d = height - kLine21FrameRows + (tag == kCaptionTagField2 ? 1 : 0) +
                    (extension && extension->fieldWord == 1 ? 1 : 0);
  // Whole pairs: an odd width's last pixel keeps its pair's chroma.
  const size_t lineBytes = static_cast<size_t>((width + 1) / 2) * 4;
  uint8_t* line = new (std::nothrow) uint8_t[lineBytes];
  if (!line) return E_OUTOFMEMORY;
  for (size_t i = 0; i < lineBytes; i += 2) line[i] = kLine21Chroma, line[i + 1] = kLine21Low;
  HRESULT hr = (waveform ? waveform : CaptionLine)(first, second, width, line);
  const DWORD code = Normalise(header->biCompression);
  BYTE* base = static_cast<BYTE*>(pixels);
  if (SUCCEEDED(hr)) {
    if (code == QZFOURCC_UYVY) {
      const int32_t rowStride = stride ? stride : width * 2;
      std::memcpy(base + static_cast<ptrdiff_t>(d) * rowStride, line, static_cast<size_t>(width < 720 ? width : 720) * 2);
    } else if (code == QZFOURCC_YUYV) {
      const int32_t rowStride = stride ? stride : width * 2;
      BYTE* row = base + static_cast<ptrdiff_t>(d) * rowStride;
      for (int32_t x = 0; x + 1 < width; x += 2) {
        row[2 * x + 0] = line[2 * x + 1];
        row[2 * x + 1] = line[2 * x + 0];
        row[2 * x + 2] = line[2 * x + 3];
        row[2 * x + 3] = line[2 * x + 2];
      }
    } else if (code == QZFOURCC_V210) {
      const int32_t rowStride = stride ? stride : static_cast<int32_t>(V210RowBytes(width));
      PutV210Row(line, width, base + static_cast<ptrdiff_t>(d) * rowStride);
    } else if (code == QZFOURCC_I420) {
      PutI420Row(line, width, height, stride, d, base);
    } else if ((code == BI_RGB || code == BI_BITFIELDS || code == kFourCCQzdb || code == kFourCCQzgs) &&
               header->biBitCount == 32) {
      const int32_t rowStride = stride ? stride : width * 4;
      BITMAPINFOHEADER src{sizeof(BITMAPINFOHEADER), width, 1, 1, 16, QZFOURCC_UYVY, 0, 0, 0, 0, 0};
      BITMAPINFOHEADER dst{sizeof(BITMAPINFOHEADER), width, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
      hr = QzYUV_YUVToRGB(&dst, base + static_cast<ptrdiff_t>(height - d - 1) * rowStride, rowStride, &src, line, 0,
                          2, 0);
    } else if (code == BI_RGB && header->biBitCount == 24) {
      // Through a 32-bit row: the conversion writes four bytes a pixel.
      const int32_t rowStride = stride ? stride : (width * 3 + 3) & ~3;
      uint8_t* wide = new (std::nothrow) uint8_t[static_cast<size_t>(width) * 4];
      hr = wide ? S_OK : E_OUTOFMEMORY;
      BITMAPINFOHEADER src{sizeof(BITMAPINFOHEADER), width, 1, 1, 16, QZFOURCC_UYVY, 0, 0, 0, 0, 0};
      BITMAPINFOHEADER dst{sizeof(BITMAPINFOHEADER), width, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
      if (SUCCEEDED(hr)) hr = QzYUV_YUVToRGB(&dst, wide, width * 4, &src, line, 0, 2, 0);
      if (SUCCEEDED(hr)) {
        BYTE* row = base + static_cast<ptrdiff_t>(height - d - 1) * rowStride;
        for (int32_t x = 0; x < width; ++x) std::memcpy(row + 3 * x, wide + 4 * x, 3);
      }
      delete[] wide;
    } else {
      hr = S_FALSE;  // a layout the captions are not drawn into
    }
  }
  delete[] line;
  return hr;
}

HRESULT Line21_InsertCaptions(const CaptionFrameSource* source, int64_t time, const BITMAPINFOHEADER* header,
                              void* pixels, int32_t stride, const tQZVIDEOEXTENSION* extension,
                              Line21Waveform waveform, BOOL* field2) {
  std::vector<uint8_t> records;
  HRESULT hr = source ? source->WriteFrame(time, &records) : S_OK;
  bool had[2] = {false, false};
  const uint8_t null[2] = {kLine21NullByte, kLine21NullByte};
  size_t at = 0;
  while (SUCCEEDED(hr) && at + 8 <= records.size()) {
    uint32_t tag, size;
    std::memcpy(&tag, records.data() + at, 4);
    std::memcpy(&size, records.data() + at + 4, 4);
    if (size > kCaptionRecordMaxPayload || at + 8 + size > records.size()) break;
    const uint8_t* pair = records.data() + at + 8;
    if (size == kPairBytes && (tag == kCaptionTagField1 || tag == kCaptionTagField2)) {
      const HRESULT encoded = Line21_EncodePair(pair[1], pair[0], header, tag, pixels, extension, stride, waveform);
      if (FAILED(encoded)) return encoded;
      had[tag == kCaptionTagField2] = true;
      if (tag == kCaptionTagField2 && field2) *field2 = TRUE;
    }
    at += 8 + size;
  }
  if (!had[0]) {
    const HRESULT encoded = Line21_EncodePair(null[1], null[0], header, kCaptionTagField1, pixels, extension, stride,
                                              waveform);
    if (FAILED(encoded)) return encoded;
  }
  if (!had[1] && field2 && *field2) {
    const HRESULT encoded = Line21_EncodePair(null[1], null[0], header, kCaptionTagField2, pixels, extension, stride,
                                              waveform);
    if (FAILED(encoded)) return encoded;
  }
  return SUCCEEDED(hr) ? S_OK : hr;
}
