// The one deferred render request: a nested project's audio proxy asked for
// by its media reader, waiting until the GUI thread's idle step finds the
// transport and the jobs idle and starts it. Readers on any thread post and
// cancel; the idle step takes the request and queues its render.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>

struct QZPROJECT;

constexpr int kDeferredRenderPathChars = MAX_PATH;
constexpr int kDeferredRenderFormatBytes = 20;

struct DeferredRenderRequest {
  QZPROJECT* project;
  wchar_t outputPath[kDeferredRenderPathChars];
  // The start of a WAVEFORMATEX: its 18 bytes, the last two bytes 0.
  uint8_t format[kDeferredRenderFormatBytes];
  // The two values the render stamps into the proxy: the project file's
  // last-write time, low part first.
  uint32_t values[2];
};

// Stores the request: 0, or 1 when another request waits (nothing changes).
int DeferredRender_Post(const DeferredRenderRequest& request);
// Drops the waiting request of the project: 0 when one was dropped, else 1.
int DeferredRender_Cancel(const QZPROJECT* project);
// Takes the waiting request and clears the slot: TRUE with a copy, FALSE when none waits.
BOOL DeferredRender_Take(DeferredRenderRequest* request);
// TRUE while a request waits.
BOOL DeferredRender_IsPending();

// The request's audio format as a wave format record.
WAVEFORMATEX DeferredRender_WaveFormat(const DeferredRenderRequest& request);
FILETIME DeferredRender_SourceTime(const DeferredRenderRequest& request);
// Fills the request for the project's proxy at the path.
HRESULT DeferredRender_Fill(DeferredRenderRequest* request, QZPROJECT* project, const wchar_t* path,
                            const WAVEFORMATEX& format, const FILETIME& sourceTime);

// Queues the request's render as a background job: the project's audio is
// rendered into the proxy path in the request's format and stamped with its
// values. A failed render sets the project's proxy-render-failed mark and
// leaves no file. S_OK queued (S_FALSE: without a job service it ran at
// once), or the failure that kept it from being queued. `finished` (or
// null) runs on the GUI thread with the render's result once it has ended.
typedef void (*DeferredRenderFinished)(HRESULT result);
HRESULT DeferredRender_Start(const DeferredRenderRequest& request, DeferredRenderFinished finished);
