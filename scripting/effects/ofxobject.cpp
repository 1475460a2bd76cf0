/*
 * Gives scripts the parameters, keyframes and OpenFX properties of one plug-in, either of an
 * effect in a chain or of an installed plug-in's read-only description. Call sorts each request
 * into a read or a change. Reads go through Read and, for a single parameter, ReadParameter;
 * changes go through Change, which checks arguments, records undo, writes, and then marks and
 * notifies. No plug-in pointer is kept between calls: Bound finds owner, effect and plug-in afresh
 * each time. Scripts give times in units of kPlumeTimeUnitsPerSecond, while curves count frames,
 * so the project's frame rate is needed throughout.
 */
#include "scripting/effects/ofxobject.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "framework/appprefs.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "model/video/videocontext.h"
#include "plumeengine/plumeofxactions.h"
#include "plumeengine/plumeparamcurve.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeplugin.h"
#include "plumeengine/videopluginlist.h"
#include "scripting/bstr.h"
#include "scripting/paths.h"

namespace {

// The order matters: IsChange treats every id from kMoveKeyframe on as a change. A new reading
// member belongs before it and a new changing method after it.
enum : DISPID {
  // The plug-in.
  kIdentifier = kFirstMemberId,
  kLabel,
  kGrouping,
  kDescription,
  kParameterCount,
  kFindParameter,
  kTime,
  // One parameter (the first argument).
  kParameterType,
  kParameterName,
  kParameterLabel,
  kParameterHint,
  kParameterParent,
  kEnabled,
  kSecret,
  kAnimates,
  kPersistent,
  kChoiceLabel,
  kAnimated,
  kOfxObjectKeyframeCount,
  kKeyframeId,
  kKeyframeIndex,
  kOfxObjectKeyframeTime,
  kInterpolation,
  kValue,
  kValueAt,
  kKeyValue,
  kHandleTime,
  kHandleValue,
  kStringProperty,
  kIntProperty,
  kDoubleProperty,
  // Changes.
  kMoveKeyframe,
  kOfxObjectDeleteKeyframe,
  kSetValue,
  kSetValueAt,
  kSetKeyValue,
  kSetHandle,
  kParameterChanged,
  kAllParametersChanged,
};

constexpr ScriptMember kOfxObjectMembers[] = {
    {L"Identifier", kIdentifier},       {L"Label", kLabel},
    {L"Grouping", kGrouping},           {L"Description", kDescription},
    {L"ParameterCount", kParameterCount}, {L"FindParameter", kFindParameter},
    {L"Time", kTime},                   {L"ParameterType", kParameterType},
    {L"ParameterName", kParameterName}, {L"ParameterLabel", kParameterLabel},
    {L"ParameterHint", kParameterHint}, {L"ParameterParent", kParameterParent},
    {L"Enabled", kEnabled},             {L"Secret", kSecret},
    {L"Animates", kAnimates},           {L"Persistent", kPersistent},
    {L"ChoiceLabel", kChoiceLabel},     {L"Animated", kAnimated},
    {L"KeyframeCount", kOfxObjectKeyframeCount}, {L"KeyframeId", kKeyframeId},
    {L"KeyframeIndex", kKeyframeIndex}, {L"KeyframeTime", kOfxObjectKeyframeTime},
    {L"Interpolation", kInterpolation}, {L"Value", kValue},
    {L"ValueAt", kValueAt},             {L"KeyValue", kKeyValue},
    {L"MoveKeyframe", kMoveKeyframe},   {L"DeleteKeyframe", kOfxObjectDeleteKeyframe},
    {L"SetValue", kSetValue},           {L"SetValueAt", kSetValueAt},
    {L"SetKeyValue", kSetKeyValue},    {L"HandleTime", kHandleTime},
    {L"HandleValue", kHandleValue},     {L"SetHandle", kSetHandle},
    {L"StringProperty", kStringProperty}, {L"IntProperty", kIntProperty},
    {L"DoubleProperty", kDoubleProperty}, {L"ParameterChanged", kParameterChanged},
    {L"AllParametersChanged", kAllParametersChanged},
};

// The effect windows' refresh word: a parameter changed.
constexpr uint32_t kRefreshUiOfxParameter = 0x40000;

// Tells whether a call writes. Time, Animated and Interpolation are readable properties, so their
// ids sit among the reads and only a property put makes them changes. Putting Label, for example,
// gives false here, and Call then answers DISP_E_MEMBERNOTFOUND.
bool IsChange(DISPID id, WORD flags) {
  if (flags == DISPATCH_PROPERTYPUT) return id == kAnimated || id == kTime || id == kInterpolation;
  return id >= kMoveKeyframe;
}

// Kinds whose value is held as integers; a boolean and a choice are one integer each. The value
// buffers in ValueResult and SetFromArgs have three integers, which fits the widest kind here, so
// a wider one would need larger buffers.
bool IsIntKind(int32_t kind) {
  return kind == kPlumeParamBoolean || kind == kPlumeParamChoice || kind == kPlumeParamInteger ||
         kind == kPlumeParamInteger2D || kind == kPlumeParamInteger3D;
}
bool IsDoubleKind(int32_t kind) { return PlumeParamKind_IsColour(kind) || PlumeParamKind_IsDouble(kind); }

// The handle a script names after the keyframe: its side (1 incoming, 2
// outgoing) and component, of a floating-point parameter only.
HRESULT HandleArgs(const CPlumePlugInParameter* param, const ScriptArgs& args, LONG* side, LONG* component) {
  // Arguments 0 and 1 are the parameter and the keyframe id, so the side is argument 2 and the
  // component argument 3.
  HRESULT hr = args.Long(2, side);
  if (SUCCEEDED(hr)) hr = args.Long(3, component);
  if (FAILED(hr)) return hr;
  // The callers index the key's handle arrays and the parameter's limits with the component and
  // don't check it again. A parameter with two components accepts 0 and 1.
  if (!PlumeParamKind_IsDouble(param->kind) || (*side != kPlumeHandleIn && *side != kPlumeHandleOut) ||
      *component < 0 || *component >= PlumeParamKind_Components(param->kind))
    return E_INVALIDARG;
  return S_OK;
}

// Converts script time to curve frames. At 25 frames a second, a time of two seconds is 2 *
// kPlumeTimeUnitsPerSecond, which gives 2 * 25 = 50 frames.
double FramesFromUnits(int64_t time, double rate) { return static_cast<double>(time) / kPlumeTimeUnitsPerSecond * rate; }
// The reverse: 50 frames at rate 25 give 2 * kPlumeTimeUnitsPerSecond. The cast drops any fraction
// of a unit, and a rate of zero or less gives 0 instead of a division by zero.
int64_t UnitsFromFrames(double frames, double rate) {
  return rate > 0 ? static_cast<int64_t>(frames * kPlumeTimeUnitsPerSecond / rate) : 0;
}

// The effect as it is now and its plug-in.
struct Bound {
  // Holds the owner's references for the length of the call. The effect and plug-in pointers below
  // are borrowed, so they must not outlive this struct.
  ScriptFxOwner owner;
  CVideoPluginInstance* effect = nullptr;
  CPlumePlugIn* plugin = nullptr;
  double rate = 0;
  // Each step depends on the one before: owner, then effect in its chain, then the effect's Plume
  // plug-in. An effect that has gone and an effect of another plug-in type both end in E_FAIL. On
  // success the rate is above zero, so the time conversions can rely on it.
  HRESULT Find(const ScriptFxOwnerKey& key, LONG effectId) {
    HRESULT hr = owner.Find(key);
    if (FAILED(hr)) return hr;
    effect = owner.Effect(effectId, nullptr);
    plugin = effect ? effect->GetPlumePlugIn() : nullptr;
    if (!plugin) return E_FAIL;
    rate = Project_GetVideoFrameRate(owner.Project(), Project_GetActiveVideoContext(owner.Project(), FALSE));
    return rate > 0 ? S_OK : E_UNEXPECTED;
  }
};

// The parameter the first argument names: E_INVALIDARG outside the list.
HRESULT ParameterArg(CPlumePlugIn* plugin, const ScriptArgs& args, CPlumePlugInParameter** param) {
  LONG index = 0;
  const HRESULT hr = args.Long(0, &index);
  if (FAILED(hr)) return hr;
  // The index is a place in the plug-in's parameter list, the number FindParameter returns. With
  // five parameters, 0 to 4 are accepted.
  if (index < 0 || index >= plugin->ParameterCount()) return E_INVALIDARG;
  *param = plugin->ParameterAt(index);
  return *param ? S_OK : E_UNEXPECTED;
}

// The keyframe of the id the argument names: E_INVALIDARG when the
// parameter is not animated or has no keyframe of the id.
HRESULT KeyframeArg(const CPlumePlugInParameter* param, const ScriptArgs& args, UINT at, int* index) {
  LONG id = 0;
  const HRESULT hr = args.Long(at, &id);
  if (FAILED(hr)) return hr;
  *index = param->curve ? param->curve->FindKeyIndexById(id) : -1;
  // Success also promises that param->curve is set, because without a curve the index is -1.
  // Callers use the curve after this without testing it.
  return *index >= 0 && param->curve->KeyAt(*index) ? S_OK : E_INVALIDARG;
}

// One component of a value: `ints`, `doubles` or `text` as the kind holds it.
HRESULT ComponentResult(int32_t kind, const int32_t* ints, const double* doubles, const wchar_t* text,
                        const ScriptArgs& args, UINT at, VARIANT* result) {
  // Text has no components, so a component argument is not looked at for a text parameter.
  if (PlumeParamKind_IsText(kind)) return ScriptResult_Text(result, text);
  LONG component = 0;
  // The component may be left out and is then 0, which suits parameters with a single value. For a
  // three-component parameter, 2 gives the last one and 3 gives E_INVALIDARG.
  if (args.Has(at)) {
    const HRESULT hr = args.Long(at, &component);
    if (FAILED(hr)) return hr;
  }
  if (component < 0 || component >= PlumeParamKind_Components(kind)) return E_INVALIDARG;
  return IsIntKind(kind) ? ScriptResult_Long(result, ints[component]) : ScriptResult_Double(result, doubles[component]);
}

// Reads the value (at the time when `at` is set) of the parameter.
HRESULT ValueResult(CPlumePlugInParameter* param, const int64_t* at, const ScriptArgs& args, UINT component,
                    VARIANT* result) {
  const int32_t kind = param->kind;
  const int n = PlumeParamKind_Components(kind);
  int32_t ints[3] = {};
  double doubles[4] = {};
  // Text is answered at once and has no numeric buffer to fill. The last argument of TextAt says
  // whether the time counts; without one, 0 is only a filler.
  if (PlumeParamKind_IsText(kind)) {
    const wchar_t* text = param->TextAt(kind, at ? *at : 0, at != nullptr);
    return ScriptResult_Text(result, text);
  }
  // Stays E_FAIL for a kind that is neither integer nor double, such as a page or a group. All
  // components are read together, and ComponentResult then picks the one asked for.
  HRESULT hr = E_FAIL;
  if (IsIntKind(kind)) hr = at ? param->GetIntsAt(kind, *at, ints, n) : param->GetInts(kind, ints, n);
  else if (IsDoubleKind(kind)) hr = at ? param->GetDoublesAt(kind, *at, doubles, n) : param->GetDoubles(kind, doubles, n);
  if (FAILED(hr)) return E_FAIL;
  return ComponentResult(kind, ints, doubles, nullptr, args, component, result);
}

// Writes the value from the arguments from `first` on (at the time when `at` is set).
HRESULT SetFromArgs(CPlumePlugInParameter* param, const int64_t* at, const ScriptArgs& args, UINT first) {
  // Every component is read from the arguments before anything is written, so a bad last argument
  // leaves the parameter as it was. For an Integer2D parameter with `first` 1, arguments 1 and 2
  // are both required.
  const int32_t kind = param->kind;
  const int n = PlumeParamKind_Components(kind);
  HRESULT hr = S_OK;
  if (PlumeParamKind_IsText(kind)) {
    BSTR text = nullptr;
    if (FAILED(hr = args.Text(first, &text))) return hr;
    const BstrBuffer buffer(text);
    SysFreeString(text);
    return at ? param->SetTextAt(kind, *at, buffer.Text()) : param->SetText(kind, buffer.Text());
  }
  if (IsIntKind(kind)) {
    int32_t values[3] = {};
    for (int c = 0; c < n; ++c) {
      LONG v = 0;
      if (FAILED(hr = args.Long(first + c, &v))) return hr;
      values[c] = v;
    }
    return at ? param->SetIntsAt(kind, *at, values, n) : param->SetInts(kind, values, n);
  }
  if (IsDoubleKind(kind)) {
    double values[4] = {};
    for (int c = 0; c < n; ++c) {
      if (FAILED(hr = args.Double(first + c, &values[c]))) return hr;
      // A NaN would also slip through comparisons with limits, since each of them is false for it.
      if (std::isnan(values[c])) return E_INVALIDARG;  // no number is stored as one
    }
    return at ? param->SetDoublesAt(kind, *at, values, n) : param->SetDoubles(kind, values, n);
  }
  return E_FAIL;  // pages, groups and buttons hold no value
}

// A property of the parameter's OpenFX property set, named as OpenFX names
// it ("OfxParamPropMax"), at an index among its values.
HRESULT PropertyResult(DISPID id, CPlumePlugInParameter* param, const ScriptArgs& args, VARIANT* result) {
  BSTR name = nullptr;
  LONG index = 0;
  HRESULT hr = args.Text(1, &name);
  if (SUCCEEDED(hr)) hr = args.Long(2, &index);
  // The name may already have been read when the index fails, so it is freed here too.
  // SysFreeString accepts null, which covers a failure on the name itself.
  if (FAILED(hr)) {
    SysFreeString(name);
    return hr;
  }
  const BstrBuffer buffer(name);
  SysFreeString(name);
  // Only a negative index is refused here. How many values a property has is left to the property
  // getters, whose failure code goes back to the script.
  if (index < 0) return E_INVALIDARG;
  if (id == kStringProperty) {
    BSTR text = nullptr;
    hr = param->GetStringProperty(buffer.Text(), index, &text);
    // A property without text is given to the script as an empty string. The text is released
    // below on both the success and the failure path.
    if (SUCCEEDED(hr)) hr = ScriptResult_Text(result, text ? text : L"");
    SysFreeString(text);
    return hr;
  }
  if (id == kIntProperty) {
    int32_t value = 0;
    hr = param->GetIntProperty(buffer.Text(), index, &value);
    return SUCCEEDED(hr) ? ScriptResult_Long(result, value) : hr;
  }
  double value = 0;
  hr = param->GetDoubleProperty(buffer.Text(), index, &value);
  return SUCCEEDED(hr) ? ScriptResult_Double(result, value) : hr;
}

}  // namespace

// Doesn't check that the effect exists. A wrong id shows up at the first call, when Bound::Find
// fails.
ScriptOfxObject* ScriptOfxObject::Create(ScriptRoot* root, const ScriptFxOwnerKey& key, LONG effectId) {
  return new (std::nothrow) ScriptOfxObject(root, key, effectId);
}

const ScriptMember* ScriptOfxObject::Members(int* count) const {
  *count = static_cast<int>(sizeof(kOfxObjectMembers) / sizeof(kOfxObjectMembers[0]));
  return kOfxObjectMembers;
}

// Names a plug-in by id text and kind, with no effect or chain behind it. The plug-in is looked up
// at each call, so creating the object doesn't prove that it is installed.
ScriptOfxObject* ScriptOfxObject::CreateForDescription(ScriptRoot* root, const wchar_t* idText, int32_t kind) {
  return new (std::nothrow) ScriptOfxObject(root, idText ? idText : L"", kind);
}

HRESULT ScriptOfxObject::Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) {
  if (description_) {
    // A description is read only.
    if (IsChange(id, flags)) return E_ACCESSDENIED;
    // Comes after the change test, so a put to a writable property such as Time is answered with
    // access denied and a put to any other member with member not found.
    if (flags == DISPATCH_PROPERTYPUT) return DISP_E_MEMBERNOTFOUND;
    const VideoPlugInList* list = VideoPlugInList_Get();
    const VideoPlugInDescriptor* descriptor = list ? list->FindById(descriptionId_.c_str(), descriptionKind_) : nullptr;
    CPlumePlugIn* plugin = descriptor ? descriptor->PlumePlugIn() : nullptr;
    if (!plugin) return E_FAIL;  // the plug-in is no longer installed
    // A plug-in known from the scan's cache is loaded and described first, as
    // its first effect would be.
    const HRESULT loaded = plugin->LoadCached();
    if (FAILED(loaded)) return loaded;
    QZPROJECT* project = ScriptPath_CurrentProject();
    const double rate = project ? Project_GetVideoFrameRate(project, Project_GetActiveVideoContext(project, FALSE)) : 0;
    // Even a description needs an open project with a frame rate, because Read converts keyframe
    // times with it. The test comes before the member is looked at, so Identifier fails without a
    // project as well.
    if (rate <= 0) return E_UNEXPECTED;
    return Read(id, plugin, rate, args, result);
  }
  // Change does its own lookup, after it has opened the project change, so nothing is bound before
  // this branch.
  if (IsChange(id, flags)) return Change(id, args, result);
  if (flags == DISPATCH_PROPERTYPUT) return DISP_E_MEMBERNOTFOUND;
  Bound bound;
  const HRESULT hr = bound.Find(key_, effectId_);
  if (FAILED(hr)) return hr;
  return Read(id, bound.plugin, bound.rate, args, result);
}

// Shared by effects and descriptions, so it must only read. Members of the plug-in itself are
// answered in the switch; any other id is taken to concern one parameter, named by the first
// argument.
HRESULT ScriptOfxObject::Read(DISPID id, CPlumePlugIn* plugin, double rate, const ScriptArgs& args, VARIANT* result) {
  switch (id) {
    case kIdentifier:
      return ScriptResult_Text(result, plugin->GetIdentifier());
    case kLabel:
      return ScriptResult_Text(result, plugin->GetName());
    case kGrouping:
      return ScriptResult_Text(result, plugin->GetGrouping());
    case kDescription:
      return ScriptResult_Text(result, plugin->GetDescription());
    case kParameterCount:
      return ScriptResult_Long(result, plugin->ParameterCount());
    case kTime:
      return ScriptResult_Int64(result, plugin->current_time);
    case kFindParameter: {
      BSTR name = nullptr;
      const HRESULT hr = args.Text(0, &name);
      if (FAILED(hr)) return hr;
      const BstrBuffer buffer(name);
      SysFreeString(name);
      // The last of the parameters of the name.
      for (int i = plugin->ParameterCount() - 1; i >= 0; --i) {
        const CPlumePlugInParameter* param = plugin->ParameterAt(i);
        if (param && param->name && wcscmp(param->name, buffer.Text()) == 0) return ScriptResult_Long(result, i);
      }
      // The name comparison is exact and case-sensitive; no match is a failure and not an index of
      // -1.
      return E_FAIL;
    }
    default:
      break;
  }
  CPlumePlugInParameter* param = nullptr;
  const HRESULT hr = ParameterArg(plugin, args, &param);
  if (FAILED(hr)) return hr;
  return ReadParameter(id, param, rate, args, result);
}

// Works in two stages. The first switch answers what needs no keyframe; whatever is left must name
// a keyframe id in argument 1, and the second switch reads that keyframe. A new member that takes
// no keyframe id therefore belongs in the first switch.
HRESULT ScriptOfxObject::ReadParameter(DISPID id, CPlumePlugInParameter* param, double rate, const ScriptArgs& args,
                                       VARIANT* result) {
  HRESULT hr = S_OK;
  switch (id) {
    case kParameterType:
      return ScriptResult_Long(result, param->kind);
    case kParameterName:
      return ScriptResult_Text(result, param->name);
    case kParameterLabel:
      return ScriptResult_Text(result, param->label);
    case kParameterHint:
      return ScriptResult_Text(result, param->hint);
    case kParameterParent:
      return ScriptResult_Text(result, param->parent);
    case kEnabled:
      return ScriptResult_Bool(result, (param->flags & kPlumeParamEnabled) != 0);
    case kSecret:
      return ScriptResult_Bool(result, (param->flags & kPlumeParamSecret) != 0);
    case kAnimates:
      return ScriptResult_Bool(result, (param->flags & kPlumeParamAnimates) != 0);
    case kPersistent:
      return ScriptResult_Bool(result, (param->flags & kPlumeParamPersistent) != 0);
    case kChoiceLabel: {
      if (param->kind != kPlumeParamChoice) return E_INVALIDARG;
      LONG option = 0;
      if (FAILED(hr = args.Long(1, &option))) return hr;
      // A negative option is an error, while one past the end is not, so a script can count up
      // until the text stops. With three options, 0 to 2 give labels, 3 gives S_FALSE and -1 gives
      // E_INVALIDARG.
      if (option < 0) return E_INVALIDARG;
      // Past the options: S_FALSE and no text.
      if (option >= static_cast<LONG>(param->options.size())) {
        ScriptResult_Text(result, nullptr);
        return S_FALSE;
      }
      return ScriptResult_Text(result, param->options[static_cast<size_t>(option)].text);
    }
    case kAnimated:
      return ScriptResult_Bool(result, param->curve != nullptr);
    case kOfxObjectKeyframeCount:
      return ScriptResult_Long(result, param->curve ? param->curve->KeyCount() : 0);
    case kKeyframeId: {
      LONG position = 0;
      if (FAILED(hr = args.Long(1, &position))) return hr;
      // Takes a position in the curve and gives the id that the other keyframe members expect;
      // KeyframeIndex goes the other way. A parameter without a curve has no valid position.
      if (!param->curve || position < 0 || position >= param->curve->KeyCount()) return E_INVALIDARG;
      return ScriptResult_Long(result, param->curve->KeyAt(position)->id);
    }
    case kValue:
      // The numbers 1 and 2 here and in ValueAt are the argument places of the optional component:
      // ValueAt has the time in place 1, which moves the component to 2.
      return ValueResult(param, nullptr, args, 1, result);
    case kValueAt: {
      int64_t time = 0;
      if (FAILED(hr = args.Int64(1, &time))) return hr;
      return ValueResult(param, &time, args, 2, result);
    }
    case kStringProperty:
    case kIntProperty:
    case kDoubleProperty:
      return PropertyResult(id, param, args, result);
    default:
      break;
  }
  int index = -1;
  if (FAILED(hr = KeyframeArg(param, args, 1, &index))) return hr;
  // KeyframeArg has already checked that this keyframe exists, so the pointer is not null.
  const PlumeParamKey* key = param->curve->KeyAt(index);
  switch (id) {
    case kKeyframeIndex:
      return ScriptResult_Long(result, index);
    case kOfxObjectKeyframeTime:
      return ScriptResult_Int64(result, UnitsFromFrames(key->time, rate));
    case kInterpolation:
      return ScriptResult_Long(result, key->interpolation);
    case kKeyValue:
      // Pages, groups and the like hold no value, and without this test ComponentResult would
      // treat them as doubles.
      if (!PlumeParamKind_IsText(param->kind) && !IsIntKind(param->kind) && !IsDoubleKind(param->kind)) return E_FAIL;
      return ComponentResult(param->kind, key->ints, key->values, key->text, args, 2, result);
    case kHandleTime:
    case kHandleValue: {
      LONG side = 0, component = 0;
      if (FAILED(hr = HandleArgs(param, args, &side, &component))) return hr;
      // The handle's value is in the parameter's own scale and is returned as it is; the handle's
      // time is in frames and is converted below.
      if (id == kHandleValue) return ScriptResult_Double(result, (side == kPlumeHandleIn ? key->in_value : key->out_value)[component]);
      return ScriptResult_Int64(result, UnitsFromFrames((side == kPlumeHandleIn ? key->in_time : key->out_time)[component], rate));
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

// The order is fixed: open the project change, bind the effect, check the arguments, call
// BeforeChange, write, then mark and notify. The checks in the first switch come before
// BeforeChange, so a call refused there leaves the chain's undo record and the open effect window
// alone.
HRESULT ScriptOfxObject::Change(DISPID id, const ScriptArgs& args, VARIANT* result) {
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  Bound bound;
  HRESULT hr = bound.Find(key_, effectId_);
  if (FAILED(hr)) return hr;
  CPlumePlugIn* plugin = bound.plugin;
  // The plug-in's timed operations count frames at the project's rate.
  plugin->frame_rate = bound.rate;
  if (id == kTime) {
    int64_t time = 0;
    // For a property put the new value follows the index arguments. Time has none, so its value is
    // argument 0; Animated has the parameter before it and reads argument 1; Interpolation has
    // parameter and keyframe id and reads argument 2.
    if (FAILED(hr = args.Int64(0, &time))) return hr;
    bound.owner.BeforeChange();
    plugin->current_time = time;
  } else if (id == kAllParametersChanged) {
    // The plug-in hears of every stored parameter that asks to; the change
    // is the run's whatever it answers.
    bound.owner.BeforeChange();
    PlumeActions_NotifyAllChanged(plugin);
  } else {
    CPlumePlugInParameter* param = nullptr;
    if (FAILED(hr = ParameterArg(plugin, args, &param))) return hr;
    int index = -1;
    // These take a keyframe id as argument 1. SetValueAt isn't among them, as its argument 1 is a
    // time.
    const bool keyed = id == kMoveKeyframe || id == kOfxObjectDeleteKeyframe || id == kSetKeyValue ||
                       id == kInterpolation || id == kSetHandle;
    if (keyed && FAILED(hr = KeyframeArg(param, args, 1, &index))) return hr;
    int64_t time = 0;
    bool on = false;
    LONG code = 0, side = 0, component = 0;
    double value = 0;
    switch (id) {
      case kSetHandle:
        if (FAILED(hr = HandleArgs(param, args, &side, &component))) return hr;
        if (FAILED(hr = args.Int64(4, &time)) || FAILED(hr = args.Double(5, &value))) return hr;
        // NaN has to be caught here, because the limiting further down works by comparison and
        // can't be relied on to remove it.
        if (std::isnan(value)) return E_INVALIDARG;
        break;
      case kAnimated:
        if (FAILED(hr = args.Bool(1, &on))) return hr;
        // Without this, turning animation on for an animated parameter would go on to SetKeyAtTime
        // and touch its existing curve. S_FALSE tells the script that nothing was done.
        if (on == (param->curve != nullptr)) return S_FALSE;  // as it is already
        break;
      case kMoveKeyframe:
      case kSetValueAt:
        // A move has the keyframe id in argument 1 and the time in 2; SetValueAt has the time in 1
        // and its values from 2 on.
        if (FAILED(hr = args.Int64(id == kMoveKeyframe ? 2 : 1, &time))) return hr;
        break;
      case kInterpolation:
        if (FAILED(hr = args.Long(2, &code))) return hr;
        // The accepted codes run without a gap from kPlumeKeyLinear to kPlumeKeySplit, both
        // included.
        if (code < kPlumeKeyLinear || code > kPlumeKeySplit) return E_INVALIDARG;
        break;
      case kOfxObjectDeleteKeyframe:
        // A refusal and not an error: the script gets False with S_FALSE. Animation as a whole is
        // removed by setting Animated to false.
        if (index == 0) {  // the first keyframe stays
          ScriptResult_Bool(result, false);
          return S_FALSE;
        }
        break;
      default:
        break;
    }
    // The last point before the parameter is touched; the undo record has to hold the old values.
    bound.owner.BeforeChange();
    switch (id) {
      case kAnimated:
        // On: one keyframe at 0 holding the static value; off: the keyframes go, the static value stays.
        if (on) param->SetKeyAtTime(0);
        else param->DeleteAnimation();
        break;
      case kMoveKeyframe:
        if (FAILED(hr = param->curve->MoveKey(index, FramesFromUnits(time, bound.rate)))) return hr;
        break;
      case kInterpolation:
        param->curve->SetKeyInterpolation(index, code);
        break;
      case kSetHandle: {
        // An incoming handle lies at or before its keyframe, an outgoing one
        // at or after it; the value within the parameter's limits.
        const double at = param->curve->KeyAt(index)->time;
        double frames = FramesFromUnits(time, bound.rate);
        // With the keyframe at frame 50, an incoming handle asked for at 60 is pulled back to 50,
        // while one at 40 stays. For an outgoing handle it is the reverse: 40 becomes 50 and 60
        // stays.
        if (side == kPlumeHandleIn ? frames > at : frames < at) frames = at;
        // Each component has its own limits. With limits 0 and 1, a value of 1.5 becomes 1 and -2
        // becomes 0, without an error to the script.
        const double limited = std::min(std::max(value, param->double_min[component]), param->double_max[component]);
        param->curve->SetKeyHandle(index, side, component, frames, limited);
        param->flags |= kPlumeParamKeysChanged;
        break;
      }
      case kOfxObjectDeleteKeyframe:
        param->curve->DeleteKey(index);
        break;
      case kSetValue:
        // The values start at argument 1, straight after the parameter; the two cases below start
        // at 2, after a time or a keyframe id.
        hr = SetFromArgs(param, nullptr, args, 1);
        break;
      case kSetValueAt:
        hr = SetFromArgs(param, &time, args, 2);
        break;
      case kSetKeyValue: {
        // Written at the keyframe's own time, so that it lands on it.
        const int64_t at = UnitsFromFrames(param->curve->KeyAt(index)->time, bound.rate);
        hr = SetFromArgs(param, &at, args, 2);
        break;
      }
      case kParameterChanged:
        // At the plug-in's current time, when the parameter asks to be told;
        // the change is the run's whatever the plug-in answers.
        PlumeActions_NotifyParameterChanged(plugin, param->name);
        break;
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
    if (FAILED(hr)) return hr;
    if (id == kMoveKeyframe) {
      // The move may have changed the keyframe's place, so `index` can be stale and the new place
      // is looked up by id. The argument was already read successfully in KeyframeArg, so its
      // result isn't tested again.
      LONG key = 0;
      args.Long(1, &key);
      ScriptResult_Long(result, param->curve->FindKeyIndexById(key));
    } else if (id == kOfxObjectDeleteKeyframe) {
      ScriptResult_Bool(result, true);
    }
  }
  // The effect's own keyframes are the parameters' key times: read again.
  bound.effect->SortKeyframes(0);
  // Sets the owner's change marks and the refresh bit for a changed chain. The next line adds the
  // bit for a changed parameter, and both end up in the same refresh word.
  bound.owner.MarkChanged();
  RefreshFlags_Or(REFRESH_WORD_UI, kRefreshUiOfxParameter);
  return NotifyChange();
}
