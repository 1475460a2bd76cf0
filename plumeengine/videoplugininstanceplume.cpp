/*
 * Carries one plug-in effect instance for the host: values, keyframes, window, presets, undo
 * steps, rendering and the saved record. The instance owns a private plug-in object, created from
 * the descriptor's, and most calls end in that object or in its parameters' curves. Callers speak
 * in time units while curves hold frame positions, so times pass through Frames and Units, which
 * depend on the plug-in's frame rate. A sorted summary merges the keys of the parameters into one
 * list of times; the index-based keyframe calls work on it, and it is rebuilt after curves change.
 * AttachToOwner supplies the project's rate and connects the undo hook.
 */
#include "plumeengine/videoplugininstanceplume.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <new>

#include "model/core/instancewindowlock.h"
#include "model/services/undorecorder.h"
#include "model/video/videocontext.h"
#include "plumeengine/cookedplume.h"
#include "plumeengine/plumeheap.h"
#include "plumeengine/plumeofxactions.h"
#include "plumeengine/plumeofxeffectprops.h"
#include "plumeengine/plumeparamcurve.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumepresets.h"
#include "plumeengine/plumeplugin.h"
#include "plumeengine/plumeprojectformat.h"
#include "plumeengine/videoeffectsmodelservice.h"
#include "plumeengine/videopluginlist.h"
#include "plumeengine/windowthreadcourier.h"

namespace {

// Timing used by ApplyFilter and ApplyTransition, whose arguments bring a position but neither a
// frame rate nor a duration.
constexpr double kUncookedFrameRate = 60.0;
constexpr int64_t kUncookedDuration = 10000000;
// The undo step of a plug-in's own edit bracket: the effect change of the Video FX window.
constexpr int kPlumeEditUndoOp = 1133;
constexpr int kPlumeEditNameChars = 128;
// The only flag bits that pass between a summary record and the caller's keyframe info;
// GetKeyframeInfo masks with them on the way out and SetKeyframeInfo on the way in.
constexpr uint32_t kKeyInfoBits = kVideoFxKeyInfoClass | kVideoFxKeyInfoSelected | kVideoFxKeyInfoMoved;
// Cleared in a record whenever SetKeyframeInfo writes it, and not taken over from the caller's
// flags.
constexpr uint32_t kKeyInfoBit3 = 0x8;

// Tells which member of a key holds its value: `ints` for these kinds, `values` for the others.
// GetParamKeyValue and SetParamKeyValue must agree on this, or one would read what the other did
// not write.
bool IsIntShape(int32_t kind) {
  return kind == kPlumeParamBoolean || kind == kPlumeParamChoice || kind == kPlumeParamInteger ||
         kind == kPlumeParamInteger2D || kind == kPlumeParamInteger3D;
}

// Length in bytes with the terminator counted, as the record stores it: with the two-byte wchar_t
// of Windows, a two-letter text gives (2 + 1) * 2 = 6, and an empty text gives 2. `text` must not
// be null.
uint32_t TextBytes(const wchar_t* text) { return static_cast<uint32_t>((wcslen(text) + 1) * sizeof(wchar_t)); }

// Hands on the image's own header and pixels together with a time; nothing is duplicated, so the
// image's memory has to stay valid until the render call that uses the frame has returned.
PlumeFrameImage FrameOf(const VideoFxImage& image, int64_t time) {
  PlumeFrameImage frame;
  frame.header = image.header;
  frame.pixels = image.pixels;
  frame.stride = image.stride;
  frame.extension = image.extension;
  frame.time = time;
  return frame;
}

// Run on the window's thread for an instance freed elsewhere with its window open.
void DisposeWindowAndFree(void* data) {
  // The plug-in belongs to this call alone: once the hand-over has succeeded, the instance's
  // destructor returns without deleting it. The window has to go first, since disposing of it is a
  // call on the object deleted right after.
  auto* plugin = static_cast<CPlumePlugIn*>(data);
  plugin->user_interface_open = 0;
  plugin->DisposeInteractWindow();
  delete plugin;
}

// Clears the caller's pointer to the instance, if it still names it; under
// the instance window lock.
void ClearShownBy(CVideoPluginInstance** shownBy, CVideoPluginInstance* instance) {
  if (shownBy == nullptr) return;
  InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(shownBy), nullptr, instance);
}

// The default entry and the files beside the module are the plug-in's own:
// the effect windows tell the user such a preset is neither saved over nor
// deleted (the name search ignores case, as the plug-in's does).
bool NamesPlugInPreset(CPlumePlugIn* plugin, const wchar_t* name) {
  if (wcscmp(name, kPlumeDefaultPresetName) == 0) return true;
  CPlumePresetList* list = plugin->PresetList();
  if (list == nullptr) return false;
  // Preset files may have come or gone since the list was last read, so the answer is taken from a
  // fresh scan.
  list->Rescan();
  const CPlumePreset* preset = list->Find(name);
  return preset != nullptr && preset->plugin_preset != 0;
}

}  // namespace

// Builds the id text from the prefix, the identifier and a closing brace; a null plug-in gives the
// same form with nothing between. Persist writes this text into the record.
HRESULT PlumeInstance_IdString(const CPlumePlugIn* plugin, wchar_t* buffer, int size) {
  if (buffer == nullptr || size <= 0) return E_INVALIDARG;
  const int written = _snwprintf(buffer, static_cast<size_t>(size), L"%ls%ls}", kPlumeIdPrefix,
                                 plugin != nullptr ? plugin->GetIdentifier() : L"");
  // _snwprintf writes no terminator when the text fills the buffer, so the last cell is set by
  // hand. A text longer than the buffer gives E_FAIL, with its cut beginning left in place.
  buffer[size - 1] = L'\0';
  return written < 0 ? E_FAIL : S_OK;
}

// ---- Life ----

CVideoPluginInstancePlume::CVideoPluginInstancePlume(const VideoPlugInDescriptor* d, HRESULT* hr) {
  *hr = S_OK;
  descriptor = d;
  CPlumePlugIn* source = d != nullptr ? d->PlumePlugIn() : nullptr;
  // Without a source the object still exists but has no plug-in, which is the state that the
  // plugin_ checks in the other methods answer for. The summary is not built on this path;
  // GetKeyframeCount builds it on first use.
  if (source == nullptr) {
    *hr = E_POINTER;
    return;
  }
  // The descriptor's plug-in serves only as the model. Values, curves and the window belong to the
  // new object, so two instances of one effect do not share parameters.
  plugin_ = CPlumePlugIn::CreateInstance(source, hr, false);
  // One of the two float layouts is enough for the flag.
  if (plugin_ != nullptr && (source->supported_pixel_depths & (kPlumeDepthFloat | kPlumeDepthFloatBGR)) != 0) {
    flags_ |= kVideoFxFlagFloatPixels;
  }
  if (plugin_ != nullptr && plugin_->render_thread_safety == kPlumeRenderFullySafe) flags_ |= kVideoFxFlagThreadSafe;
  // A null plug-in with a success code would look like a working instance to the caller, so it is
  // turned into a failure here.
  if (plugin_ == nullptr && SUCCEEDED(*hr)) *hr = E_OUTOFMEMORY;
  RebuildSummary();
}

// First makes a fresh plug-in through the other constructor, then carries over flags, timing,
// parameter values and curves. On failure the object is only good for deletion; CreateCopy does
// that.
CVideoPluginInstancePlume::CVideoPluginInstancePlume(const CVideoPluginInstancePlume& source, HRESULT* hr)
    : CVideoPluginInstancePlume(source.descriptor, hr) {
  if (FAILED(*hr) || plugin_ == nullptr || source.plugin_ == nullptr) return;
  // Replaces the flags that the first constructor worked out, which is why the float bit is added
  // again from the source's pixel depths on the next line.
  flags_ = source.flags_;
  if (source.plugin_->supported_pixel_depths & (kPlumeDepthFloat | kPlumeDepthFloatBGR)) flags_ |= kVideoFxFlagFloatPixels;
  plugin_->frame_rate = source.plugin_->frame_rate;
  plugin_->duration = source.plugin_->duration;
  // Parameters are paired by position. The smaller count bounds the loop and a pair of different
  // kinds is left at its fresh state, so a value is not read as another type.
  const int count = std::min(plugin_->ParameterCount(), source.plugin_->ParameterCount());
  for (int i = 0; i < count; ++i) {
    CPlumePlugInParameter* to = plugin_->ParameterAt(i);
    const CPlumePlugInParameter* from = source.plugin_->ParameterAt(i);
    if (to->kind != from->kind) continue;
    memcpy(to->int_value, from->int_value, sizeof(to->int_value));
    memcpy(to->double_value, from->double_value, sizeof(to->double_value));
    if (PlumeParamKind_IsText(from->kind)) PlumeHeap_ReplaceString(&to->text_value, from->text_value);
    // A new parameter's own animation has to go before the pointer is set, and a source without a
    // curve must leave the copy without one. The curve is cloned because both plug-ins change and
    // free their own.
    to->DeleteAnimation();
    if (from->curve != nullptr) {
      to->curve = from->curve->Clone();
      if (to->curve == nullptr) {
        *hr = E_OUTOFMEMORY;
        return;
      }
      to->animated = true;
    }
  }
  RebuildSummary();
}

CVideoPluginInstancePlume::~CVideoPluginInstancePlume() {
  // The plug-in may outlive this instance (its window is disposed of later on
  // its own thread) and may bracket edits as it goes: none reaches this
  // instance once it is gone.
  if (plugin_ != nullptr) {
    plugin_->edit_hook = nullptr;
    plugin_->edit_context = nullptr;
  }
  // Closes an undo step whose closing call has not come. With the hook already removed, no later
  // call from the plug-in could do it, and the project would keep an open step.
  EndParameterEdit();
  // True means that the plug-in has been handed to the window's thread, which will delete it;
  // touching plugin_ after this would race with that thread.
  if (LetGoOfShowingWindow()) return;
  DestroyUI();
  delete plugin_;
}

// Returns true only when the plug-in has been handed over. In the other cases, with no window
// open, on the window's own thread, or when the hand-over is refused, the destructor goes on to
// close the window and delete the plug-in itself.
bool CVideoPluginInstancePlume::LetGoOfShowingWindow() {
  // Under the lock the showing window reads the instance through: a read
  // it has begun ends before anything of the instance goes, and none
  // begins after (its slot is empty).
  InstanceWindowLock hold;
  ClearShownBy(shownBy_, this);
  shownBy_ = nullptr;
  // A window left open goes with the instance (an undo may free an instance
  // whose window is shown); freed on a worker, on the window's own thread.
  if (!ownWindow_ || plugin_ == nullptr || WindowThreadCourier_OnItsThread(courier_)) return false;
  return WindowThreadCourier_Hand(courier_, &DisposeWindowAndFree, plugin_);
}

CVideoPluginInstance* CVideoPluginInstancePlume::CreateCopy(HRESULT* result) const {
  HRESULT hr = S_OK;
  auto* copy = new (std::nothrow) CVideoPluginInstancePlume(*this, &hr);
  if (copy == nullptr) hr = E_OUTOFMEMORY;
  // A copy that failed half way is a complete object for the language, so deleting it runs the
  // destructor and frees the plug-in it may already have. The caller gets either a whole copy,
  // which it then owns, or null with the failure in `result`.
  if (FAILED(hr)) {
    delete copy;
    copy = nullptr;
  }
  if (result != nullptr) *result = hr;
  return copy;
}

BOOL CVideoPluginInstancePlume::RendersFieldsTwice() const {
  return plugin_ != nullptr && (plugin_->capabilities & kPlumeCapFieldRenderTwiceAlways) != 0 ? TRUE : FALSE;
}

// Answers 1 or 0, not an HRESULT. With a usable buffer and no name the buffer holds an empty
// string, so it can be shown either way; a name too long is cut.
int CVideoPluginInstancePlume::GetName(wchar_t* buffer, int size) const {
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = L'\0';
  if (plugin_ == nullptr || plugin_->GetName() == nullptr) return 0;
  lstrcpynW(buffer, plugin_->GetName(), size);
  return 1;
}

// The second kind is the plug-in's own window, counted only if the plug-in has an entry point for
// it.
int CVideoPluginInstancePlume::GetUIKindCount() { return plugin_ != nullptr && plugin_->hwnd_interact_entry ? 2 : 1; }

HRESULT CVideoPluginInstancePlume::CreateUI(HWND parent, int kind, LPARAM extra) {
  if (plugin_ == nullptr) return E_FAIL;
  if (kind != kPlumeUIKindOwnWindow) return E_NOTIMPL;
  // A second call while the window is open succeeds without doing anything: the new parent and the
  // new `extra` are ignored, and the pointer given first stays the one that will be cleared.
  if (ownWindow_) return S_OK;
  if (parent == nullptr) return E_INVALIDARG;
  // Set before the window is made, so that the plug-in already sees its interface as open while
  // creating it; a failure takes it back.
  plugin_->user_interface_open = 1;
  SIZE least{}, preferred{};
  const HRESULT hr = plugin_->CreateInteractWindow(parent, &least, &preferred);
  if (FAILED(hr)) {
    plugin_->user_interface_open = 0;
    return hr;
  }
  ownWindow_ = true;
  // Made on the thread that has just made the window. The destructor asks it whether it is running
  // on that thread, and if not, passes the plug-in through it.
  courier_ = WindowThreadCourier_Create();
  // `extra` is the address of the caller's pointer to this instance, or null. That variable must
  // outlive the window, because closing the window or freeing the instance writes null into it.
  shownBy_ = reinterpret_cast<CVideoPluginInstance**>(extra);
  minSize_ = least;
  preferredSize_ = preferred;
  return hr;
}

HRESULT CVideoPluginInstancePlume::DestroyUI() {
  // Makes the call harmless when no window is open, which the destructor counts on, as it calls
  // this without asking first.
  if (!ownWindow_ || plugin_ == nullptr) return S_OK;
  plugin_->user_interface_open = 0;
  ownWindow_ = false;
  ClearShownBy(shownBy_, this);
  shownBy_ = nullptr;
  WindowThreadCourier_Destroy(courier_);
  courier_ = nullptr;
  return plugin_->DisposeInteractWindow();
}

// Gives the least size the plug-in reported when CreateUI last succeeded, not the window's present
// size. GetUIAltSize does the same with the preferred size.
void CVideoPluginInstancePlume::GetUISize(int* width, int* height) {
  if (width) *width = minSize_.cx;
  if (height) *height = minSize_.cy;
}

void CVideoPluginInstancePlume::GetUIAltSize(int* width, int* height) {
  if (width) *width = preferredSize_.cx;
  if (height) *height = preferredSize_.cy;
}

HRESULT CVideoPluginInstancePlume::MoveUI(const RECT* rect) {
  if (!ownWindow_ || plugin_ == nullptr) return E_FAIL;
  if (rect == nullptr) return E_POINTER;
  return plugin_->MoveInteractWindow(*rect);
}

HRESULT CVideoPluginInstancePlume::ShowUI() {
  if (!ownWindow_ || plugin_ == nullptr) return E_FAIL;
  return plugin_->ShowInteractWindow();
}

// ---- Time ----

double CVideoPluginInstancePlume::Frames(int64_t time) const {
  return static_cast<double>(time) / kPlumeTimeUnitsPerSecond * (plugin_ != nullptr ? plugin_->frame_rate : 0.0);
}

// The inverse of Frames: at 30 frames per second, frame 45 becomes one and a half seconds in time
// units. The fraction of a unit is cut off, and a rate of zero gives 0 instead of a division by
// zero.
int64_t CVideoPluginInstancePlume::Units(double frames) const {
  const double rate = plugin_ != nullptr ? plugin_->frame_rate : 0.0;
  return rate != 0.0 ? static_cast<int64_t>(frames * kPlumeTimeUnitsPerSecond / rate) : 0;
}

// The hook a plug-in calls around its own edits; `context` is the instance set in AttachToOwner.
// Brackets may nest: begin, begin, end, end takes the depth through 1, 2, 1, 0, so the undo step
// opens at the first call and closes at the last. An end without a begin is ignored.
void CVideoPluginInstancePlume::ParameterEdit(void* context, bool begin) {
  auto* self = static_cast<CVideoPluginInstancePlume*>(context);
  if (!begin) {
    if (self->editDepth_ > 0 && --self->editDepth_ == 0) self->EndParameterEdit();
    return;
  }
  if (self->editDepth_++ > 0) return;
  QZPROJECT* project = self->ownerRef.GetProject();
  // The depth has already been counted, so the matching end still pairs up. With editProject_ left
  // null, that end only resets the depth and touches no undo step.
  if (project == nullptr) return;
  wchar_t name[kPlumeEditNameChars] = L"";
  self->GetName(name, kPlumeEditNameChars);
  // The step's name is its operation's text ("%s Change") around the effect's name.
  if (FAILED(UndoBegin(project, kPlumeEditUndoOp, name))) return;
  // The state has to be recorded before the plug-in changes anything. If that fails, the step just
  // opened is ended as cancelled, and the edit goes on without one.
  if (FAILED(self->ownerRef.RecordUndo(project))) {
    UndoEnd(project, TRUE);
    return;
  }
  self->editProject_ = project;
}

// Also called by the destructor at whatever depth was reached, hence the reset to zero. Clearing
// editProject_ at the end keeps a second call from ending the same step twice.
void CVideoPluginInstancePlume::EndParameterEdit() {
  editDepth_ = 0;
  if (editProject_ == nullptr) return;
  UndoMarkModified(editProject_);
  UndoEnd(editProject_, FALSE);
  editProject_ = nullptr;
}

HRESULT CVideoPluginInstancePlume::AttachToOwner(void* owner, int kind, int64_t length) {
  CVideoPluginInstance::AttachToOwner(owner, kind, length);
  if (plugin_ == nullptr) return 0;
  // From here on the plug-in's edit brackets reach this object by raw pointer; the destructor
  // takes both members back before the object goes.
  plugin_->edit_hook = &CVideoPluginInstancePlume::ParameterEdit;
  plugin_->edit_context = this;
  const double before = plugin_->frame_rate;
  if (QZPROJECT* project = ownerRef.GetProject()) {
    const double rate = Project_GetVideoFrameRate(project, Project_GetActiveVideoContext(project, FALSE));
    // A project without a usable rate leaves the plug-in's rate alone, since Frames and Units
    // would turn every time into 0 at a rate of zero.
    if (rate > 0.0) plugin_->frame_rate = rate;
    PlumeProjectFormat_Apply(plugin_, PlumeProjectFormat_Of(project));
  }
  plugin_->duration = ownerRef.GetDuration();
  // Keys placed at another rate are moved so that they keep their time, not their frame number.
  // With keys placed at 30 and a project at 60 the factor is 2: a key at frame 15 goes to frame
  // 30, half a second in both cases.
  if (keysPlacedAtRate_ > 0.0 && plugin_->frame_rate > 0.0 && plugin_->frame_rate != keysPlacedAtRate_) {
    const double factor = plugin_->frame_rate / keysPlacedAtRate_;
    for (CPlumePlugInParameter* param : plugin_->parameters)
      if (param->curve != nullptr) param->curve->ScaleKeyTimes(factor);
    RebuildSummary();
  }
  // The scaling must happen once; left in place, this value would make a later attach at another
  // rate scale the keys again from the wrong base.
  keysPlacedAtRate_ = 0.0;
  // The summary's times are units of the keys' frames: at another rate they are placed again.
  if (plugin_->frame_rate != before) RebuildSummary();
  return 0;
}

HRESULT CVideoPluginInstancePlume::SetTimeContext(int64_t duration, const VideoFxFormat* format) {
  if (plugin_ == nullptr) return E_UNEXPECTED;
  // A missing format or a rate that is not positive keeps the present rate, while the duration is
  // taken in both cases.
  if (format != nullptr && format->frameRate > 0.0) plugin_->frame_rate = format->frameRate;
  plugin_->duration = duration;
  return S_OK;
}

// Describes the project's picture to the plug-in through its property set; size and extent get the
// same numbers. A missing format or property set counts as success and changes nothing. The rate
// written here is the property only, not the plug-in's frame_rate, which Frames and Units use.
HRESULT CVideoPluginInstancePlume::SetVideoFormat(const VideoFxFormat* format) {
  if (plugin_ == nullptr) return E_UNEXPECTED;
  if (format == nullptr || plugin_->property_set == nullptr) return S_OK;
  CPlumePropertySetEffectDescriptor* props = plugin_->property_set;
  props->project_size[0] = props->project_extent[0] = format->width;
  props->project_size[1] = props->project_extent[1] = format->height;
  props->frame_rate = format->frameRate;
  props->pixel_aspect_ratio = format->pixelAspect;
  return S_OK;
}

HRESULT CVideoPluginInstancePlume::SetRenderDuration(int64_t duration, LPARAM, LPARAM) {
  if (plugin_ == nullptr) return E_UNEXPECTED;
  plugin_->duration = duration;
  return S_OK;
}

HRESULT CVideoPluginInstancePlume::InvokeHelp(LPARAM) { return PlumeActions_InvokeHelp(plugin_); }

int CVideoPluginInstancePlume::GetHelpContextId() { return plugin_ != nullptr ? plugin_->help_context_id : 0; }

HRESULT CVideoPluginInstancePlume::GetHelpFile(wchar_t* buffer, int size) {
  if (buffer == nullptr || size <= 0) return E_INVALIDARG;
  lstrcpynW(buffer, plugin_ != nullptr && plugin_->GetHelpFile() != nullptr ? plugin_->GetHelpFile() : L"", size);
  return S_OK;
}

int CVideoPluginInstancePlume::GetHelpDirectory(wchar_t* buffer, int size) {
  return plugin_ != nullptr && SUCCEEDED(plugin_->GetResourceFolder(buffer, size)) ? 1 : 0;
}

// ---- Presets: the default entry, then the descriptor's preset files ----

HRESULT CVideoPluginInstancePlume::LoadPreset(const wchar_t* name) {
  if (plugin_ == nullptr) return E_UNEXPECTED;
  if (name == nullptr) return E_POINTER;
  // The default entry has no file: each parameter is reset in place and marked as changed, and the
  // plug-in is told once after the loop, when all the values fit together. Other names are loaded
  // by the plug-in from its preset list.
  if (wcscmp(name, kPlumeDefaultPresetName) == 0) {
    for (CPlumePlugInParameter* param : plugin_->parameters) {
      param->ResetToDefault();
      param->flags |= kPlumeParamValueChanged;
    }
    PlumeActions_NotifyAllChanged(plugin_);
  } else {
    const HRESULT hr = plugin_->LoadPreset(name);
    if (FAILED(hr)) return hr;
    RebuildSummary();
  }
  // Kept only after a successful load, so a failed one leaves the former name. Persist writes this
  // name into the record.
  lstrcpynW(presetName, name, kVideoFxPresetNameChars);
  return S_OK;
}

HRESULT CVideoPluginInstancePlume::SavePreset(const wchar_t* name) {
  if (plugin_ == nullptr) return E_UNEXPECTED;
  if (name == nullptr) return E_POINTER;
  // Refused before anything is written. The same test guards DeletePreset, so the default entry
  // and the plug-in's own files can be neither replaced nor removed under their names.
  if (NamesPlugInPreset(plugin_, name)) return E_ACCESSDENIED;
  return plugin_->SavePreset(name);
}

HRESULT CVideoPluginInstancePlume::DeletePreset(const wchar_t* name) {
  if (plugin_ == nullptr) return E_UNEXPECTED;
  if (name == nullptr) return E_POINTER;
  if (NamesPlugInPreset(plugin_, name)) return E_ACCESSDENIED;
  return plugin_->DeletePreset(name);
}

int CVideoPluginInstancePlume::GetPresetCount() {
  return 1 + (plugin_ != nullptr ? plugin_->GetPresetCount() : 0);
}

HRESULT CVideoPluginInstancePlume::GetPresetName(int index, wchar_t* buffer, int size) {
  if (buffer == nullptr || size <= 0) return E_INVALIDARG;
  // Index 0 is the default entry and files follow it, so index 1 is the list's item 0.
  // GetPresetCount adds one and IsPluginPreset subtracts one for the same reason.
  if (index == 0) {
    lstrcpynW(buffer, kPlumeDefaultPresetName, size);
    return S_OK;
  }
  CPlumePresetList* list = plugin_ != nullptr ? plugin_->PresetList() : nullptr;
  const CPlumePreset* preset = list != nullptr ? list->At(index - 1) : nullptr;
  if (preset == nullptr) return E_FAIL;
  lstrcpynW(buffer, preset->name, size);
  return S_OK;
}

BOOL CVideoPluginInstancePlume::IsPluginPreset(int index) {
  if (index == 0) return TRUE;
  CPlumePresetList* list = plugin_ != nullptr ? plugin_->PresetList() : nullptr;
  const CPlumePreset* preset = list != nullptr ? list->At(index - 1) : nullptr;
  return preset != nullptr && preset->plugin_preset != 0 ? TRUE : FALSE;
}

// ---- The keyframe summary ----

void CVideoPluginInstancePlume::RebuildSummary() {
  // Gathers the key times of all parameters into one sorted list without repeats, after a first
  // record for time 0 that is there even without keys. At 30 frames per second, one parameter with
  // keys at frames 0 and 30 and another at 30 and 60 give three records: 0, 1 and 2 seconds. The
  // values and flags of earlier records are lost.
  summary_.clear();
  summary_.push_back({kPlumeKeyframeRecordBytes, 0, 0, 0, 0, 0, 0});
  if (plugin_ == nullptr) return;
  for (const CPlumePlugInParameter* param : plugin_->parameters) {
    if (param->curve == nullptr) continue;
    for (int k = 0; k < param->curve->KeyCount(); ++k) {
      const int64_t time = Units(param->curve->GetKeyTime(k));
      // Finds the first record that is not earlier. An equal time means that another parameter
      // already has a key there; otherwise inserting before it keeps the order on which
      // MoveKeyframe's search depends.
      auto at = std::find_if(summary_.begin(), summary_.end(), [&](const PlumeKeyframeSummary& r) { return r.time >= time; });
      if (at != summary_.end() && at->time == time) continue;
      summary_.insert(at, {kPlumeKeyframeRecordBytes, 0, time, 0, 0, 0, 0});
    }
  }
}

int CVideoPluginInstancePlume::GetKeyframeCount() {
  // A built summary has at least the record for time 0, so an empty one means that it has not been
  // built yet.
  if (summary_.empty()) RebuildSummary();
  return static_cast<int>(summary_.size());
}

int64_t CVideoPluginInstancePlume::GetKeyframeTime(int index) {
  if (index < 0 || index >= GetKeyframeCount()) return 0;
  return summary_[static_cast<size_t>(index)].time;
}

HRESULT CVideoPluginInstancePlume::GetKeyframeInfo(VideoFxKeyframeInfo* info, int index) {
  if (info == nullptr) return E_POINTER;
  if (index < 0 || index >= GetKeyframeCount()) return E_FAIL;
  const PlumeKeyframeSummary& r = summary_[static_cast<size_t>(index)];
  *info = {r.time, r.value_a, r.value_b, 0, r.flags & kKeyInfoBits};
  return S_OK;
}

// Moves or copies, in each parameter, the key that lies at frame `from`, and marks that
// parameter's keys as changed. Parameters without a key there are passed over. The result is the
// number of parameters touched, so 0 tells the caller that the record had no keys behind it. The
// summary is left to the caller.
int CVideoPluginInstancePlume::ForEachKeyAt(double from, double to, bool copy) {
  int done = 0;
  if (plugin_ == nullptr) return 0;
  for (CPlumePlugInParameter* param : plugin_->parameters) {
    int index = 0;
    if (param->curve == nullptr || param->curve->FindKey(from, 0, &index) != S_OK) continue;
    if (copy) {
      param->curve->CopyKeyTo(index, to);
    } else {
      param->curve->MoveKey(index, to);
    }
    param->flags |= kPlumeParamKeysChanged;
    ++done;
  }
  return done;
}

HRESULT CVideoPluginInstancePlume::SetKeyframeInfo(const VideoFxKeyframeInfo* info, int index) {
  if (info == nullptr) return E_POINTER;
  if (index < 0 || index >= GetKeyframeCount()) return E_FAIL;
  PlumeKeyframeSummary& r = summary_[static_cast<size_t>(index)];
  // The curves must be changed while the record still holds the old time, since that time is what
  // finds the keys.
  if (info->time != r.time) ForEachKeyAt(Frames(r.time), Frames(info->time), false);
  r.time = info->time;
  r.value_a = info->valueA;
  r.value_b = info->valueB;
  // Takes the shared bits from the caller, clears bit 3 and leaves the record's remaining bits as
  // they were.
  r.flags = (r.flags & ~(kKeyInfoBits | kKeyInfoBit3)) | (info->flags & kKeyInfoBits);
  return 0;
}

HRESULT CVideoPluginInstancePlume::InsertKeyframe(int64_t time) {
  if (plugin_ == nullptr) return E_UNEXPECTED;
  if (time < 0) return E_INVALIDARG;
  plugin_->current_time = time;
  plugin_->ApplyAnimationAt(time);  // the values there, which the new keys hold
  for (CPlumePlugInParameter* param : plugin_->parameters) {
    // The same test as in Animated: hidden parameters and those that cannot animate get no key.
    // The others all get one, including those that had no animation so far.
    if ((param->flags & kPlumeParamSecret) != 0 || (param->flags & kPlumeParamAnimates) == 0) continue;
    param->SetKeyAtTime(time);
    param->flags |= kPlumeParamKeysChanged;
  }
  RebuildSummary();
  return S_OK;
}

int CVideoPluginInstancePlume::CopyKeyframe(int sourceIndex, int64_t time, BOOL) {
  if (sourceIndex < 0 || sourceIndex >= GetKeyframeCount()) return 0;
  const int done = ForEachKeyAt(Frames(summary_[static_cast<size_t>(sourceIndex)].time), Frames(time), true);
  if (done > 0) RebuildSummary();
  return done > 0;
}

int CVideoPluginInstancePlume::MoveKeyframe(int64_t, int index, int64_t newTime, int64_t) {
  if (index < 0 || index >= GetKeyframeCount()) return index;
  // Nothing was found at the old time, as for the time 0 record when no parameter has a key there;
  // the index then still holds, because the summary has not changed.
  if (ForEachKeyAt(Frames(summary_[static_cast<size_t>(index)].time), Frames(newTime), false) == 0) return index;
  RebuildSummary();
  // The rebuilt list may have put the key elsewhere. With records at 0, 1 and 2 seconds, moving
  // index 1 to 3 seconds leaves 0, 2 and 3, so the new index is 2.
  for (size_t i = 0; i < summary_.size(); ++i) {
    if (summary_[i].time >= newTime) return static_cast<int>(i);
  }
  return static_cast<int>(summary_.size());
}

int CVideoPluginInstancePlume::GetKeyframeCurve(int index) {
  if (index < 0 || index >= GetKeyframeCount() || plugin_ == nullptr) return 0;
  const double at = Frames(summary_[static_cast<size_t>(index)].time);
  // Parameters may have different interpolations at one time; the first one with a key there
  // answers for the record. A record without keys gives 0, the same number as a hold key.
  for (CPlumePlugInParameter* param : plugin_->parameters) {
    int key = 0;
    if (param->curve != nullptr && param->curve->FindKey(at, 0, &key) == S_OK)
      return CallerInterpolationOf(param->curve->GetKeyInterpolation(key));
  }
  return 0;
}

HRESULT CVideoPluginInstancePlume::SetKeyframeCurve(int index, int curve) {
  if (index < 0 || index >= GetKeyframeCount() || plugin_ == nullptr) return E_FAIL;
  const double at = Frames(summary_[static_cast<size_t>(index)].time);
  // Unlike the reading side, this changes the key of every parameter that has one at this time. It
  // succeeds also when none has.
  for (CPlumePlugInParameter* param : plugin_->parameters) {
    int key = 0;
    if (param->curve == nullptr || param->curve->FindKey(at, 0, &key) != S_OK) continue;
    param->curve->SetKeyInterpolation(key, KeyInterpolationOf(curve));
    param->flags |= kPlumeParamKeysChanged;
  }
  return S_OK;
}

int CVideoPluginInstancePlume::DeleteKeyframe(int index) {
  if (index < 0 || index >= GetKeyframeCount() || plugin_ == nullptr) return 0;
  const double at = Frames(summary_[static_cast<size_t>(index)].time);
  int done = 0;
  for (CPlumePlugInParameter* param : plugin_->parameters) {
    if (param->curve != nullptr && param->curve->DeleteKeyAt(at) == S_OK) ++done;
  }
  // The record disappears because its keys are gone, not by being erased here. The one for time 0
  // comes back with each rebuild.
  if (done > 0) RebuildSummary();
  return done > 0;
}

// ---- Parameters as scripting and the effect windows see them ----

CPlumePlugInParameter* CVideoPluginInstancePlume::Animated(int param) const {
  // Turns the number used by scripts and effect windows into a parameter. Only visible parameters
  // that can animate are counted: in a list of hidden, A, fixed, B, number 0 is A and 1 is B. It
  // is therefore not an index into `parameters`. A number past the end gives null, which is what
  // ends the loop in GetAnimatedParamCount.
  if (plugin_ == nullptr || param < 0) return nullptr;
  int n = 0;
  for (CPlumePlugInParameter* p : plugin_->parameters) {
    if ((p->flags & kPlumeParamSecret) != 0 || (p->flags & kPlumeParamAnimates) == 0) continue;
    if (n++ == param) return p;
  }
  return nullptr;
}

int CVideoPluginInstancePlume::GetAnimatedParamCount() {
  int n = 0;
  while (Animated(n) != nullptr) ++n;
  return n;
}

// The caller's numbers 1 to 5 are the key's own; 6 and 7 stand for manual and split, and anything
// else, 0 included, becomes hold. CallerInterpolationOf goes the other way and must be changed
// together with this, or a value read and written back would change.
int32_t CVideoPluginInstancePlume::KeyInterpolationOf(int caller) {
  if (caller >= 1 && caller <= 5) return caller;
  if (caller == 6) return kPlumeKeyManual;
  if (caller == 7) return kPlumeKeySplit;
  return kPlumeKeyHold;
}

int CVideoPluginInstancePlume::CallerInterpolationOf(int32_t key) {
  if (key >= 1 && key <= 5) return key;
  if (key == kPlumeKeyManual) return 6;
  if (key == kPlumeKeySplit) return 7;
  return 0;
}

int CVideoPluginInstancePlume::ScriptTypeOf(int32_t kind) {
  // Indexed by the parameter kind, so its order follows the kind constants and it needs an entry
  // for each up to kPlumeParamCustom. Kind 4 gives 10, for instance; kinds outside the range give
  // 0.
  static const int kTypes[] = {0, 0, 0, 0, 10, 11, 8, 9, 2, 3, 4, 5, 6, 7, 1, 12};
  return kind >= 0 && kind <= kPlumeParamCustom ? kTypes[kind] : 0;
}

HRESULT CVideoPluginInstancePlume::SetParamsFromTime(int64_t time) {
  if (plugin_ == nullptr) return E_UNEXPECTED;
  plugin_->current_time = time;
  // The plug-in is told only when applying the animation reports something, so stepping through
  // time without animation sends no notices.
  if (plugin_->ApplyAnimationAt(time) > 0) PlumeActions_NotifyAllChanged(plugin_);
  return S_OK;
}

HRESULT CVideoPluginInstancePlume::GetParamInfo(int param, int* keyCount, int* type, wchar_t* name, int nameSize,
                                                wchar_t* label, int labelSize) {
  CPlumePlugInParameter* p = Animated(param);
  if (p == nullptr) return E_FAIL;
  if (keyCount != nullptr) *keyCount = p->curve != nullptr ? p->curve->KeyCount() : 0;
  if (type != nullptr) *type = ScriptTypeOf(p->kind);
  if (name != nullptr && nameSize > 0) lstrcpynW(name, p->name != nullptr ? p->name : L"", nameSize);
  if (label != nullptr && labelSize > 0) lstrcpynW(label, p->label != nullptr ? p->label : L"", labelSize);
  RebuildSummary();
  return 0;
}

namespace {
// Writes pairs of minimum and maximum, one pair per component: a parameter with two components
// fills out[0] to out[3], so the caller's array needs twice as many places as components. Kinds
// without a range leave the array untouched and still give success, so the caller should look at
// the type first.
HRESULT Range(const CPlumePlugInParameter* p, double* out, bool display) {
  if (p == nullptr || out == nullptr) return E_FAIL;
  const int n = PlumeParamKind_Components(p->kind);
  if (p->kind == kPlumeParamChoice) {
    out[0] = 0;
    out[1] = static_cast<double>(p->options.size());
  } else if (p->kind == kPlumeParamInteger || p->kind == kPlumeParamInteger2D || p->kind == kPlumeParamInteger3D) {
    for (int c = 0; c < n; ++c) {
      out[2 * c] = display ? p->int_display_min[c] : p->int_min[c];
      out[2 * c + 1] = display ? p->int_display_max[c] : p->int_max[c];
    }
  } else if (PlumeParamKind_IsDouble(p->kind)) {
    for (int c = 0; c < n; ++c) {
      out[2 * c] = display ? p->double_display_min[c] : p->double_min[c];
      out[2 * c + 1] = display ? p->double_display_max[c] : p->double_max[c];
    }
  }
  return 0;
}
}  // namespace

HRESULT CVideoPluginInstancePlume::GetParamRange(int param, double* minMax) { return Range(Animated(param), minMax, false); }
HRESULT CVideoPluginInstancePlume::GetParamDisplayRange(int param, double* minMax) {
  return Range(Animated(param), minMax, true);
}

HRESULT CVideoPluginInstancePlume::GetParamChoiceText(int param, int choice, wchar_t* buffer, int size) {
  CPlumePlugInParameter* p = Animated(param);
  if (p == nullptr || p->kind != kPlumeParamChoice || buffer == nullptr || size <= 0) return E_FAIL;
  // A choice outside the list gives an empty text and success, not a failure.
  const bool inside = choice >= 0 && static_cast<size_t>(choice) < p->options.size();
  lstrcpynW(buffer, inside && p->options[static_cast<size_t>(choice)].text ? p->options[static_cast<size_t>(choice)].text : L"", size);
  return S_OK;
}

HRESULT CVideoPluginInstancePlume::GetParamKeyInfo(int param, int key, int64_t* time, int* interpolation) {
  CPlumePlugInParameter* p = Animated(param);
  if (p == nullptr || p->curve == nullptr || key < 0 || key >= p->curve->KeyCount()) return E_FAIL;
  if (time != nullptr) *time = Units(p->curve->GetKeyTime(key));
  if (interpolation != nullptr) *interpolation = CallerInterpolationOf(p->curve->GetKeyInterpolation(key));
  return S_OK;
}

HRESULT CVideoPluginInstancePlume::GetParamKeyValue(int param, int key, double* values) {
  CPlumePlugInParameter* p = Animated(param);
  if (p == nullptr || p->curve == nullptr || key < 0 || key >= p->curve->KeyCount() || values == nullptr) return E_FAIL;
  const PlumeParamKey* k = p->curve->KeyAt(key);
  const int n = PlumeParamKind_Components(p->kind);
  // Writes one double per component, so `values` must have room for as many as the kind has;
  // integer kinds are converted.
  for (int c = 0; c < n; ++c) values[c] = IsIntShape(p->kind) ? k->ints[c] : k->values[c];
  return S_OK;
}

HRESULT CVideoPluginInstancePlume::GetParamKeyTangents(int param, int key, int dimension, int64_t* inTime,
                                                       double* inValue, int64_t* outTime, double* outValue) {
  CPlumePlugInParameter* p = Animated(param);
  if (p == nullptr || p->curve == nullptr || key < 0 || key >= p->curve->KeyCount() || !PlumeParamKind_IsDouble(p->kind) ||
      dimension < 0 || dimension >= PlumeParamKind_Components(p->kind)) {
    return E_FAIL;
  }
  // Handles are stored as a frame position and a value for each component. Only the position needs
  // converting; both are given as they stand in the key, not as a distance from it.
  const PlumeParamKey* k = p->curve->KeyAt(key);
  if (inTime != nullptr) *inTime = Units(k->in_time[dimension]);
  if (inValue != nullptr) *inValue = k->in_value[dimension];
  if (outTime != nullptr) *outTime = Units(k->out_time[dimension]);
  if (outValue != nullptr) *outValue = k->out_value[dimension];
  return S_OK;
}

HRESULT CVideoPluginInstancePlume::SetParamKeyValue(int param, int key, int64_t a, int64_t b, double c, double d) {
  CPlumePlugInParameter* p = Animated(param);
  if (p == nullptr || p->curve == nullptr || key < 0 || key >= p->curve->KeyCount()) return E_FAIL;
  PlumeParamKey* k = p->curve->KeyAt(key);
  // Integers arrive packed in the 64-bit arguments: a = 0x0000000200000005 gives 5 for the first
  // component and 2 for the second, and the third is the low half of `b`. `c` and `d` are not used
  // here.
  if (IsIntShape(p->kind)) {
    k->ints[0] = static_cast<int32_t>(a & 0xFFFFFFFF);
    k->ints[1] = static_cast<int32_t>(a >> 32);
    k->ints[2] = static_cast<int32_t>(b & 0xFFFFFFFF);
  } else {
    // For the other kinds `a` and `b` carry the bit patterns of doubles, so they are copied byte
    // by byte; a cast would convert the integer's number instead.
    double ab[2];
    memcpy(&ab[0], &a, sizeof(double));
    memcpy(&ab[1], &b, sizeof(double));
    const double values[4] = {ab[0], ab[1], c, d};
    const int n = PlumeParamKind_Components(p->kind);
    for (int i = 0; i < n; ++i) {
      if (PlumeParamKind_IsDouble(p->kind)) {
        // The handles move with the value, which keeps the curve's shape around the key: going
        // from 3 to 5 takes an incoming handle at 2 to 4. The difference must be taken before the
        // key's value is overwritten.
        const double moved = values[i] - k->values[i];
        k->in_value[i] += moved;
        k->out_value[i] += moved;
      }
      k->values[i] = values[i];
    }
  }
  p->flags |= kPlumeParamKeysChanged;
  return S_OK;
}

HRESULT CVideoPluginInstancePlume::SetParamKeyInterpolation(int param, int key, int interpolation) {
  CPlumePlugInParameter* p = Animated(param);
  if (p == nullptr || p->curve == nullptr || key < 0 || key >= p->curve->KeyCount()) return E_FAIL;
  p->curve->SetKeyInterpolation(key, KeyInterpolationOf(interpolation));
  return S_OK;
}

HRESULT CVideoPluginInstancePlume::MoveParamKey(int param, int64_t from, int64_t to) {
  CPlumePlugInParameter* p = Animated(param);
  int index = 0;
  // Keys are addressed by time here, not by index, and a key has to be found at `from`; otherwise
  // nothing changes.
  if (p == nullptr || p->curve == nullptr || p->curve->FindKey(Frames(from), 0, &index) != S_OK) return E_FAIL;
  const HRESULT hr = p->curve->MoveKey(index, Frames(to));
  RebuildSummary();
  return hr;
}

HRESULT CVideoPluginInstancePlume::CopyParamKey(int param, int64_t from, int64_t to) {
  CPlumePlugInParameter* p = Animated(param);
  int index = 0;
  if (p == nullptr || p->curve == nullptr || p->curve->FindKey(Frames(from), 0, &index) != S_OK) return E_FAIL;
  const HRESULT hr = p->curve->CopyKeyTo(index, Frames(to));
  RebuildSummary();
  return hr;
}

HRESULT CVideoPluginInstancePlume::SetParamKeyTangent(int param, int key, int dimension, int side, int64_t time,
                                                      double value) {
  CPlumePlugInParameter* p = Animated(param);
  if (p == nullptr || p->curve == nullptr || key < 0 || key >= p->curve->KeyCount()) return E_FAIL;
  // Any side other than the incoming one is taken as the outgoing one. The time is a position on
  // the timeline in units, turned into frames for the curve.
  p->curve->SetKeyHandle(key, side == kPlumeHandleIn ? kPlumeHandleIn : kPlumeHandleOut, dimension, Frames(time), value);
  return S_OK;
}

HRESULT CVideoPluginInstancePlume::DeleteParamKey(int param, int64_t time) {
  CPlumePlugInParameter* p = Animated(param);
  int index = 0;
  if (p == nullptr || p->curve == nullptr || p->curve->FindKey(Frames(time), 0, &index) != S_OK) return E_FAIL;
  p->curve->DeleteKey(index);
  RebuildSummary();
  return S_OK;
}

HRESULT CVideoPluginInstancePlume::ClearParamKeys(int param) {
  CPlumePlugInParameter* p = Animated(param);
  if (p == nullptr) return E_FAIL;
  p->DeleteAnimation();
  RebuildSummary();
  return S_OK;
}

HRESULT CVideoPluginInstancePlume::KeyParamAtTime(int param, int64_t time) {
  CPlumePlugInParameter* p = Animated(param);
  if (p == nullptr) return E_FAIL;
  // Unlike InsertKeyframe, this does not apply the animation at `time` first, so the key is made
  // from the parameter as it stands.
  p->SetKeyAtTime(time);
  RebuildSummary();
  return S_OK;
}

HRESULT CVideoPluginInstancePlume::KeyParamByNameAtTime(const wchar_t* name, int64_t time) {
  // Looks in the plug-in's parameters by name, so it is not bound to the numbering of Animated,
  // which leaves out hidden and fixed ones.
  CPlumePlugInParameter* p = plugin_ != nullptr ? plugin_->FindParameter(name) : nullptr;
  if (p == nullptr) return E_FAIL;
  p->SetKeyAtTime(time);
  RebuildSummary();
  return S_OK;
}

HRESULT CVideoPluginInstancePlume::PersistParamKey(int param, int key, IStream* stream) {
  return PlumeParamCurve::WriteClipboardKey(Animated(param), key, stream);
}

HRESULT CVideoPluginInstancePlume::LoadParamKey(int64_t time, IStream* stream) {
  if (plugin_ == nullptr) return E_UNEXPECTED;
  const HRESULT hr = PlumeParamCurve::ReadClipboardKey(plugin_, Frames(time), stream);
  RebuildSummary();
  return hr;
}

// ---- Rendering without a cooked state ----

HRESULT CVideoPluginInstancePlume::ApplyFilter(const VideoFxImage& destination, const VideoFxImage& source,
                                               double position, const DWORD*) {
  if (plugin_ == nullptr) return E_UNEXPECTED;
  plugin_->frame_rate = kUncookedFrameRate;
  plugin_->duration = kUncookedDuration;
  const int64_t time = static_cast<int64_t>(position * kPlumeTimeUnitsPerSecond);
  const PlumeFrameImage out = FrameOf(destination, time);
  const PlumeFrameImage in = FrameOf(source, time);
  // A source without a header means that there is no input picture, and the plug-in is given null
  // instead of an empty frame.
  return PlumeActions_RenderFilter(plugin_, out, source.header != nullptr ? &in : nullptr, kPlumeFieldModeProgressive, 0, 1);
}

HRESULT CVideoPluginInstancePlume::ApplyTransition(const VideoFxImage& destination, const VideoFxImage& from,
                                                   const VideoFxImage& to, double position, const DWORD*) {
  if (plugin_ == nullptr) return E_UNEXPECTED;
  plugin_->frame_rate = kUncookedFrameRate;
  plugin_->duration = kUncookedDuration;
  const int64_t time = static_cast<int64_t>(position * kPlumeTimeUnitsPerSecond);
  // The position is used twice: as the time of all three frames and, unchanged, as the progress of
  // the transition.
  return PlumeActions_RenderTransition(plugin_, FrameOf(destination, time), FrameOf(from, time), FrameOf(to, time),
                                       kPlumeFieldModeProgressive, 0, 1, position);
}

HRESULT CVideoPluginInstancePlume::CreateCooked(CVideoPluginCookedInfo** cooked, BOOL privateCopy, int64_t time,
                                                int64_t start, int64_t length, double frameRate) {
  return VideoPluginCookedPlume_Create(*this, plugin_, privateCopy, time, start, length, frameRate, cooked);
}

// ---- The record ----

HRESULT CVideoPluginInstancePlume::Persist(IStream* stream, DWORD) {
  if (stream == nullptr) return E_POINTER;
  if (plugin_ == nullptr) return E_UNEXPECTED;
  wchar_t id[kVideoPlugInIdChars] = {};
  PlumeInstance_IdString(plugin_, id, kVideoPlugInIdChars);
  uint32_t major = 0, minor = 0;
  plugin_->GetVersion(&major, &minor);
  unsigned char header[kPlumeInstanceRecordSize] = {};
  // The record starts with its size in 4 bytes and a GUID in 16, so these words begin at offset
  // 20; seven of them end at 48, which the record size must cover. The last two are the byte
  // lengths of the texts that follow, terminators included, and tell a reader where each ends.
  // Their order is part of the file format.
  const uint32_t words[] = {
      static_cast<uint32_t>(descriptor != nullptr ? descriptor->GetKind() : 0), major, minor, flags_,
      static_cast<uint32_t>(reservedWord), TextBytes(id), TextBytes(presetName)};
  const uint32_t size = kPlumeInstanceRecordSize;
  memcpy(header, &size, 4);
  memcpy(header + 4, &kPlumeInstanceRecordGuid, sizeof(GUID));
  memcpy(header + 20, words, sizeof(words));
  // Header, id, preset name and then the plug-in's state: the order in which the lengths in the
  // header make sense.
  HRESULT hr = PlumeStream_Write(stream, header, sizeof(header));
  if (hr == S_OK) hr = PlumeStream_Write(stream, id, TextBytes(id));
  if (hr == S_OK) hr = PlumeStream_Write(stream, presetName, TextBytes(presetName));
  if (FAILED(hr)) return hr;
  return plugin_->WriteState(stream);
}

HRESULT CVideoPluginInstancePlume::ReadState(IStream* stream) {
  if (plugin_ == nullptr) return E_UNEXPECTED;
  // Reads only the plug-in's state, so the stream must already stand behind the header and the two
  // texts that Persist writes before it. The summary is rebuilt before the plug-in is told, so a
  // call back into the instance finds the new keys.
  const HRESULT hr = plugin_->ReadState(stream);
  if (SUCCEEDED(hr)) {
    RebuildSummary();
    PlumeActions_NotifyAllChanged(plugin_);
  }
  return hr;
}
