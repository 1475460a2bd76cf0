/*
 * Gives scripts one object for the effect chain of an owner, video or audio. The object keeps only
 * the owner's key: Call finds the owner anew and passes it to VideoCall or AudioCall, which read
 * the arguments and answer or change the chain. Video effects are named by their chain id, audio
 * plug-ins by their position. A change follows one order: check the arguments, open a
 * ScriptProjectChange and test its result, call BeforeChange, edit, then MarkChanged and
 * NotifyChange.
 */
#include "scripting/effects/effectobject.h"

#include <objbase.h>

#include <algorithm>
#include <new>
#include <string>

#include "audio/hostmixer.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/mixer/qzmixer.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/vocabulary/results.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "model/mixer/fxenvelopes.h"
#include "model/mixer/trackfx.h"
#include "plumeengine/videopluginlist.h"
#include "scripting/bstr.h"
#include "scripting/effects/ofxobject.h"
#include "scripting/effects/pluginnode.h"
#include "scripting/paths.h"
#include "video/edits/videofxedits.h"

namespace {

// The ids count up from kFirstMemberId. A new one needs a row in kEffectObjectMembers to have a
// name for scripts, and a case in VideoCall or AudioCall to do something.
enum : DISPID {
  kEffectObjectCount = kFirstMemberId,
  kEffectId,
  kFindIndex,
  kPlugIn,
  kAdd,
  kRemove,
  kBypassed,
  kPresetCount,
  kPresetName,
  kApplyPreset,
  kKeyframeCount,
  kKeyframeTime,
  kFindKeyframe,
  kAddKeyframe,
  kDeleteKeyframe,
  kParameters,
  kPlugInNode,
  kFrontPinned,
  kEffectObjectMoveKeyframe,
  kEffectObjectKeyframeCurve,
};

constexpr ScriptMember kEffectObjectMembers[] = {
    {L"Count", kEffectObjectCount},
    {L"EffectId", kEffectId},
    {L"FindIndex", kFindIndex},
    {L"PlugIn", kPlugIn},
    {L"Add", kAdd},
    {L"Remove", kRemove},
    {L"Bypassed", kBypassed},
    {L"PresetCount", kPresetCount},
    {L"PresetName", kPresetName},
    {L"ApplyPreset", kApplyPreset},
    {L"KeyframeCount", kKeyframeCount},
    {L"KeyframeTime", kKeyframeTime},
    {L"FindKeyframe", kFindKeyframe},
    {L"AddKeyframe", kAddKeyframe},
    {L"DeleteKeyframe", kDeleteKeyframe},
    {L"Parameters", kParameters},
    {L"PlugInNode", kPlugInNode},
    {L"FrontPinned", kFrontPinned},
    {L"MoveKeyframe", kEffectObjectMoveKeyframe},
    {L"KeyframeCurve", kEffectObjectKeyframeCurve},
};

// The callers' keyframe curve codes (hold, the five curves, manual, split).
constexpr LONG kLastKeyframeCurve = 7;

// Characters for a plug-in's id text with its terminator; a class id in braces takes 39 of them.
constexpr int kIdTextChars = 260;

// The keyframe of the instance at exactly the time, or -1.
int KeyframeAt(CVideoPluginInstance* effect, int64_t time) {
  const int count = effect->GetKeyframeCount();
  for (int i = 0; i < count; ++i)
    if (effect->GetKeyframeTime(i) == time) return i;
  return -1;
}

// The keyframe at the time or one tick before it (keyframe times go through
// the effect's frames, which truncate), or -1.
int KeyframeNear(CVideoPluginInstance* effect, int64_t time) {
  // A keyframe asked for at 1000 and kept at 999 is found by the second try; one at 1001 is not.
  // The exact time is tried first, so that with keyframes at both 999 and 1000 the right one wins.
  const int exact = KeyframeAt(effect, time);
  return exact >= 0 ? exact : KeyframeAt(effect, time - 1);
}

// The plug-in at a place of the graph (referenced), or null.
IQzAudioFilter* AudioPlugInAt(CQzAudioGraph* graph, LONG position) {
  IQzAudioFilter* plugin = nullptr;
  // Positions below 0 are refused here, before the graph is asked. The caller must release what it
  // gets.
  if (!graph || position < 0 || FAILED(Graph_GetPlugIn(graph, &plugin, position))) return nullptr;
  return plugin;
}

// The plug-in argument: a plug-in node object or a plug-in's id text.
HRESULT ReadPlugIn(const ScriptArgs& args, UINT index, std::wstring* out) {
  // The object form is tried first, and any failure to read one falls through to text. Once an
  // object was given, its own error is returned and the text form is not tried.
  IDispatch* node = nullptr;
  if (SUCCEEDED(args.Object(index, &node))) {
    const HRESULT hr = ScriptPlugInNodeObject::PlugInText(node, out);
    node->Release();
    return hr;
  }
  return ScriptArgs_CutText(args, index, out);
}


}  // namespace

// Null when memory runs out. The owner need not exist yet or still: the key is looked up only in
// Call.
ScriptEffectObject* ScriptEffectObject::Create(ScriptRoot* root, const ScriptFxOwnerKey& key) {
  return new (std::nothrow) ScriptEffectObject(root, key);
}

const ScriptMember* ScriptEffectObject::Members(int* count) const {
  *count = static_cast<int>(sizeof(kEffectObjectMembers) / sizeof(kEffectObjectMembers[0]));
  return kEffectObjectMembers;
}

HRESULT ScriptEffectObject::Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) {
  // Only these three members can be written; a put to Count, for example, ends here. The cases
  // below can therefore take any other id as a read or a method call.
  if (flags == DISPATCH_PROPERTYPUT && id != kBypassed && id != kFrontPinned && id != kEffectObjectKeyframeCurve)
    return DISP_E_MEMBERNOTFOUND;
  ScriptFxOwner owner;
  // Looked up on every call, because a script may hold this object after its track, bus or event
  // was deleted.
  const HRESULT found = owner.Find(key_);
  // An owner that went has no effects; everything else about it fails.
  if (FAILED(found)) {
    if (id == kEffectObjectCount) return ScriptResult_Long(result, 0);
    if (id == kFindIndex) return ScriptResult_Long(result, -1);
    return found;
  }
  return key_.IsVideo() ? VideoCall(id, flags, owner, args, result) : AudioCall(id, flags, owner, args, result);
}

HRESULT ScriptEffectObject::VideoCall(DISPID id, WORD flags, ScriptFxOwner& owner, const ScriptArgs& args,
                                      VARIANT* result) {
  switch (id) {
    case kEffectObjectCount:
      return ScriptResult_Long(result, VideoEffectChain_Count(owner.Chain()));
    // The one video member that takes a position and gives the chain id the other members expect:
    // a script goes through 0 to Count - 1 here to learn the ids.
    case kEffectId: {
      LONG index = 0;
      const HRESULT hr = args.Long(0, &index);
      if (FAILED(hr)) return hr;
      const CVideoPluginInstance* effect = VideoEffectChain_GetAt(owner.Chain(), index);
      return effect ? ScriptResult_Long(result, effect->chainId) : E_FAIL;
    }
    case kAdd:
      return AddVideo(owner, args, result);
    default:
      break;
  }
  // From here on argument 0 is a chain id, not a position. Effect turns it into the instance and
  // its place in the chain.
  LONG effectId = 0;
  HRESULT hr = args.Long(0, &effectId);
  if (FAILED(hr)) return hr;
  int index = -1;
  CVideoPluginInstance* effect = owner.Effect(effectId, &index);
  // Answered before the null test below, since an unknown id is a valid question here and gives -1
  // instead of an error.
  if (id == kFindIndex) return ScriptResult_Long(result, index);
  if (id == kParameters) {
    // Made for any id: it finds its effect again on every call, and each
    // call fails while there is none (or it is no plug-in of the host's own).
    ScriptOfxObject* parameters = ScriptOfxObject::Create(Root(), key_, effectId);
    if (!parameters) return E_OUTOFMEMORY;
    return ScriptResult_Object(result, parameters);
  }
  if (!effect) return E_FAIL;
  switch (id) {
    case kPlugIn: {
      wchar_t text[kIdTextChars] = {};
      if (!effect->descriptor) return E_UNEXPECTED;
      if (FAILED(hr = effect->descriptor->GetIdString(text, kIdTextChars))) return hr;
      return ScriptResult_Text(result, text);
    }
    case kPlugInNode: {
      wchar_t text[kIdTextChars] = {};
      if (!effect->descriptor) return E_UNEXPECTED;
      if (FAILED(hr = effect->descriptor->GetIdString(text, kIdTextChars))) return hr;
      // The flag passed with the text is true for a video plug-in; AudioCall passes false for its
      // own.
      IDispatch* node = nullptr;
      if (FAILED(hr = ScriptPlugInNodeObject::CreateForPlugIn(Root(), text, true, &node))) return hr;
      return ScriptResult_Object(result, node);
    }
    case kBypassed: {
      // Argument 0 names the effect in reads and writes alike, so a written value is argument 1.
      if (flags != DISPATCH_PROPERTYPUT) return ScriptResult_Bool(result, effect->IsBypassed() != FALSE);
      bool on = false;
      if (FAILED(hr = args.Bool(1, &on))) return hr;
      // Opened only after the new value was read, so a bad argument returns before any change
      // begins.
      ScriptProjectChange change;
      if (FAILED(change.Result())) return change.Result();
      owner.BeforeChange();
      effect->SetBypass(on ? TRUE : FALSE);
      owner.MarkChanged();
      return NotifyChange();
    }
    case kFrontPinned: {
      // Only an event's effects are pinned to the front of their chain.
      if (key_.kind != ScriptFxOwnerKind::kVideoEvent) return E_NOTIMPL;
      if (flags != DISPATCH_PROPERTYPUT) return ScriptResult_Bool(result, effect->IsPinnedFirst() != FALSE);
      bool on = false;
      if (FAILED(hr = args.Bool(1, &on))) return hr;
      // TogglePin flips the state, so a value equal to the current one must stop here: without
      // this test, writing true twice would unpin the effect again.
      if (on == (effect->IsPinnedFirst() != FALSE)) return S_OK;
      ScriptProjectChange change;
      if (FAILED(change.Result())) return change.Result();
      owner.BeforeChange();
      // Pinned effects go to the front in their order, those pinned last to the end.
      owner.Chain()->TogglePin(index, kVideoFxPinFirst);
      owner.MarkChanged();
      return NotifyChange();
    }
    case kPresetCount:
      return ScriptResult_Long(result, effect->GetPresetCount());
    case kPresetName: {
      LONG preset = 0;
      if (FAILED(hr = args.Long(1, &preset))) return hr;
      // The preset is counted from 0: with 5 presets, 0 to 4 pass and 5 is refused.
      if (preset < 0 || preset >= effect->GetPresetCount()) return E_INVALIDARG;
      wchar_t name[kVideoFxPresetNameChars] = {};
      if (FAILED(effect->GetPresetName(preset, name, kVideoFxPresetNameChars))) return E_FAIL;
      return ScriptResult_Text(result, name);
    }
    case kKeyframeCount:
      return ScriptResult_Long(result, effect->GetKeyframeCount());
    case kKeyframeTime: {
      LONG key = 0;
      if (FAILED(hr = args.Long(1, &key))) return hr;
      if (key < 0 || key >= effect->GetKeyframeCount()) return E_INVALIDARG;
      return ScriptResult_Int64(result, effect->GetKeyframeTime(key));
    }
    case kFindKeyframe: {
      int64_t time = 0;
      if (FAILED(hr = args.Int64(1, &time))) return hr;
      // Only an exact time matches; -1 says there is no keyframe there.
      return ScriptResult_Long(result, KeyframeAt(effect, time));
    }
    case kEffectObjectKeyframeCurve: {
      // Reading takes the effect and the time; writing adds the curve code as argument 2 and goes
      // the way of the other changes.
      if (flags == DISPATCH_PROPERTYPUT) return VideoKeyframeChange(id, owner, args, result);
      int64_t time = 0;
      if (FAILED(hr = args.Int64(1, &time))) return hr;
      const int keyframe = KeyframeAt(effect, time);
      return keyframe < 0 ? E_FAIL : ScriptResult_Long(result, effect->GetKeyframeCurve(keyframe));
    }
    case kRemove:
      if (!owner.TakesEffects()) return E_FAIL;  // a generator stays in its chain
      return VideoKeyframeChange(id, owner, args, result);
    case kEffectObjectMoveKeyframe:
    case kApplyPreset:
    case kAddKeyframe:
    case kDeleteKeyframe:
      return VideoKeyframeChange(id, owner, args, result);
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

// The changes of one named video effect: removing it, a preset, keyframes.
HRESULT ScriptEffectObject::VideoKeyframeChange(DISPID id, ScriptFxOwner& owner, const ScriptArgs& args,
                                                VARIANT* result) {
  // The arguments differ by member, and all are read before the change is opened: Remove takes the
  // id alone, ApplyPreset a name and an optional time, the others a time as argument 1.
  LONG effectId = 0;
  HRESULT hr = args.Long(0, &effectId);
  if (FAILED(hr)) return hr;
  int64_t time = 0;
  std::wstring name;
  if (id == kApplyPreset) {
    if (FAILED(hr = ScriptArgs_CutText(args, 1, &name))) return hr;
    if (name.empty()) return E_FAIL;
    if (args.Has(2) && FAILED(hr = args.Int64(2, &time))) return hr;
    // Stands for "no time given" and is turned into the first keyframe's time below. A script that
    // passes a negative time gets the same.
    if (!args.Has(2)) time = -1;
  } else if (id != kRemove && FAILED(hr = args.Int64(1, &time))) {
    return hr;
  }
  int64_t newTime = 0;
  LONG curve = 0;
  if (id == kEffectObjectMoveKeyframe) {
    // The old time is argument 1 and the new one argument 2; only the new one is tested for its
    // sign, as the old one must match an existing keyframe anyway.
    if (FAILED(hr = args.Int64(2, &newTime))) return hr;
    if (newTime < 0) return E_INVALIDARG;
  } else if (id == kEffectObjectKeyframeCurve) {
    if (FAILED(hr = args.Long(2, &curve))) return hr;
    // Codes 0 to 7 pass.
    if (curve < 0 || curve > kLastKeyframeCurve) return E_INVALIDARG;
  }
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  // The index is kept beside the pointer because RemoveAt works by place in the chain.
  int index = -1;
  CVideoPluginInstance* effect = owner.Effect(effectId, &index);
  if (!effect) return E_FAIL;
  int keyframe = -1;
  // A missing keyframe is refused before BeforeChange, while nothing has been touched.
  if ((id == kEffectObjectMoveKeyframe || id == kEffectObjectKeyframeCurve) && (keyframe = KeyframeAt(effect, time)) < 0)
    return E_FAIL;
  if (id == kDeleteKeyframe) {
    // The last keyframe stays: an effect always has one.
    if (effect->GetKeyframeCount() <= 1) {
      ScriptResult_Bool(result, false);
      return S_FALSE;
    }
    if ((keyframe = KeyframeAt(effect, time)) < 0) return E_FAIL;
  }
  owner.BeforeChange();
  switch (id) {
    case kRemove:
      // The instance may be gone after this; the code below uses the pointer only for AddKeyframe.
      owner.Chain()->RemoveAt(index);
      break;
    case kApplyPreset:
      // A negative time is the first keyframe's.
      if (time < 0) time = effect->GetKeyframeCount() > 0 ? effect->GetKeyframeTime(0) : 0;
      // The effect set to that time loads the preset there.
      if (FAILED(hr = effect->SetParamsFromTime(time))) return hr;
      if (FAILED(hr = effect->LoadPreset(name.c_str()))) return hr;
      break;
    case kAddKeyframe:
      if (FAILED(hr = effect->InsertKeyframe(time))) return hr;
      break;
    case kDeleteKeyframe:
      effect->DeleteKeyframe(keyframe);
      break;
    case kEffectObjectMoveKeyframe:
      // The keyframe's index can change when it passes its neighbours, so the returned one
      // replaces the old and becomes the script's result.
      keyframe = effect->MoveKeyframe(0, keyframe, newTime, 0);
      break;
    case kEffectObjectKeyframeCurve:
      if (FAILED(hr = effect->SetKeyframeCurve(keyframe, curve))) return hr;
      break;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
  owner.MarkChanged();
  if (FAILED(hr = NotifyChange())) return hr;
  // The inserted keyframe may lie one tick before the time asked for, so an exact search could
  // miss it.
  if (id == kAddKeyframe) return ScriptResult_Long(result, KeyframeNear(effect, time));
  if (id == kEffectObjectMoveKeyframe) return ScriptResult_Long(result, keyframe);
  return id == kDeleteKeyframe ? ScriptResult_Bool(result, true) : S_OK;
}

HRESULT ScriptEffectObject::AddVideo(ScriptFxOwner& owner, const ScriptArgs& args, VARIANT* result) {
  std::wstring plugIn;
  HRESULT hr = ReadPlugIn(args, 0, &plugIn);
  if (FAILED(hr)) return hr;
  LONG index = -1;
  if (args.Has(1) && FAILED(hr = args.Long(1, &index))) return hr;
  // The search is limited to the descriptor kind that fits the owner: a plug-in of another kind is
  // not found and counts as a bad argument.
  const VideoPlugInList* list = VideoPlugInList_Get();
  const VideoPlugInDescriptor* descriptor =
      list ? list->FindById(plugIn.c_str(), VideoFx_DescriptorKindForOwner(owner.OwnerKind())) : nullptr;
  if (!descriptor) return E_INVALIDARG;
  if (!owner.TakesEffects()) return E_FAIL;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  // A full chain is refused before BeforeChange.
  if (VideoEffectChain_Count(owner.Chain()) >= kVideoFxChainMaxEffects) return QZ_E_VIDEOFXCHAINFULL;
  owner.BeforeChange();
  const int count = VideoEffectChain_Count(owner.Chain());
  // A negative index appends and one past the end is cut to the end: in a chain of 3, -1 and 10
  // both give 3, while 1 puts the new effect second.
  const int at = index < 0 ? count : std::min<int>(index, count);
  CVideoPluginInstance* effect = nullptr;
  hr = CVideoEffectChain::InsertCreating(owner.Holder(), descriptor, &effect, owner.OwnerObject(), owner.OwnerKind(),
                                         owner.OwnerLength(), at, -1);
  if (FAILED(hr)) return hr;
  owner.MarkChanged();
  if (FAILED(hr = NotifyChange())) return hr;
  // The script gets the chain id, ready for the other members, and not the position; FindIndex
  // turns it into one.
  return ScriptResult_Long(result, effect->chainId);
}

HRESULT ScriptEffectObject::AudioCall(DISPID id, WORD flags, ScriptFxOwner& owner, const ScriptArgs& args,
                                      VARIANT* result) {
  // Audio plug-ins have no id of their own here: the position serves as both id and index. A
  // position a script has kept goes stale when a plug-in before it is added or removed: after
  // Remove(0), the plug-in at 1 answers to 0.
  if (id == kEffectObjectCount) return ScriptResult_Long(result, owner.AudioCount());
  if (id == kAdd) return AddAudio(owner, args, result);
  LONG position = 0;
  HRESULT hr = args.Long(0, &position);
  if (FAILED(hr)) return hr;
  // Id and index being the same, this only tests the range: with 2 plug-ins, 1 gives 1 and 2 gives
  // -1.
  if (id == kFindIndex) return ScriptResult_Long(result, position >= 0 && position < owner.AudioCount() ? position : -1);
  // Referenced until the Release at the end, so the cases below must leave with break and not
  // return.
  IQzAudioFilter* plugin = AudioPlugInAt(owner.Graph(), position);
  if (!plugin) return E_FAIL;
  switch (id) {
    case kEffectId:
      hr = ScriptResult_Long(result, position);
      break;
    case kPlugIn: {
      CLSID classId{};
      wchar_t text[kIdTextChars] = {};
      hr = plugin->GetClassId(&classId);
      // The braced text form, which Add reads back with CLSIDFromString. StringFromGUID2 returns 0
      // when the buffer is too short.
      if (SUCCEEDED(hr)) hr = StringFromGUID2(classId, text, kIdTextChars) ? ScriptResult_Text(result, text) : E_FAIL;
      break;
    }
    case kPlugInNode: {
      CLSID classId{};
      wchar_t text[kIdTextChars] = {};
      IDispatch* node = nullptr;
      if (SUCCEEDED(hr = plugin->GetClassId(&classId)) && StringFromGUID2(classId, text, kIdTextChars) &&
          SUCCEEDED(hr = ScriptPlugInNodeObject::CreateForPlugIn(Root(), text, false, &node)))
        hr = ScriptResult_Object(result, node);
      break;
    }
    case kBypassed:
      if (flags != DISPATCH_PROPERTYPUT) {
        hr = ScriptResult_Bool(result, plugin->GetBypass() != FALSE);
        break;
      } else {
        bool on = false;
        // Leaves the switch, not just the block, and so still reaches the Release.
        if (FAILED(hr = args.Bool(1, &on))) break;
        ScriptProjectChange change;
        if (FAILED(hr = change.Result())) break;
        owner.BeforeChange();
        plugin->SetBypass(on ? TRUE : FALSE);
        owner.MarkChanged();
        hr = NotifyChange();
      }
      break;
    case kRemove:
      hr = RemoveAudio(owner, position);
      break;
    // A count of 0 lets a script's loop over keyframes run on audio without an error.
    case kKeyframeCount:
      hr = ScriptResult_Long(result, 0);
      break;
    case kFindKeyframe:
      hr = ScriptResult_Long(result, -1);
      break;
    default:
      // Audio plug-ins have no keyframes or parameter objects here.
      hr = E_NOTIMPL;
      break;
  }
  plugin->Release();
  return hr;
}

HRESULT ScriptEffectObject::AddAudio(ScriptFxOwner& owner, const ScriptArgs& args, VARIANT* result) {
  std::wstring plugIn;
  HRESULT hr = ReadPlugIn(args, 0, &plugIn);
  if (FAILED(hr)) return hr;
  LONG index = -1;
  if (args.Has(1) && FAILED(hr = args.Long(1, &index))) return hr;
  CLSID classId{};
  if (plugIn.empty() || FAILED(CLSIDFromString(plugIn.c_str(), &classId))) return E_INVALIDARG;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  // The count before the insertion: it serves the limit, the place, the test that the chain grew,
  // and the envelope move, so it must be read before AddByClassId.
  const int count = owner.AudioCount();
  QZTRACK* track = owner.Track();
  // A track's chain holds 32 plug-ins; a bus's has no limit of its own.
  if (track && count >= QZTRACK_MAX_AUDIO_FX) return QZ_E_FXCHAINFULL;
  owner.BeforeChange();
  // Remembered before a chain may be made below, so that a failed insertion can take a track's
  // new, empty chain away again.
  const bool hadChain = owner.Graph() != nullptr;
  CQzAudioGraph* graph = owner.Graph();
  if (!graph && track) {
    graph = Track_GetAudioFxChain(track);
  } else if (!graph) {
    // The bus's chain, made and handed to the mixer engine.
    CQzAudioGraph* made = nullptr;
    QzMixerEngine* engine = HostMixer_GetEngine();
    if (engine && SUCCEEDED(QzAudio_CreateGraphObject(&made)) && made) {
      engine->AttachFxChain(owner.Bus(), made);
      // Gives back the reference from the creation; the chain is then read from the bus again,
      // which also shows whether it was attached. Without an engine the graph stays null and the
      // call fails.
      made->Release();
    }
    // Each branch must leave one reference to the graph, as the code below releases it once on
    // success and on failure.
    if ((graph = Bus_GetFxChain(owner.Bus())) != nullptr) graph->AddRef();
  } else {
    graph->AddRef();
  }
  if (!graph) return E_FAIL;
  // The same rule as for video: with 2 plug-ins, -1 and 5 give 2, and 0 puts the new one first.
  const int at = index < 0 ? count : std::min(static_cast<int>(index), count);
  const QZPLUGINNODE* node = QzPlugIn_FindNode(classId);
  // A plug-in missing from the list of known nodes is still tried by its class id, with an empty
  // name.
  hr = graph->AddByClassId(classId, node ? node->name : L"", at);
  if (SUCCEEDED(hr) && graph->Count() <= count) hr = E_FAIL;  // the chain took nothing
  if (FAILED(hr)) {
    graph->Release();
    if (track && !hadChain) Track_SetAudioFxGraph(track, nullptr);  // the track as it was
    return hr;
  }
  graph->Commit();
  graph->Release();
  // The parameter envelopes of the plug-ins at the place and after it move one place on.
  if (count > 0) {
    if (track) Track_MoveFXEnvelopes(track, -1, at, count);
    else Bus_MoveFXEnvelopes(owner.Bus(), -1, at, count, owner.Project());
  }
  owner.MarkChanged();
  if (FAILED(hr = NotifyChange())) return hr;
  return ScriptResult_Long(result, at);
}

HRESULT ScriptEffectObject::RemoveAudio(ScriptFxOwner& owner, LONG position) {
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  // A second reference beside the one AudioCall holds, released as soon as the filter is out of
  // the graph.
  IQzAudioFilter* plugin = AudioPlugInAt(owner.Graph(), position);
  if (!plugin) return E_FAIL;
  // Read before the removal, since the envelope move takes the old count.
  const int count = owner.AudioCount();
  owner.BeforeChange();
  HRESULT hr = owner.Graph()->RemoveFilter(plugin);
  plugin->Release();
  // Stricter than FAILED: a success code other than S_OK also counts as nothing removed, and the
  // envelopes stay.
  if (hr != S_OK) return E_FAIL;
  owner.Graph()->Commit();
  // The plug-in's envelopes go with it; those after it move down.
  if (owner.Track()) Track_MoveFXEnvelopes(owner.Track(), position, -1, count);
  else Bus_MoveFXEnvelopes(owner.Bus(), position, -1, count, owner.Project());
  owner.MarkChanged();
  return NotifyChange();
}
