// The property page of our audio plug-ins: one slider per parameter with its
// label and value, changing the plug-in's parameter as it moves and telling
// the page site once a change is complete.
#pragma once

#include <windows.h>

// Registers the page's maker under CLSID_QzAudioParamPage (once).
HRESULT AudioParamPage_Register();
// Slider ids of the page's rows: the first row's id, then one per parameter.
constexpr int kParamPageFirstSlider = 1000;
