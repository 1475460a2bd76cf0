// How an audio plug-in's parameter is shown to the user. Instances keep
// every parameter from 0 to 1; a class that describes its parameters (a
// DirectX audio plug-in) gives each its own range and unit, and the texts
// the user reads (the parameter page, a control surface's display, an
// envelope's value) are in those.
#pragma once

#include <windows.h>

#include <cstdint>

// One parameter as shown: the range the 0 to 1 value spans, whether it is
// rounded to a whole number, and its unit text.
struct QZPARAMSHOWN {
  float minimum;
  float maximum;
  int32_t whole;
  wchar_t unit[32];
  int32_t own;  // the class gave the range (else it is 0 to 1)
};

// The display of parameter `index` of a plug-in instance (any of its
// interfaces): its class's range and unit, or 0 to 1 with no unit when the
// class describes none. E_POINTER, or E_INVALIDARG for an index the class
// does not have.
HRESULT QzPlugIn_GetParamShown(IUnknown* plugin, DWORD index, QZPARAMSHOWN* shown);
// The same by the class id (a class not registered: 0 to 1, no unit).
HRESULT QzPlugIn_GetClassParamShown(const CLSID& id, DWORD index, QZPARAMSHOWN* shown);
// The value (0 to 1) in the shown range.
float QzParamShown_Value(const QZPARAMSHOWN& shown, float value);
// The shown value as text: three decimals (a whole number when the
// parameter is whole), then a space and the unit when it has one; cut to
// `size` characters. E_POINTER, E_INVALIDARG for a size below 2.
HRESULT QzParamShown_Format(const QZPARAMSHOWN& shown, float value, wchar_t* text, int size);
// The two together for a plug-in instance: the text of its parameter at that value.
HRESULT QzPlugIn_FormatParamValue(IUnknown* plugin, DWORD index, float value, wchar_t* text, int size);
