// The preview's DirectShow display path: the program's own push source
// (VMRSourceFilter, one object that is both the filter and its only output
// pin) hands each processed frame as a 32-bit RGB sample straight to the
// Video Mixing Renderer 9 in windowless mode, which draws it into the output
// window. VMRGraph builds, runs, reconfigures and tears down that two-filter
// graph; a failed build is kept and returned by every later operation, and
// the preview then draws through GDI.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <cstdint>

struct IVMRWindowlessControl9;

// Makes the renderer filter in place of the Video Mixing Renderer 9 while
// installed (tests put another renderer, or a failure, here); null takes it back.
struct IVmrRendererFactory {
  virtual HRESULT Create(IBaseFilter** renderer) = 0;

 protected:
  ~IVmrRendererFactory() = default;
};
void VMRGraph_InstallRendererFactory(IVmrRendererFactory* factory);

class VMRSourceFilter;

class VMRGraph {
 public:
  VMRGraph() = default;
  virtual ~VMRGraph();
  VMRGraph(const VMRGraph&) = delete;
  VMRGraph& operator=(const VMRGraph&) = delete;

  HRESULT Build(HWND window);
  HRESULT SetFormat(int32_t width, int32_t height);
  HRESULT Run();
  // Pushes a 32-bit frame (null: black); S_FALSE when stopped or of another size.
  HRESULT Present(const BITMAPINFOHEADER* header, const BYTE* pixels, int32_t stride);
  HRESULT SetOutputRect(const RECT& rect);
  HRESULT SetWindow(HWND window);
  void Teardown(HRESULT status);

  HRESULT Status() const { return status_; }
  bool Running() const { return !stopped_; }
  // Samples the renderer took.
  LONG Delivered() const;

 private:
  IGraphBuilder* graph_ = nullptr;
  IMediaControl* control_ = nullptr;
  VMRSourceFilter* source_ = nullptr;
  IBaseFilter* renderer_ = nullptr;
  IPin* rendererPin_ = nullptr;
  HRESULT status_ = E_FAIL;
  bool attempted_ = false;
  bool stopped_ = true;
  HWND window_ = nullptr;
};

// The source filter's own parts, for tests.
HRESULT VMRSource_Create(VMRSourceFilter** source);
HRESULT VMRSource_SetFormat(VMRSourceFilter* source, int32_t width, int32_t height);
IBaseFilter* VMRSource_Filter(VMRSourceFilter* source);
IPin* VMRSource_Pin(VMRSourceFilter* source);
// The destination row stride QueryAccept took.
int32_t VMRSource_Stride(VMRSourceFilter* source);
void VMRSource_Release(VMRSourceFilter* source);
