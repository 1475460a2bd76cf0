// Editing the video FX window's chain: the tabs (select, switch on and off,
// drag to reorder), adding through the chooser, removing, presets and help;
// and the undo protocol every change goes through.

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "effectsui/chains/fxchainhelpers.h"
#include "effectsui/plugintree/pluginnames.h"
#include "effectsui/chains/fxviewcontext.h"
#include "effectsui/controls/fxviewstrip.h"
#include "effectsui/videofx/generatorpanel.h"
#include "effectsui/videofx/videofxrecord.h"
#include "mediapool/mediaprops/mediaproperties.h"
#include "media/mediarecord.h"
#include "effectsui/plugintree/pluginchooser.h"
#include "effectsui/plugintree/pluginexplorer.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/videofx/qzfxpackage.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "model/edit/eventedges.h"
#include "model/services/undorecorder.h"
#include "plumeengine/videopluginlist.h"
#include "ui/fxpackagebox.h"
#include "video/edits/videofxedits.h"
#include "timeline/edit/keyframestrip/keyframestrip.h"
#include "effectsui/controls/fxhelpviewer.h"
#include "framework/appprefs.h"

namespace {

constexpr UINT IDS_VFX_CHOOSER_TITLE = 16883;
constexpr UINT IDS_VFX_NO_HELP = 16091;
constexpr UINT IDS_VFX_PRESET_NO_SAVE = 16092;
constexpr UINT IDS_VFX_PRESET_NO_DELETE = 16093;
constexpr UINT IDS_VFX_UNTITLED = 17539;
// The project change a plug-in's changed value makes: the views that show
// the owner's picture (the Video Preview among them) draw it again.
constexpr uint32_t kVideoFxPictureChanged = QZCHANGE_EVENT_CONTENT;


// The newest parameter-change step begun here: later changes of the same
// plug-in of the same owner join it while it is the newest step.
struct MergeKey {
  void* owner = nullptr;
  int32_t kind = 0;
  int subKey = 0;
  int index = -1;
  int32_t steps = -1;  // the project's step count right after that step
  QZPROJECT* project = nullptr;
};
MergeKey g_merge;
bool g_merging = false;  // the open step is a joined one: nothing was begun

int32_t StepCount(QZPROJECT* project) { return project && project->undoBuffer ? project->undoBuffer->stepCount : -1; }

std::wstring NameOf(CVideoPluginInstance* instance) {
  wchar_t raw[260] = {}, name[64] = {};
  if (instance) instance->GetName(raw, 260);
  PlugInName_GetDisplayName(raw, name, 64);
  return name;
}

void AfterChainEdit(VideoFxRecord* v, int select) {
  VideoFxOwner_AfterChainChange(v->owner);
  VideoFxView_FillTabs(v);
  v->current = -1;
  VideoFxView_Select(v, select);
  if (v->strip) {
    KeyframeStrip_SetSource(v->strip, &v->source);
    if (v->current >= 0) KeyframeStrip_SetCurrentRow(v->strip, v->current, TRUE);
  }
  VideoFxView_Layout(v);
}

void Toggle(VideoFxRecord* v, int index, BOOL enable) {
  CVideoEffectChain* chain = VideoFxOwner_GetChain(v->owner);
  CVideoPluginInstance* instance = chain ? chain->GetAt(index) : nullptr;
  if (!instance) return;
  const int code = enable ? kVfxUndoEnable : kVfxUndoDisable;
  VideoFxView_BeginUndo(code, NameOf(instance).c_str(), 0, TRUE);
  VideoFxView_RecordOwner();
  instance->SetBypass(!enable);
  VideoFxView_EndUndo(FALSE);
  VideoFxView_FillTabs(v);
}

void Move(VideoFxRecord* v, int from, int to) {
  CVideoEffectChain* chain = VideoFxOwner_GetChain(v->owner);
  if (!chain || from < 0 || to < 0 || from >= chain->Count() || to >= chain->Count() || from == to) return;
  VideoFxView_BeginUndo(kVfxUndoChain, NameOf(chain->GetAt(from)).c_str(), 0, TRUE);
  VideoFxView_RecordOwner();
  const HRESULT hr = chain->MoveRange(from, to, 1);
  VideoFxView_EndUndo(FAILED(hr));
  AfterChainEdit(v, to);
}

void Remove(VideoFxRecord* v, int index) {
  CVideoEffectChain* chain = VideoFxOwner_GetChain(v->owner);
  if (!chain || index < 0 || index >= chain->Count()) return;
  if (v->owner.kind == kVideoFxOwnerGenerator) return;  // a generated medium always has its generator
  VideoFxView_BeginUndo(kVfxUndoRemove, NameOf(chain->GetAt(index)).c_str(), 0, TRUE);
  VideoFxView_RecordOwner();
  chain->RemoveAt(index);
  VideoFxView_EndUndo(FALSE);
  AfterChainEdit(v, index > 0 ? index - 1 : 0);
}

void LoadPreset(VideoFxRecord* v) {
  CVideoPluginInstance* instance = VideoFxView_Current(v);
  const int chosen = static_cast<int>(SendMessageW(v->presets, CB_GETCURSEL, 0, 0));
  if (!instance || chosen < 0) return;
  wchar_t name[kVideoFxPresetNameChars] = {};
  ComboBox_GetItemText(v->presets, chosen, name);
  if (!name[0]) return;
  if (FAILED(VideoFxView_BeginUndo(kVfxUndoPreset, NameOf(instance).c_str(), 0, TRUE)) ||
      FAILED(VideoFxView_RecordOwner()))
    return;
  // The load's own change notices do not rebuild the list under the choice.
  v->skipPresetRefresh = true;
  HRESULT hr = instance->LoadPreset(name);
  // The keyframe the window shows takes the preset, so the picture follows.
  if (SUCCEEDED(hr)) hr = instance->KeepLoadedPresetAt(VideoFxView_CursorTime());
  if (SUCCEEDED(hr)) wcsncpy(instance->presetName, name, kVideoFxPresetNameChars - 1);
  VideoFxView_EndUndo(FAILED(hr));
  VideoFxPage_Refresh(v);
}

// A preset that comes with the plug-in is neither saved over nor deleted: the one refusal the user is told of.
void PresetRefused(VideoFxRecord* v, UINT id, const wchar_t* fallback, const wchar_t* name) {
  wchar_t text[600];
  swprintf(text, 600, FxText(id, fallback), name);
  QzErrorHandler_ShowText(GetAncestor(v->frame, GA_ROOTOWNER), nullptr, text, MB_OK | MB_ICONEXCLAMATION);
}

// A preset file made, written over or deleted: the effect browser panes show
// the presets as they now are at the next idle refresh.
void PresetFilesChanged() { RefreshFlags_Or(REFRESH_WORD_PROJECT, kRefreshPresetsChanged); }

void SavePreset(VideoFxRecord* v) {
  CVideoPluginInstance* instance = VideoFxView_Current(v);
  if (!instance) return;
  wchar_t name[kVideoFxPresetNameChars] = {};
  GetWindowTextW(v->presets, name, kVideoFxPresetNameChars);
  if (!name[0]) return;
  const HRESULT hr = instance->SavePreset(name);
  if (hr == E_ACCESSDENIED) {
    PresetRefused(v, IDS_VFX_PRESET_NO_SAVE,
                  L"The preset \"%ls\" is part of the plug-in and cannot be saved or replaced. Please choose a unique name.",
                  name);
    return;
  }
  v->skipPresetRefresh = false;
  if (hr == S_OK) {
    VideoFxView_RefreshPresets(v, name, TRUE);
    PresetFilesChanged();
  } else if (FAILED(hr)) QzErrorHandler_MsgBox(v->frame, MB_ICONWARNING, 0, hr, name, 0);  // the file not written
}

void DeletePreset(VideoFxRecord* v) {
  CVideoPluginInstance* instance = VideoFxView_Current(v);
  if (!instance) return;
  wchar_t name[kVideoFxPresetNameChars] = {};
  GetWindowTextW(v->presets, name, kVideoFxPresetNameChars);
  if (!name[0]) return;
  const HRESULT hr = instance->DeletePreset(name);
  if (hr == E_ACCESSDENIED) {
    PresetRefused(v, IDS_VFX_PRESET_NO_DELETE, L"The preset \"%ls\" is part of the plug-in and cannot be deleted.", name);
    return;
  }
  v->skipPresetRefresh = false;
  if (hr == S_OK) {
    VideoFxView_RefreshPresets(v, nullptr, TRUE);
    PresetFilesChanged();
  }
}

void Help(VideoFxRecord* v) {
  CVideoPluginInstance* instance = VideoFxView_Current(v);
  if (!instance) return;
  if (instance->InvokeHelp(0) == S_OK) return;  // the plug-in showed help of its own
  wchar_t file[MAX_PATH] = {};
  instance->GetHelpFile(file, MAX_PATH);
  // A name without a folder is found where the plug-in host found it, else in the plug-in's help folder.
  std::wstring path = file;
  if (file[0] && !wcschr(file, L'\\') && !wcschr(file, L'/') && GetFileAttributesW(file) == INVALID_FILE_ATTRIBUTES) {
    wchar_t folder[MAX_PATH] = {};
    if (instance->GetHelpDirectory(folder, MAX_PATH) && folder[0]) {
      path = folder;
      if (path.back() != L'\\' && path.back() != L'/') path += L'\\';
      path += file;
      if (path.size() >= MAX_PATH) path.resize(MAX_PATH - 1);
    }
  }
  if (!file[0] || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    // No help named, or the named file is gone: the warning box, nothing else.
    wchar_t text[400];
    swprintf(text, 400, FxText(IDS_VFX_NO_HELP, L"%ls contains no help information."), NameOf(instance).c_str());
    QzErrorHandler_ShowText(GetAncestor(v->frame, GA_ROOTOWNER), nullptr, text, MB_OK | MB_ICONWARNING);
    return;
  }
  FxHelp_Open(v->frame, path.c_str(), FALSE, 0, static_cast<DWORD>(instance->GetHelpContextId()));
}

}  // namespace


CVideoPluginInstance* VideoFxView_Current(VideoFxRecord* v) {
  CVideoEffectChain* chain = VideoFxOwner_GetChain(v->owner);
  return chain && v->current >= 0 ? chain->GetAt(v->current) : nullptr;
}

HRESULT VideoFxView_BeginUndo(int code, const wchar_t* text, int subKey, BOOL noMerge) {
  VideoFxRecord* v = VideoFxView_Record();
  if (!v) return E_FAIL;
  if (code == 0) code = kVfxUndoChange;
  QZPROJECT* project = VideoFxOwner_Project(v->owner);
  if (v->undoOpen) {
    if (code == kVfxUndoChange) return S_FALSE;  // joins the open step
    VideoFxView_EndUndo(FALSE);
  }
  const int index = v->current;
  if (!noMerge && code == kVfxUndoChange && g_merge.owner == v->owner.owner && g_merge.kind == v->owner.kind &&
      g_merge.subKey == subKey && g_merge.index == index && g_merge.project == project &&
      g_merge.steps == StepCount(project)) {
    // The same plug-in's change again, right after the last: it joins that step.
    v->undoOpen = true;
    g_merging = true;
    return S_FALSE;
  }
  std::wstring name;
  if (!text) {
    name = NameOf(VideoFxView_Current(v));
    text = name.c_str();
  }
  v->undoOpen = true;
  g_merging = false;
  g_merge = MergeKey{v->owner.owner, v->owner.kind, subKey, code == kVfxUndoChange ? index : -2, -1, project};
  return project ? UndoBegin(project, code, text) : S_FALSE;
}

void VideoFxView_ForgetMerge() { g_merge.index = -1; }

HRESULT VideoFxView_RecordOwner() {
  VideoFxRecord* v = VideoFxView_Record();
  if (!v) return E_FAIL;
  if (!v->undoOpen || g_merging || !v->owner.owner) return S_FALSE;
  return VideoFxOwner_RecordUndo(v->owner);
}

HRESULT VideoFxView_EndUndo(BOOL unchanged) {
  VideoFxRecord* v = VideoFxView_RecordEvenClosing();
  if (!v) return E_FAIL;
  if (!v->undoOpen) return S_FALSE;
  v->undoOpen = false;
  QZPROJECT* project = VideoFxOwner_Project(v->owner);
  // A change joined to the step before is a change of the plug-in all the
  // same: the views that show its picture draw it again (a joined change
  // records nothing, which would have told them).
  if (!unchanged)
    if (CVideoPluginInstance* instance = VideoFxView_Current(v)) Revision_Bump(instance->revision);
  if (!unchanged) VideoFxOwner_AfterEdit(v->owner);
  if (!unchanged) Project_SetChanged(project, kVideoFxPictureChanged);
  if (g_merging) {
    g_merging = false;
    return S_OK;
  }
  HRESULT hr = S_FALSE;
  if (project) {
    if (!unchanged) UndoMarkModified(project);
    hr = UndoEnd(project, FALSE);
    g_merge.steps = unchanged ? -1 : StepCount(project);
  }
  return hr;
}

void VideoFxView_FillTabs(VideoFxRecord* v) {
  FxStripEntries entries{};
  entries.size = sizeof entries;
  CVideoEffectChain* chain = VideoFxOwner_GetChain(v->owner);
  const int count = chain ? chain->Count() : 0;
  for (int i = 0; i < count && i < kFxStripMaxEntries; ++i) {
    FxStripEntry& e = entries.entries[entries.count++];
    const std::wstring name = NameOf(chain->GetAt(i));
    wcsncpy(e.name, name.c_str(), 31);
    e.index = i;
    e.bypassed = chain->GetAt(i)->IsBypassed() ? 1 : 0;
  }
  entries.flags = (entries.count > 1 ? 1u : 0u) | 6u;
  v->tabCount = entries.count;
  SendMessageW(v->tabs, kFxStripSetEntries, 0, reinterpret_cast<LPARAM>(&entries));
  SendMessageW(v->tabs, kFxStripSelect, static_cast<WPARAM>(v->current), 0);
}

void VideoFxView_RefreshPresets(VideoFxRecord* v, const wchar_t* name, BOOL reset) {
  if (v->skipPresetRefresh) {
    v->skipPresetRefresh = false;
    return;
  }
  CVideoPluginInstance* instance = VideoFxView_Current(v);
  if (instance && name) {
    wcsncpy(instance->presetName, name, kVideoFxPresetNameChars - 1);
    instance->presetName[kVideoFxPresetNameChars - 1] = 0;
  }
  if (!instance) {
    SendMessageW(v->presets, CB_RESETCONTENT, 0, 0);
    return;
  }
  if (reset) SendMessageW(v->presets, CB_RESETCONTENT, 0, 0);
  const int count = instance->GetPresetCount();
  // A list of the right length stays as it is unless a rebuild is asked for.
  if (!reset && SendMessageW(v->presets, CB_GETCOUNT, 0, 0) == count) return;
  SendMessageW(v->presets, CB_RESETCONTENT, 0, 0);
  int selected = -1;
  for (int i = 0; i < count; ++i) {
    wchar_t item[kVideoFxPresetNameChars] = {};
    if (FAILED(instance->GetPresetName(i, item, kVideoFxPresetNameChars))) continue;
    const LRESULT at = SendMessageW(v->presets, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    if (instance->presetName[0] && wcscmp(item, instance->presetName) == 0) selected = static_cast<int>(at);
  }
  if (selected >= 0) {
    SendMessageW(v->presets, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  } else {
    SendMessageW(v->presets, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetWindowTextW(v->presets, FxText(IDS_VFX_UNTITLED, L"(Untitled)"));
  }
}

void VideoFxView_FillPresets(VideoFxRecord* v) { VideoFxView_RefreshPresets(v, nullptr, TRUE); }

void VideoFxView_Select(VideoFxRecord* v, int index) {
  if (v->undoOpen) VideoFxView_EndUndo(FALSE);
  CVideoEffectChain* chain = VideoFxOwner_GetChain(v->owner);
  const int count = chain ? chain->Count() : 0;
  v->current = index >= 0 && index < count ? index : -1;
  if (v->current >= 0) VideoFxOwner_SetCurrentIndex(v->owner, v->current);
  SendMessageW(v->tabs, kFxStripSelect, static_cast<WPARAM>(v->current), 0);
  v->skipPresetRefresh = false;  // another plug-in always gets its own list
  VideoFxView_FillPresets(v);
  VideoFxPage_Build(v);
  if (v->strip && v->current >= 0) KeyframeStrip_SetCurrentRow(v->strip, v->current, TRUE);
}

// The chooser's view for the owner kind.
int VideoFxOwner_ChooserView(int32_t kind) {
  switch (kind) {
    case kVideoFxMaskChain: return kViewMaskFx;
    case kVideoFxTransitionIn:
    case kVideoFxTransitionOut: return kViewTransitions;
    case kVideoFxCompositorChain:
    case kVideoFxParentCompositorChain: return kViewCompositors;
    default: return kViewVideoFx;
  }
}

// An instance from its stored record (a chooser entry's or a drop's state), or a new one of the plug-in.
CVideoPluginInstance* VideoFxInstance_FromRecord(const wchar_t* idString, int32_t plugInClass, const void* state, uint32_t size,
                                   HRESULT* result) {
  *result = E_FAIL;
  if (state && size) {
    IStream* stream = nullptr;
    if (SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) {
      ULONG written = 0;
      stream->Write(state, size, &written);
      LARGE_INTEGER zero{};
      stream->Seek(zero, STREAM_SEEK_SET, nullptr);
      CVideoEffectChain scratch;
      wchar_t name[64] = {};
      CVideoPluginInstance* loaded = scratch.IsValid() ? scratch.LoadInstance(stream, 0, result, name, 64, TRUE) : nullptr;
      stream->Release();
      if (loaded) return scratch.TakeAt(0);
    }
  }
  const VideoPlugInList* list = VideoPlugInList_Get();
  const VideoPlugInDescriptor* descriptor = list && idString ? list->FindById(idString, plugInClass) : nullptr;
  if (!descriptor) {
    *result = REGDB_E_CLASSNOTREG;
    return nullptr;
  }
  return descriptor->CreateInstance(result);
}


namespace {

// A transition put on an edge of no length plays over none: the edge takes
// the default transition size (Options > Preferences, Editing), clamped by
// the event.
void GiveEdgeTheDefaultLength(const VideoFxOwner& owner) {
  if (owner.kind != kVideoFxOwnerFadeIn && owner.kind != kVideoFxOwnerFadeOut) return;
  QZEVENT* event = static_cast<QZEVENT*>(owner.owner);
  int64_t QZFADERECORD::*edge = owner.kind == kVideoFxOwnerFadeIn ? &QZFADERECORD::fadeIn : &QZFADERECORD::fadeOut;
  if (!event || event->fade.*edge != 0 || g_appPrefs.transitions.defaultSize <= 0) return;
  QZFADERECORD fade = event->fade;
  fade.*edge = g_appPrefs.transitions.defaultSize;
  fade.flags |= QZFADE_F_CREATED;
  if (Event_SetFadeRecord(event, &fade) == S_OK) Project_SetChanged(Event_GetProject(event), QZCHANGE_EVENT_POSITION);
}

}  // namespace

BOOL VideoFxView_RunChooser(VideoFxRecord* v) {
  CVideoEffectChain** slot = VideoFxOwner_ChainSlot(v->owner);
  if (!slot) return FALSE;
  const int32_t maximum = VideoFxOwner_IsSinglePlugin(v->owner.kind) ? 1 : kVideoFxChainMaxEffects;
  ChooserChain* chain = PlugInChooser_ChainFromVideo(*slot, maximum, VideoFxOwner_Length(v->owner));
  if (!chain) return FALSE;
  wchar_t title[400];
  swprintf(title, 400, FxText(IDS_VFX_CHOOSER_TITLE, L"Plug-In Chooser - %ls"), VideoFxOwner_Label(v->owner.kind));
  int32_t selected = v->current >= 0 ? v->current : 0;
  const HRESULT hr = PlugInChooser_Open(v->frame, title, VideoFxOwner_ChooserView(v->owner.kind), chain, nullptr, 1, &selected,
                                        nullptr, TRUE);
  if (hr != S_OK) {
    PlugInChooser_FreeChain(chain, TRUE);
    if (FAILED(hr)) QzErrorHandler_MsgBox(v->frame, MB_ICONWARNING, 0, hr, nullptr, 0);
    return FALSE;
  }
  // The chain is rebuilt from the entries: kept plug-ins come back from their stored records.
  const int32_t plugInClass = VideoFxOwner_PluginKind(v->owner.kind);
  std::vector<CVideoPluginInstance*> made;
  HRESULT failure = S_OK;
  for (int i = 0; i < chain->count; ++i) {
    const ChooserEntry* e = PlugInChooser_Entry(chain, i);
    HRESULT one = S_OK;
    CVideoPluginInstance* instance = VideoFxInstance_FromRecord(e->idString, plugInClass, e->data1, e->data1Size, &one);
    if (!instance || FAILED(one)) {
      delete instance;
      if (failure == S_OK) failure = FAILED(one) ? one : E_FAIL;
      continue;
    }
    made.push_back(instance);
  }
  const std::wstring name = made.empty() ? std::wstring() : NameOf(made.front());
  PlugInChooser_FreeChain(chain, TRUE);
  VideoFxView_BeginUndo(kVfxUndoChain, name.c_str(), 0, TRUE);
  VideoFxView_RecordOwner();
  if (!*slot) *slot = new CVideoEffectChain();
  (*slot)->RemoveAll();
  std::vector<CVideoPluginInstance*> inserted;
  for (CVideoPluginInstance* instance : made) {
    if (FAILED((*slot)->InsertInstance(instance))) {
      delete instance;
      continue;
    }
    inserted.push_back(instance);
  }
  if (!inserted.empty()) GiveEdgeTheDefaultLength(v->owner);
  for (CVideoPluginInstance* instance : inserted)
    instance->AttachToOwner(v->owner.owner, v->owner.kind, VideoFxOwner_Length(v->owner));
  // The chooser appends and moves freely: effects pinned before or after the
  // others go back to their ends, and the one chosen in the strip is followed.
  const int count = (*slot)->Count();
  selected = count ? (*slot)->ReorderPinned(std::clamp<int>(selected, 0, count - 1)) : -1;
  VideoFxView_EndUndo(FALSE);
  if (failure != S_OK) QzErrorHandler_MsgBox(v->frame, MB_ICONWARNING, 0, failure, nullptr, 0);
  AfterChainEdit(v, selected);
  return (*slot)->Count() > 0;
}

int VideoFxView_InsertDropped(const VideoFxDrop* drops, int count, int position) {
  VideoFxRecord* v = VideoFxView_Record();
  CVideoEffectChain** slot = v ? VideoFxOwner_ChainSlot(v->owner) : nullptr;
  if (!slot || !drops || count <= 0) return 0;
  std::vector<CVideoPluginInstance*> made;
  HRESULT failure = S_OK;
  for (int i = 0; i < count; ++i) {
    HRESULT one = S_OK;
    CVideoPluginInstance* instance =
        VideoFxInstance_FromRecord(drops[i].idString, drops[i].plugInClass, drops[i].state, drops[i].stateBytes, &one);
    if (!instance || FAILED(one)) {
      delete instance;
      if (failure == S_OK) failure = FAILED(one) ? one : E_FAIL;
      continue;
    }
    made.push_back(instance);
  }
  // A transition dropped on an edge takes the place of the one there (the
  // drop frame round the tabs says so); of several the first is taken.
  const bool replaces = v->owner.kind == kVideoFxOwnerFadeIn || v->owner.kind == kVideoFxOwnerFadeOut;
  if (replaces)
    while (made.size() > 1) {
      delete made.back();
      made.pop_back();
    }
  const int before = replaces ? 0 : VideoEffectChain_Count(*slot);
  const int room = (VideoFxOwner_IsSinglePlugin(v->owner.kind) ? 1 : kVideoFxChainMaxEffects) - before;
  if (made.empty() || static_cast<int>(made.size()) > room) {
    for (CVideoPluginInstance* m : made) delete m;
    QzErrorHandler_MsgBox(v->frame, MB_ICONWARNING, 0, made.empty() ? failure : QZ_E_VIDEOFXCHAINFULL, nullptr, 0);
    return 0;
  }
  VideoFxView_BeginUndo(kVfxUndoChain, NameOf(made.front()).c_str(), 0, TRUE);
  VideoFxView_RecordOwner();
  if (!*slot) *slot = new CVideoEffectChain();
  int at = replaces || position < 0 || position > before ? before : position;
  const int first = at;
  int inserted = 0;
  for (CVideoPluginInstance* instance : made) {
    if (FAILED((*slot)->InsertInstance(instance, at))) {
      delete instance;
      continue;
    }
    instance->AttachToOwner(v->owner.owner, v->owner.kind, VideoFxOwner_Length(v->owner));
    ++at;
    ++inserted;
  }
  // The transition that was there goes once the new one is in.
  if (replaces && inserted)
    while ((*slot)->Count() > 1) (*slot)->RemoveAt(1);
  VideoFxView_EndUndo(inserted == 0);
  if (failure != S_OK) QzErrorHandler_MsgBox(v->frame, MB_ICONWARNING, 0, failure, nullptr, 0);
  if (inserted) AfterChainEdit(v, first);
  return inserted;
}

BOOL VideoFxView_TakesPackages() {
  VideoFxRecord* v = VideoFxView_Record();
  if (!v) return FALSE;
  switch (v->owner.kind) {
    case kVideoFxOwnerEvent:
    case kVideoFxOwnerTrack:
    case kVideoFxOwnerProject:
    case kVideoFxOwnerMedia: return TRUE;
    default: return FALSE;
  }
}

namespace {

// The owner's engine operation for dropped packages (one undo step).
HRESULT ApplyPackages(const VideoFxOwner& owner, QZPROJECT* project, const std::vector<HGLOBAL>& packages) {
  const int count = static_cast<int>(packages.size());
  switch (owner.kind) {
    case kVideoFxOwnerMedia:
      return VideoFx_DropPackageOnMedia(project, VideoFxOwner_Media(owner), packages.data(), count, TRUE);
    case kVideoFxOwnerEvent:
      return VideoFx_DropPackageOnEvent(project, static_cast<QZEVENT*>(owner.owner), packages.data(), count, TRUE);
    case kVideoFxOwnerTrack:
      return VideoFx_DropPackageOnTrack(project, static_cast<QZTRACK*>(owner.owner), packages.data(), count, TRUE);
    default: return VideoFx_DropPackageOnVideoOutput(project, packages.data(), count, TRUE);
  }
}

}  // namespace

int VideoFxView_ApplyDroppedPackages(const PlugInDrag& drag) {
  if (!VideoFxView_TakesPackages()) return 0;
  VideoFxRecord* v = VideoFxView_Record();
  const VideoFxOwner owner = v->owner;
  QZPROJECT* project = VideoFxOwner_Project(owner);
  QZMEDIA* media = owner.kind == kVideoFxOwnerMedia ? VideoFxOwner_Media(owner) : nullptr;
  void* holder = owner.kind == kVideoFxOwnerMedia ? static_cast<void*>(media)
                 : owner.kind == kVideoFxOwnerProject ? static_cast<void*>(project)
                                                      : owner.owner;
  if (!project || !holder) return 0;
  const std::vector<HGLOBAL> packages =
      FxPackageBox_ReadDropped(drag, kFxPackageVideoFilter, v->frame, [&](HGLOBAL data, int* effects) {
        CVideoEffectChain* scratch = nullptr;
        const HRESULT hr =
            VideoFx_LoadChainData(&scratch, data, holder, owner.kind, VideoFxOwner_Length(owner), FALSE, FALSE);
        *effects = VideoEffectChain_Count(scratch);
        delete scratch;
        return hr;
      });
  if (packages.empty()) return 0;
  const int before = VideoEffectChain_Count(VideoFxOwner_GetChain(owner));
  ApplyPackages(owner, project, packages);
  for (HGLOBAL data : packages) GlobalFree(data);
  const int added = VideoEffectChain_Count(VideoFxOwner_GetChain(owner)) - before;
  // The box may have outlived the window's owner.
  if (VideoFxRecord* now = VideoFxView_Record(); now && now->owner.kind == owner.kind && now->owner.owner == owner.owner)
    AfterChainEdit(now, 0);
  return added;
}

namespace {

// Generated media: the medium takes the length of the event that plays it
// (one step; none when it has that length already).
void MatchEventLength(VideoFxRecord* v) {
  QZMEDIA* media = VideoFxOwner_GeneratedMedia(v->owner);
  if (!media) return;
  const HRESULT hr = GeneratedMedia_MatchEventLength(VideoFxOwner_Project(v->owner), media->path,
                                                     static_cast<const QZEVENT*>(v->owner.owner));
  if (hr != S_OK) return;
  VideoFxOwner_AfterEdit(v->owner);
  if (v->generatorPanel) GeneratorPanel_Refresh(v->generatorPanel);
  if (v->strip) KeyframeStrip_SetLength(v->strip, VideoFxOwner_Length(v->owner));
  VideoFxView_TellDuration();
}

// Generated media: the medium's properties sheet (its own undo step). The
// sheet may replace the medium, so the window then shows the generator the
// event plays now.
void ShowMediaProperties(VideoFxRecord* v) {
  QZMEDIA* media = VideoFxOwner_GeneratedMedia(v->owner);
  if (!media || !v->owner.generator) return;
  const VideoFxTarget target{v->owner.kind, v->owner.owner, v->current};
  SendMessageW(v->mediaProperties, BM_SETSTATE, TRUE, 0);
  const HRESULT hr = MediaProperties_ShowDialog(GetAncestor(v->frame, GA_ROOT), media, TRUE, VideoFxOwner_Project(v->owner));
  if (VideoFxView_Record() != v) return;  // the window went while the sheet ran
  SendMessageW(v->mediaProperties, BM_SETSTATE, FALSE, 0);
  if (FAILED(hr)) QzErrorHandler_MsgBox(v->frame, MB_ICONWARNING, 0, hr, nullptr, 0);
  if (VideoFxView_Open(&target, VideoFxView_CursorTime(), FALSE) != S_OK) VideoFxView_LetGo(target.owner);
}

}  // namespace

LRESULT VideoFxView_OnCommand(VideoFxRecord* v, WORD id, WORD code, HWND) {
  switch (id) {
    case kVfxIdTabs:
      if (static_cast<int>(code) != v->current) VideoFxView_Select(v, static_cast<int>(code));
      VideoFxView_Layout(v);
      return 0;
    case kVfxIdChain:
      if (code == BN_CLICKED) VideoFxView_RunChooser(v);
      return 0;
    case kVfxIdRemove:
      if (code == BN_CLICKED) Remove(v, v->current);
      return 0;
    case kVfxIdPresets:
      if (code == CBN_SELCHANGE) LoadPreset(v);
      return 0;
    case kVfxIdSavePreset:
      if (code == BN_CLICKED) SavePreset(v);
      return 0;
    case kVfxIdDeletePreset:
      if (code == BN_CLICKED) DeletePreset(v);
      return 0;
    case kVfxIdHelp:
      if (code == BN_CLICKED) Help(v);
      return 0;
    case kVfxIdMatchLength:
      if (code == BN_CLICKED) MatchEventLength(v);
      return 0;
    case kVfxIdMediaProperties:
      if (code == BN_CLICKED) ShowMediaProperties(v);
      return 0;
    default:
      return 0;
  }
}

LRESULT VideoFxView_OnNotify(VideoFxRecord* v, const NMHDR* header) {
  if (!header || header->idFrom != kVfxIdTabs) return 0;
  const auto* n = reinterpret_cast<const FxStripNotify*>(header);
  switch (header->code) {
    case kFxStripDragged: Move(v, n->index, n->value); return 1;
    case kFxStripChecked: Toggle(v, n->index, n->value ? TRUE : FALSE); return 1;
    default: return 0;
  }
}
