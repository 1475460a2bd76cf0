#include "media/captionextract.h"

#include <cmath>
#include <mutex>
#include <new>
#include <set>
#include <vector>

#include "captions/line21/line21waveform.h"
#include "captions/tables/texthelpers.h"
#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/vocabulary/results.h"
#include "kernel/text/qzerrortext.h"
#include "media/captiontext.h"
#include "captions/files/captionformats.h"
#include "media/mediajobs.h"
#include "media/medialist.h"
#include "media/mediamarkers.h"
#include "media/mediarecord.h"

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
// Caption text streams without video count frames at the NTSC rate.
constexpr double kCaptionTextDefaultRate = 30000.0 / 1001.0;

// The media whose extraction is queued or running.
std::mutex g_runningLock;
std::set<QZMEDIA*> g_running;

// A top-down row of a bottom-up 32-bit BGR frame as the 720-pixel UYVY line
// the line-21 decoder reads (luma only; pixels past the row stay blank).
void RowLine(const uint8_t* frame, int32_t width, int32_t height, uint32_t stride, int32_t row, uint8_t* line) {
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
    buffer_.resize(size_t(bytes));
    _qzmemorytoken token{};
    QzMemoryToken_Init(&token, buffer_.data(), static_cast<uint32_t>(bytes));
    QzFrameRecord record{};
    int32_t written = 0;
    hr = video_->ReadFrame(frame, &request_, token, &record, &written);
    if (hr != S_OK) return FAILED(hr) ? hr : S_FALSE;
    const int32_t width = record.header.biWidth, height = std::abs(record.header.biHeight);
    const uint32_t stride = record.stride ? record.stride : uint32_t(width) * 4;
    if (record.header.biBitCount != kBitsPerPixel || width <= 0 || height < kLine21MinHeight ||
        size_t(stride) * height > buffer_.size() || stride < uint32_t(width) * 4)
      return E_FAIL;
    line_.resize(size_t(kLine21LineBytes));
    for (int field = 0; field < kFields; ++field) {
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

struct CaptionJob {
  QZMEDIA* media;
  IQzReadVideoStream* video;      // line-21 rows of this video
  IQzReadTextStream* text;        // or the records of a caption text stream
  int64_t frames;
  double frameRate;
  int32_t fieldWord;
  wchar_t mediaPath[kMediaPathChars];
  wchar_t title[MAX_PATH];
  bool captions;
};

BOOL JobCancelled(void*, int percent) {
  MediaJobs_SetValue(percent);
  return MediaJobs_IsCancelled();
}

HRESULT CaptionWork(void* context) {
  auto* job = static_cast<CaptionJob*>(context);
  const std::wstring path = std::wstring(job->mediaPath) + CCLib::CaptionFormats_WrittenSideFileSuffix();
  CCLib::CaptionSideFile file;
  HRESULT hr = file.Open(path.c_str(), job->frameRate);
  if (FAILED(hr)) return hr;
  hr = job->text ? CaptionText_ExtractCaptions(job->text, job->frames, JobCancelled, nullptr, &file, &job->captions)
                 : Line21_ExtractCaptions(job->video, job->frames, job->fieldWord, JobCancelled, nullptr, &file,
                                          &job->captions);
  if (hr != S_OK || !job->captions) return hr;  // the side file is not kept
  hr = file.Commit();
  if (hr == S_FALSE) job->captions = false;
  return hr;
}

void CaptionTitle(void* context, HRESULT, wchar_t* text, int capacity) {
  wcsncpy_s(text, capacity, static_cast<CaptionJob*>(context)->title, _TRUNCATE);
}

void CaptionDone(void* context, HRESULT result) {
  auto* job = static_cast<CaptionJob*>(context);
  if (job->video) job->video->Release();
  if (job->text) job->text->Release();
  if (SUCCEEDED(result) && job->captions) {
    job->media->DropMarkerTable();
    job->media->flags |= QZMEDIA_F_CHANGED | QZMEDIA_F_REFRESH;
    RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
  }
  {
    std::lock_guard<std::mutex> hold(g_runningLock);
    g_running.erase(job->media);
  }
  if (MediaList* list = MediaList_GetGlobal()) list->ReleaseByPath(job->mediaPath, FALSE, nullptr, FALSE);
  delete job;
}

// The caption text face of a text stream's interface, with a reference.
IQzReadTextStream* CaptionDataOf(MediaStream* stream) {
  if (!stream) return nullptr;
  IUnknown* face = stream->typedInterface ? stream->typedInterface : stream->streamInterface;
  IQzReadTextStream* data = nullptr;
  if (face && SUCCEEDED(face->QueryInterface(IID_IQzReadTextStream, reinterpret_cast<void**>(&data)))) return data;
  return nullptr;
}

}  // namespace

bool Line21_VideoQualifies(int32_t width, int32_t height, double frameRate) {
  return width == kLine21Width && height >= kLine21MinHeight && height <= kLine21MaxHeight &&
         frameRate >= kLine21MinRate && frameRate <= kLine21MaxRate;
}

HRESULT Line21_ExtractCaptions(IQzReadVideoStream* video, int64_t frames, int32_t fieldWord, CaptionCancelCheck cancel,
                               void* context, CCLib::CaptionSideFile* file, bool* captions) {
  if (!video || !file || !captions) return E_POINTER;
  *captions = false;
  if (frames <= 0) return S_FALSE;
  FrameReader reader(video, fieldWord);
  uint8_t pairs[kFields][2];
  bool has[kFields];
  bool carries = false;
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
    if (cancel && cancel(context, static_cast<int>(frame * 100 / frames))) return QZ_E_CANCELLED;
    HRESULT hr = reader.Read(frame, pairs, has);
    if (FAILED(hr)) return hr;
    if (hr != S_OK) continue;
    for (int field = 0; field < kFields; ++field) {
      if (!has[field]) continue;
      if ((pairs[field][0] & kParityOff) || (pairs[field][1] & kParityOff)) *captions = true;
      hr = file->AddFrame(frame, kFieldTags[field], pairs[field], sizeof(pairs[field]));
      if (FAILED(hr)) return hr;
    }
  }
  return *captions ? S_OK : S_FALSE;
}

HRESULT Media_StartCaptionExtraction(QZMEDIA* media) {
  if (!media) return E_INVALIDARG;
  // A caption text stream comes first; else NTSC video's line-21 rows.
  IQzReadTextStream* text = CaptionDataOf(media->FindStream(kMediaStreamText));
  MediaStream* stream = media->FindStream(kMediaStreamVideo);
  if (!text &&
      (!stream || !stream->typedInterface || !Line21_VideoQualifies(stream->width, stream->height, stream->frameRate)))
    return S_FALSE;
  const double textRate = stream && stream->frameRate > 0 ? stream->frameRate : kCaptionTextDefaultRate;
  const MediaStream* textStream = media->FindStream(kMediaStreamText);
  const int64_t textFrames =
      textStream ? static_cast<int64_t>(static_cast<double>(textStream->length) * 1e-7 * textRate + 0.5) : 0;
  MediaList* list = MediaList_GetGlobal();
  if (!list) {
    if (text) text->Release();
    return E_OUTOFMEMORY;
  }
  {
    std::lock_guard<std::mutex> hold(g_runningLock);
    if (!g_running.insert(media).second) {
      if (text) text->Release();
      return S_FALSE;
    }
  }
  auto* job = new (std::nothrow) CaptionJob{};
  HRESULT hr = job ? S_OK : E_OUTOFMEMORY;
  if (SUCCEEDED(hr) && text) {
    job->text = text;  // the job holds the reference
    text = nullptr;
  } else if (SUCCEEDED(hr)) {
    hr = stream->typedInterface->QueryInterface(IID_IQzReadVideoStream, reinterpret_cast<void**>(&job->video));
  }
  if (SUCCEEDED(hr)) {
    job->media = media;
    job->frames = job->text ? textFrames : stream->frameCount;
    job->frameRate = job->text ? textRate : stream->frameRate;
    job->fieldWord = job->text ? 0 : stream->fieldOrder;
    wcsncpy_s(job->mediaPath, media->path, _TRUNCATE);
    wchar_t name[MAX_PATH];
    media->GetName(name, MAX_PATH, kMediaNameShort);
    const wchar_t* title = QzGetString(nullptr, IDS_JOB_READ_CAPTIONS);
    wcsncpy_s(job->title, QzFormat(title && *title ? title : L"Reading closed captioning from %s", name).c_str(),
              _TRUNCATE);
    hr = list->AddRef(media, 1);
    if (SUCCEEDED(hr)) {
      hr = MediaJobs_Queue(CaptionWork, CaptionDone, CaptionTitle, job);
      if (FAILED(hr)) list->ReleaseByPath(job->mediaPath, FALSE, nullptr, FALSE);
      else return S_OK;  // the job's end frees it
    }
  }
  if (text) text->Release();
  if (job && job->video) job->video->Release();
  if (job && job->text) job->text->Release();
  delete job;
  std::lock_guard<std::mutex> hold(g_runningLock);
  g_running.erase(media);
  return hr;
}
