// The Audio device page of the Preferences sheet: the driver model the
// engine plays through, the default playback and recording ports, the
// playback and track buffering and the recording latency compensation.
// OK or Apply commits them and opens the engine's output again on a changed
// model or port.
#pragma once

#include <windows.h>

#include "kernel/audio/qzdrivermodels.h"

INT_PTR CALLBACK AudioDevicePage_Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// Where the page takes its driver models from in place of the kernel's
// (Mixer_EnumDriverModels, which lists them while none is installed).
class IAudioDriverModelSource {
 public:
  virtual HRESULT EnumModels(IQzEnumDriverModel** out) = 0;

 protected:
  ~IAudioDriverModelSource() = default;
};
// Installs the source (null takes it back); returns the previous one.
IAudioDriverModelSource* AudioDevicePage_InstallModelSource(IAudioDriverModelSource* source);
