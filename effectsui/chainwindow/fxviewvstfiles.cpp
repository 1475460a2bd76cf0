// The VST row of the plug-in chain window: a VST plug-in's program files
// (.fxp) and bank files (.fxb), opened and saved through the system's file
// dialogs, and its current program renamed from the preset box. Opening a
// program or a bank changes the plug-in's values as one undo step and fills
// the row again (a bank chooses its first program); a file that cannot be
// read shows the error box and changes nothing.
#include <commdlg.h>

#include "effectsui/chainwindow/fxview.h"
#include "effectsui/chainwindow/fxviewrecord.h"
#include "effectsui/chains/fxviewcontext.h"
#include "kernel/audio/qzaudiopresets.h"
#include "kernel/audio/qzvstpresets.h"
#include "kernel/base/qzservice.h"
#include "kernel/ui/qzerrorbox.h"

namespace {

constexpr int kPathChars = MAX_PATH;
constexpr UINT IDS_FX_VST_OPEN_PROGRAM = 16494;
constexpr UINT IDS_FX_VST_SAVE_PROGRAM = 16495;
constexpr UINT IDS_FX_VST_OPEN_BANK = 16496;
constexpr UINT IDS_FX_VST_SAVE_BANK = 16497;
constexpr wchar_t kProgramFilter[] = L"VST Preset (*.fxp)\0*.fxp\0All Files (*.*)\0*.*\0";
constexpr wchar_t kBankFilter[] = L"VST Bank (*.fxb)\0*.fxb\0All Files (*.*)\0*.*\0";

QzService<IQzWindowWatcher<HWND>> g_fileWatcher;

UINT_PTR CALLBACK FileHook(HWND child, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_NOTIFY && reinterpret_cast<OFNOTIFYW*>(lParam)->hdr.code == CDN_INITDONE && g_fileWatcher)
    g_fileWatcher->Shown(GetParent(child));
  return 0;
}

struct FileCommand {
  int id;
  bool save;
  bool bank;
  UINT title;
  const wchar_t* fallback;
};
constexpr FileCommand kCommands[] = {
    {kFxIdOpenVstProgram, false, false, IDS_FX_VST_OPEN_PROGRAM, L"Open VST Preset"},
    {kFxIdSaveVstProgram, true, false, IDS_FX_VST_SAVE_PROGRAM, L"Save VST Preset As"},
    {kFxIdOpenVstBank, false, true, IDS_FX_VST_OPEN_BANK, L"Open VST Bank"},
    {kFxIdSaveVstBank, true, true, IDS_FX_VST_SAVE_BANK, L"Save VST Bank As"},
};

// The file the user names; false when the dialog was cancelled.
bool AskPath(FxViewRecord* v, const FileCommand& c, wchar_t (&path)[kPathChars]) {
  wchar_t title[128];
  lstrcpynW(title, FxText(c.title, c.fallback), 128);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = v->frame;
  ofn.lpstrFilter = c.bank ? kBankFilter : kProgramFilter;
  ofn.lpstrFile = path;
  ofn.nMaxFile = kPathChars;
  ofn.lpstrTitle = title;
  ofn.lpstrDefExt = c.bank ? L"fxb" : L"fxp";
  ofn.lpfnHook = &FileHook;
  ofn.Flags = OFN_ENABLEHOOK | OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_ENABLESIZING |
              (c.save ? OFN_OVERWRITEPROMPT | OFN_NOREADONLYRETURN : OFN_FILEMUSTEXIST);
  return c.save ? GetSaveFileNameW(&ofn) != FALSE : GetOpenFileNameW(&ofn) != FALSE;
}

}  // namespace

IQzWindowWatcher<HWND>* FxView_InstallVstFileWatcher(IQzWindowWatcher<HWND>* watcher) {
  return g_fileWatcher.Install(watcher);
}

void FxView_VstFileCommand(FxViewRecord* v, int id) {
  const FileCommand* c = nullptr;
  for (const FileCommand& one : kCommands)
    if (one.id == id) c = &one;
  IQzVstPresets* vst = c ? FxView_VstPresetsOf(v) : nullptr;
  if (!vst) return;
  wchar_t path[kPathChars] = {};
  if (!AskPath(v, *c, path)) {
    vst->Release();
    return;
  }
  HRESULT hr = S_OK;
  if (c->save) {
    hr = c->bank ? vst->SaveBankFile(path) : vst->SaveProgramFile(path);
  } else {
    // The edits before the file are their own step; the file's values are one step of their own.
    FxView_CommitPending(v);
    FxView_SnapshotAt(v, v->current);
    hr = c->bank ? vst->LoadBankFile(path) : vst->LoadProgramFile(path);
    if (SUCCEEDED(hr)) FxChainSnapshot_Commit(&v->snapshot, v->context, v->graph, kFxStepPreset);
    FxView_SnapshotAt(v, v->current);
    if (SUCCEEDED(hr)) {
      if (v->context) v->context->NotifyControlSurfaces();
      FxView_FillPresets(v, nullptr);
      FxView_RefreshPage(v);
    }
  }
  vst->Release();
  if (FAILED(hr)) QzErrorHandler_MsgBox(v->frame, MB_ICONWARNING, 0, hr, path, 0);
}

void FxView_RenameVstProgram(FxViewRecord* v) {
  IQzVstPresets* vst = FxView_VstPresetsOf(v);
  if (!vst) return;
  wchar_t typed[kQzAudioPresetNameChars] = {}, shown[kQzAudioPresetNameChars] = {};
  GetWindowTextW(v->presets, typed, kQzAudioPresetNameChars);
  int current = -1;
  vst->GetCurrentProgram(&current);
  vst->GetProgramName(current, shown, kQzAudioPresetNameChars);
  if (typed[0] && lstrcmpW(typed, shown) != 0 && SUCCEEDED(vst->RenameProgram(typed))) FxView_FillPresets(v, nullptr);
  vst->Release();
}
