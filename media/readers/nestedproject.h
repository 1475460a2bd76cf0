// Project files used as media inside another project. The reader loads the
// project into a detached project record of its own (through the host that
// the project layers install at start-up) and offers up to two streams: video
// rendered from the nested project, and audio played from an audio proxy file
// rendered from it. Nesting is bounded by a preference (7 levels by default).
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/fileio/qzreadinterfaces.h"

constexpr int32_t kNestedProjectDefaultMaxDepth = 7;

// {822EE15A-83DE-4790-A70B-9CB271986C83}: a video render stream's side
// interface: the scale and quality of the frames it makes from now on, and
// the scale it applies.
struct IVideoStreamScaleAndQuality : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetScaleAndQuality(double scale, int32_t quality) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetScaleAndQuality(double* scale, int32_t* quality) = 0;
};
extern const IID IID_IVideoStreamScaleAndQuality;

// What the reader needs to know of a loaded project.
struct NestedProjectFacts {
  int64_t length;            // 100 ns
  int32_t videoTracks;
  int32_t audioTracks;
  int32_t projectKind;       // the file's id class
  BITMAPINFOHEADER header;   // the delivered video format
  tQZVIDEOEXTENSION extension;
  _qzwaveformat audioFormat; // the project's file audio format
  FILETIME lastWrite;
};

// The project layers' side: loading, unloading and rendering a nested project.
class INestedProjectHost {
 public:
  // Loads the project file into a new detached project of kind `detachedKind`
  // on the calling thread; with `skipMedia` its media list is not read.
  // QZ_E_MEDIAOPEN when the file cannot be opened; the reader's failure for a
  // damaged file; no project remains then.
  virtual HRESULT Load(const wchar_t* path, int32_t detachedKind, BOOL skipMedia, void** project,
                       NestedProjectFacts* facts) = 0;
  virtual void Unload(void* project) = 0;
  // A stream that renders the project's video in the format, frame by frame.
  virtual HRESULT CreateVideoRenderStream(void* project, const BITMAPINFOHEADER& header,
                                          const tQZVIDEOEXTENSION& extension, int64_t frames,
                                          IQzReadVideoRenderStream** stream) = 0;
  // Asks for the project's audio to be rendered into the proxy file (which
  // exists, empty) in the format, stamped with the source time, once the
  // program is idle: S_FALSE asked for (or another request waits), a failure
  // when it cannot be asked for. Any thread.
  virtual HRESULT RequestAudioProxy(void* project, const wchar_t* proxyPath, const _qzwaveformat& format,
                                    const FILETIME& sourceTime) = 0;
  // The project's mark that a render of its proxy failed; no render is asked
  // for while it is set.
  virtual BOOL ProxyRenderFailed(void* project) = 0;
  virtual void ClearProxyRenderFailed(void* project) = 0;
  // Asks every media of the project to bring its own nested proxies up to
  // date (deeper nesting levels first). GUI thread.
  virtual void UpdateMediaProxies(void* project) = 0;
  // The frame record of the project's frame as the video engine renders it
  // from the project's active video context; E_FAIL when none can be made.
  virtual HRESULT GetProjectFrameInfo(void* project, int64_t frame, const QzFrameRequest* request,
                                      QzFrameRecord* record) = 0;
  // The project's metadata (markers, regions, summary) for as long as the
  // project stays loaded.
  virtual HRESULT CreateMetadata(void* project, IQzReadMeta** meta) = 0;

 protected:
  ~INestedProjectHost() = default;
};

// Installs the host (null takes it back); returns the previous one.
INestedProjectHost* NestedProject_SetHost(INestedProjectHost* host);
// The deepest nesting allowed (the "Maximum Nesting Depth" preference).
void NestedProject_SetMaxDepth(int32_t depth);

// A reader for the project file at the path, used at nesting depth `depth`
// (0 for media of the open document), opened. E_OUTOFMEMORY, QZ_E_MEDIAOPEN
// (too deep, the file cannot be opened, no host), or the read's failure. Both
// words get 0.
HRESULT NestedProject_CreateReader(const wchar_t* path, IQzReadFile** reader, DWORD* word1, DWORD* word2,
                                   int32_t depth);
// Whether a nested project finished a full load since the last call (cleared).
BOOL NestedProject_TakePendingReport();
// The proxy name of the project path for proxy number `number` (0 the plain
// name): "<folder><path>.qzap0" or "<folder><path>.<number>.qzap0".
HRESULT NestedProject_ProxyName(wchar_t* out, int capacity, const wchar_t* folder, const wchar_t* path,
                                int32_t number);
// The thread that may open proxies and ask for their renders (0: any).
void NestedProject_SetGuiThread(DWORD threadId);
