// Which groups of preferences differ between two preference blocks: the
// commit of an edited block tells each subsystem of a group that changed, and
// only those (see prefs/prefapply.h).
#pragma once

#include <cstdint>

struct AppPrefs;

enum PrefChangeGroup : uint32_t {
  kPrefChangeSkin = 1u << 0,             // "Skin ID (0 to 9)"
  kPrefChangeExternalApps = 1u << 1,     // "Sound Editor" (compared without case)
  kPrefChangePreviewMemory = 1u << 2,    // "cmbMaxVideoRamBuffer_ByBitness"
  kPrefChangeTrimmerHistory = 1u << 3,   // "Show trimmer history with filename first, then folder"
  kPrefChangeRecentFiles = 1u << 4,      // the three recent-files preferences
  kPrefChangeBypassedEffects = 1u << 5,  // metric 10681: bypassed effects stop processing
  kPrefChangeMeters = 1u << 6,           // "VU Meter Type", "RMS VU Meter Mode"
  kPrefChangeMetronomeClicks = 1u << 7,  // the metronome's click sounds
  kPrefChangeTrackListSizes = 1u << 8,   // "Desired group header height for drawing", "Width of grouping lane"
};

// The groups (PrefChangeGroup bits) whose preferences differ from `live` to `next`.
uint32_t PrefChanges_Between(const AppPrefs& live, const AppPrefs& next);
