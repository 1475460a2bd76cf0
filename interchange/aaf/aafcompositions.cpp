// The timeline side of the import: composition mobs into compositions.
#include <algorithm>
#include <cstdio>

#include "interchange/aaf/aafreader.h"
#include "kernel/vocabulary/results.h"

namespace AAF {

namespace {

using aaf::Same;
// Limit on following references and groups, so that a file whose objects refer back to themselves
// still comes to an end.
constexpr int kMaxNesting = 32;
// Rates below this are frame rates, those above it sample rates.
constexpr double kFrameRateLimit = 99.0;

// A null object or an absent collection gives a shared empty list, so callers can loop without
// checking. The list is static because a reference to it is returned.
const std::vector<AafObject*>& Items(const AafObject* o, uint16_t pid) {
  static const std::vector<AafObject*> kNone;
  const std::vector<AafObject*>* list = o ? o->Collection(pid) : nullptr;
  return list ? *list : kNone;
}

// False for both kinds when the segment has no readable data definition, which makes the callers
// pass it over. Current and legacy identifiers count alike.
bool Kind(const AafObject* segment, bool picture) {
  GUID d{};
  if (!segment || !segment->WeakAuid(aaf::kPidComponentDataDef, &d)) return false;
  return picture ? Same(d, aaf::kDataDefPicture) || Same(d, aaf::kDataDefLegacyPicture)
                 : Same(d, aaf::kDataDefSound) || Same(d, aaf::kDataDefLegacySound);
}

// An all-zero id stands for "no source" in the channel comparisons below.
bool IsZero(const MobId& id) {
  return std::all_of(id.begin(), id.end(), [](uint8_t b) { return b == 0; });
}

bool In(const GUID& id, std::initializer_list<GUID> set) {
  return std::any_of(set.begin(), set.end(), [&](const GUID& g) { return Same(g, id); });
}

}  // namespace

HRESULT Importer::ReadCompositions() {
  const AafObject* content = store_.Header()->Strong(aaf::kPidContent);
  const auto& mobs = Items(content, aaf::kPidMobs);
  size_t done = 0;
  for (const AafObject* mob : mobs) {
    // Counts mobs of all kinds, not just compositions, so the progress runs evenly over the whole
    // list.
    if (Step(1, done++, mobs.size())) return QZ_E_CANCELLED;
    if (!mob->Is(aaf::kCompositionMob)) continue;
    bool timecode = false;
    // A timecode segment in some slot marks a composition as a timeline of its own. SourceClip
    // uses the same test on the mobs that clips refer to.
    for (const AafObject* slot : Items(mob, aaf::kPidSlots)) {
      const AafObject* segment = slot->Strong(aaf::kPidSegment);
      timecode = timecode || (segment && IsTimecodeSegment(*segment));
    }
    if (!timecode) continue;  // a nested sequence or sub-clip
    const HRESULT hr = ReadComposition(walk_, *mob);
    if (FAILED(hr)) return hr;  // this composition is dropped, the later ones are not read
  }
  return S_OK;
}

int Importer::CountTracks() const {
  int count = 0;
  for (const auto& c : compositions) count += static_cast<int>(c->videoTracks.size() + c->audioTracks.size());
  return count;
}

// Reads into a composition that joins the list on the last step, so an early return discards it
// whole, with the tracks read so far.
HRESULT Importer::ReadComposition(Walk& w, const AafObject& mob) {
  auto composition = std::make_unique<Composition>();
  if (!mob.String(aaf::kPidMobName, &composition->name) || !mob.MobId(aaf::kPidMobId, composition->mobId.data()))
    return CFB_E_CORRUPT;
  // A borrowed pointer. It stays valid after the move into the list, since moving the unique_ptr
  // does not move the composition.
  w.composition = composition.get();
  // Otherwise a sound sequence that starts with the source the previous composition ended on could
  // be taken for its second channel.
  w.lastSource = MobId{};
  for (const AafObject* slot : Items(&mob, aaf::kPidSlots)) {
    if (!slot->Is(aaf::kTimelineMobSlot)) continue;
    const AafObject* segment = slot->Strong(aaf::kPidSegment);
    Rational rate;
    // One timeline slot without a segment or an edit rate is enough to drop the composition.
    if (!segment || !slot->Rational(aaf::kPidEditRate, &rate.num, &rate.den)) return CFB_E_CORRUPT;
    const bool picture = Kind(segment, true), sound = Kind(segment, false);
    // The last slot of each kind decides the rate used for all tracks of that kind.
    if (picture) w.pictureRate = rate;
    if (sound) w.soundRate = rate;
    if (segment->Is(aaf::kNestedScope)) {
      if (picture || sound) NestedScope(w, *segment, picture);
    } else if (segment->Is(aaf::kSequence) && picture) {
      int unused = 0;
      // The result is not looked at: a picture sequence that breaks off keeps the items read
      // before that. A failing sound sequence, below, drops the composition.
      SequenceTrack(w, *segment, true, &unused);
    } else if (segment->Is(aaf::kSequence) && sound) {
      // A stereo sound may appear as two sequences, one per channel, that start with the same
      // source. The first sets the counter to 2 and leaves 1; the second matches, is skipped and
      // leaves 0. A third with that source is read as a new track.
      const MobId first = FirstSource(*segment, 0);
      // The second channel of the sound just read.
      const bool skip = w.counter != 0 && !IsZero(first) && first == w.lastSource;
      if (!skip) {
        const HRESULT hr = SequenceTrack(w, *segment, false, &w.counter);
        if (FAILED(hr)) return hr;
        w.lastSource = first;
      }
      if (w.counter > 0) --w.counter;
    } else if (segment->Is(aaf::kOperationGroup) && picture) {
      int unused = 0;
      TrackOperationGroup(w, *segment, composition->AddVideoTrack(), true, &unused, 0);
    } else if (segment->Is(aaf::kOperationGroup) && sound) {
      // For groups the counter alone decides, without comparing sources: while channels of the
      // last sound are outstanding, a sound group uses one up and makes no track.
      if (w.counter == 0) TrackOperationGroup(w, *segment, composition->AddAudioTrack(), false, &w.counter, 0);
      if (w.counter > 0) --w.counter;
    } else if (segment->Is(aaf::kTimecode)) {
      uint8_t drop = 0;
      if (segment->U8(aaf::kPidTimecodeDrop, &drop)) composition->dropFrame = drop != 0;
    }
  }
  composition->editRate = w.pictureRate;
  composition->audioRate = w.soundRate;
  // The longest track gives the length, in that kind's own units.
  for (const auto& t : composition->videoTracks) composition->videoLength = std::max(composition->videoLength, t->length);
  for (const auto& t : composition->audioTracks) composition->audioLength = std::max(composition->audioLength, t->length);
  // The importer's overall rates come from the first composition with a fitting value; the test
  // for 0 keeps later ones from replacing them.
  if (w.pictureRate.Value() < kFrameRateLimit && frameRate == 0) frameRate = w.pictureRate.Value();
  if (w.soundRate.den && w.soundRate.num / w.soundRate.den > kFrameRateLimit && sampleRate == 0)
    sampleRate = w.soundRate.num / w.soundRate.den;
  compositions.push_back(std::move(composition));
  return S_OK;
}

// Handles the scope's slots much like ReadComposition, but with its own counter and last source,
// so its channels do not mix with those of the outer slots. It returns S_OK even when a slot
// fails: the rest of the scope is left out and what was read stays.
HRESULT Importer::NestedScope(Walk& w, const AafObject& scope, bool picture) {
  MobId lastSource{};
  int counter = 0;
  for (const AafObject* segment : Items(&scope, aaf::kPidScopeSlots)) {
    if (segment->Is(aaf::kSequence)) {
      if (picture) {
        int unused = 0;
        if (FAILED(SequenceTrack(w, *segment, true, &unused))) return S_OK;
        continue;
      }
      const MobId first = FirstSource(*segment, 0);
      if (!(counter != 0 && !IsZero(first) && first == lastSource)) {
        if (FAILED(SequenceTrack(w, *segment, false, &counter))) return S_OK;
        lastSource = first;
      }
      if (counter > 0) --counter;
    } else if (segment->Is(aaf::kSourceClip)) {
      // A bare clip in a scope slot gets a track to itself.
      Track* track = picture ? w.composition->AddVideoTrack() : w.composition->AddAudioTrack();
      TrackItem clip;
      // The length must be in the clip before SourceClip runs, which uses it to move the end of
      // the track.
      if (!segment->I64(aaf::kPidComponentLength, &clip.length)) return S_OK;
      int channel = 0;
      if (SUCCEEDED(SourceClip(w, *segment, &clip, track, picture, &channel, false, 0))) track->items.push_back(clip);
    }
  }
  return S_OK;
}

// Adds one track, even if no item ends up on it. The counter is raised to the largest channel
// count a component reports and is not lowered here: a nested composition (1) followed by a stereo
// master clip (2) leaves 2.
HRESULT Importer::SequenceTrack(Walk& w, const AafObject& sequence, bool picture, int* counter) {
  Track* track = picture ? w.composition->AddVideoTrack() : w.composition->AddAudioTrack();
  for (const AafObject* component : Items(&sequence, aaf::kPidComponents)) {
    int channel = 0;
    const HRESULT hr = Component(w, *component, track, picture, &channel, nullptr, 0);
    if (FAILED(hr)) return hr;
    if (!picture) *counter = std::max(*counter, channel);
  }
  return S_OK;
}

// With `given` null the component stands on the track itself, and a resolved clip is appended as a
// new item. Otherwise it lies inside an operation group and fills the group's clip, which keeps
// the group's length and is appended by the caller.
HRESULT Importer::Component(Walk& w, const AafObject& component, Track* track, bool picture, int* channel,
                            TrackItem* given, int depth) {
  if (depth > kMaxNesting) return CFB_E_CORRUPT;
  int64_t length = 0;
  if (!component.I64(aaf::kPidComponentLength, &length)) return CFB_E_CORRUPT;
  if (component.Is(aaf::kSourceClip)) {
    TrackItem clip;
    TrackItem* target = given ? given : &clip;
    if (!given) target->length = length;
    // A clip that cannot be resolved is dropped; the sequence goes on.
    if (SUCCEEDED(SourceClip(w, component, target, track, picture, channel, false, depth)) && !given)
      track->items.push_back(clip);
    return S_OK;
  }
  if (component.Is(aaf::kTransition)) {
    TrackItem transition;
    transition.isTransition = true;
    const AafObject* group = component.Strong(aaf::kPidTransitionOperation);
    // The operation is kept because its name is needed if the transition has to be logged later.
    if (!group || !component.I64(aaf::kPidCutPoint, &transition.cutPoint) || !ReadEffect(*group, &transition.operation))
      return CFB_E_CORRUPT;
    // A transition before anything on the track (no clip to overlap) starts at 0, not before the timeline.
    transition.start = std::max<int64_t>(track->length - length, 0);
    transition.length = length;
    track->AddItem(transition);
    return S_OK;
  }
  if (component.Is(aaf::kOperationGroup)) {
    TrackItem clip;
    TrackItem* target = given ? given : &clip;
    if (!given) target->length = length;
    // ClipOperationGroup can return S_OK without having met a source, so its result does not tell
    // whether the clip is usable. A change in this count does; without one the clip is not
    // appended.
    const int before = sourcedClips_;
    ClipOperationGroup(w, component, target, track, picture, channel, depth + 1);
    if (!given && sourcedClips_ > before)
      track->items.push_back(clip);
    return S_OK;
  }
  // Moves the end of the track on without adding an item, which leaves a gap: after 50 units, a
  // filler of 25 makes the next clip start at 75.
  track->length += length;  // filler and every other kind
  return S_OK;
}

// Resolves the source and fills in everything but the length, which the caller must have set.
// Appending the item is also left to the caller. Until the source is resolved the track's length
// is untouched.
HRESULT Importer::SourceClip(Walk& w, const AafObject& sourceClip, TrackItem* clip, Track* track, bool picture,
                             int* channel, bool alreadyAdded, int depth) {
  (void)alreadyAdded;
  MobId id{};
  uint32_t slot = 0;
  int64_t start = 0, length = 0;
  // The id is required; a missing slot, start or length counts as 0.
  if (!sourceClip.MobId(aaf::kPidSourceId, id.data())) return CFB_E_CORRUPT;
  sourceClip.U32(aaf::kPidSourceSlotId, &slot);
  sourceClip.I64(aaf::kPidStartTime, &start);
  sourceClip.I64(aaf::kPidComponentLength, &length);
  const AafObject* mob = LookupMob(id);
  if (!mob) return CFB_E_NOTFOUND;
  bool nested = false;
  for (const AafObject* s : Items(mob, aaf::kPidSlots)) {
    const AafObject* segment = s->Strong(aaf::kPidSegment);
    nested = nested || (segment && IsTimecodeSegment(*segment));
  }
  // A composition with its own timecode is not followed down to a master mob. The clip is marked
  // instead, and its sound counts as one channel.
  if (nested) {
    clip->timecodeSource = true;
    if (!picture) *channel = 1;
  } else {
    // Replaces id and slot with those of the master mob, which the channel and path lookups below
    // are keyed by.
    if (!ResolveToMaster(w, &id, &slot, clip, *track, depth)) return CFB_E_NOTFOUND;
    // The first clip with a known channel count decides for the whole track. A master without an
    // entry gives 0, so the next clip tries again.
    if (!picture && track->channels == 0) {
      const auto found = masterChannels_.find(id);
      const int channels = found == masterChannels_.end() ? 0 : found->second;
      *channel = channels;
      track->channels = channels;
      track->channelsSet = true;
    }
  }
  // Without an entry the path stays empty, and the event built from this clip gets no take.
  const auto path = slotPaths_.find(SlotKey{id, slot});
  if (path != slotPaths_.end()) clip->path = path->second;
  clip->channels = track->channels;
  clip->sourceStart = start;
  // Clips follow one another: each starts where the track ends so far, and the end then moves on
  // by the clip's own length, not by its source length.
  clip->start = track->length;
  clip->sourceLength = length;
  ++sourcedClips_;
  track->length = std::max(track->length, clip->start + clip->length);
  return S_OK;
}

// Follows references from mob to mob, looking at the first slot of each, until a master mob is
// reached. `id` and `slot` then name that master, not the file behind it. It fails when a mob is
// missing, a chain ends early or the limit is reached; the depth of the groups around the clip
// counts towards that limit.
bool Importer::ResolveToMaster(Walk& w, MobId* id, uint32_t* slot, TrackItem* clip, const Track& track, int depth) {
  for (; depth < kMaxNesting; ++depth) {
    const AafObject* mob = LookupMob(*id);
    if (!mob) return false;
    const std::vector<AafObject*>& slots = Items(mob, aaf::kPidSlots);
    const AafObject* segment = slots.empty() ? nullptr : slots[0]->Strong(aaf::kPidSegment);
    if (mob->Is(aaf::kMasterMob)) {
      FindSourceClip(&w, segment, clip, &track, 0);
      return true;
    }
    const AafObject* inner = FindSourceClip(&w, segment, clip, &track, 0);
    if (!inner || !inner->MobId(aaf::kPidSourceId, id->data())) return false;
    *slot = 0;
    // Cleared first, so that a reference without a slot id does not keep the slot of the mob
    // before.
    inner->U32(aaf::kPidSourceSlotId, slot);
  }
  return false;
}

// Takes the first input it can use and ignores those after it. Groups within groups all work on
// the same clip, so one item can carry the effects of several levels.
HRESULT Importer::ClipOperationGroup(Walk& w, const AafObject& group, TrackItem* clip, Track* track, bool picture,
                                     int* channel, int depth) {
  if (depth > kMaxNesting) return CFB_E_CORRUPT;
  const std::vector<AafObject*>& inputs = Items(&group, aaf::kPidInputSegments);
  for (size_t i = 0; i < inputs.size(); ++i) {
    const AafObject* input = inputs[i];
    if (input->Is(aaf::kSourceClip)) {
      const HRESULT hr = SourceClip(w, *input, clip, track, picture, channel, false, depth);
      // The effect is added after the source is resolved, so a failed source gets none, and a log
      // line can show the clip's start.
      if (SUCCEEDED(hr)) ClipEffect(w, group, clip, *track);
      return hr;
    }
    // A sequence counts only as the last input. Its source clips and groups write into this one
    // clip instead of becoming items of their own.
    if (i + 1 == inputs.size() && input->Is(aaf::kSequence)) {
      for (const AafObject* component : Items(input, aaf::kPidComponents))
        Component(w, *component, track, picture, channel, clip, depth + 1);
      ClipEffect(w, group, clip, *track);
      return S_OK;
    }
    if (input->Is(aaf::kOperationGroup)) {
      // Added before going down, so the outer group's effect precedes the inner one's in the list.
      ClipEffect(w, group, clip, *track);
      return ClipOperationGroup(w, *input, clip, track, picture, channel, depth + 1);
    }
  }
  return S_OK;
}

// For a group that spans a whole slot. Unlike in ClipOperationGroup, the components become items
// of their own and the effect goes to the track. Nested groups land on the same track.
HRESULT Importer::TrackOperationGroup(Walk& w, const AafObject& group, Track* track, bool picture, int* counter,
                                      int depth) {
  if (depth > kMaxNesting) return CFB_E_CORRUPT;
  const std::vector<AafObject*>& inputs = Items(&group, aaf::kPidInputSegments);
  for (size_t i = 0; i < inputs.size(); ++i) {
    const AafObject* input = inputs[i];
    if (i + 1 == inputs.size() && input->Is(aaf::kSequence)) {
      for (const AafObject* component : Items(input, aaf::kPidComponents)) {
        int channel = 0;
        // A failing component ends this sequence, but the items before it and the group's effect
        // are kept.
        if (FAILED(Component(w, *component, track, picture, &channel, nullptr, depth + 1))) break;
        if (!picture) *counter = std::max(*counter, channel);
      }
      TrackEffect(w, group, track);
    } else if (input->Is(aaf::kOperationGroup)) {
      TrackEffect(w, group, track);
      TrackOperationGroup(w, *input, track, picture, counter, depth + 1);
    }
  }
  return S_OK;
}

// Fails only when the group names no operation. Parameters that cannot be identified are left out,
// and the effect is still returned.
bool Importer::ReadEffect(const AafObject& group, Effect* effect) const {
  if (!group.WeakAuid(aaf::kPidOperation, &effect->operationDefId)) return false;
  effect->name = OperationName(effect->operationDefId);
  for (const AafObject* parameter : Items(&group, aaf::kPidParameters)) {
    Param param;
    if (!parameter->Auid(aaf::kPidParameterDef, &param.parameterDefId)) continue;
    if (parameter->Is(aaf::kVaryingValue)) {
      param.isVarying = true;
      for (const AafObject* point : Items(parameter, aaf::kPidPointList)) {
        ControlPoint p;
        point->Indirect(aaf::kPidPointValue, &p.value);
        point->Rational(aaf::kPidPointTime, &p.time.num, &p.time.den);
        param.points.push_back(std::move(p));
      }
    } else if (!parameter->Indirect(aaf::kPidConstantValue, &param.value)) {
      // A constant whose value cannot be read would carry nothing, so it is left out.
      continue;
    }
    effect->params.push_back(std::move(param));
  }
  return true;
}

// Keeps speed and gain effects on the clip; others, pan among them, are logged and dropped.
void Importer::ClipEffect(Walk& w, const AafObject& group, TrackItem* clip, const Track& track) {
  Effect effect;
  if (!ReadEffect(group, &effect)) return;
  if (In(effect.operationDefId, {aaf::kOpVideoSpeedControl, aaf::kOpMonoAudioGain, aaf::kOpAudioGain2})) {
    if (Same(effect.operationDefId, aaf::kOpVideoSpeedControl)) {
      for (const Param& p : effect.params) {
        if (!In(p.parameterDefId, {aaf::kParamSpeedRatio, aaf::kParamAnyLevel})) continue;
        // The ratio lies in the first 8 bytes, numerator and then denominator. They are copied out
        // because a byte buffer need not be aligned for integers. A part of zero or less makes the
        // speed 1/1.
        if (!p.isVarying && p.value.size() >= 8) {
          std::memcpy(&clip->speed.num, p.value.data(), 4);
          std::memcpy(&clip->speed.den, p.value.data() + 4, 4);
          if (clip->speed.num <= 0 || clip->speed.den <= 0) clip->speed = Rational{1, 1};
        }
        // The first speed or level parameter settles it, even when it varies and so leaves the
        // speed as it was.
        break;
      }
    }
    clip->effects.push_back(std::move(effect));
    return;
  }
  wchar_t text[768];
  swprintf(text, 768,
           L"Cannot import effect \"%ls\" (Composition: %ls, %ls Track: %d, Position: %lld) because it is not supported. "
           L"Effect was ignored.\r\n\r\n",
           effect.name.c_str(), w.composition->name.c_str(), track.isVideo ? L"Video" : L"Audio", track.number,
           static_cast<long long>(clip->start));
  Log(text);
}

// Takes gain and also pan, which ClipEffect does not. A speed effect on a whole track is logged as
// unsupported.
void Importer::TrackEffect(Walk& w, const AafObject& group, Track* track) {
  Effect effect;
  if (!ReadEffect(group, &effect)) return;
  if (In(effect.operationDefId, {aaf::kOpMonoAudioGain, aaf::kOpAudioGain2, aaf::kOpMonoAudioPan})) {
    track->effects.push_back(std::move(effect));
    return;
  }
  wchar_t text[768];
  swprintf(text, 768,
           L"Cannot import effect \"%ls\" (Composition: %ls, %ls Track: %d) because it is not supported. Effect was "
           L"ignored.\r\n\r\n",
           effect.name.c_str(), w.composition->name.c_str(), track->isVideo ? L"Video" : L"Audio", track->number);
  Log(text);
}

// Searches depth first for the first non-zero source id, passing over fillers and transitions. The
// id is the one written in the clip, not resolved to a master, since it serves only to compare
// neighbouring sound slots. With no source, or nested too deep, the result is the zero id, which
// the callers do not treat as a match.
MobId Importer::FirstSource(const AafObject& segment, int depth) const {
  if (depth > kMaxNesting) return MobId{};
  const std::vector<AafObject*>& parts =
      segment.Is(aaf::kSequence) ? Items(&segment, aaf::kPidComponents) : Items(&segment, aaf::kPidInputSegments);
  for (size_t i = 0; i < parts.size(); ++i) {
    MobId id{};
    const AafObject* c = parts[i];
    // As in the group readers, a sequence inside a group counts only when it is the last input.
    if (c->Is(aaf::kSourceClip)) c->MobId(aaf::kPidSourceId, id.data());
    else if (c->Is(aaf::kOperationGroup)) id = FirstSource(*c, depth + 1);
    else if (c->Is(aaf::kSequence) && segment.Is(aaf::kOperationGroup) && i + 1 == parts.size()) id = FirstSource(*c, depth + 1);
    if (!IsZero(id)) return id;
  }
  return MobId{};
}

}  // namespace AAF
