/*
 * Records what reaches a message-only window and counts blocks of the COM task allocator. The
 * window procedure is static and finds its frame through g_frame, so only one SurfaceTestFrame can
 * be in use at a time. Posted commands and requests wait in the queue until Pump dispatches them.
 * The spy registers itself with COM on construction and counts with interlocked operations, since
 * allocator calls can come from several threads.
 */
#include "controlsurface/tests/surfacetestframe.h"

#include "controlsurface/channels/channellist.h"
#include "controlsurface/manager/controlsurfacemanager.h"

namespace {
SurfaceTestFrame* g_frame = nullptr;
}

SurfaceTestFrame::SurfaceTestFrame() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = &SurfaceTestFrame::Proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"TavroSurfaceTestFrame";
  RegisterClassW(&wc);
  g_frame = this;
  hwnd_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

SurfaceTestFrame::~SurfaceTestFrame() {
  Pump();  // what is still posted is carried out, so its copies are freed
  DestroyWindow(hwnd_);
  g_frame = nullptr;
}

void SurfaceTestFrame::Pump() {
  MSG m;
  while (PeekMessageW(&m, hwnd_, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

LRESULT CALLBACK SurfaceTestFrame::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_frame && message == WM_COMMAND) {
    g_frame->commands.push_back(wParam);
    return 0;
  }
  if (g_frame && message == kSurfaceFrameMessage) {
    ++g_frame->requests;
    return ControlSurface_RunFrameRequest(wParam, lParam);
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

CountingMallocSpy::CountingMallocSpy() { registered_ = SUCCEEDED(CoRegisterMallocSpy(this)); }

CountingMallocSpy::~CountingMallocSpy() {
  if (registered_) CoRevokeMallocSpy();
}

STDMETHODIMP CountingMallocSpy::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IMallocSpy)) {
    *out = static_cast<IMallocSpy*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(void*) CountingMallocSpy::PostAlloc(void* actual) {
  if (actual) InterlockedIncrement(&allocs_);
  return actual;
}

STDMETHODIMP_(void*) CountingMallocSpy::PreFree(void* request, BOOL spyed) {
  // COM sets `spyed` only for blocks allocated while the spy was registered; counting older blocks
  // would push Outstanding below zero.
  if (request && spyed) InterlockedIncrement(&frees_);
  return request;
}
