// Interchange files for the tests, written through the store's writer: file
// master mobs (each sound channel or picture stream a slot whose source clip
// leads to a file source mob with a locator), embedded-sound masters,
// compositions with a time-code slot and picture and sound slots of fillers,
// clips (inside their operation groups), transitions and track effects.
#pragma once

#include <windows.h>

#include <array>
#include <string>
#include <vector>

#include "kernel/aafstore/aafstorewriter.h"

namespace aaftest {

using MobId = std::array<uint8_t, 32>;

// A control point of a varying parameter: its place as a fraction of the
// operation's length, and its value.
struct PointSpec {
  int32_t timeNum, timeDen;
  int32_t num, den;
};

// An operation with one parameter: constant (num / den) when `points` is
// empty, else varying through the points.
struct EffectSpec {
  GUID operation;
  std::wstring name;
  GUID parameter;
  int32_t num, den;
  std::vector<PointSpec> points = {};
};

class Sequence {
 public:
  Sequence& Filler(int64_t length);
  Sequence& Clip(const MobId& master, uint32_t slot, int64_t length, int64_t sourceStart,
                 std::vector<EffectSpec> effects = {});
  Sequence& Transition(int64_t length, int64_t cutPoint, const GUID& operation, const std::wstring& name);

 private:
  friend class Fixture;
  AafStoreWriter* writer_ = nullptr;
  GUID dataDef_{};
  std::vector<AafNewObject*> components_;
  std::vector<EffectSpec> trackEffects_;
  class Fixture* fixture_ = nullptr;
};

class Fixture {
 public:
  Fixture();
  // A master mob of `sound` sound slots and, with `picture`, a picture slot
  // first, all leading to one file source mob whose locator is `url` (a
  // missing url: no locator). `length` in units of `rate`.
  MobId AddFileMaster(const std::wstring& name, const std::wstring& url, int sound, bool picture, int32_t rateNum,
                      int32_t rateDen, int64_t length);
  // A master mob of one sound slot whose file source mob has the bytes as
  // embedded essence of the codec.
  MobId AddEmbeddedMaster(const std::wstring& name, std::vector<uint8_t> essence, const GUID& codec, int64_t length);
  // A composition (with its time-code slot); its slots are added in order.
  void AddComposition(const std::wstring& name, bool withTimecode = true);
  Sequence& AddPictureSlot(int32_t rateNum, int32_t rateDen, std::vector<EffectSpec> trackEffects = {});
  Sequence& AddSoundSlot(int32_t rateNum, int32_t rateDen, std::vector<EffectSpec> trackEffects = {});
  // `rootClass`: the root storage's class id (another one makes a compound
  // file that is no interchange file).
  HRESULT Save(const std::wstring& path, uint32_t sectorShift = 12, const GUID& rootClass = aaf::kFileSignature);

  AafNewObject* OperationGroup(const EffectSpec& effect, int64_t length, const GUID& dataDef,
                               std::vector<AafNewObject*> inputs);

 private:
  struct PendingComposition {
    AafNewObject* mob;
    std::vector<AafNewObject*> slots;
    std::vector<std::unique_ptr<Sequence>> sequences;
    std::vector<std::pair<int32_t, int32_t>> rates;
  };
  Sequence& AddSlot(const GUID& dataDef, int32_t num, int32_t den, std::vector<EffectSpec> trackEffects);
  MobId NewId();

  AafStoreWriter writer_;
  std::vector<AafNewObject*> mobs_;
  std::vector<AafNewObject*> essence_;
  std::vector<PendingComposition> compositions_;
  std::vector<std::pair<GUID, std::wstring>> operations_;
  uint32_t nextId_ = 1;
};

// A PCM WAVE file's bytes: `frames` of `channels` 16-bit samples at `rate`, a ramp pattern.
std::vector<uint8_t> WaveBytes(int channels, int rate, size_t frames);
// An AIFC file of 16-bit big-endian PCM ('NONE'), its rate an 80-bit extended float.
std::vector<uint8_t> AifcBytes(int channels, int rate, size_t frames);
// A file URL of a Windows path ("file:///C:/a%20b/c.wav").
std::wstring FileUrl(const std::wstring& path);

}  // namespace aaftest
