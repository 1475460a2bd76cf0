// The function list drivers enumerate and run the named functions through
// (IMPControlFunctionList). Names are handed out as CoTaskMemAlloc copies
// the driver frees. Posted rows go to their group's window at once; handler
// rows are copied and queued for the frame, which is asked once per batch
// (message 1856, kind 6) to run them in call order, apart from
// the synchronous group, whose handlers run at once when the caller is the
// frame's thread (queued as the others from any other). Any thread.
#pragma once

#include <windows.h>

#include <atomic>

#include "controlsurface/host/surfacedriverapi.h"

// The frame message kind that runs a queued function.
constexpr WPARAM kSurfaceFrameRunFunction = 6;

class CMPCtrlFunctionList final : public IMPControlFunctionList {
 public:
  // A list whose queued functions go to the frame (null: they are dropped).
  static HRESULT Create(HWND frame, CMPCtrlFunctionList** out);

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetFirst(ControlFunctionId* id, int kind, void* info, int32_t* next, uint32_t request) override;
  STDMETHODIMP GetNext(ControlFunctionId* id, int kind, void* info, int32_t* cursor, uint32_t request) override;
  STDMETHODIMP GetInfo(const ControlFunctionId* id, int kind, void* info, uint32_t request) override;
  STDMETHODIMP Execute(const ControlFunctionId* id, intptr_t argument) override;
  STDMETHODIMP ExecuteValue(const ControlFunctionId* id, float value) override;

  // The manager let go: nothing is posted any more.
  void Detach() { frame_.store(nullptr); }

 private:
  CMPCtrlFunctionList() = default;
  HRESULT Run(const ControlFunctionId* id, int32_t message, intptr_t argument, float value);

  std::atomic<LONG> refs_{0};
  std::atomic<HWND> frame_{nullptr};
};

// The frame's kind 6: runs the queued functions and frees their copies (also without a manager).
LRESULT ControlFunction_OnFrameMessage(LPARAM payload);
