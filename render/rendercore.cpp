#include "render/rendercore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <new>

#include "kernel/base/qzrefcounted.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/qzwaveformat.h"
#include "kernel/fileio/writers/renderformat.h"
#include "kernel/vocabulary/results.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/mixer/audioproperties.h"
#include "model/video/videocontext.h"
#include "render/rendermeta.h"
#include "render/renderstream.h"

namespace {

constexpr uint32_t kMaxSampleRate = 192000;
constexpr int kMaxIntegerBits = 24;
constexpr int kMaxFloatBits = 32;
constexpr double kSecond = 1e7;
constexpr wchar_t kProjectSettings[] = L"Project Settings";
constexpr wchar_t kDefaultTemplate[] = L"Default Template";
constexpr wchar_t kFrameClass[] = L"Tavro.Class.Frame";
constexpr wchar_t kLinkCommandLine[] = L"/openproj \"%s\"";

class RenderProgress final : public QzComObject<IQzRenderProgress, IID_IQzRenderProgress> {
 public:
  RenderProgress(RenderReportProc report, RenderCancelledProc cancelled, void* context)
      : report_(report), cancelled_(cancelled), context_(context) {}
  HRESULT STDMETHODCALLTYPE Begin(DWORD, uint64_t total) override {
    total_ = total;
    position_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reserved1(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetTotal(uint64_t total) override {
    total_ = total;
    position_ = std::min(position_, total_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPosition(uint64_t position) override {
    position_ = std::min(position, total_);
    const int percent = total_ ? int(double(position_) / double(total_) * 100.0 + 0.5) : 100;
    if (report_) report_(context_, percent);
    return IsCancelled();
  }
  HRESULT STDMETHODCALLTYPE IsCancelled() override {
    return cancelled_ && cancelled_(context_) ? QZ_E_CANCELLED : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reserved2(DWORD) override { return S_OK; }

 private:
  ~RenderProgress() override = default;
  RenderReportProc report_;
  RenderCancelledProc cancelled_;
  void* context_;
  uint64_t total_ = 1;
  uint64_t position_ = 0;
};

bool SameText(const wchar_t* a, const wchar_t* b) { return _wcsicmp(a, b) == 0; }

// The template of the project's own settings for the class.
HRESULT ProjectSettingsTemplate(QZPROJECT* project, IQzRenderFileClass* renderClass, QZTEMPLATE** made) {
  WAVEFORMATEX mix{}, file{};
  const bool hasAudio = SUCCEEDED(Project_GetAudioFormats(project, &mix, &file)) && mix.nSamplesPerSec;
  // Files hold integer PCM of the project's file bit depth, stereo at most as the project.
  _qzwaveformat qz{};
  qz.Init(QzSampleType_FromBits(false, file.wBitsPerSample ? file.wBitsPerSample : 16), mix.nSamplesPerSec,
          mix.nChannels ? mix.nChannels : 2);
  WAVEFORMATEXTENSIBLE wfx{};
  qz.ToWfx(&wfx);
  int32_t pixelFormat = 0, size[2] = {0, 0}, rotation = 0, stereo = 0;
  tQZVIDEOEXTENSION ext{};
  const int index = Project_GetActiveVideoContext(project, FALSE);
  Project_GetVideoFormat(project, index, &pixelFormat, &ext, size, &rotation, &stereo, nullptr);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(header);
  header.biWidth = size[0];
  header.biHeight = size[1];
  header.biPlanes = 1;
  header.biBitCount = 24;
  const bool hasVideo = size[0] > 0 && size[1] > 0 && ext.frameRate > 0;
  QZTEMPLATE basic{};
  HRESULT hr = QzFio_InitBasicTemplate(&basic, hasAudio ? &wfx.Format : nullptr, hasVideo ? 1 : 0, &header,
                                       ext.frameRate, ext.fieldWord, ext.pixelAspect > 0 ? ext.pixelAspect : 1.0);
  if (FAILED(hr)) return hr;
  return QzFio_MakeProjectDefaultTemplate(renderClass, &basic, made);
}

HRESULT FillLink(QZPROJECT* project, RenderRequest* request, const QZTEMPLATE* format) {
  CQzLinkProjectInfo& link = request->link;
  HRESULT hr = link.Init();
  if (FAILED(hr) || request->linkMode == RENDER_LINK_NONE) return hr;
  if (request->linkMode != RENDER_LINK_EMBED) return E_NOTIMPL;
  const wchar_t* path = Project_GetFilePath(project);
  if (!path || !*path) return QZ_E_RENDERUNTITLEDLINK;
  GUID id{};
  if (request->fileClass) request->fileClass->GetClassId(&id);
  hr = link.SetProjectPath(path);
  if (SUCCEEDED(hr)) hr = link.SetRendererGuid(id);
  if (SUCCEEDED(hr)) hr = link.SetTemplateName(format->name);
  if (SUCCEEDED(hr)) hr = link.SetCreatorAppInfo(L"Tavro");
  if (SUCCEEDED(hr)) hr = link.SetCreatorAppWindowClassName(kFrameClass);
  if (SUCCEEDED(hr)) hr = link.SetCommandLine(kLinkCommandLine);
  return hr;
}

}  // namespace

void RenderTarget_Init(RenderTarget* target) {
  if (!target) return;
  *target = RenderTarget{};
  target->saveMarkers = 1;
}

void RenderTarget_Free(RenderTarget* target) {
  if (!target) return;
  if (target->fileClass) target->fileClass->Release();
  QzFio_FreeTemplate(target->format);
  target->fileClass = nullptr;
  target->format = nullptr;
}

HRESULT RenderTarget_ForPath(RenderTarget* target, QZPROJECT* project, const wchar_t* path,
                             const wchar_t* templateName) {
  if (!target || !project || !path) return E_POINTER;
  RenderTarget_Free(target);
  const wchar_t* dot = wcsrchr(path, L'.');
  if (!dot) return QZ_E_NOTFOUND;
  IQzFileIOMgrForApp* manager = nullptr;
  HRESULT hr = QzFileIOMgr_GetInstance(&manager);
  if (FAILED(hr)) return hr;
  hr = manager->FindRenderFileClass(dot, &target->fileClass);
  manager->Release();
  if (FAILED(hr)) return hr;
  lstrcpynW(target->path, path, MAX_PATH);
  target->fileClass->GetOutputKinds(&target->kinds);
  if (!templateName || !*templateName || SameText(templateName, kProjectSettings) ||
      SameText(templateName, kDefaultTemplate)) {
    hr = ProjectSettingsTemplate(project, target->fileClass, &target->format);
  } else {
    target->format = QzFio_GetTemplateByName(target->fileClass, templateName);
    hr = target->format ? S_OK : QZ_E_NOTFOUND;
  }
  return hr;
}

void Render_AlignToFrames(int64_t* start, int64_t* length, double rate, int64_t* firstFrame, int64_t* frames) {
  const int64_t first = int64_t(std::floor(double(*start) / kSecond * rate + 1e-6));
  int64_t end = int64_t(std::floor(double(*start + *length - 1) / kSecond * rate + 0.499999985 + 0.5));
  end = std::max(end, first + 1);
  *firstFrame = first;
  *frames = end - first;
  *start = int64_t(std::floor(double(first) * kSecond / rate + 0.5));
  *length = int64_t(std::floor(double(end) * kSecond / rate + 0.5)) - *start;
}

void Render_AlignToSamples(int64_t* start, int64_t* length, uint32_t rate, int64_t* firstSample, int64_t* samples) {
  if (rate == 0) {
    *firstSample = *samples = 0;
    return;
  }
  const int64_t first = int64_t(double(*start) / kSecond * rate);
  const int64_t end = int64_t(double(*start + *length) / kSecond * rate);
  *firstSample = first;
  *samples = std::max<int64_t>(1, end - first);
  *length = int64_t(double(*samples) * kSecond / rate + 0.5);
  *start = int64_t(double(first) * kSecond / rate + 0.5);
}

HRESULT Render_BuildRequest(QZPROJECT* project, RenderTarget* target, RenderRequest* request) {
  if (!project || !target || !request) return E_POINTER;
  Render_FreeRequest(request);
  if (!target->fileClass || !target->format) return E_INVALIDARG;
  HRESULT hr = target->fileClass->CheckAccessible();
  if (FAILED(hr)) return hr;
  request->fileClass = target->fileClass;
  request->format = target->format;
  target->fileClass = nullptr;
  target->format = nullptr;
  lstrcpynW(request->outputPath, target->path, MAX_PATH);
  request->saveMarkers = target->saveMarkers;
  request->linkMode = target->linkMode;
  QZTEMPLATE& t = *request->format;
  DWORD classKinds = 0;
  request->fileClass->GetOutputKinds(&classKinds);
  request->kinds = (target->kinds ? target->kinds : classKinds) & classKinds;
  if (!t.videoStreams) request->kinds &= ~QZRENDER_KIND_VIDEO;
  if (!t.audioStreams) request->kinds &= ~QZRENDER_KIND_AUDIO;
  // What the template leaves open comes from the project.
  int32_t pixelFormat = 0, size[2] = {0, 0}, rotation = 0, stereo = 0;
  tQZVIDEOEXTENSION projectExt{};
  Project_GetVideoFormat(project, Project_GetActiveVideoContext(project, FALSE), &pixelFormat, &projectExt, size,
                         &rotation, &stereo, nullptr);
  if (request->kinds & QZRENDER_KIND_VIDEO) {
    if (t.videoExtension.frameRate <= 0) t.videoExtension.frameRate = projectExt.frameRate;
    if (t.videoExtension.pixelAspect <= 0) t.videoExtension.pixelAspect = projectExt.pixelAspect > 0 ? projectExt.pixelAspect : 1.0;
    if (t.videoExtension.frameRate <= 0 || t.width <= 0 || t.height <= 0) return E_INVALIDARG;
    request->extension = t.videoExtension;
    request->extension.size = sizeof(tQZVIDEOEXTENSION);
    request->header.biSize = sizeof(BITMAPINFOHEADER);
    request->header.biWidth = t.width;
    request->header.biHeight = t.height;
    request->header.biPlanes = 1;
    request->header.biBitCount = 24;
  }
  if (request->kinds & QZRENDER_KIND_AUDIO) {
    const WAVEFORMATEX* w = QzFio_TemplateWaveFormat(&t);
    _qzwaveformat qz{};
    hr = qz.InitAsWfx(w, sizeof(WAVEFORMATEX) + (w->wFormatTag == WAVE_FORMAT_PCM ? 0 : w->cbSize));
    if (FAILED(hr)) return hr;
    const bool isFloat = qz.sampleType == QZSAMPLE_FLOAT32 || qz.sampleType == QZSAMPLE_FLOAT64;
    if (qz.sampleRate > kMaxSampleRate || qz.bitsPerSample > (isFloat ? kMaxFloatBits : kMaxIntegerBits) + (isFloat ? 0 : 8))
      return QZ_E_RENDERAUDIOLIMIT;
    qz.ToWfx(&request->audioFormat);
    std::memcpy(&request->audioFormat, w, std::min<size_t>(sizeof(request->audioFormat), sizeof(WAVEFORMATEX) + w->cbSize));
  }
  if (!request->kinds) return QZ_S_NOTRUN;
  // The range: the selection, else the whole project; aligned to frames or samples.
  const int64_t projectLength = Project_GetLength(project);
  if (target->loopRegionOnly && target->length > 0) {
    request->start = target->start;
    request->length = target->length;
  } else {
    request->start = 0;
    request->length = projectLength;
  }
  if (request->length <= 0) return QZ_S_NOTRUN;
  const uint32_t rate = (request->kinds & QZRENDER_KIND_AUDIO) ? request->audioFormat.Format.nSamplesPerSec : 0;
  if (request->kinds & QZRENDER_KIND_VIDEO)
    Render_AlignToFrames(&request->start, &request->length, request->extension.frameRate, &request->firstFrame,
                         &request->frames);
  else
    Render_AlignToSamples(&request->start, &request->length, rate, &request->firstSample, &request->samples);
  request->end = request->start + request->length;
  if (rate) {
    request->firstSample = int64_t(double(request->start) / kSecond * rate + 0.5);
    request->samples = int64_t(double(request->length) / kSecond * rate + 0.5);
  }
  return FillLink(project, request, request->format);
}

HRESULT Render_CreateStreams(QZPROJECT* project, RenderRequest* request) {
  if (!project || !request) return E_POINTER;
  HRESULT hr = S_OK;
  if (request->kinds & QZRENDER_KIND_VIDEO)
    hr = RenderStream_Create(project, request->header, request->extension, request->firstFrame, request->frames,
                             &request->video);
  if (SUCCEEDED(hr) && (request->kinds & QZRENDER_KIND_AUDIO))
    hr = MixdownStream_Create(project, request->audioFormat.Format, request->firstSample, request->samples,
                              &request->audio);
  if (FAILED(hr)) return hr;
  CQzReadMeta* meta = new (std::nothrow) CQzReadMeta();
  if (!meta) return E_OUTOFMEMORY;
  meta->AddRef();
  hr = meta->Setup(request->saveMarkers ? project->markers : nullptr, project->commandMarkers,
                   project->keyframeMarkers, project->summary, request->start, request->length, 0,
                   request->extension.frameRate);
  if (SUCCEEDED(hr))
    hr = meta->SetLinkInfo(request->linkMode == RENDER_LINK_EMBED ? QZLINKFLAG_ALL : 0, &request->link);
  if (FAILED(hr)) {
    meta->Release();
    return hr;
  }
  request->meta = meta;
  return S_OK;
}

HRESULT Render_RunWriter(RenderRequest* request, IQzRenderProgress* progress) {
  if (!request) return E_UNEXPECTED;
  if (!request->fileClass) return S_OK;
  IQzRenderFile* writer = nullptr;
  HRESULT hr = request->fileClass->CreateRenderFile(request->format, &writer);
  int32_t number = 0;
  if (SUCCEEDED(hr) && request->video) hr = writer->AddStream(number++, request->video);
  if (SUCCEEDED(hr) && request->audio) hr = writer->AddStream(number++, request->audio);
  if (SUCCEEDED(hr) && request->meta) writer->SetMetaSupplier(request->meta);
  if (SUCCEEDED(hr)) hr = writer->SetOutputPath(request->outputPath);
  if (SUCCEEDED(hr)) hr = writer->Render(progress);
  if (SUCCEEDED(hr)) writer->GetFinalFileName(request->outputPath, MAX_PATH);
  if (writer) {
    writer->Close();
    writer->Release();
  }
  return hr;
}

void Render_FreeRequest(RenderRequest* request) {
  if (!request) return;
  if (request->fileClass) request->fileClass->Release();
  QzFio_FreeTemplate(request->format);
  if (request->video) request->video->Release();
  if (request->audio) request->audio->Release();
  if (request->meta) request->meta->Release();
  request->fileClass = nullptr;
  request->format = nullptr;
  request->video = nullptr;
  request->audio = nullptr;
  request->meta = nullptr;
  request->link.Init();  // frees what the link holds
  request->kinds = 0;
}

HRESULT RenderProgress_Create(RenderReportProc report, RenderCancelledProc cancelled, void* context,
                              IQzRenderProgress** progress) {
  if (!progress) return E_POINTER;
  *progress = new (std::nothrow) RenderProgress(report, cancelled, context);
  return *progress ? S_OK : E_OUTOFMEMORY;
}

HRESULT Render_RenderNow(QZPROJECT* project, RenderTarget* target, IQzRenderProgress* progress) {
  RenderRequest* request = new (std::nothrow) RenderRequest{};
  if (!request) return E_OUTOFMEMORY;
  HRESULT hr = Render_BuildRequest(project, target, request);
  if (hr == S_OK) hr = Render_CreateStreams(project, request);
  if (hr == S_OK) hr = Render_RunWriter(request, progress);
  if (SUCCEEDED(hr) && target) lstrcpynW(target->path, request->outputPath, MAX_PATH);
  Render_FreeRequest(request);
  delete request;
  return hr;
}
