/*
 * Turns a plug-in parameter's 0 to 1 value into the number and unit the user reads. An instance is
 * reduced to its class id, the class's node supplies range, unit and rounding, and the value is
 * then scaled and printed. The lookups fill in the plain range before they search, so a class
 * without a description still gives a usable display.
 */
#include "kernel/audio/qzparamtext.h"

#include <cmath>
#include <cwchar>

#include "kernel/audio/qzaudiofx.h"

namespace {

constexpr int kShownDecimals = 3;

QZPARAMSHOWN PlainShown() {
  QZPARAMSHOWN shown{};
  shown.minimum = 0.0f;
  shown.maximum = 1.0f;
  return shown;
}

}  // namespace

HRESULT QzPlugIn_GetParamShown(IUnknown* plugin, DWORD index, QZPARAMSHOWN* shown) {
  if (!plugin || !shown) return E_POINTER;
  *shown = PlainShown();
  IPersist* persist = nullptr;
  CLSID id{};
  HRESULT hr = plugin->QueryInterface(IID_IPersist, reinterpret_cast<void**>(&persist));
  if (SUCCEEDED(hr) && persist) {
    hr = persist->GetClassID(&id);
    persist->Release();
  }
  if (FAILED(hr)) return hr;
  return QzPlugIn_GetClassParamShown(id, index, shown);
}

HRESULT QzPlugIn_GetClassParamShown(const CLSID& id, DWORD index, QZPARAMSHOWN* shown) {
  if (!shown) return E_POINTER;
  *shown = PlainShown();
  const QZPLUGINNODE* node = QzPlugIn_FindNode(id);
  if (!node) return S_OK;  // a class no longer registered keeps the plain value
  if (index >= static_cast<DWORD>(node->paramCount)) return E_INVALIDARG;
  if (!node->paramsDescribed) return S_OK;
  const QZPLUGINPARAM& param = node->params[index];
  // An empty or reversed range is ignored: 0 to 1 stays and own remains 0, while the unit is
  // copied either way.
  if (param.maximum > param.minimum) {
    shown->minimum = param.minimum;
    shown->maximum = param.maximum;
    shown->whole = param.whole ? 1 : 0;
    shown->own = 1;
  }
  lstrcpynW(shown->unit, param.unit, ARRAYSIZE(shown->unit));
  return S_OK;
}

float QzParamShown_Value(const QZPARAMSHOWN& shown, float value) {
  // Only NaN differs from itself; it is shown as 0.
  const float v = value != value ? 0.0f : value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
  // In a range of -60 to 12, 0.5 gives -60 + 72 * 0.5 = -24.
  const float out = shown.minimum + (shown.maximum - shown.minimum) * v;
  return shown.whole ? std::round(out) : out;
}

HRESULT QzParamShown_Format(const QZPARAMSHOWN& shown, float value, wchar_t* text, int size) {
  if (!text) return E_POINTER;
  if (size < 2) return E_INVALIDARG;
  const float v = QzParamShown_Value(shown, value);
  const int decimals = shown.whole ? 0 : kShownDecimals;
  int at = swprintf(text, size_t(size), L"%.*f", decimals, double(v));
  // A negative count means the number did not fit; the text is still terminated and the call
  // succeeds.
  if (at < 0) {
    text[size - 1] = 0;
    return S_OK;
  }
  // The unit overwrites the number's terminator, and needs room for one more character: "0.500" in
  // a size of 6 gets none.
  if (shown.unit[0] && at + 1 < size) swprintf(text + at, size_t(size - at), L" %ls", shown.unit);
  text[size - 1] = 0;
  return S_OK;
}

HRESULT QzPlugIn_FormatParamValue(IUnknown* plugin, DWORD index, float value, wchar_t* text, int size) {
  if (!text) return E_POINTER;
  QZPARAMSHOWN shown{};
  const HRESULT hr = QzPlugIn_GetParamShown(plugin, index, &shown);
  if (FAILED(hr)) return hr;
  return QzParamShown_Format(shown, value, text, size);
}
