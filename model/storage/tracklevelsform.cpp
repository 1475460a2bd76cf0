// The automation half of a track's levels in the audio track record.
#include "model/storage/tracklevelsform.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "model/automation/automation.h"
#include "model/core/track.h"
#include "model/storage/records/trackrecords.h"

namespace {

constexpr float kNeutralLevel = 1.0f;

bool Holds(uint32_t size, size_t offset) { return offset + sizeof(float) <= size; }

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

float OwnValue(const AudioTrackForm& form, int slot) {
  float value;
  std::memcpy(&value, &form.values[slot], sizeof value);
  return value;
}

// One automation field of the record beside the own value it multiplies or adds to.
struct LevelField {
  size_t offset;
  float stored;
  float own;
  float* out;
};

}  // namespace

TrackAutomationLevels::TrackAutomationLevels() {
  std::fill(std::begin(fxSends), std::end(fxSends), kNeutralLevel);
  std::fill(std::begin(busSends), std::end(busSends), kNeutralLevel);
}

TrackAutomationLevels TrackLevels_OfAutomation(const QZTRACK* track) {
  TrackAutomationLevels levels;
  CAutomationInterface* a = track ? track->automation : nullptr;
  if (!a) return levels;
  levels.volume = a->GetAutomationValue(kParamVolume, 0);
  levels.pan = a->GetAutomationValue(kParamPan, 0);
  levels.frontBack = a->GetAutomationValue(kParamSurroundFrontBack, 0);
  levels.centre = a->GetAutomationValue(kParamSurroundCenter, 0);
  for (int i = 0; i < kTrackLevelFxSends; ++i) levels.fxSends[i] = a->GetAutomationValue(kParamFxSendLevel, i);
  for (int i = 0; i < kTrackLevelBusSends; ++i) levels.busSends[i] = a->GetAutomationValue(kParamBusSendLevel, i);
  return levels;
}

void TrackLevels_PutInForm(const TrackAutomationLevels& levels, AudioTrackForm* form) {
  form->volumePanFrontBack[0] = levels.volume;
  form->volumePanFrontBack[1] = levels.pan;
  form->volumePanFrontBack[2] = levels.frontBack;
  form->surround[0] = levels.centre;
  std::copy(std::begin(levels.fxSends), std::end(levels.fxSends), form->fxSendLevels);
  std::copy(std::begin(levels.busSends), std::end(levels.busSends), form->busSendLevels);
}

TrackAutomationLevels TrackLevels_FromForm(const AudioTrackForm& form, uint32_t size) {
  TrackAutomationLevels read;
  std::vector<LevelField> fields = {
      {offsetof(AudioTrackForm, volumePanFrontBack), form.volumePanFrontBack[0], OwnValue(form, 0), &read.volume},
      {offsetof(AudioTrackForm, volumePanFrontBack) + 4, form.volumePanFrontBack[1], OwnValue(form, 1), &read.pan},
      {offsetof(AudioTrackForm, volumePanFrontBack) + 8, form.volumePanFrontBack[2], OwnValue(form, 2),
       &read.frontBack},
      {offsetof(AudioTrackForm, surround), form.surround[0], OwnValue(form, 3), &read.centre},
  };
  for (int i = 0; i < kTrackLevelFxSends; ++i)
    fields.push_back({offsetof(AudioTrackForm, fxSendLevels) + 4 * i, form.fxSendLevels[i], form.fxSends[i].value,
                      &read.fxSends[i]});
  for (int i = 0; i < kTrackLevelBusSends; ++i)
    fields.push_back({offsetof(AudioTrackForm, busSendLevels) + 4 * i, form.busSendLevels[i],
                      form.busSends[i].value, &read.busSends[i]});
  bool copiesOwn = true;
  for (const LevelField& f : fields)
    if (Holds(size, f.offset) && !SameBits(f.stored, f.own)) copiesOwn = false;
  if (copiesOwn) return TrackAutomationLevels();
  for (const LevelField& f : fields)
    if (Holds(size, f.offset)) *f.out = f.stored;
  return read;
}

void TrackLevels_StoreAutomation(QZTRACK* track, const TrackAutomationLevels& levels) {
  CAutomationInterface* a = track ? track->automation : nullptr;
  if (!a) return;
  a->StoreValue(kParamVolume, 0, kTouchNone, levels.volume);
  a->StoreValue(kParamPan, 0, kTouchNone, levels.pan);
  a->StoreValue(kParamSurroundFrontBack, 0, kTouchNone, levels.frontBack);
  a->StoreValue(kParamSurroundCenter, 0, kTouchNone, levels.centre);
  for (int i = 0; i < kTrackLevelFxSends; ++i) a->StoreValue(kParamFxSendLevel, i, kTouchNone, levels.fxSends[i]);
  for (int i = 0; i < kTrackLevelBusSends; ++i) a->StoreValue(kParamBusSendLevel, i, kTouchNone, levels.busSends[i]);
}
