// The preset row of the plug-in chain window: the current plug-in's presets
// in a combo box (its first preset first, the others in alphabetical order),
// chosen as one undo step; the save button stores the plug-in's settings
// under the name typed in the box, the delete button removes the preset of
// that name. The plug-in's own presets are neither saved over nor deleted.
// A VST plug-in's row lists its programs in their order instead, chosen the
// same way (fxviewvstfiles.cpp keeps its program and bank buttons).
#include <windowsx.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "effectsui/chainwindow/fxviewrecord.h"
#include "effectsui/chains/fxviewcontext.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/audio/qzaudiopresets.h"
#include "kernel/audio/qzvstpresets.h"
#include "kernel/ui/qzerrorbox.h"
#include "model/mixer/trackfx.h"

namespace {

constexpr UINT IDS_FX_PRESET_NO_SAVE = 16092;
constexpr UINT IDS_FX_PRESET_NO_DELETE = 16093;
constexpr UINT IDS_FX_UNTITLED = 16098;

IQzAudioFilter* CurrentPlugIn(FxViewRecord* v) {
  IQzAudioFilter* plugin = nullptr;
  if (!v->graph || v->current < 0 || FAILED(Graph_GetPlugIn(v->graph, &plugin, v->current))) return nullptr;
  return plugin;
}

void EnableRow(FxViewRecord* v, bool enable) {
  EnableWindow(v->presets, enable);
  EnableWindow(v->savePreset, enable);
  EnableWindow(v->deletePreset, enable);
  for (HWND button : v->vstButtons) EnableWindow(button, enable);
}

// The row of a VST plug-in: its programs in their order, the current one chosen.
void FillPrograms(FxViewRecord* v, IQzVstPresets* vst) {
  int count = 0, current = -1;
  vst->GetProgramCount(&count);
  vst->GetCurrentProgram(&current);
  for (int i = 0; i < count; ++i) {
    wchar_t text[kQzAudioPresetNameChars] = {};
    if (FAILED(vst->GetProgramName(i, text, kQzAudioPresetNameChars))) continue;
    const LRESULT at = SendMessageW(v->presets, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (at < 0) continue;
    SendMessageW(v->presets, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
    if (i == current) SendMessageW(v->presets, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  }
  EnableRow(v, true);
}

// Shows the row's buttons for the plug-in: the VST row's or save and delete.
void ShowRowFor(FxViewRecord* v, bool vst) {
  if (v->vstRow == vst) return;
  v->vstRow = vst;
  FxView_Layout(v);
}

struct Preset {
  std::wstring name;
  int index;
};

void Refused(FxViewRecord* v, UINT id, const wchar_t* fallback, const wchar_t* name) {
  wchar_t text[600];
  swprintf(text, 600, FxText(id, fallback), name);
  QzErrorHandler_ShowText(v->frame, nullptr, text, MB_OK | MB_ICONEXCLAMATION);
}

// The plug-in shown (with a reference) and the name typed in the preset box;
// null, holding nothing, when there is no plug-in or no name.
IQzAudioFilter* TypedPreset(FxViewRecord* v, wchar_t (&name)[kQzAudioPresetNameChars]) {
  GetWindowTextW(v->presets, name, kQzAudioPresetNameChars);
  IQzAudioFilter* plugin = CurrentPlugIn(v);
  if (plugin && !name[0]) {
    plugin->Release();
    return nullptr;
  }
  return plugin;
}

}  // namespace

void FxView_FillPresets(FxViewRecord* v, const wchar_t* name) {
  if (!v || !v->presets) return;
  SendMessageW(v->presets, CB_RESETCONTENT, 0, 0);
  SetWindowTextW(v->presets, L"");
  IQzAudioFilter* plugin = CurrentPlugIn(v);
  if (!plugin) {
    EnableRow(v, false);
    return;
  }
  if (IQzVstPresets* vst = FxView_VstPresetsOf(v)) {
    ShowRowFor(v, true);
    FillPrograms(v, vst);
    vst->Release();
    plugin->Release();
    return;
  }
  ShowRowFor(v, false);
  int count = 0;
  if (FAILED(QzAudioPreset_GetCount(plugin, &count))) {
    // A plug-in that keeps no presets: an untitled setting, nothing to choose.
    SetWindowTextW(v->presets, FxText(IDS_FX_UNTITLED, L"(Untitled)"));
    EnableRow(v, true);
    plugin->Release();
    return;
  }
  wchar_t current[kQzAudioPresetNameChars] = {};
  const bool named = name != nullptr;
  if (!named) {
    int at = -1;
    if (QzAudioPreset_GetCurrent(plugin, &at) == S_OK) QzAudioPreset_GetName(plugin, at, current, kQzAudioPresetNameChars);
    name = current;
  }
  std::vector<Preset> presets;
  for (int i = 0; i < count; ++i) {
    wchar_t text[kQzAudioPresetNameChars] = {};
    if (SUCCEEDED(QzAudioPreset_GetName(plugin, i, text, kQzAudioPresetNameChars))) presets.push_back(Preset{text, i});
  }
  // The first preset keeps its place; the others follow in alphabetical order, case ignored.
  if (presets.size() > 1)
    std::stable_sort(presets.begin() + 1, presets.end(),
                     [](const Preset& a, const Preset& b) { return _wcsicmp(a.name.c_str(), b.name.c_str()) < 0; });
  int selected = -1;
  for (const Preset& p : presets) {
    const LRESULT at = SendMessageW(v->presets, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.name.c_str()));
    if (at < 0) continue;
    SendMessageW(v->presets, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(p.index));
    if (selected < 0 && name[0] && p.name == name) selected = static_cast<int>(at);
  }
  const bool matched = selected >= 0;
  if (!matched && !presets.empty()) selected = 0;
  if (selected >= 0) SendMessageW(v->presets, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  if (named && matched)
    QzAudioPreset_Select(plugin, static_cast<int>(SendMessageW(v->presets, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0)));
  EnableRow(v, true);
  plugin->Release();
}

void FxView_ApplyPreset(FxViewRecord* v) {
  const LRESULT chosen = SendMessageW(v->presets, CB_GETCURSEL, 0, 0);
  IQzAudioFilter* plugin = CurrentPlugIn(v);
  if (!plugin || chosen < 0) {
    if (plugin) plugin->Release();
    return;
  }
  const int index = static_cast<int>(SendMessageW(v->presets, CB_GETITEMDATA, static_cast<WPARAM>(chosen), 0));
  // The edits before the choice are their own step; the preset is one step of its own.
  FxView_CommitPending(v);
  FxView_SnapshotAt(v, v->current);
  IQzVstPresets* vst = FxView_VstPresetsOf(v);
  const HRESULT hr = vst ? vst->SelectProgram(index) : QzAudioPreset_Select(plugin, index);
  if (vst) vst->Release();
  plugin->Release();
  if (SUCCEEDED(hr)) FxChainSnapshot_Commit(&v->snapshot, v->context, v->graph, kFxStepPreset);
  FxView_SnapshotAt(v, v->current);
  if (v->context) v->context->NotifyControlSurfaces();
  FxView_RefreshPage(v);
  if (FAILED(hr)) QzErrorHandler_MsgBox(v->frame, MB_ICONWARNING, 0, hr, nullptr, 0);
}

void FxView_SavePreset(FxViewRecord* v) {
  wchar_t name[kQzAudioPresetNameChars] = {};
  IQzAudioFilter* plugin = TypedPreset(v, name);
  if (!plugin) return;
  const HRESULT hr = QzAudioPreset_Save(plugin, name);
  plugin->Release();
  if (hr == E_ACCESSDENIED) {
    Refused(v, IDS_FX_PRESET_NO_SAVE,
            L"The preset \"%ls\" is part of the plug-in and cannot be saved or replaced. Please choose a unique name.",
            name);
    return;
  }
  if (SUCCEEDED(hr)) FxView_FillPresets(v, name);
  else QzErrorHandler_MsgBox(v->frame, MB_ICONWARNING, 0, hr, name, 0);
}

void FxView_DeletePreset(FxViewRecord* v) {
  wchar_t name[kQzAudioPresetNameChars] = {};
  IQzAudioFilter* plugin = TypedPreset(v, name);
  if (!plugin) return;
  const HRESULT hr = QzAudioPreset_Delete(plugin, name);
  plugin->Release();
  if (hr == E_ACCESSDENIED) {
    Refused(v, IDS_FX_PRESET_NO_DELETE, L"The preset \"%ls\" is part of the plug-in and cannot be deleted.", name);
    return;
  }
  if (SUCCEEDED(hr)) FxView_FillPresets(v, nullptr);
}

void FxView_WidenPresetList(FxViewRecord* v) {
  // The list opens wide enough for its longest name.
  HDC dc = GetDC(v->presets);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(v->presets, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  int widest = 0;
  const LRESULT count = SendMessageW(v->presets, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t text[kQzAudioPresetNameChars] = {};
    if (SendMessageW(v->presets, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) >= kQzAudioPresetNameChars) continue;
    SendMessageW(v->presets, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    SIZE size{};
    GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
    widest = std::max<int>(widest, size.cx);
  }
  SelectObject(dc, old);
  ReleaseDC(v->presets, dc);
  const int wanted = widest + metrics.tmAveCharWidth;
  if (wanted > SendMessageW(v->presets, CB_GETDROPPEDWIDTH, 0, 0))
    SendMessageW(v->presets, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(wanted), 0);
}

IQzVstPresets* FxView_VstPresetsOf(FxViewRecord* v) {
  IQzAudioFilter* plugin = v ? CurrentPlugIn(v) : nullptr;
  if (!plugin) return nullptr;
  IQzVstPresets* vst = nullptr;
  if (FAILED(plugin->QueryInterface(IID_IQzVstPresets, reinterpret_cast<void**>(&vst)))) vst = nullptr;
  plugin->Release();
  return vst;
}
