// The exporter's composition mob: one picture slot nesting a sequence per
// video track, a slot per channel of every audio track, a time-code slot;
// clips as source clips of the master mobs, gaps as fillers, dissolves as
// transitions, effects as operation groups whose definitions go into the
// dictionary at first use.
#include <cstdio>

#include "interchange/aaf/aafexporter.h"

namespace AAF {

namespace {

// The braced form of an id has 38 characters, so with its terminator it fits the buffer. This text
// is the part of a definition's key that tells one id from another.
std::wstring GuidText(const GUID& id) {
  wchar_t text[64];
  StringFromGUID2(id, text, 64);
  return text;
}

std::vector<uint8_t> Bytes(const void* p, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return std::vector<uint8_t>(b, b + n);
}

}  // namespace

// Files an operation's definition under "op" and its id, once. A later effect with the same id
// returns early, so the definition keeps the name, data kind, time-warp flag and input count of
// the first effect that used it.
void Exporter::EnsureOperationDef(const Effect& effect, bool sound) {
  const std::wstring key = L"op" + GuidText(effect.operationDefId);
  if (definitions_.count(key)) return;
  const GUID& data = sound ? aaf::kDataDefLegacySound : aaf::kDataDefLegacyPicture;
  AafNewObject* def = NewObject(aaf::kOperationDefinition);
  def->Auid(aaf::kPidDefId, effect.operationDefId)
      .String(aaf::kPidDefName, effect.name)
      .String(aaf::kPidDefDescription, effect.name)
      .Weak(aaf::kPidOpDefDataDef, aaf::kPidDefId, &data, sizeof data)
      .U8(aaf::kPidOpDefIsTimeWarp, effect.isTimeWarp ? 1 : 0)
      .U32(aaf::kPidOpDefNumberInputs, static_cast<uint32_t>(effect.numberOfInputs))
      .U32(aaf::kPidOpDefBypass, 1);
  // One map holds operations, parameters and the interpolation, kept apart by the start of the
  // key. The separate list keeps the operations in order of first use.
  definitions_[key] = def;
  operationDefs_.push_back(def);
}

// Works as EnsureOperationDef does, under the key prefix "param": the first parameter with an id
// settles the name and the value type for the others that carry it.
void Exporter::EnsureParameterDef(const Param& param) {
  const std::wstring key = L"param" + GuidText(param.parameterDefId);
  if (definitions_.count(key)) return;
  AafNewObject* def = NewObject(aaf::kParameterDefinition);
  def->Auid(aaf::kPidDefId, param.parameterDefId)
      .String(aaf::kPidDefName, param.name)
      .String(aaf::kPidDefDescription, param.name)
      .Weak(aaf::kPidParamDefType, aaf::kPidDefId, &param.typeDefId, sizeof(GUID))
      .String(aaf::kPidParamDefDisplayUnits, L" ");
  definitions_[key] = def;
  parameterDefs_.push_back(def);
}

// Builds the constant or varying value for one parameter. The value bytes go out as they are,
// tagged with typeDefId, so they must already be encoded in that type.
AafNewObject* Exporter::Parameter(const Param& param) {
  EnsureParameterDef(param);
  if (!param.isVarying) {
    AafNewObject* constant = NewObject(aaf::kConstantValue);
    constant->Auid(aaf::kPidParameterDef, param.parameterDefId).Indirect(aaf::kPidConstantValue, param.typeDefId, param.value);
    return constant;
  }
  // The first varying parameter brings in the linear interpolation that all varying values here
  // refer to; constants return before this point and need none.
  if (!definitions_.count(L"interpolation")) {
    AafNewObject* def = NewObject(aaf::kInterpolationDefinition);
    def->Auid(aaf::kPidDefId, aaf::kInterpolationLinear)
        .String(aaf::kPidDefName, L"LinearInterp")
        .String(aaf::kPidDefDescription, L"Linear keyframe interpolation");
    definitions_[L"interpolation"] = def;
  }
  std::vector<AafNewObject*> points;
  // Points keep the order they were given in. Their times are fractions of the length of the
  // effect: 250/1000 is a quarter of the way through.
  for (const ControlPoint& p : param.points) {
    AafNewObject* point = NewObject(aaf::kControlPoint);
    point->Indirect(aaf::kPidPointValue, param.typeDefId, p.value).Rational(aaf::kPidPointTime, p.time.num, p.time.den);
    points.push_back(point);
  }
  AafNewObject* varying = NewObject(aaf::kVaryingValue);
  varying->Auid(aaf::kPidParameterDef, param.parameterDefId)
      .Weak(aaf::kPidInterpolation, aaf::kPidDefId, &aaf::kInterpolationLinear, sizeof(GUID))
      .Vector(aaf::kPidPointList, points);
  return varying;
}

// Makes the group for one effect, without its inputs: the caller adds those, or hangs the group on
// a transition. The definition is ensured first because the lookup below uses operator[], which
// would insert a null entry for an unknown key.
AafNewObject* Exporter::OperationGroup(const Effect& effect, bool sound, int64_t length) {
  EnsureOperationDef(effect, sound);
  AafNewObject* group = Component(aaf::kOperationGroup, sound, length);
  group->Weak(aaf::kPidOperation, aaf::kPidDefId, &effect.operationDefId, sizeof(GUID));
  std::vector<AafNewObject*> params;
  AafNewObject* def = definitions_[L"op" + GuidText(effect.operationDefId)];
  for (const Param& p : effect.params) {
    params.push_back(Parameter(p));
    // The operation's definition lists each parameter definition it is given with.
    if (!def->AddWeakKey(aaf::kPidOpDefParametersDefined, &p.parameterDefId, sizeof(GUID)))
      def->WeakCollection(aaf::kPidOpDefParametersDefined, aaf::kFormWeakSet, aaf::kPidDefId, sizeof(GUID),
                          Bytes(&p.parameterDefId, sizeof(GUID)));
  }
  // An effect without parameters gets no parameter property at all, rather than an empty list.
  if (!params.empty()) group->Vector(aaf::kPidParameters, params);
  return group;
}

// A clip's segment: its source clip inside its effects (the first effect outermost).
AafNewObject* Exporter::ClipSegment(const TrackItem& clip, bool sound, int channel) {
  // Clips find their media by path, so the media must have been exported before the composition. A
  // clip with an unknown path becomes a filler of the same length, which keeps everything after it
  // in place.
  const MasterRecord* master = FindMaster(clip.path);
  if (!master) return Filler(sound, clip.length);
  // In a master mob the picture takes slot 1 and sound follows. Channel 2 is slot 3 when the media
  // has video and slot 2 when it has none.
  const uint32_t slot = sound ? static_cast<uint32_t>(channel + (master->hasVideo ? 1 : 0)) : 1;
  AafNewObject* inner = SourceClip(sound, clip.length, master->id, slot, clip.sourceStart);
  // Runs backwards so that the first effect ends up outermost: for effects A and B, B wraps the
  // clip and A then wraps B. Each group has the clip's length.
  for (auto e = clip.effects.rbegin(); e != clip.effects.rend(); ++e) {
    AafNewObject* group = OperationGroup(*e, sound, clip.length);
    std::vector<AafNewObject*> inputs;
    // An effect with several inputs gets a scope reference as its first input, ahead of the clip,
    // so that it can take in another slot of the nested scope. The order of the inputs matters to
    // the operation.
    if (e->numberOfInputs > 1) {
      AafNewObject* scope = Component(aaf::kScopeReference, sound, clip.length);
      scope->U32(aaf::kPidScopeRelativeScope, 1).U32(aaf::kPidScopeRelativeSlot, 1);
      AafNewObject* holder = Component(aaf::kSequence, sound, clip.length);
      holder->Vector(aaf::kPidComponents, {scope});
      inputs.push_back(holder);
    }
    // A bare source clip is put into a sequence of its own before it becomes an input. On later
    // rounds inner is already an operation group and goes in directly.
    if (aaf::Same(inner->classId, aaf::ClassId(aaf::kSourceClip))) {
      AafNewObject* holder = Component(aaf::kSequence, sound, clip.length);
      holder->Vector(aaf::kPidComponents, {inner});
      inputs.push_back(holder);
    } else {
      inputs.push_back(inner);
    }
    group->Vector(aaf::kPidInputSegments, inputs);
    inner = group;
  }
  return inner;
}

// A transition overlaps the components on both sides of it, so it needs material before and after.
// A fade has a clip on one side only, and a filler of the transition's length supplies the other.
void Exporter::AppendTransition(std::vector<AafNewObject*>* sequence, const TrackItem& transition, bool sound) {
  AafNewObject* group = OperationGroup(transition.operation, sound, transition.length);
  AafNewObject* t = Component(aaf::kTransition, sound, transition.length);
  t->I64(aaf::kPidCutPoint, transition.cutPoint).Strong(aaf::kPidTransitionOperation, group);
  // Fade in: a fade of 10 gives filler 10, transition 10, then the clip. The overlap uses up the
  // filler, so the clip still starts where it did.
  if (transition.cutPoint == 0) sequence->push_back(Filler(sound, transition.length));
  sequence->push_back(t);
  // Fade out: the cut is at the end of the transition, and the filler follows it for the clip to
  // fade into.
  if (transition.cutPoint == transition.length) sequence->push_back(Filler(sound, transition.length));
}

// Lays the items out in sequence order and turns the time between them into fillers. It expects
// items sorted by start, with each transition between the components that it joins.
void Exporter::AppendItems(std::vector<AafNewObject*>* sequence, const Track& track, bool sound, int channel) {
  const std::vector<TrackItem>& items = track.items;
  if (!items.empty() && items[0].start > 0) sequence->push_back(Filler(sound, items[0].start));
  for (size_t i = 0; i < items.size(); ++i) {
    const TrackItem& item = items[i];
    if (item.isTransition) AppendTransition(sequence, item, sound);
    else sequence->push_back(ClipSegment(item, sound, channel));
    // Only a real gap gets a filler: an item from 0 to 100 followed by one at 120 gives 20. After
    // a transition the next clip starts before the transition ends, so none is added.
    if (i + 1 < items.size() && items[i + 1].start > item.start + item.length)
      sequence->push_back(Filler(sound, items[i + 1].start - (item.start + item.length)));
  }
}

// Adds one track as a sequence to the nested scope. Later tracks become later slots, so the order
// of the calls is the stacking order.
HRESULT Exporter::WriteVideoTrack(AafNewObject* scope, const Track& track, const Composition& c) {
  std::vector<AafNewObject*> components;
  if (track.items.empty()) components.push_back(Filler(false, c.videoLength));
  AppendItems(&components, track, false, 1);
  AafNewObject* sequence = Component(aaf::kSequence, false, track.length);
  sequence->Vector(aaf::kPidComponents, components);
  // The slot list must already be on the scope, even if empty: without that property the loop
  // finds nothing and the track is lost.
  for (auto& p : scope->properties)
    if (p.pid == aaf::kPidScopeSlots) p.objects.push_back(sequence);
  return S_OK;
}

// Writes one channel of a track as a slot of its own. It is called once per channel, and each call
// builds the whole sequence anew with source clips that point to that channel.
HRESULT Exporter::WriteAudioChannelSlot(AafNewObject* mob, const Composition& c, const Track& track, uint32_t* counter,
                                        int channel, bool noVideo) {
  std::vector<AafNewObject*> components;
  if (track.items.empty()) components.push_back(Filler(true, c.audioLength));
  AppendItems(&components, track, true, channel);
  AafNewObject* segment = Component(aaf::kSequence, true, track.length);
  segment->Vector(aaf::kPidComponents, components);
  // Track effects wrap the sequence, the first outermost.
  for (auto e = track.effects.rbegin(); e != track.effects.rend(); ++e) {
    AafNewObject* group = OperationGroup(*e, true, track.length);
    group->Vector(aaf::kPidInputSegments, {segment});
    segment = group;
  }
  // Sound tracks are numbered from 1 whether or not a picture slot took the first number: with
  // video the counter stands at 2 here, which gives 1. It is read before TimelineSlot gets the
  // counter.
  const uint32_t physical = noVideo ? *counter : *counter - 1;
  // The slot's edit rate has to match the unit in which the item lengths were counted, frames or
  // samples.
  AafNewObject* slot = TimelineSlot(settings_.frameBased ? settings_.videoRate : settings_.audioRate, segment, counter, L"",
                                    physical);
  for (auto& p : mob->properties)
    if (p.pid == aaf::kPidSlots) p.objects.push_back(slot);
  return S_OK;
}

// Builds the mob and hands it over. The picture slot comes first, then sound, then time code, all
// numbered from one counter.
HRESULT Exporter::WriteCompositionMob(const Composition& c) {
  if (!open_) return E_UNEXPECTED;
  try {
    AafNewObject* mob = NewObject(aaf::kCompositionMob);
    const MobId id = NewMobId();
    // The slot list is created empty because the later steps look for this property to append to.
    mob->Data(aaf::kPidMobId, Bytes(id.data(), id.size())).String(aaf::kPidMobName, c.name).Vector(aaf::kPidSlots, {});
    uint32_t counter = 1;
    if (!c.videoTracks.empty()) {
      AafNewObject* scope = Component(aaf::kNestedScope, false, c.videoLength);
      scope->Vector(aaf::kPidScopeSlots, {});
      AafNewObject* slot = TimelineSlot(settings_.videoRate, scope, &counter, L"", 1);
      for (auto& p : mob->properties)
        if (p.pid == aaf::kPidSlots) p.objects.push_back(slot);
      for (const auto& track : c.videoTracks) WriteVideoTrack(scope, *track, c);
    }
    // Relies on TimelineSlot having moved the counter on when it made the picture slot.
    const bool noVideo = counter == 1;
    for (const auto& track : c.audioTracks) {
      // An empty track, or one without a channel count, still gets one slot, so it does not vanish
      // from the file.
      const int channels = track->items.empty() || track->channels < 1 ? 1 : track->channels;
      for (int channel = 1; channel <= channels; ++channel)
        WriteAudioChannelSlot(mob, c, *track, &counter, channel, noVideo);
    }
    AafNewObject* timecode = settings_.frameBased || c.audioTracks.empty()
                                 ? TimecodeSlot(&counter, settings_.videoRate, c.videoLength, c.dropFrame)
                                 : TimecodeSlot(&counter, settings_.audioRate, c.audioLength, c.dropFrame);
    for (auto& p : mob->properties)
      if (p.pid == aaf::kPidSlots) p.objects.push_back(timecode);
    // The mob is listed only when complete; if memory runs out earlier, no half-built mob joins
    // the list.
    mobs_.push_back(mob);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace AAF
