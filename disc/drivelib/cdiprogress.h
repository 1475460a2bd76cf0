// The progress interface of the drive library's jobs: the program's progress
// object answers it; the library reports its position and asks, between
// steps, whether the user cancelled (0x8004E00C).
#pragma once

#include <windows.h>

#include <cstdint>

struct IQZCDIProgressEx {
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;
  virtual HRESULT STDMETHODCALLTYPE Begin() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetText(const wchar_t* text) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetRange(uint32_t totalLow, uint32_t totalHigh) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPos(uint32_t positionLow, uint32_t positionHigh) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetBufferRange(uint32_t totalLow, uint32_t totalHigh) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetBufferPos(uint32_t positionLow, uint32_t positionHigh) = 0;
  virtual HRESULT STDMETHODCALLTYPE CheckCancel() = 0;
  // 1 while running, 0 once SetDone was called; the stored result out.
  virtual HRESULT STDMETHODCALLTYPE GetState(HRESULT* result) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDone(HRESULT result) = 0;
};

// Makes the program's progress object for an operation (owner, text, whether
// it is a test write, which decides the question a Cancel asks); null when it
// cannot be made.
typedef IQZCDIProgressEx* (*QzCdiCreateProgress)(HWND owner, const wchar_t* text, BOOL testWrite);
