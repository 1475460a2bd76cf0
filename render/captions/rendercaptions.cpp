/*
 * Serves a render's captions frame by frame, as records taken from a caption frame source.
 * RenderCaptions_CreateStream sets that source up from the project's markers; each later read
 * turns a frame number into a time and asks the source for the records of that time.
 * RenderCaptions_Source gets from the bare interface pointer back to the source, and
 * RenderCaptions_WriteSideFile reads the same stream through its text interface. Marker counting
 * and the frame size test need no stream.
 */
#include "render/captions/rendercaptions.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "kernel/base/qzrefcounted.h"
#include "kernel/fileio/qztextstreamface.h"
#include "captions/streams/captiontext.h"
#include "model/core/commandmarker.h"
#include "model/core/markers.h"
#include "model/core/project.h"
#include "render/captions/captionframes.h"

namespace {

constexpr int32_t kNtscCaptionWidth = 720;
constexpr int32_t kNtscCaptionLeastRows = 485;
// At 575 the bound takes 486-line frames but leaves out 720x576.
constexpr int32_t kNtscCaptionMostRows = 575;
constexpr double kNtscRate = 30000.0 / 1001.0;
constexpr double kNtscRateTolerance = 0.005;
constexpr int kRenderCaptionsCommandChars = 64;
constexpr int kRenderCaptionsParameterChars = 2084;
constexpr uint32_t kRecordPairBytes = 2;

// The render's caption text stream: the frames' pairs of the caption
// source, any frame in any order (the source keeps what the caption text
// stream sent).
class CaptionStream final : public QzTextStreamFace, protected QzRefCounted {
 public:
  CaptionStream(double frameRate) : frameRate_(frameRate) {}
  HRESULT Setup(QZPROJECT* project, int64_t start) {
    return source_.Setup(CaptionSourceContext{project->commandMarkers, start, frameRate_});
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return AnswerTextStreamFaces(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return Add(); }
  ULONG STDMETHODCALLTYPE Release() override { return Drop(); }
  HRESULT STDMETHODCALLTYPE ReadCaptionBytes(IStream* out, int64_t frame, uint32_t budget, int64_t* frameOut,
                                             QzCaptionReadInfo* info) override {
    if (!out) return E_INVALIDARG;
    if (frame < 0) return E_INVALIDARG;
    if (frameOut) *frameOut = frame;
    if (info) *info = QzCaptionReadInfo{1, 0.0f};
    std::vector<uint8_t> records;
    // Time in 100-ns units, rounded to the nearest: at 30000/1001, frame 1 falls on 333666.67 and
    // becomes 333667. The start is not added here; the source was given it in Setup.
    const int64_t time = int64_t(std::floor(double(frame) * 1e7 / frameRate_ + 0.5));
    HRESULT hr = source_.WriteFrame(time, &records);
    if (FAILED(hr)) return hr;
    // Whole records within the budget of data bytes (each record's two).
    constexpr size_t kRecordBytes = 8 + kRecordPairBytes;
    // With two records (20 bytes), a budget of 3 gives min(2, 3 / 2) * 10 = 10 bytes, one whole
    // record; a budget of 1 gives none.
    const size_t keep = std::min<size_t>(records.size() / kRecordBytes, budget / kRecordPairBytes) * kRecordBytes;
    LARGE_INTEGER zero{};
    hr = out->Seek(zero, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr) || keep == 0) return hr;
    ULONG written = 0;
    hr = out->Write(records.data(), ULONG(keep), &written);
    return FAILED(hr) ? hr : written == keep ? S_OK : STG_E_MEDIUMFULL;
  }
  const CaptionFrameSource& Source() const { return source_; }

 private:
  // Private, so the object can't live on the stack or be deleted from outside; its life ends
  // through Release.
  ~CaptionStream() override = default;
  double frameRate_;
  CaptionFrameSource source_;
};

// The stream behind the text face, when it is one of ours.
const CaptionStream* OurStream(IUnknown* stream) {
  IQzReadTextStream* text = nullptr;
  if (!stream || FAILED(stream->QueryInterface(IID_IQzReadTextStream, reinterpret_cast<void**>(&text))) || !text)
    return nullptr;
  const CaptionStream* ours = dynamic_cast<const CaptionStream*>(text);
  // The extra reference goes back at once, so the result is borrowed and lasts only as long as the
  // caller's own reference to the stream.
  text->Release();
  return ours;
}

}  // namespace

int32_t RenderCaptions_CountMarkers(const QZPROJECT* project) {
  const tQZLIST* list = project ? project->commandMarkers : nullptr;
  int32_t count = 0;
  wchar_t command[kRenderCaptionsCommandChars];
  std::vector<wchar_t> parameter(kRenderCaptionsParameterChars);
  for (int i = 0; list && i < list->count; ++i) {
    const _qzmarker* m = *QzList_Item<_qzmarker*>(list, i);
    if (!m || !m->comment) continue;
    CommandMarker_SplitText(command, kRenderCaptionsCommandChars, parameter.data(), kRenderCaptionsParameterChars, m->comment);
    // The parse gives 1 for a caption channel command and 0 for other text, so the sum is the
    // count.
    count += CaptionChannel_Parse(command, nullptr);
  }
  return count;
}

HRESULT RenderCaptions_CreateStream(QZPROJECT* project, int64_t start, double frameRate, IUnknown** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  // The negated test refuses NaN along with zero and negative rates; ReadCaptionBytes divides by
  // the rate.
  if (!project || !(frameRate > 0)) return E_INVALIDARG;
  CaptionStream* s = new (std::nothrow) CaptionStream(frameRate);
  if (!s) return E_OUTOFMEMORY;
  const HRESULT hr = s->Setup(project, start);
  if (FAILED(hr)) {
    s->Release();
    return hr;
  }
  *stream = s;
  return S_OK;
}

const CaptionFrameSource* RenderCaptions_Source(IUnknown* stream) {
  const CaptionStream* ours = OurStream(stream);
  return ours ? &ours->Source() : nullptr;
}

// The rate tolerance lets 29.97 through (0.00003 off) and keeps 30 out (0.03 off).
bool RenderCaptions_GoIntoFrames(int32_t width, int32_t height, double frameRate) {
  return width == kNtscCaptionWidth && height >= kNtscCaptionLeastRows && height <= kNtscCaptionMostRows &&
         std::fabs(frameRate - kNtscRate) <= kNtscRateTolerance;
}

HRESULT RenderCaptions_WriteSideFile(IUnknown* stream, int64_t frames, double frameRate, const wchar_t* path) {
  if (!stream || !path) return E_POINTER;
  IQzReadTextStream* text = nullptr;
  HRESULT hr = stream->QueryInterface(IID_IQzReadTextStream, reinterpret_cast<void**>(&text));
  if (FAILED(hr)) return hr;
  CCLib::CaptionSideFile file;
  hr = file.Open(path, frameRate);
  bool captions = false;
  // A failed open skips the extraction but still reaches the Release below.
  if (SUCCEEDED(hr)) hr = CaptionText_ExtractCaptions(text, frames, nullptr, nullptr, &file, &captions);
  text->Release();
  // Commit is reached only when the extraction succeeded and met a caption.
  if (FAILED(hr) || !captions) return FAILED(hr) ? hr : S_FALSE;
  return file.Commit();
}
