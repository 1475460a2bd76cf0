// One render of a project to a media file: the target a render dialog or
// the command line chooses, the request built from it (time range aligned to
// frames or samples, the template's formats with the project's where the
// template leaves them open), the streams made for it (the render stream,
// the mixdown, the metadata supplier) and the run of the writer with a
// progress object that reports to the caller and asks whether to stop.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/fileio/qzlinkprojectinfo.h"
#include "kernel/fileio/qzrenderinterfaces.h"

struct QZPROJECT;

// Link modes of a render target.
enum : int32_t {
  RENDER_LINK_NONE = 0,
  RENDER_LINK_EMBED = 1,  // the file names its project
};

// The settings a render dialog produces. The file class and template are
// the target's (one reference, a heap template) until a request takes them.
struct RenderTarget {
  wchar_t path[MAX_PATH];
  IQzRenderFileClass* fileClass;
  QZTEMPLATE* format;
  DWORD kinds;              // QZRENDER_KIND_* chosen
  int32_t loopRegionOnly;   // render [start, start + length) when length > 0
  int64_t start;
  int64_t length;
  int32_t saveMarkers;      // markers and regions go into the file
  int32_t linkMode;         // RENDER_LINK_*
};

struct RenderRequest {
  DWORD kinds;
  IQzRenderFileClass* fileClass;
  QZTEMPLATE* format;
  wchar_t outputPath[MAX_PATH];
  int64_t start, end, length;  // 100-ns units
  int64_t firstFrame, frames;  // at the output frame rate (video)
  int64_t firstSample, samples;
  WAVEFORMATEXTENSIBLE audioFormat;
  BITMAPINFOHEADER header;
  tQZVIDEOEXTENSION extension;
  int32_t saveMarkers;
  int32_t linkMode;
  CQzLinkProjectInfo link;
  // The streams of the one pass (one reference each, or null).
  IQzReadVideoRenderStream* video;
  IQzReadAudioStream* audio;
  IQzReadMeta* meta;
};

// Clears the target (no class, no template).
void RenderTarget_Init(RenderTarget* target);
void RenderTarget_Free(RenderTarget* target);
// A target for the path with the class that writes its extension and the
// class's template of that name (null or "" or "Project Settings": the
// project's own settings). QZ_E_NOTFOUND when no class or template fits.
HRESULT RenderTarget_ForPath(RenderTarget* target, QZPROJECT* project, const wchar_t* path, const wchar_t* templateName);

// Builds the request: takes the target's class and template, fills zero
// frame rates and pixel aspects from the project, resolves and aligns the
// range. QZ_S_NOTRUN for an empty project, 0x8004E02A for audio beyond
// 24-bit integer PCM or 192 kHz, QZ_E_NOCODEC when the class's encoder is
// missing, 0x8004E00D for a link asked of an untitled project.
HRESULT Render_BuildRequest(QZPROJECT* project, RenderTarget* target, RenderRequest* request);
// Makes the pass's streams; GUI thread, when the job is queued.
HRESULT Render_CreateStreams(QZPROJECT* project, RenderRequest* request);
// Runs the writer on the calling thread; the output is replaced only by a
// whole file. `progress` may be null.
HRESULT Render_RunWriter(RenderRequest* request, IQzRenderProgress* progress);
void Render_FreeRequest(RenderRequest* request);

// A progress object that forwards the percent done to `report` (or nobody)
// and asks `cancelled` (or nobody) whether to stop. One reference.
typedef void (*RenderReportProc)(void* context, int percent);
typedef BOOL (*RenderCancelledProc)(void* context);
HRESULT RenderProgress_Create(RenderReportProc report, RenderCancelledProc cancelled, void* context,
                              IQzRenderProgress** progress);

// Builds, prepares and runs a render at once on the calling thread (the
// command line's headless render, tests). Takes over the target's class and template.
HRESULT Render_RenderNow(QZPROJECT* project, RenderTarget* target, IQzRenderProgress* progress);

// Align a range to whole frames at `rate` (start frame, frame count at least 1).
void Render_AlignToFrames(int64_t* start, int64_t* length, double rate, int64_t* firstFrame, int64_t* frames);
// Align a range to whole samples at `rate`.
void Render_AlignToSamples(int64_t* start, int64_t* length, uint32_t rate, int64_t* firstSample, int64_t* samples);
