#include "plumeengine/plumeplugin.h"

#include "ui/progressmeterdialog.h"

#include "plumeengine/plumeclip.h"
#include "plumeengine/plumeclips.h"
#include "plumeengine/plumeofxactions.h"
#include "plumeengine/plumeprojectformat.h"

#include <cwchar>

#include "plumeengine/plumeheap.h"
#include "plumeengine/plumelog.h"
#include "plumeengine/plumeofxeffectprops.h"
#include "plumeengine/plumeofxmodule.h"
#include "plumeengine/plumeofxstatus.h"
#include "plumeengine/plumepluginmanager.h"
#include "plumeengine/plumepresets.h"
#include "plumeengine/plumeresources.h"
#include "plumeengine/plumeofxactionargs.h"

#include <new>
#include <string>

#include "plumeengine/plumepluginlog.h"

const wchar_t* PlumeContext_Name(int32_t context) {
  switch (context) {
    case kPlumeContextMultiple: return L"Multiple Contexts";
    case kPlumeContextCompositor: return L"Compositor";
    case kPlumeContextGeneral: return L"General";
    case kPlumeContextFilter: return L"Filter";
    case kPlumeContextGenerator: return L"Generator";
    case kPlumeContextTransition: return L"Transition";
    case kPlumeContextRetimer: return L"Retimer";
    case kPlumeContextPaint: return L"Paint";
    default: return L"UNKNOWN";
  }
}

CPlumePlugIn::CPlumePlugIn(CPlumeModule* module, int index, CPlumePlugInOfx1_1* shared, CPlumePlugInManager* owner,
                           PlumeContext in_context, CPlumeLog* log, HRESULT* hr)
    : context(in_context), capabilities(kPlumeCapDefaults), manager(owner), scan_log(log) {
  *hr = S_OK;
  if (module == nullptr || !module->loaded) {
    // Listed from the cache file: bound to its entry, loaded on first use.
    property_set = new CPlumePropertySetEffectDescriptor(this);
    new CPlumePlugInOfx1_1(module, index, this, hr);
    scan_state |= kPlumeScanFromCache;
    *hr = S_OK;
    return;
  }
  property_set = new CPlumePropertySetEffectDescriptor(this);
  if (shared != nullptr) {
    binding = shared;
    ++shared->use_count;
    compatible = 1;
  } else {
    CPlumePlugInOfx1_1* made = new CPlumePlugInOfx1_1(module, index, this, hr);
    if (*hr != S_OK) {
      delete made;
      binding = nullptr;
    } else {
      FindHelpFile();
    }
  }
  if (*hr == S_OK) {
    if (manager != nullptr && manager->IsLoggedPlugIn(GetIdentifier())) {
      property_logging = 1;
    }
    // Every plug-in and context described from its module has a log file of
    // its own (one listed from the cache has none).
    plugin_log = new CPlumeLog();
    const std::wstring path = PlumePlugInLog_Path(manager, GetIdentifier(), index, context);
    if (!path.empty()) DeleteFileW(path.c_str());
    if (path.empty() || FAILED(plugin_log->Open(path.c_str(), kPlumeScanLogMode, kPlumeScanLogSize)))
      plugin_log->Open(nullptr);
  }
}

CPlumePlugIn::~CPlumePlugIn() {
  if (progress_dialog != nullptr) {  // a plug-in that never ended its progress
    ProgressMeterDialog_Close(progress_dialog);
    progress_dialog = nullptr;
    if (manager != nullptr) manager->EndFrameBusy();
  }
  if (descriptor != nullptr) {
    auto& list = descriptor->instances;
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (*it == this) {
        list.erase(it);
        break;
      }
    }
    if (render_copy == 0 && binding != nullptr && instance_created_) {
      binding->Action(kOfxActionDestroyInstance, this, nullptr, nullptr, nullptr);
    }
  } else {
    ReleaseBinding();
    for (wchar_t** text : {&label, &short_label, &long_label, &grouping, &description, &help_file}) {
      PlumeHeap_FreeString(text);
    }
    if (plugin_log != nullptr) {
      plugin_log->Close();
      delete plugin_log;
    }
    delete presets;
  }
  FreeParametersAndClips();
  delete interact_set;
  delete property_set;
}

void CPlumePlugIn::ReleaseBinding() {
  if (binding != nullptr && --binding->use_count == 0) {
    delete binding;
  }
  binding = nullptr;
}

HRESULT CPlumePlugIn::CopyDescriptorFrom(const CPlumePlugIn* multi) {
  compatible = multi->compatible;
  context_count = multi->context_count;
  supported_contexts = multi->supported_contexts;
  supported_pixel_depths = multi->supported_pixel_depths;
  scan_log = multi->scan_log;
  hwnd_interact_entry = multi->hwnd_interact_entry;
  capabilities = multi->capabilities;
  render_thread_safety = multi->render_thread_safety;
  PlumeHeap_ReplaceString(&label, multi->label);
  PlumeHeap_ReplaceString(&grouping, multi->grouping);
  PlumeHeap_ReplaceString(&help_file, multi->help_file);
  PlumeHeap_ReplaceString(&description, multi->description);
  uplift_count = multi->uplift_count;
  for (int i = 0; i < kPlumeMaxUpliftGuids; ++i) uplift_guids[i] = multi->uplift_guids[i];
  return DescribeInContext();
}

HRESULT CPlumePlugIn::DescribeInContext() {
  if (binding == nullptr) return E_FAIL;
  if (property_logging && property_set != nullptr) property_set->log = plugin_log;
  const HRESULT hr = binding->DescribeInContext(this);
  if (hr == S_OK) {
    ConvertGeneralToCompositor();
    EnsureHiddenTimeParameter();
    ApplyResourceTexts();
    if (IsDescriptor() && presets == nullptr) presets = new (std::nothrow) CPlumePresetList(this);
  }
  return hr;
}

bool CPlumePlugIn::ConvertGeneralToCompositor() {
  if (context != kPlumeContextGeneral) return false;
  int inputs = 0, mandatoryInputs = 0, mandatoryOthers = 0;
  for (const PlumeClip* clip : clips) {
    const bool optional = (clip->flags & kPlumeClipOptional) != 0;
    if (PlumeClip_IsInput(clip)) {
      ++inputs;
      if (!optional) ++mandatoryInputs;
    } else if (!optional && (clip->name == nullptr || wcscmp(clip->name, L"Output") != 0)) {
      ++mandatoryOthers;
    }
  }
  if (inputs < 2 || mandatoryInputs > 2 || mandatoryOthers > 0) return false;
  if (scan_log != nullptr) scan_log->Write(0, L"      -- Generator counts as compatible Compositor, Converting");
  context = kPlumeContextCompositor;
  return true;
}

PlumeClip* CPlumePlugIn::CompositorClip(bool foreground) const {
  if (PlumeClip* named = FindClip(foreground ? L"Foreground" : L"Background")) return named;
  if (context != kPlumeContextCompositor) return nullptr;
  // The input clips in definition order, those named for the other role aside.
  PlumeClip* background = FindClip(L"Background");
  int seen = 0;
  for (PlumeClip* clip : clips) {
    if (!PlumeClip_IsInput(clip) || clip == background) continue;
    if (clip->name != nullptr && wcscmp(clip->name, L"Foreground") == 0) continue;
    if (seen == (foreground && background == nullptr ? 1 : 0)) return clip;
    ++seen;
  }
  return nullptr;
}

CPlumePlugIn* CPlumePlugIn::CreateInstance(CPlumePlugIn* source, HRESULT* hr, bool copy) {
  *hr = S_OK;
  if (source == nullptr) {
    *hr = E_POINTER;
    return nullptr;
  }
  if (!copy && !source->IsDescriptor()) {
    *hr = E_FAIL;
    return nullptr;
  }
  if (!copy && (source->scan_state & kPlumeScanFromCache) != 0 && source->binding != nullptr &&
      source->binding->module != nullptr) {
    *hr = source->LoadCached();
    if (FAILED(*hr)) return nullptr;
  }
  if (copy && source->binding != nullptr) {
    source->binding->Action(kOfxActionSyncPrivateData, source, nullptr, nullptr, nullptr);
  }
  auto* made = new CPlumePlugIn();
  made->descriptor = copy ? source->descriptor : source;
  made->render_copy = copy ? 1 : 0;
  made->compatible = source->compatible;
  made->context = source->context;
  made->context_count = source->context_count;
  made->supported_contexts = source->supported_contexts;
  made->supported_pixel_depths = source->supported_pixel_depths;
  made->capabilities = source->capabilities;
  made->render_thread_safety = source->render_thread_safety;
  // What the instance's clip preferences answered holds for its render copies.
  made->preferred_field_order = source->preferred_field_order;
  made->preferred_premultiplication = source->preferred_premultiplication;
  made->preferred_depth_bits = source->preferred_depth_bits;
  made->property_set = new CPlumePropertySetEffectDescriptor(made);
  if (copy && source->property_set != nullptr) {
    // A render copy knows the project as its source does.
    const CPlumePropertySetEffectDescriptor& from = *source->property_set;
    for (int i = 0; i < 2; ++i) {
      made->property_set->project_size[i] = from.project_size[i];
      made->property_set->project_extent[i] = from.project_extent[i];
      made->property_set->project_offset[i] = from.project_offset[i];
    }
    made->property_set->pixel_aspect_ratio = from.pixel_aspect_ratio;
    made->property_set->frame_rate = from.frame_rate;
  }
  made->input_clip_count = source->input_clip_count;
  made->binding = source->binding;
  made->manager = source->manager;
  // Shared texts: the instance reads its descriptor's copies and never frees them.
  made->label = source->label;
  made->grouping = source->grouping;
  made->description = source->description;
  made->help_file = source->help_file;
  made->help_context_id = source->help_context_id;
  made->hwnd_interact_entry = source->hwnd_interact_entry;
  made->plugin_log = source->plugin_log;
  made->property_logging = source->property_logging;
  made->uplift_count = source->uplift_count;
  made->resources = source->resources;
  if (made->property_logging) made->property_set->log = made->plugin_log;
  made->frame_rate = source->frame_rate;
  made->current_time = source->current_time;
  made->duration = source->duration;
  made->descriptor->instances.push_back(made);
  const HRESULT copied = made->CopyParametersAndClips(source, !copy);
  if (FAILED(copied)) {
    *hr = copied;
    return made;
  }
  if (made->binding == nullptr) {
    *hr = E_FAIL;
    return made;
  }
  if (!copy) {
    HRESULT loaded = made->binding->Load(nullptr);
    if (FAILED(loaded)) {
      *hr = loaded;
      return made;
    }
    // The plug-in may read the project's size, aspect and rate while it is created.
    PlumeProjectFormat_Apply(made, PlumeProjectFormat_Of(nullptr));
    if (made->plugin_log != nullptr) made->plugin_log->Write(0, L"    -- Plug-in Create Instance Action");
    const OfxStatus status = made->binding->CallAction(kOfxActionCreateInstance, made, nullptr, nullptr, made->plugin_log);
    made->instance_created_ = (status == kOfxStatOK || status == kOfxStatReplyDefault);
    if (!made->instance_created_) *hr = FAILED(PlumeStatus_ToHResult(status)) ? PlumeStatus_ToHResult(status) : E_FAIL;
    // A new instance says at once what it prefers of its clips.
    if (made->instance_created_) PlumeActions_GetClipPreferences(made);
  }
  return made;
}

void CPlumePlugIn::ApplyResourceTexts() {
  CPlumeModule* module = binding != nullptr ? binding->module : nullptr;
  if (module == nullptr) return;
  if (module->resources == nullptr) {
    module->resources = new (std::nothrow) PlumeResourceText();
    wchar_t folder[MAX_PATH] = {};
    if (module->resources != nullptr && SUCCEEDED(GetResourceFolder(folder, MAX_PATH))) {
      module->resources->Load(folder, module->path, manager != nullptr ? manager->LanguageCode() : L"");
    }
  }
  resources = module->resources;
  if (resources != nullptr) resources->ApplyTo(this);
}

HRESULT CPlumePlugIn::LoadCached() {
  if ((scan_state & kPlumeScanFromCache) == 0) return S_OK;
  if (binding == nullptr || binding->module == nullptr) return E_FAIL;
  CPlumeModule* module = binding->module;
  if (!module->loaded) {
    const HRESULT loaded = module->Load();
    if (manager != nullptr) manager->CountModuleLoad();
    if (FAILED(loaded)) return loaded;
  }
  HRESULT hr = binding->LoadEntry(this);
  if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
  hr = DescribeInContext();
  if (FAILED(hr)) return hr;
  scan_state &= ~kPlumeScanFromCache;
  return S_OK;
}

const wchar_t* CPlumePlugIn::GetIdentifier() const {
  return (binding != nullptr && binding->identifier != nullptr) ? binding->identifier : L"";
}

const wchar_t* CPlumePlugIn::GetModulePath() const {
  return (binding != nullptr && binding->module != nullptr && binding->module->path != nullptr) ? binding->module->path : L"";
}

bool CPlumePlugIn::IsFromModule(HMODULE handle) const {
  return binding != nullptr && binding->module != nullptr && binding->module->handle == handle;
}

void CPlumePlugIn::GetVersion(uint32_t* major, uint32_t* minor) const {
  *major = binding != nullptr ? binding->version_major : 0;
  *minor = binding != nullptr ? binding->version_minor : 0;
}

HRESULT CPlumePlugIn::GetResourceFolder(wchar_t* buffer, int size) const {
  return binding != nullptr ? binding->GetResourceFolder(buffer, size) : E_FAIL;
}

void CPlumePlugIn::SetLabel(const wchar_t* text) { PlumeHeap_ReplaceString(&label, text); }
void CPlumePlugIn::SetGrouping(const wchar_t* text) { PlumeHeap_ReplaceString(&grouping, text); }
void CPlumePlugIn::SetDescription(const wchar_t* text) { PlumeHeap_ReplaceString(&description, text); }

bool CPlumePlugIn::HasUpliftGuid(REFGUID guid) const {
  if (!IsDescriptor()) return false;
  for (int i = 0; i < uplift_count && i < kPlumeMaxUpliftGuids; ++i) {
    if (IsEqualGUID(uplift_guids[i], guid)) return true;
  }
  return false;
}

void CPlumePlugIn::FindHelpFile() {
  // The module's file name with a help extension, looked up as the name
  // alone (relative to the current folder), first ".chm", then ".htm", ".html".
  PlumeHeap_FreeString(&help_file);
  const wchar_t* path = GetModulePath();
  const wchar_t* name = wcsrchr(path, L'\\');
  name = name != nullptr ? name + 1 : path;
  std::wstring base(name);
  const size_t dot = base.rfind(L'.');
  if (dot != std::wstring::npos) base.resize(dot);
  for (const wchar_t* extension : {L".chm", L".htm", L".html"}) {
    const std::wstring candidate = base + extension;
    if (GetFileAttributesW(candidate.c_str()) != INVALID_FILE_ATTRIBUTES) {
      help_file = PlumeHeap_DuplicateString(candidate.c_str());
      return;
    }
  }
  help_file = PlumeHeap_DuplicateString(L"");
}
