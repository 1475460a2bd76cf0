// What the tests of the driver services stand in for: a frame window that
// records the commands posted to it and carries out the drivers' requests
// (message 1856) as the program's frame does, and a counting IMalloc spy that
// tells whether every CoTaskMemAlloc block handed to a driver came back.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <vector>

class SurfaceTestFrame {
 public:
  SurfaceTestFrame();
  ~SurfaceTestFrame();
  HWND hwnd() const { return hwnd_; }
  // Runs every message waiting for the frame.
  void Pump();
  // The WM_COMMAND words posted, in order (low word the id, high word the code).
  std::vector<WPARAM> commands;
  int requests = 0;  // 1856 messages carried out

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  HWND hwnd_ = nullptr;
};

// Counts the task allocator's allocations and frees while registered.
class CountingMallocSpy final : public IMallocSpy {
 public:
  CountingMallocSpy();
  ~CountingMallocSpy();
  bool registered() const { return registered_; }
  LONG Outstanding() const { return allocs_ - frees_; }
  LONG allocs() const { return allocs_; }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP_(SIZE_T) PreAlloc(SIZE_T size) override { return size; }
  STDMETHODIMP_(void*) PostAlloc(void* actual) override;
  STDMETHODIMP_(void*) PreFree(void* request, BOOL spyed) override;
  STDMETHODIMP_(void) PostFree(BOOL) override {}
  STDMETHODIMP_(SIZE_T) PreRealloc(void* request, SIZE_T size, void** newRequest, BOOL) override {
    *newRequest = request;
    return size;
  }
  STDMETHODIMP_(void*) PostRealloc(void* actual, BOOL) override { return actual; }
  STDMETHODIMP_(void*) PreGetSize(void* request, BOOL) override { return request; }
  STDMETHODIMP_(SIZE_T) PostGetSize(SIZE_T actual, BOOL) override { return actual; }
  STDMETHODIMP_(void*) PreDidAlloc(void* request, BOOL) override { return request; }
  STDMETHODIMP_(int) PostDidAlloc(void*, BOOL, int actual) override { return actual; }
  STDMETHODIMP_(void) PreHeapMinimize() override {}
  STDMETHODIMP_(void) PostHeapMinimize() override {}

 private:
  volatile LONG allocs_ = 0;
  volatile LONG frees_ = 0;
  bool registered_ = false;
};
