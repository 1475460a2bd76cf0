/*
 * Builds interchange files for the tests as a tree of objects from one AafStoreWriter, and puts
 * them on disk in Save. The master calls store their mobs at once and return the id that Clip
 * later names as its source. AddComposition has to come before its slots, as a slot goes to the
 * composition added last; the Sequence returned for it gathers components in call order. Their
 * sequence and slot objects are made in Save, when the components are known. Clips, transitions
 * and track effects share OperationGroup, which also notes the operations that Save lists in the
 * dictionary.
 */
#include "interchange/aaf/tests/aaffixture.h"

#include <cstdio>
#include <memory>

namespace aaftest {

namespace {

std::vector<uint8_t> IdBytes(const MobId& id) { return std::vector<uint8_t>(id.begin(), id.end()); }

// The numerator goes first, both in the machine's own byte order, so on Windows 1/2 becomes 01 00
// 00 00 02 00 00 00.
std::vector<uint8_t> RationalBytes(int32_t num, int32_t den) {
  std::vector<uint8_t> b(8);
  std::memcpy(b.data(), &num, 4);
  std::memcpy(b.data() + 4, &den, 4);
  return b;
}

}  // namespace

// Adds a stretch without a source. As with the other component calls, the order of the calls is
// the order on the track, and the returned reference lets them be chained.
Sequence& Sequence::Filler(int64_t length) {
  AafNewObject* f = writer_->New(aaf::kFiller);
  f->Weak(aaf::kPidComponentDataDef, aaf::kPidDefId, &dataDef_, 16).I64(aaf::kPidComponentLength, length);
  components_.push_back(f);
  return *this;
}

// Refers to slot `slot` of the master and starts `sourceStart` units into it. What is stored as
// the component is the outermost effect group, or the bare clip when there are no effects.
Sequence& Sequence::Clip(const MobId& master, uint32_t slot, int64_t length, int64_t sourceStart,
                         std::vector<EffectSpec> effects) {
  AafNewObject* clip = writer_->New(aaf::kSourceClip);
  clip->Weak(aaf::kPidComponentDataDef, aaf::kPidDefId, &dataDef_, 16)
      .I64(aaf::kPidComponentLength, length)
      .Data(aaf::kPidSourceId, IdBytes(master))
      .U32(aaf::kPidSourceSlotId, slot)
      .I64(aaf::kPidStartTime, sourceStart);
  AafNewObject* outer = clip;
  // The first effect is the outermost.
  for (auto e = effects.rbegin(); e != effects.rend(); ++e) outer = fixture_->OperationGroup(*e, length, dataDef_, {outer});
  components_.push_back(outer);
  return *this;
}

Sequence& Sequence::Transition(int64_t length, int64_t cutPoint, const GUID& operation, const std::wstring& name) {
  // No points and a denominator of 0 give the group no parameter, and the empty input list leaves
  // out its input segments. The call still registers the operation for the dictionary.
  AafNewObject* group = fixture_->OperationGroup(EffectSpec{operation, name, GUID{}, 0, 0}, length, dataDef_, {});
  AafNewObject* t = writer_->New(aaf::kTransition);
  t->Weak(aaf::kPidComponentDataDef, aaf::kPidDefId, &dataDef_, 16)
      .I64(aaf::kPidComponentLength, length)
      .Strong(aaf::kPidTransitionOperation, group)
      .I64(aaf::kPidCutPoint, cutPoint);
  components_.push_back(t);
  return *this;
}

Fixture::Fixture() = default;

// Bytes 16 to 19 hold a counter that starts at 1 and goes up with each call, so ids differ within
// one fixture. Another fixture starts over and hands out the same ids in the same order.
MobId Fixture::NewId() {
  MobId id{};
  const uint8_t label[12] = {0x06, 0x0A, 0x2B, 0x34, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x0F, 0x00};
  std::memcpy(id.data(), label, 12);
  id[12] = 0x13;
  const uint32_t n = nextId_++;
  std::memcpy(id.data() + 16, &n, 4);
  return id;
}

// Wraps the inputs in one operation. Points take precedence over the constant: num and den are
// read only when there are none, and a den of 0 then means no parameter.
AafNewObject* Fixture::OperationGroup(const EffectSpec& effect, int64_t length, const GUID& dataDef,
                                      std::vector<AafNewObject*> inputs) {
  bool known = false;
  // An operation is listed once however often it is used, since Save makes one definition from
  // each entry. If a later use has another name, the first name stays.
  for (const auto& op : operations_) known = known || aaf::Same(op.first, effect.operation);
  if (!known) operations_.emplace_back(effect.operation, effect.name);
  AafNewObject* group = writer_.New(aaf::kOperationGroup);
  group->Weak(aaf::kPidComponentDataDef, aaf::kPidDefId, &dataDef, 16)
      .I64(aaf::kPidComponentLength, length)
      .Weak(aaf::kPidOperation, aaf::kPidDefId, &effect.operation, 16);
  if (!inputs.empty()) group->Vector(aaf::kPidInputSegments, inputs);
  if (!effect.points.empty()) {
    std::vector<AafNewObject*> points;
    // A point's time and value are stored differently: the time as a plain rational property, the
    // value as an indirect one that carries its type along with the 8 bytes.
    for (const PointSpec& p : effect.points) {
      AafNewObject* point = writer_.New(aaf::kControlPoint);
      point->Indirect(aaf::kPidPointValue, aaf::kTypeRational, RationalBytes(p.num, p.den))
          .Rational(aaf::kPidPointTime, p.timeNum, p.timeDen);
      points.push_back(point);
    }
    AafNewObject* parameter = writer_.New(aaf::kVaryingValue);
    parameter->Auid(aaf::kPidParameterDef, effect.parameter)
        .Weak(aaf::kPidInterpolation, aaf::kPidDefId, &aaf::kInterpolationLinear, 16)
        .Vector(aaf::kPidPointList, points);
    group->Vector(aaf::kPidParameters, {parameter});
  } else if (effect.den != 0) {
    AafNewObject* parameter = writer_.New(aaf::kConstantValue);
    parameter->Auid(aaf::kPidParameterDef, effect.parameter)
        .Indirect(aaf::kPidConstantValue, aaf::kTypeRational, RationalBytes(effect.num, effect.den));
    group->Vector(aaf::kPidParameters, {parameter});
  }
  return group;
}

// Makes two mobs with matching slots, so that a composition clip leads to the master's slot and
// from there to the file's slot of the same number. With two sound slots and a picture, slot 1 is
// the picture and slots 2 and 3 are sound. The one rate and length apply to sound and picture
// slots alike.
MobId Fixture::AddFileMaster(const std::wstring& name, const std::wstring& url, int sound, bool picture,
                             int32_t rateNum, int32_t rateDen, int64_t length) {
  const MobId fileId = NewId(), masterId = NewId();
  AafNewObject* descriptor = writer_.New(picture ? aaf::kCDCIDescriptor : aaf::kWAVEDescriptor);
  if (!url.empty()) {
    AafNewObject* locator = writer_.New(aaf::kNetworkLocator);
    locator->String(aaf::kPidUrl, url);
    descriptor->Vector(aaf::kPidLocators, {locator});
  }
  if (picture) descriptor->U32(aaf::kPidStoredWidth, 320).U32(aaf::kPidStoredHeight, 240);
  std::vector<AafNewObject*> fileSlots, masterSlots;
  const int slots = sound + (picture ? 1 : 0);
  for (int i = 0; i < slots; ++i) {
    const GUID& def = picture && i == 0 ? aaf::kDataDefPicture : aaf::kDataDefSound;
    AafNewObject* fileClip = writer_.New(aaf::kSourceClip);
    // The chain of sources ends at the file mob, so its own clip names no further mob and uses
    // slot 0.
    const MobId none{};
    fileClip->Weak(aaf::kPidComponentDataDef, aaf::kPidDefId, &def, 16)
        .I64(aaf::kPidComponentLength, length)
        .Data(aaf::kPidSourceId, IdBytes(none))
        .U32(aaf::kPidSourceSlotId, 0)
        .I64(aaf::kPidStartTime, 0);
    AafNewObject* fileSlot = writer_.New(aaf::kTimelineMobSlot);
    fileSlot->U32(aaf::kPidSlotId, static_cast<uint32_t>(i + 1)).Rational(aaf::kPidEditRate, rateNum, rateDen).Strong(aaf::kPidSegment, fileClip);
    fileSlots.push_back(fileSlot);
    AafNewObject* masterClip = writer_.New(aaf::kSourceClip);
    // The master's clip names the file mob by id and slot number, which is why both slots are made
    // in the same turn with i + 1.
    masterClip->Weak(aaf::kPidComponentDataDef, aaf::kPidDefId, &def, 16)
        .I64(aaf::kPidComponentLength, length)
        .Data(aaf::kPidSourceId, IdBytes(fileId))
        .U32(aaf::kPidSourceSlotId, static_cast<uint32_t>(i + 1))
        .I64(aaf::kPidStartTime, 0);
    AafNewObject* masterSlot = writer_.New(aaf::kTimelineMobSlot);
    masterSlot->U32(aaf::kPidSlotId, static_cast<uint32_t>(i + 1)).Rational(aaf::kPidEditRate, rateNum, rateDen).Strong(aaf::kPidSegment, masterClip);
    masterSlots.push_back(masterSlot);
  }
  AafNewObject* file = writer_.New(aaf::kSourceMob);
  file->Data(aaf::kPidMobId, IdBytes(fileId)).String(aaf::kPidMobName, name + L" file").Vector(aaf::kPidSlots, fileSlots)
      .Strong(aaf::kPidEssenceDescription, descriptor);
  AafNewObject* master = writer_.New(aaf::kMasterMob);
  master->Data(aaf::kPidMobId, IdBytes(masterId)).String(aaf::kPidMobName, name).Vector(aaf::kPidSlots, masterSlots);
  mobs_.push_back(master);
  mobs_.push_back(file);
  return masterId;
}

// The edit rate is fixed at 48000, so `length` counts samples at that rate whatever the essence
// bytes say. A codec other than AIFC gets the WAVE descriptor.
MobId Fixture::AddEmbeddedMaster(const std::wstring& name, std::vector<uint8_t> essence, const GUID& codec, int64_t length) {
  const MobId fileId = NewId(), masterId = NewId();
  AafNewObject* descriptor = writer_.New(aaf::Same(codec, aaf::kCodecAIFC) ? aaf::kAIFCDescriptor : aaf::kWAVEDescriptor);
  descriptor->Weak(aaf::kPidCodecDef, aaf::kPidDefId, &codec, 16);
  AafNewObject* file = writer_.New(aaf::kSourceMob);
  file->Data(aaf::kPidMobId, IdBytes(fileId)).String(aaf::kPidMobName, name).Strong(aaf::kPidEssenceDescription, descriptor);
  AafNewObject* clip = writer_.New(aaf::kSourceClip);
  clip->Weak(aaf::kPidComponentDataDef, aaf::kPidDefId, &aaf::kDataDefSound, 16)
      .I64(aaf::kPidComponentLength, length)
      .Data(aaf::kPidSourceId, IdBytes(fileId))
      .U32(aaf::kPidSourceSlotId, 1)
      .I64(aaf::kPidStartTime, 0);
  AafNewObject* slot = writer_.New(aaf::kTimelineMobSlot);
  slot->U32(aaf::kPidSlotId, 1).Rational(aaf::kPidEditRate, 48000, 1).Strong(aaf::kPidSegment, clip);
  AafNewObject* master = writer_.New(aaf::kMasterMob);
  master->Data(aaf::kPidMobId, IdBytes(masterId)).String(aaf::kPidMobName, name).Vector(aaf::kPidSlots, {slot});
  AafNewObject* data = writer_.New(aaf::kEssenceData);
  // The essence is tied to the file mob by that mob's id, not to the master whose id is returned.
  data->Data(aaf::kPidEssenceMobId, IdBytes(fileId)).Stream(aaf::kPidEssenceStream, std::move(essence));
  mobs_.push_back(master);
  mobs_.push_back(file);
  essence_.push_back(data);
  return masterId;
}

// The composition waits in compositions_ until Save gives its mob the slots. Its mob is in mobs_
// already, so mobs keep the order of the calls.
void Fixture::AddComposition(const std::wstring& name, bool withTimecode) {
  PendingComposition c;
  c.mob = writer_.New(aaf::kCompositionMob);
  const MobId id = NewId();
  c.mob->Data(aaf::kPidMobId, IdBytes(id)).String(aaf::kPidMobName, name);
  if (withTimecode) {
    AafNewObject* tc = writer_.New(aaf::kTimecode);
    tc->Weak(aaf::kPidComponentDataDef, aaf::kPidDefId, &aaf::kDataDefTimecode, 16)
        .I64(aaf::kPidComponentLength, 1000000)
        .I64(aaf::kPidTimecodeStart, 0)
        .U16(aaf::kPidTimecodeFps, 30)
        .U8(aaf::kPidTimecodeDrop, 0);
    AafNewObject* slot = writer_.New(aaf::kTimelineMobSlot);
    // Save numbers the other slots by index plus one. With the time code at index 0 they start at
    // 2, and 100 stays free for it up to 98 added slots.
    slot->U32(aaf::kPidSlotId, 100).Rational(aaf::kPidEditRate, 30, 1).Strong(aaf::kPidSegment, tc);
    c.slots.push_back(slot);
  }
  mobs_.push_back(c.mob);
  compositions_.push_back(std::move(c));
}

// Needs an earlier AddComposition, as back() of an empty list is undefined. The sequence is held
// by pointer so that the returned reference stays good while more slots and compositions are
// added. It points back at this fixture and its writer, so the fixture must stay where it is.
Sequence& Fixture::AddSlot(const GUID& dataDef, int32_t num, int32_t den, std::vector<EffectSpec> trackEffects) {
  PendingComposition& c = compositions_.back();
  auto sequence = std::make_unique<Sequence>();
  sequence->writer_ = &writer_;
  sequence->dataDef_ = dataDef;
  sequence->fixture_ = this;
  sequence->trackEffects_ = std::move(trackEffects);
  c.sequences.push_back(std::move(sequence));
  c.rates.emplace_back(num, den);
  // The null entry keeps the slot's place among the others; Save fills it from the sequence and
  // rate that were added with it.
  c.slots.push_back(nullptr);  // made at Save
  return *c.sequences.back();
}

Sequence& Fixture::AddPictureSlot(int32_t n, int32_t d, std::vector<EffectSpec> e) { return AddSlot(aaf::kDataDefPicture, n, d, std::move(e)); }
Sequence& Fixture::AddSoundSlot(int32_t n, int32_t d, std::vector<EffectSpec> e) { return AddSlot(aaf::kDataDefSound, n, d, std::move(e)); }

HRESULT Fixture::Save(const std::wstring& path, uint32_t sectorShift, const GUID& rootClass) {
  for (PendingComposition& c : compositions_) {
    // Counts the null entries met so far and indexes sequences and rates, which have no entry for
    // the time code. With slots {time code, null, null}, i = 1 takes sequence 0 and becomes slot
    // id 2.
    size_t next = 0;
    for (size_t i = 0; i < c.slots.size(); ++i) {
      if (c.slots[i]) continue;
      Sequence& s = *c.sequences[next];
      int64_t length = 0;
      AafNewObject* sequence = writer_.New(aaf::kSequence);
      sequence->Weak(aaf::kPidComponentDataDef, aaf::kPidDefId, &s.dataDef_, 16).I64(aaf::kPidComponentLength, length)
          .Vector(aaf::kPidComponents, s.components_);
      AafNewObject* segment = sequence;
      // Track effects are nested like clip effects, the first outermost, but around the whole
      // sequence.
      for (auto e = s.trackEffects_.rbegin(); e != s.trackEffects_.rend(); ++e)
        segment = OperationGroup(*e, length, s.dataDef_, {segment});
      AafNewObject* slot = writer_.New(aaf::kTimelineMobSlot);
      slot->U32(aaf::kPidSlotId, static_cast<uint32_t>(i + 1))
          .Rational(aaf::kPidEditRate, c.rates[next].first, c.rates[next].second)
          .Strong(aaf::kPidSegment, segment);
      c.slots[i] = slot;
      ++next;
    }
    c.mob->Vector(aaf::kPidSlots, c.slots);
  }
  // This has to follow the loop above, because track effects register their operations only there.
  std::vector<AafNewObject*> definitions;
  for (const auto& op : operations_) {
    AafNewObject* def = writer_.New(aaf::kOperationDefinition);
    def->Auid(aaf::kPidDefId, op.first).String(aaf::kPidDefName, op.second);
    definitions.push_back(def);
  }
  AafNewObject* dictionary = writer_.New(aaf::kDictionary);
  // Sets are given the property that identifies their members and its size: 16 bytes for a
  // definition's GUID, 32 for a mob id.
  dictionary->Set(aaf::kPidOperationDefs, definitions, aaf::kPidDefId, 16);
  AafNewObject* content = writer_.New(aaf::kContentStorage);
  content->Set(aaf::kPidMobs, mobs_, aaf::kPidMobId, 32).Set(aaf::kPidEssenceDataSet, essence_, aaf::kPidEssenceMobId, 32);
  AafNewObject* header = writer_.New(aaf::kHeader);
  header->Strong(aaf::kPidContent, content).Strong(aaf::kPidDictionary, dictionary);
  return writer_.Save(path.c_str(), header, sectorShift, rootClass);
}

// The header takes 44 bytes and the sizes are 32-bit, so the samples must stay below 4 GB. One
// channel of 96000 frames gives 192000 data bytes and a file of 192044.
std::vector<uint8_t> WaveBytes(int channels, int rate, size_t frames) {
  const uint32_t dataBytes = static_cast<uint32_t>(frames * channels * 2);
  std::vector<uint8_t> b;
  // WAVE numbers are little-endian: the lowest of the n bytes goes first.
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own 8-byte header: 4 for the form type, 24 for the format chunk
  // and 8 for the data chunk's header make 36.
  put(36 + dataBytes, 4);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put(16, 4);
  put(1, 2);
  put(static_cast<uint32_t>(channels), 2);
  put(static_cast<uint32_t>(rate), 4);
  put(static_cast<uint32_t>(rate * channels * 2), 4);
  put(static_cast<uint32_t>(channels * 2), 2);
  put(16, 2);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  put(dataBytes, 4);
  // The mask keeps samples in 0 to 16383, so none is negative: sample 442 is 16354 and sample 443
  // wraps to 7.
  for (size_t i = 0; i < frames * channels; ++i) put(static_cast<uint32_t>((i * 37) & 0x3FFF), 2);
  return b;
}

// Needs a rate above 0. The samples have the same values as those of WaveBytes for equal
// arguments, with their bytes the other way round.
std::vector<uint8_t> AifcBytes(int channels, int rate, size_t frames) {
  const uint32_t dataBytes = static_cast<uint32_t>(frames * channels * 2);
  std::vector<uint8_t> b;
  auto put = [&](uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
  tag("FORM");
  // The form type, the version chunk, the common chunk with its header, the sound chunk's header
  // and its two leading fields, then the samples.
  put(4 + 12 + 8 + 24 + 8 + 8 + dataBytes, 4);
  tag("AIFC");
  tag("FVER");
  put(4, 4);
  put(0xA2805140u, 4);
  tag("COMM");
  put(24, 4);
  put(static_cast<uint32_t>(channels), 2);
  put(static_cast<uint32_t>(frames), 4);
  put(16, 2);
  int shift = 0;  // the rate as 1.f x 2^shift, the mantissa's top bit set
  while ((static_cast<uint64_t>(rate) >> (shift + 1)) != 0) ++shift;
  // For 48000 the loop stops at shift 15, as 2^15 <= 48000 < 2^16. The exponent is then 16398 and
  // the mantissa 48000 << 48, whose top bit is set as the format wants.
  put(16383 + shift, 2);
  put(static_cast<uint64_t>(rate) << (63 - shift), 8);
  tag("NONE");
  put(0, 2);  // an empty name, padded
  tag("SSND");
  // The 8 counts the offset and block size fields written next, both 0, so the samples follow at
  // once.
  put(8 + dataBytes, 4);
  put(0, 4);
  put(0, 4);
  for (size_t i = 0; i < frames * channels; ++i) put((i * 37) & 0x3FFF, 2);
  return b;
}

// Only backslashes and spaces are changed; other characters, a percent sign among them, are copied
// as they are.
std::wstring FileUrl(const std::wstring& path) {
  std::wstring url = L"file:///";
  for (wchar_t c : path) {
    if (c == L'\\') url += L'/';
    else if (c == L' ') url += L"%20";
    else url += c;
  }
  return url;
}

}  // namespace aaftest
