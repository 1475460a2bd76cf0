// Media stabilization settings: the value record that travels with stabilized
// media and sub-clips, its text and packed forms, and its conversion to and
// from the stabilization library's parameter block.
#pragma once

#include <windows.h>

#include <cstdint>

// Profile codes. 8 to 13 are profiles 1 to 6 with rolling-shutter correction
// (an older encoding, still read).
enum StabilizeProfile : int32_t {
  kStabilizeNone = 0,
  kStabilizeGeneralFast = 1,
  kStabilizeGeneralMedium = 2,
  kStabilizeGeneralIntensive = 3,
  kStabilizeHandheldSlow = 4,
  kStabilizeHandheldFast = 5,
  kStabilizeHandheldSmooth = 6,
  kStabilizeOldRollingFirst = 8,
  kStabilizeOldRollingLast = 13,
  kStabilizeExtremeShake = 16,
  kStabilizeSkyObject = 17,
  kStabilizeBackgroundObject = 18,
};

// Resource strings of the profile list and the motion settings.
enum : UINT {
  IDS_STABILIZE_PROFILE_FIRST = 18552,  // profiles 1..6 are 18552..18557
  IDS_STABILIZE_PROFILE_EXTREME = 18561,
  IDS_STABILIZE_PROFILE_SKY = 18562,
  IDS_STABILIZE_PROFILE_BACKGROUND = 18563,
  IDS_STABILIZE_ROLL = 18564,
  IDS_STABILIZE_ROLL_ZOOM = 18565,
  IDS_STABILIZE_MOTION_FIRST = 18566,  // motion kinds 0..2
};

struct StabilizeSettings {
  int32_t profile;
  uint8_t rollingShutter;   // 1 on
  uint8_t accuracy;         // 0..5
  uint8_t fastMotion;       // 1 on
  int32_t motionKind;       // 0 pan/tilt, 1 + roll, 2 + roll and zoom
  uint8_t panTiltStrength;  // percent
  uint8_t rollStrength;     // percent
};

// The library's parameter block: eleven 32-bit values.
struct StabilizeKitBlock {
  int32_t values[11];
};
enum : int32_t {
  kKitMotionKind = 1,
  kKitFlags = 2,
  kKitAccuracy = 3,
  kKitPanTiltStrength = 5,  // 16.16 fraction, 65536 = 100 %
  kKitRollStrength = 6,
  kKitReserved = 7,         // always 0 in blocks built here
};
constexpr int32_t kKitFlagFastMotion = 0x8;
constexpr int32_t kKitFlagRollingShutter = 0x10;
constexpr int32_t kKitPresetCount = 34;
constexpr int kStabilizeTextChars = 80;  // room for the text form of any record

// The library's preset lookup: copies preset `index` (0..33) into `block`.
class IStabilizeKitPresets {
 public:
  virtual HRESULT Preset(int32_t index, StabilizeKitBlock* block) = 0;

 protected:
  ~IStabilizeKitPresets() = default;
};
// Installs the library's lookup; null restores the built-in presets, which
// hold the presets the profiles use and fail QZ_E_NOTFOUND for the others.
void StabilizeKit_InstallPresets(IStabilizeKitPresets* presets);
HRESULT StabilizeKit_GetPreset(int32_t index, StabilizeKitBlock* block);
// The preset index of a profile code.
int32_t StabilizeProfile_PresetIndex(int32_t profile);
// Percent and 16.16 fractions, rounded to the nearest.
int32_t Stabilize_PercentToFraction(int32_t percent);
int32_t Stabilize_FractionToPercent(int32_t fraction);

void StabilizeSettings_Init(StabilizeSettings* s, int32_t profile);
bool StabilizeSettings_IsSet(const StabilizeSettings* s);
int32_t StabilizeSettings_GetProfile(const StabilizeSettings* s);
bool StabilizeSettings_Equals(const StabilizeSettings* a, const StabilizeSettings* b);
bool StabilizeSettings_Differs(const StabilizeSettings* a, const StabilizeSettings* b);
// Fails, leaving the record as it was, when the preset cannot be had.
HRESULT StabilizeSettings_ResetToProfile(StabilizeSettings* s, int32_t profile);
void StabilizeSettings_FillFromKitBlock(StabilizeSettings* s, const StabilizeKitBlock* block,
                                        int32_t profile);
HRESULT StabilizeSettings_ToKitBlock(const StabilizeSettings* s, StabilizeKitBlock* block);
bool StabilizeSettings_IsProfileDefault(const StabilizeSettings* s);
// "profile:accuracy:pan/tilt:roll:motion:rolling shutter:fast motion";
// returns the characters written. `capacity` of kStabilizeTextChars always fits.
int StabilizeSettings_Format(const StabilizeSettings* s, wchar_t* buffer, int capacity);
// Reads the text form; a shorter text leaves the later fields as they were
// and fields after the seventh are ignored. QZ_E_MALFORMED, changing nothing,
// for a field that is no decimal number or does not fit 32 bits; S_FALSE for
// empty text.
HRESULT StabilizeSettings_Parse(StabilizeSettings* s, const wchar_t* text);
// The 6-byte form the render caches compare; returns `out`.
uint8_t* StabilizeSettings_Pack(const StabilizeSettings* s, uint8_t out[6]);
