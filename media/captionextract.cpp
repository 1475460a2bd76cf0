/*
 * Runs one background job per media that reads closed captions into a side file.
 * Media_StartCaptionExtraction picks the source, enters the media in g_running, takes a use in the
 * media list and queues the job. CaptionWork does the reading and commits the file, and
 * CaptionDone drops the marker table, removes the entry and gives back the use. A CaptionJob
 * belongs to the starter until the queue accepts it, and to CaptionDone from then on.
 */
#include "media/captionextract.h"

#include <mutex>
#include <new>
#include <set>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/vocabulary/results.h"
#include "kernel/text/qzerrortext.h"
#include "captions/streams/captiontext.h"
#include "captions/files/captionformats.h"
#include "media/mediajobs.h"
#include "media/medialist.h"
#include "media/mediamarkers.h"
#include "media/mediarecord.h"

namespace {

// Caption text streams without video count frames at the NTSC rate.
constexpr double kCaptionTextDefaultRate = 30000.0 / 1001.0;

// The media whose extraction is queued or running.
std::mutex g_runningLock;
// Guarded by g_runningLock. An entry lives from before the queueing until CaptionDone or the
// failed start removes it; one left behind would block further extractions of that media.
std::set<QZMEDIA*> g_running;

struct CaptionJob {
  QZMEDIA* media;
  IQzReadVideoStream* video;      // line-21 rows of this video
  // Of `video` and `text` one is set, and it holds a reference. A non-null `text` selects the
  // caption text path in CaptionWork.
  IQzReadTextStream* text;        // or the records of a caption text stream
  int64_t frames;
  double frameRate;
  int32_t fieldWord;
  wchar_t mediaPath[kMediaPathChars];
  wchar_t title[MAX_PATH];
  // Set by the extraction when it found captions, and cleared again when the commit answers
  // S_FALSE. CaptionDone refreshes the media only when it is still true.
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
  // Leaving without Commit is what discards the file, so a result other than S_OK or a source
  // without captions ends here.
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
    // The table is built again later from the new side file; the flags and the pool's refresh bit
    // make the change noticed.
    job->media->DropMarkerTable();
    job->media->flags |= QZMEDIA_F_CHANGED | QZMEDIA_F_REFRESH;
    RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
  }
  {
    std::lock_guard<std::mutex> hold(g_runningLock);
    // Removed while the job still holds its use of the media, because the pointer must not be
    // relied on once that use is dropped.
    g_running.erase(job->media);
  }
  if (MediaList* list = MediaList_GetGlobal()) list->ReleaseByPath(job->mediaPath, FALSE, nullptr, FALSE);
  delete job;
}

// The caption text face of a text stream's interface, with a reference.
IQzReadTextStream* CaptionDataOf(MediaStream* stream) {
  if (!stream) return nullptr;
  // The typed interface is asked first; the general one serves only when there is none.
  IUnknown* face = stream->typedInterface ? stream->typedInterface : stream->streamInterface;
  IQzReadTextStream* data = nullptr;
  if (face && SUCCEEDED(face->QueryInterface(IID_IQzReadTextStream, reinterpret_cast<void**>(&data)))) return data;
  return nullptr;
}

}  // namespace

HRESULT Media_StartCaptionExtraction(QZMEDIA* media) {
  if (!media) return E_INVALIDARG;
  // A caption text stream comes first; else NTSC video's line-21 rows.
  IQzReadTextStream* text = CaptionDataOf(media->FindStream(kMediaStreamText));
  MediaStream* stream = media->FindStream(kMediaStreamVideo);
  if (!text &&
      (!stream || !stream->typedInterface || !Line21_VideoQualifies(stream->width, stream->height, stream->frameRate)))
    return S_FALSE;
  // A text stream has no frame rate of its own here, so it borrows that of the video beside it.
  const double textRate = stream && stream->frameRate > 0 ? stream->frameRate : kCaptionTextDefaultRate;
  const MediaStream* textStream = media->FindStream(kMediaStreamText);
  // The length is in units of 100 ns: 100000000 is 10 seconds, which at 30000/1001 is 299.7 and
  // rounds to 300 frames.
  const int64_t textFrames =
      textStream ? static_cast<int64_t>(static_cast<double>(textStream->length) * 1e-7 * textRate + 0.5) : 0;
  MediaList* list = MediaList_GetGlobal();
  if (!list) {
    if (text) text->Release();
    return E_OUTOFMEMORY;
  }
  {
    std::lock_guard<std::mutex> hold(g_runningLock);
    // Test and entry are one step under the lock, so two callers cannot both start the same media.
    if (!g_running.insert(media).second) {
      if (text) text->Release();
      return S_FALSE;
    }
  }
  auto* job = new (std::nothrow) CaptionJob{};
  HRESULT hr = job ? S_OK : E_OUTOFMEMORY;
  if (SUCCEEDED(hr) && text) {
    job->text = text;  // the job holds the reference
    // Cleared so that the cleanup below releases the reference once, through the job.
    text = nullptr;
  } else if (SUCCEEDED(hr)) {
    // Reached only without a text stream, and then the check above has made sure that `stream` and
    // its typed interface exist.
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
    // The use is taken before queueing, so that the media is held by the time the job can run.
    hr = list->AddRef(media, 1);
    if (SUCCEEDED(hr)) {
      hr = MediaJobs_Queue(CaptionWork, CaptionDone, CaptionTitle, job);
      if (FAILED(hr)) list->ReleaseByPath(job->mediaPath, FALSE, nullptr, FALSE);
      else return S_OK;  // the job's end frees it
    }
  }
  // Reached only when the job was not queued. If it could not even be allocated, `text` still
  // holds the reference.
  if (text) text->Release();
  if (job && job->video) job->video->Release();
  if (job && job->text) job->text->Release();
  delete job;
  std::lock_guard<std::mutex> hold(g_runningLock);
  g_running.erase(media);
  return hr;
}
