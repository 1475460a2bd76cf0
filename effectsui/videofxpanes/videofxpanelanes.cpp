// The parameter keyframe lanes of a pane's control: the parameters and
// keyframes sent for each plug-in, the keyframe edits the control asks for
// (each inside the keyframe edit bracket, one undo step), the shown time, and
// copying keyframes through the clipboard under the plug-in's own format.
#include <algorithm>
#include <cstring>
#include <vector>

#include "effectsui/videofxpanes/videofxpanehost.h"
#include "effectsui/videofxpanes/videofxuipane.h"
#include "framework/appprefs.h"
#include "model/core/project.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "plumeengine/videopluginlist.h"
#include "timeline/view/layout/timerulertext.h"

namespace {

constexpr uint32_t kProjectChangeEvents = 0x8;
constexpr uint32_t kVideoFxPaneLanesRefreshParameterTime = 0x10000;
constexpr uint32_t kRefreshKeyframes = 0x40000;
constexpr int kMaxInterpolation = 7;
constexpr int kMaxRange = 8;  // minimum and maximum of up to four components

// Number of values a key of this type holds. An unknown type gives 0, which makes the value and
// range loops do nothing.
int Components(int32_t type) {
  switch (type) {
    case kVfxParamInteger:
    case kVfxParamDouble:
    case kVfxParamBoolean:
    case kVfxParamChoice: return 1;
    case kVfxParamInteger2D:
    case kVfxParamDouble2D: return 2;
    case kVfxParamInteger3D:
    case kVfxParamDouble3D:
    case kVfxParamRGB: return 3;
    case kVfxParamRGBA: return 4;
    default: return 0;
  }
}
// Booleans and choices travel as whole numbers. The RGB and RGBA types belong to neither this
// group nor the double group, which decides how their values, ranges and tangents are handled
// below.
bool IsIntType(int32_t t) {
  return t == kVfxParamInteger || t == kVfxParamInteger2D || t == kVfxParamInteger3D || t == kVfxParamBoolean ||
         t == kVfxParamChoice;
}
bool IsDoubleType(int32_t t) { return t == kVfxParamDouble || t == kVfxParamDouble2D || t == kVfxParamDouble3D; }

// Codes outside 1 to 7 become 0. Used in both directions: for keys sent to the control and for
// codes the control sets.
int MapInterpolation(int code) { return code >= 1 && code <= kMaxInterpolation ? code : 0; }

// Zeroed, so fields that are not filled for a given type, such as the tangents of an integer key,
// reach the control as 0.
template <typename T>
T* VideoFxPaneLanesTaskArray(int count) {
  void* block = CoTaskMemAlloc(sizeof(T) * static_cast<size_t>(std::max(1, count)));
  if (block) memset(block, 0, sizeof(T) * static_cast<size_t>(std::max(1, count)));
  return static_cast<T*>(block);
}

// The plug-ins' times are times in their effect (a keyframe's place, a
// length): the project's time format without the ruler's offset.
QZTIMESETTINGS VideoFxPaneLanesTimeFormat(const VideoFxUIPane* pane) {
  QZPROJECT* project = pane ? VideoFxOwner_Project(pane->owner) : nullptr;
  // Without a pane or project the user's default time format is used, so times can still be
  // formatted and parsed after Detach.
  return TimeFormat_ForLength(project ? project->time : g_appPrefs.defaultTime);
}

}  // namespace

// Registering the same name gives the same format number throughout the session, so keys can be
// pasted only onto a plug-in with the same id string. Returns 0, which callers treat as no format,
// when the instance, descriptor or id is missing.
UINT CVideoEffectsUIPaneHost::KeyframeFormat(const CVideoPluginInstance* instance) {
  if (!instance || !instance->descriptor) return 0;
  wchar_t id[kVideoPlugInIdChars] = {};
  if (FAILED(instance->descriptor->GetIdString(id, kVideoPlugInIdChars)) || !id[0]) return 0;
  return RegisterClipboardFormatW(id);
}

void CVideoEffectsUIPaneHost::SendLane(CVideoPluginInstance* instance, int index, int param) {
  int keys = 0, type = 0;
  // A parameter that cannot be read is left as the control last had it; one with no keys still
  // gets a SetKeyframes call with a count of 0.
  if (FAILED(instance->GetParamInfo(param, &keys, &type, nullptr, 0, nullptr, 0))) return;
  VfxKeyframeRecord* records = VideoFxPaneLanesTaskArray<VfxKeyframeRecord>(keys);
  if (!records) return;
  const int n = Components(type);
  for (int k = 0; k < keys; ++k) {
    VfxKeyframeRecord& r = records[k];
    int interpolation = 0;
    instance->GetParamKeyInfo(param, k, &r.time, &interpolation);
    r.interpolation = MapInterpolation(interpolation);
    double values[4] = {};
    instance->GetParamKeyValue(param, k, values);
    for (int c = 0; c < n; ++c) {
      // Each value arrives as a double. Integer types are cut to 32 bits with the fraction
      // dropped; all other types, colours included, go into doubleValue.
      if (IsIntType(type)) r.intValue[c] = static_cast<int32_t>(values[c]);
      else r.doubleValue[c] = values[c];
    }
    // Tangents are read for the double types only; integer and colour keys keep zeros there.
    if (IsDoubleType(type))
      for (int c = 0; c < n; ++c)
        instance->GetParamKeyTangents(param, k, c, &r.inTime[c], &r.inValue[c], &r.outTime[c], &r.outValue[c]);
  }
  control_->SetKeyframes(index, param, keys, records);
}

// Sends the parameter descriptions first when withChoices is set, then one lane for each
// parameter. Callers pass FALSE when only keys have changed, which skips descriptions and choice
// texts.
void CVideoEffectsUIPaneHost::SendPluginLanes(int index, BOOL withChoices) {
  CVideoPluginInstance* instance = At(index);
  if (!control_ || !instance) return;
  const int count = instance->GetAnimatedParamCount();
  if (count <= 0) {
    control_->SetParameters(index, 0, nullptr);
    return;
  }
  if (withChoices) {
    VfxParameterRecord* records = VideoFxPaneLanesTaskArray<VfxParameterRecord>(count);
    if (!records) return;
    for (int p = 0; p < count; ++p) {
      VfxParameterRecord& r = records[p];
      instance->GetParamInfo(p, &r.keyCount, &r.type, r.name, 260, r.label, 260);
      // Ranges are filled for at most three components, though a key may hold four values.
      const int n = std::min(Components(r.type), 3);
      double range[kMaxRange] = {}, display[kMaxRange] = {};
      instance->GetParamRange(p, range);
      instance->GetParamDisplayRange(p, display);
      for (int c = 0; c < n; ++c) {
        if (IsIntType(r.type)) {
          // The range array holds minimum and maximum in pairs: component 0 uses entries 0 and 1,
          // component 1 uses entries 2 and 3.
          r.intMin[c] = static_cast<int32_t>(range[2 * c]);
          r.intMax[c] = static_cast<int32_t>(range[2 * c + 1]);
          r.intDisplayMin[c] = static_cast<int32_t>(display[2 * c]);
          r.intDisplayMax[c] = static_cast<int32_t>(display[2 * c + 1]);
        } else if (IsDoubleType(r.type)) {
          r.doubleMin[c] = range[2 * c];
          r.doubleMax[c] = range[2 * c + 1];
          r.doubleDisplayMin[c] = display[2 * c];
          r.doubleDisplayMax[c] = display[2 * c + 1];
        }
      }
    }
    // What is needed from the records is copied out before SetParameters, because the block is
    // handed over there and is not read afterwards.
    std::vector<int> choices;
    for (int p = 0; p < count; ++p)
      if (records[p].type == kVfxParamChoice) choices.push_back(p);
    std::vector<int> optionCounts;
    for (int p : choices) optionCounts.push_back(records[p].intMax[0]);
    control_->SetParameters(index, count, records);
    for (size_t i = 0; i < choices.size(); ++i) {
      // The upper limit of a choice parameter serves as its number of options: a maximum of 3 asks
      // for texts 0, 1 and 2.
      const int options = std::max(0, optionCounts[i]);
      // One flat block with 260 characters for each option, so the text of option 2 starts at
      // character 520.
      wchar_t* names = VideoFxPaneLanesTaskArray<wchar_t>(options * 260);
      if (!names) continue;
      for (int o = 0; o < options; ++o) instance->GetParamChoiceText(choices[i], o, names + o * 260, 260);
      control_->SetChoiceOptions(index, choices[i], options, names);
    }
  }
  for (int p = 0; p < count; ++p) SendLane(instance, index, p);
}

void CVideoEffectsUIPaneHost::SendAllLanes(BOOL withChoices) {
  CVideoEffectChain* chain = Chain();
  if (!control_ || !chain || chain->Count() == 0) return;
  // Groups the lanes of the whole chain into one update of the control. The early return above
  // comes before BeginUpdate, so the pair stays balanced.
  control_->BeginUpdate();
  for (int i = 0; i < chain->Count(); ++i) SendPluginLanes(i, withChoices);
  control_->EndUpdate();
}

// Brings the parameters of the currently selected plug-in to the given time; this need not be the
// plug-in whose key was just edited. The time is remembered even when nothing is selected, because
// key edits pass parameterTime_ back in to apply changed values.
void CVideoEffectsUIPaneHost::ApplyParameterTime(int64_t time) {
  parameterTime_ = time;
  if (CVideoPluginInstance* instance = At(pane_ ? VideoFxOwner_GetCurrentIndex(pane_->owner) : -1))
    instance->SetParamsFromTime(instance->GetAnimatedParamCount() > 0 ? time : 0);
  RefreshFlags_Or(0, kVideoFxPaneLanesRefreshParameterTime);
}

STDMETHODIMP CVideoEffectsUIPaneHost::BeginKeyframeEdit() {
  // Success is returned even if the bracket could not be opened. keyEditOpen_ then stays false,
  // and each following edit opens a bracket of its own.
  keyEditOpen_ = SUCCEEDED(BeginEdit(kVfxPaneUndoKeyframe));
  structureChanged_ = false;
  return S_OK;
}

// Closes the group opened by BeginKeyframeEdit, if there is one. The chain view is rebuilt only
// here, after the bracket has closed, and only if an edit in the group cleared a parameter's keys.
STDMETHODIMP CVideoEffectsUIPaneHost::EndKeyframeEdit() {
  if (keyEditOpen_) EndEdit();
  keyEditOpen_ = false;
  if (pane_) Project_SetChanged(VideoFxOwner_Project(pane_->owner), kProjectChangeEvents);
  RefreshFlags_Or(0, kVideoFxPaneLanesRefreshParameterTime);
  if (structureChanged_ && pane_) VideoFxUIPane_RefreshChainView(pane_);
  return S_OK;
}

// A keyframe edit the control makes outside a bracket of its own is one step.
template <typename Op>
HRESULT CVideoEffectsUIPaneHost::KeyEdit(int index, Op&& op) {
  // Looked up before any bracket opens, so a bad index leaves no undo step.
  CVideoPluginInstance* instance = At(index);
  if (!instance) return E_FAIL;
  // Inside a BeginKeyframeEdit group the outer bracket is reused, so a drag that moves a key many
  // times stays one undo step.
  const bool bracket = !keyEditOpen_;
  if (bracket && FAILED(BeginEdit(kVfxPaneUndoKeyframe))) return E_FAIL;
  const HRESULT hr = op(instance);
  if (bracket) EndEdit();
  RefreshFlags_Or(0, kRefreshKeyframes);
  // Any failure code from the edit is flattened to E_FAIL, and other success codes become S_OK.
  return FAILED(hr) ? E_FAIL : S_OK;
}

STDMETHODIMP CVideoEffectsUIPaneHost::MoveParamKeyframe(int32_t index, int32_t param, int64_t from, int64_t to) {
  return KeyEdit(index, [&](CVideoPluginInstance* i) { return i->MoveParamKey(param, from, to); });
}

STDMETHODIMP CVideoEffectsUIPaneHost::CopyParamKeyframe(int32_t index, int32_t param, int64_t from, int64_t to) {
  return KeyEdit(index, [&](CVideoPluginInstance* i) { return i->CopyParamKey(param, from, to); });
}

STDMETHODIMP CVideoEffectsUIPaneHost::SetParamKeyframeInterpolation(int32_t index, int32_t param, int32_t key,
                                                                    int32_t code) {
  // The control's code is mapped first, so a value such as 9 is stored as 0.
  return KeyEdit(index, [&](CVideoPluginInstance* i) { return i->SetParamKeyInterpolation(param, key, MapInterpolation(code)); });
}

STDMETHODIMP CVideoEffectsUIPaneHost::DeleteParamKeyframe(int32_t index, int32_t param, int64_t time) {
  return KeyEdit(index, [&](CVideoPluginInstance* i) { return i->DeleteParamKey(param, time); });
}

STDMETHODIMP CVideoEffectsUIPaneHost::ClearParamKeyframes(int32_t index, int32_t param) {
  const HRESULT hr = KeyEdit(index, [&](CVideoPluginInstance* i) { return i->ClearParamKeys(param); });
  // Remembered for EndKeyframeEdit, which refreshes the chain view once for the whole group.
  if (SUCCEEDED(hr)) structureChanged_ = true;
  return hr;
}

STDMETHODIMP CVideoEffectsUIPaneHost::AddParamKeyframe(int32_t index, int32_t param, int64_t time) {
  const HRESULT hr = KeyEdit(index, [&](CVideoPluginInstance* i) { return i->KeyParamAtTime(param, time); });
  if (SUCCEEDED(hr) && control_) {
    control_->BeginUpdate();
    // Only the lane that gained a key is sent again. Success from KeyEdit means the index was
    // found, so At(index) has an instance here.
    SendLane(At(index), index, param);
    control_->EndUpdate();
  }
  if (pane_) Project_SetChanged(VideoFxOwner_Project(pane_->owner), kProjectChangeEvents);
  return hr;
}

STDMETHODIMP CVideoEffectsUIPaneHost::AddParamKeyframeByName(int32_t index, const wchar_t* name, int64_t time) {
  if (!name) return E_FAIL;
  const HRESULT hr = KeyEdit(index, [&](CVideoPluginInstance* i) { return i->KeyParamByNameAtTime(name, time); });
  CVideoPluginInstance* instance = At(index);
  if (SUCCEEDED(hr) && control_ && instance) {
    const int count = instance->GetAnimatedParamCount();
    for (int p = 0; p < count; ++p) {
      wchar_t shown[260] = {};
      instance->GetParamInfo(p, nullptr, nullptr, shown, 260, nullptr, 0);
      // The lane is found by comparing the shown name, which must match exactly. With a single
      // animated parameter the lane is not in doubt, so the name is not compared.
      if (count == 1 || wcscmp(shown, name) == 0) {
        control_->BeginUpdate();
        SendLane(instance, index, p);
        control_->EndUpdate();
        break;
      }
    }
  }
  return hr;
}

// Packs up to four component values into the two 64-bit and two double arguments of
// SetParamKeyValue. The layout depends on the parameter type, so the type is read first and a
// failed read changes nothing.
HRESULT CVideoEffectsUIPaneHost::WriteKeyValues(int index, int param, int key, const double* v, int count) {
  return KeyEdit(index, [&](CVideoPluginInstance* i) {
    int type = 0;
    HRESULT hr = i->GetParamInfo(param, nullptr, &type, nullptr, 0, nullptr, 0);
    if (FAILED(hr)) return hr;
    int64_t a = 0, b = 0;
    double c = count > 2 ? v[2] : 0.0, d = count > 3 ? v[3] : 0.0;
    if (IsIntType(type)) {
      // Integers share one 64-bit word, the first in the low half and the second in the high half:
      // 5 and 2 give 0x0000000200000005. The step through uint32_t keeps a negative first value
      // from filling the high half with ones.
      a = static_cast<int64_t>(static_cast<uint32_t>(static_cast<int32_t>(v[0]))) |
          (count > 1 ? static_cast<int64_t>(static_cast<int32_t>(v[1])) << 32 : 0);
      b = count > 2 ? static_cast<int64_t>(static_cast<uint32_t>(static_cast<int32_t>(v[2]))) : 0;
    } else {
      // For the other types the bits of the first two doubles are copied unchanged into a and b; a
      // cast would convert the number and lose its fraction. The third and fourth travel as real
      // doubles in c and d.
      memcpy(&a, &v[0], sizeof(double));
      if (count > 1) memcpy(&b, &v[1], sizeof(double));
    }
    hr = i->SetParamKeyValue(param, key, a, b, c, d);
    // Runs while the bracket is still open, so the shown parameters follow the new key value at
    // the time last applied.
    ApplyParameterTime(parameterTime_);
    return hr;
  });
}

STDMETHODIMP CVideoEffectsUIPaneHost::SetKeyframeInteger(int32_t index, int32_t param, int32_t key, int32_t component,
                                                         int32_t value) {
  CVideoPluginInstance* instance = At(index);
  if (!instance) return E_FAIL;
  int type = 0;
  const HRESULT hr = instance->GetParamInfo(param, nullptr, &type, nullptr, 0, nullptr, 0);
  if (FAILED(hr)) return hr;
  // A type mismatch or a component out of range is ignored with S_OK, before any bracket opens, so
  // it leaves no undo step.
  if (!IsIntType(type) || component < 0 || component >= Components(type)) return S_OK;
  double values[4] = {};
  instance->GetParamKeyValue(param, key, values);
  values[component] = value;  // the other components keep their values
  return WriteKeyValues(index, param, key, values, Components(type));
}

STDMETHODIMP CVideoEffectsUIPaneHost::SetKeyframeDouble(int32_t index, int32_t param, int32_t key, int32_t component,
                                                        double value) {
  CVideoPluginInstance* instance = At(index);
  if (!instance) return E_FAIL;
  int type = 0;
  const HRESULT hr = instance->GetParamInfo(param, nullptr, &type, nullptr, 0, nullptr, 0);
  if (FAILED(hr)) return hr;
  if (!IsDoubleType(type) || component < 0 || component >= Components(type)) return S_OK;
  double values[4] = {};
  // The whole key is written back, so the current values are read first and only one component is
  // replaced.
  instance->GetParamKeyValue(param, key, values);
  values[component] = value;
  return WriteKeyValues(index, param, key, values, Components(type));
}

STDMETHODIMP CVideoEffectsUIPaneHost::SetKeyframeColour(int32_t index, int32_t param, int32_t key, int32_t, double r,
                                                        double g, double b, double a) {
  CVideoPluginInstance* instance = At(index);
  if (!instance) return E_FAIL;
  int type = 0;
  const HRESULT hr = instance->GetParamInfo(param, nullptr, &type, nullptr, 0, nullptr, 0);
  if (FAILED(hr)) return hr;
  if (type != kVfxParamRGB && type != kVfxParamRGBA) return S_OK;
  const double values[4] = {r, g, b, a};
  // All components arrive together, so the old value is not read. For RGB a count of 3 leaves out
  // alpha, which is then passed on as 0.
  return WriteKeyValues(index, param, key, values, type == kVfxParamRGB ? 3 : 4);
}

STDMETHODIMP CVideoEffectsUIPaneHost::SetKeyframeText(int32_t index, int32_t, int32_t, const wchar_t*) {
  return At(index) ? S_OK : E_FAIL;  // the host's instances keep no text keys
}

STDMETHODIMP CVideoEffectsUIPaneHost::SetKeyframeHandle(int32_t index, int32_t param, int32_t key, int32_t component,
                                                        int32_t side, int64_t time, double value) {
  // Sides 1 and 2 pass through; any other value becomes 0.
  const int mapped = side == 1 || side == 2 ? side : 0;
  const HRESULT hr = KeyEdit(index, [&](CVideoPluginInstance* i) {
    return i->SetParamKeyTangent(param, key, component, mapped, time, value);
  });
  ApplyParameterTime(parameterTime_);
  return hr;
}

STDMETHODIMP CVideoEffectsUIPaneHost::SetCurrentTime(int64_t time) {
  interfaceTime_ = time;
  // Moving the shown time is not an edit: no bracket is opened and the keys stay as they are.
  ApplyParameterTime(time);
  return S_OK;
}

STDMETHODIMP CVideoEffectsUIPaneHost::SetCursorFollow(BOOL follow) {
  // Written to the program's preferences, not to this pane, so the choice is shared.
  g_appPrefs.keyframeSyncMode = follow ? 1 : 0;
  return S_OK;
}

STDMETHODIMP CVideoEffectsUIPaneHost::StoreViewSettings(int32_t a, int32_t b, int32_t c, int32_t d) {
  viewSettings_[0] = a;
  viewSettings_[1] = b;
  viewSettings_[2] = c;
  viewSettings_[3] = d;
  return S_OK;
}

STDMETHODIMP CVideoEffectsUIPaneHost::FormatTime(int64_t time, wchar_t* buffer, int32_t size) {
  if (!buffer || size <= 0) return E_POINTER;
  const QZTIMESETTINGS format = VideoFxPaneLanesTimeFormat(pane_);
  // size counts characters, not bytes.
  QzNanoTimeToText(&format, time, buffer, static_cast<size_t>(size));
  return S_OK;
}

STDMETHODIMP CVideoEffectsUIPaneHost::ParseTime(const wchar_t* text, int64_t* time) {
  if (!text || !time) return E_POINTER;
  const QZTIMESETTINGS format = VideoFxPaneLanesTimeFormat(pane_);
  return QzTextToNanoTime(&format, text, time);
}

// ---- The keyframe clipboard ----

void CVideoEffectsUIPaneHost::DropCopy() {
  // The stream was created without ownership of the memory, so releasing it does not free the
  // block and GlobalFree is needed as well. With nothing pending this does nothing.
  if (copyStream_) copyStream_->Release();
  copyStream_ = nullptr;
  if (copyMemory_) GlobalFree(copyMemory_);
  copyMemory_ = nullptr;
}

STDMETHODIMP CVideoEffectsUIPaneHost::CanPasteKeyframes(int32_t index, BOOL* can) {
  if (!can) return E_POINTER;
  const UINT format = KeyframeFormat(At(index));
  *can = format && IsClipboardFormatAvailable(format) ? TRUE : FALSE;
  return S_OK;
}

// Starts a copy of keys from one plug-in: the stream gets an 8-byte origin and a 4-byte count,
// then one entry from each CopyKeyframe call. PasteKeyframes reads in the same order, so count has
// to match the number of keys that follow.
STDMETHODIMP CVideoEffectsUIPaneHost::BeginCopyKeyframes(int32_t index, int32_t count, int64_t origin, BOOL clear) {
  copyIndex_ = index;
  DropCopy();
  HWND window = pane_ ? pane_->window : nullptr;
  // The clipboard is emptied only on request. Without clear, formats already there stay, which
  // allows keys of several plug-ins to sit side by side.
  if (clear && OpenClipboard(window)) {
    EmptyClipboard();
    CloseClipboard();
  }
  // Clipboard data has to be in movable memory. The block starts at zero bytes and the stream
  // enlarges it while writing.
  copyMemory_ = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, 0);
  if (!copyMemory_) return E_OUTOFMEMORY;
  if (FAILED(CreateStreamOnHGlobal(copyMemory_, FALSE, &copyStream_))) {
    copyStream_ = nullptr;
    return S_OK;
  }
  ULONG written = 0;
  copyStream_->Write(&origin, sizeof(origin), &written);
  copyStream_->Write(&count, sizeof(count), &written);
  return S_OK;
}

STDMETHODIMP CVideoEffectsUIPaneHost::CopyKeyframe(int32_t index, int32_t param, int32_t key) {
  CVideoPluginInstance* instance = At(index);
  if (!instance) return E_FAIL;
  // Without a stream, as when BeginCopyKeyframes could not create one, the call is accepted and
  // nothing is written.
  if (!copyStream_) return S_OK;
  return SUCCEEDED(instance->PersistParamKey(param, key, copyStream_)) ? S_OK : E_FAIL;
}

STDMETHODIMP CVideoEffectsUIPaneHost::EndCopyKeyframes() {
  const UINT format = KeyframeFormat(At(copyIndex_));
  // If the format is missing or the clipboard is busy, the copy stays held until the next
  // BeginCopyKeyframes or the destructor drops it.
  if (!copyMemory_ || !format || !OpenClipboard(pane_ ? pane_->window : nullptr)) return S_OK;
  // The stream lets go of the block before the clipboard takes it over.
  if (copyStream_) {
    copyStream_->Release();
    copyStream_ = nullptr;
  }
  if (SetClipboardData(format, copyMemory_)) copyMemory_ = nullptr;  // the clipboard owns it now
  CloseClipboard();
  // Frees the block if SetClipboardData refused it; after a successful call copyMemory_ is null
  // and nothing is left to free.
  DropCopy();
  return S_OK;
}

STDMETHODIMP CVideoEffectsUIPaneHost::PasteKeyframes(int32_t index, int64_t time) {
  CVideoPluginInstance* instance = At(index);
  if (!instance) return E_FAIL;
  const UINT format = KeyframeFormat(instance);
  if (!format || !IsClipboardFormatAvailable(format)) return S_OK;
  if (OpenClipboard(pane_ ? pane_->window : nullptr)) {
    HANDLE data = GetClipboardData(format);
    IStream* stream = nullptr;
    // The handle still belongs to the clipboard, so FALSE keeps the stream from freeing it. The
    // stream is released before the clipboard is closed.
    if (data && SUCCEEDED(CreateStreamOnHGlobal(data, FALSE, &stream))) {
      if (SUCCEEDED(BeginEdit(kVfxPaneUndoKeyframe))) {
        int64_t origin = 0;
        int32_t count = 0;
        ULONG got = 0;
        stream->Read(&origin, sizeof(origin), &got);
        stream->Read(&count, sizeof(count), &got);
        // Keys are shifted by time - origin: an origin of 1000 pasted at 5000 gives a shift of
        // 4000. The first key that fails to load ends the loop, and those loaded before it remain
        // in the same undo step.
        for (int i = 0; i < count; ++i)
          if (FAILED(instance->LoadParamKey(time - origin, stream))) break;
        EndEdit();
      }
      stream->Release();
    }
    CloseClipboard();
  }
  // Parameter descriptions have not changed, so only the lanes are sent. This also happens when
  // the clipboard could not be opened.
  SendAllLanes(FALSE);
  return S_OK;
}
