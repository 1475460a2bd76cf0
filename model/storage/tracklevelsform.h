// A track's levels as the audio track record keeps them, twice: the track's
// own values (the four values after the input settings and the send entries,
// which the header's plain fader writes) and its automation values (volume,
// pan and front/back after the pan mode, the send levels and the surround
// centre, which the mixer strip and the automation controls write). The mix
// multiplies the two levels and adds the two pans, so each is kept apart.
#pragma once

#include <cstdint>

struct AudioTrackForm;
struct QZTRACK;

constexpr int kTrackLevelFxSends = 32, kTrackLevelBusSends = 26;

struct TrackAutomationLevels {
  float volume = 1.0f, pan = 0.0f, frontBack = 0.0f, centre = 1.0f;
  float fxSends[kTrackLevelFxSends];
  float busSends[kTrackLevelBusSends];
  TrackAutomationLevels();  // neutral: leaves the track's own values as they sound
};

// The track's automation values; neutral for a track without an automation interface.
TrackAutomationLevels TrackLevels_OfAutomation(const QZTRACK* track);

// Puts the levels into the record's automation fields.
void TrackLevels_PutInForm(const TrackAutomationLevels& levels, AudioTrackForm* form);

// The automation values of a record of `size` bytes: the fields it holds, the
// neutral value for the rest. Records written before the two were kept apart
// copy the track's own values into every automation field; such a record (all
// the fields it holds equal to the own values) gives neutral automation values,
// so that it sounds as the track's own values say.
TrackAutomationLevels TrackLevels_FromForm(const AudioTrackForm& form, uint32_t size);

// Stores the levels as the track's automation values only (its own values stay).
void TrackLevels_StoreAutomation(QZTRACK* track, const TrackAutomationLevels& levels);
