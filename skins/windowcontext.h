// What the skin manager asks a window about the elements it uses: a window
// context answers for its dialog's background and controls.
#pragma once

#include <windows.h>

#include <cstdint>

class IQzWSkynWindowContext {
 public:
  virtual ~IQzWSkynWindowContext() = default;
  virtual const wchar_t* GetContextName() { return L""; }
  // The element id of the window's background; E_NOTIMPL: the skin's default.
  virtual HRESULT GetBackgroundElement(int32_t* id) {
    if (id) *id = -1;
    return E_NOTIMPL;
  }
  // Nonzero: skin the controls even when the skin says not to.
  virtual int WantsSkinnedControls() { return 0; }
  // The element of a control part; E_NOTIMPL: the skin's standard one.
  virtual HRESULT GetControlElement(int32_t, int32_t, int32_t* id) {
    if (id) *id = -1;
    return E_NOTIMPL;
  }
};
