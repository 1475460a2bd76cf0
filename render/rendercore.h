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
#include "render/mixdownstream.h"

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
  int32_t internalRender;   // a nested project's own render: no captions in the frames
  int32_t interchangeFlags; // RENDER_INTERCHANGE_*: the AAF flavour and its embedding
  int32_t multichannelRouting;  // the buses chosen for multichannel renders make the file (Render As, the command line, scripts)
  int32_t stretchToFrame;   // the project's picture fills the output's frame, whatever its shape (no bars)
};

// The project's multichannel bus routing switch (QZPROJECT::multichannelRouting):
// until Render As sets it, renders route whenever buses are chosen for
// multichannel renders; once set, every render of the project (Render As,
// the command line, scripts) follows it.
enum : int32_t {
  RENDER_ROUTING_FOLLOWS_BUSES = 0,
  RENDER_ROUTING_ON = 1,
  RENDER_ROUTING_OFF = 2,
};
// Whether a render of the project routes the chosen buses into the file.
bool Render_ProjectRoutesBuses(const QZPROJECT* project);
void Render_SetProjectRouting(QZPROJECT* project, bool routing);

// Kinds a target may hold beside QZRENDER_KIND_AUDIO / _VIDEO: outputs
// written by an export job of their own rather than rendered (no file class,
// no template).
constexpr DWORD RENDER_KIND_PROJECT = 0x10;
constexpr DWORD RENDER_KIND_EDL = 0x20;  // the timeline as an EDL table
constexpr DWORD RENDER_KIND_AAF = 0x40;  // the timeline and its media as an AAF file
constexpr int32_t RENDER_INTERCHANGE_LEGACY = 0x1;  // the legacy AAF flavour
constexpr int32_t RENDER_INTERCHANGE_EMBED = 0x2;   // WAVE and AIFC media inside the AAF file

// What a pass's audio takes of the mix (RenderPass::channelMask): speaker
// bits select channels of the bus (of the 5.1 master: left, right, centre,
// LFE, surround left, surround right); the other words are whole mixes.
enum : uint32_t {
  RENDER_CHANNELS_LEFT = 0x1,
  RENDER_CHANNELS_RIGHT = 0x2,
  RENDER_CHANNELS_STEREO = 0x3,
  RENDER_CHANNELS_CENTRE = 0x4,
  RENDER_CHANNELS_LFE = 0x8,
  RENDER_CHANNELS_CENTRE_LFE = 0xC,
  RENDER_CHANNELS_SURROUND_LEFT = 0x10,
  RENDER_CHANNELS_SURROUND_RIGHT = 0x20,
  RENDER_CHANNELS_REAR = 0x30,
  RENDER_CHANNELS_SPEAKERS = 0x3F,
  RENDER_CHANNELS_ALL = 0x100000,          // every channel of the format
  RENDER_CHANNELS_MONO = 0x200000,         // the stereo mix folded to one channel
  RENDER_CHANNELS_SURROUND_MONO = 0x800000,    // the 5.1 mix folded to one channel
  RENDER_CHANNELS_SURROUND_STEREO = 0x2000000, // the 5.1 mix folded to two channels
};

constexpr uint32_t kRenderMaxViews = 2;
constexpr int32_t kRenderMaxRoutes = 32;  // a route takes a channel at least: as many as a file's channels
constexpr int32_t kRenderAllBuses = -1;

// One output file of a request, with the streams it is written from (one
// reference each, or null). The request's pass list owns it.
struct RenderPass {
  uint32_t index;
  wchar_t outputPath[MAX_PATH];
  uint32_t channelMask;   // RENDER_CHANNELS_*
  // The mixer host's routing mask of the pass: kRenderAllBuses (every bus that
  // feeds the mix) for a file of one stream, else bit b for each bus b (0 the
  // master) whose stream the file holds.
  int32_t busMask;
  int32_t skip;           // nothing to render: the pass is dropped before the job runs
  uint32_t videoCount;
  IQzReadVideoRenderStream* video[kRenderMaxViews];
  wchar_t videoNames[kRenderMaxViews][MAX_PATH];
  uint32_t audioCount;
  IQzReadAudioStream* audio[QZRENDER_MAX_STREAMS];
  wchar_t audioNames[QZRENDER_MAX_STREAMS][MAX_PATH];
  IQzReadMeta* meta;
  IUnknown* caption;      // the caption text stream, or null
  RenderPass* next;
};

struct RenderRequest {
  QZPROJECT* project;  // the project the request renders (its passes' mixdown routing)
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
  // The first pass's first streams (the pass list holds the references).
  IQzReadVideoRenderStream* video;
  IQzReadAudioStream* audio;
  IQzReadMeta* meta;
  // The output files: a pass per file, in order; the folder, name and
  // extension the passes' paths are made of.
  uint32_t passCount;
  RenderPass* passes;
  uint32_t passesDone;
  uint32_t audioStreamsPerPass;
  uint32_t videoStreamCount;
  wchar_t folder[MAX_PATH];
  wchar_t fileName[MAX_PATH];
  wchar_t fileExtension[MAX_PATH];
  int32_t stereoMode;           // the output's stereoscopic mode (0 none)
  int32_t stereoSwap;
  float stereoCrosstalk;
  int32_t internalRender;
  int32_t stretchToFrame;       // from the target (render/rendervideocontext.h)
  wchar_t captionPath[MAX_PATH];  // the caption side file written with the first pass, or empty
  // The project whose active video context the request's video streams hold
  // at the output's format, and how many holds (render/rendervideocontext.h).
  QZPROJECT* videoContextProject;
  uint32_t videoContextHolds;
  // Multichannel bus routing: the file's channels are the chosen buses'
  // mixes side by side, in their order (routeCount 0: the usual mix).
  int32_t routeCount;
  MixdownRoute routes[kRenderMaxRoutes];
};

// Clears the target (no class, no template).
void RenderTarget_Init(RenderTarget* target);
void RenderTarget_Free(RenderTarget* target);
// A target for the path with the class that writes its extension and the
// class's template of that name (null or "" or "Project Settings": the
// project's own settings). QZ_E_NOTFOUND when no class or template fits.
HRESULT RenderTarget_ForPath(RenderTarget* target, QZPROJECT* project, const wchar_t* path, const wchar_t* templateName);
// The class's "Project Settings" template: the project's sample rate,
// channels and file bit depth, its active video context's frame.
HRESULT RenderTarget_MakeProjectTemplate(QZPROJECT* project, IQzRenderFileClass* renderClass, QZTEMPLATE** made);

// Builds the request: takes the target's class and template, fills zero
// frame rates and pixel aspects from the project, resolves and aligns the
// range. QZ_S_NOTRUN for an empty project, 0x8004E02A for audio beyond
// 24-bit integer PCM or 192 kHz, QZ_E_NOCODEC when the class's encoder is
// missing, 0x8004E00D for a link asked of an untitled project.
HRESULT Render_BuildRequest(QZPROJECT* project, RenderTarget* target, RenderRequest* request);
// Makes the pass's streams; GUI thread, when the job is queued.
HRESULT Render_CreateStreams(QZPROJECT* project, RenderRequest* request);
// Runs the writer of every pass in turn on the calling thread; each output
// is replaced only by a whole file. `progress` may be null.
HRESULT Render_RunWriter(RenderRequest* request, IQzRenderProgress* progress);
// Runs the writer of the next pass not done (S_FALSE when none is left): the
// caption side file when the pass carries captions, the writer fed with the
// pass's streams; the pass's streams are let go after it. A job renders one
// pass per call and returns to the GUI thread between them.
HRESULT Render_RunNextPass(RenderRequest* request, IQzRenderProgress* progress);
// The pass a call of Render_RunNextPass renders next, or null.
RenderPass* Render_NextPass(RenderRequest* request);
void Render_FreeRequest(RenderRequest* request);
void RenderPass_Free(RenderPass* pass);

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
