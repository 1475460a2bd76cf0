/*
 * Turns a profile code into a preset block and moves settings between the record, the library's
 * block, text and six packed bytes. The profile picks a preset index, the installed lookup or the
 * built-in table supplies the block, and ProfileBlock adjusts it; resetting, converting to a block
 * and testing for defaults all start from that result. The lookup is one shared global, so
 * installing another changes what later conversions yield. Resets, conversions to a block and
 * parsing write the caller's object only once nothing can fail any more.
 */
#include "model/video/stabilization.h"

#include <climits>
#include <cstring>

#include "kernel/text/qzprintf.h"
#include "kernel/vocabulary/results.h"
#include "kernel/base/qzservice.h"

namespace {

// The presets the profiles use, as the library ships them: motion kind,
// flags, accuracy and the two strengths in 16.16.
struct BuiltInPreset {
  int32_t index;
  int32_t motionKind;
  int32_t flags;
  int32_t accuracy;
  int32_t panTilt;
  int32_t roll;
};
// Adding 50 before the division rounds to the nearest: 30 % gives 1966130 / 100 = 19661.
// Stabilize_PercentToFraction yields the same number, so a built-in strength survives being stored
// as a whole percent.
constexpr int32_t Pct(int32_t percent) { return (percent * 65536 + 50) / 100; }
constexpr BuiltInPreset kBuiltInPresets[] = {
    {0, 1, 0, 0, Pct(20), Pct(20)},                   // general, fast analysis
    {1, 1, 0, 3, Pct(30), Pct(20)},                   // general, medium analysis
    {2, 1, 0, 5, Pct(50), Pct(20)},                   // general, intensive analysis
    {4, 1, 0, 3, Pct(30), Pct(30)},                   // extremely shaky footage
    {8, 1, 0, 3, Pct(30), Pct(55)},                   // flying object, sky
    {9, 0, 0, 2, Pct(30), Pct(55)},                   // flying object, background
    {18, 1, 0, 3, Pct(50), Pct(20)},                  // hand-held, slow motion
    {19, 1, kKitFlagFastMotion, 3, Pct(50), Pct(20)}, // hand-held, fast motion
    {24, 1, 0, 2, Pct(30), Pct(30)},                  // hand-held, very smooth
};

// Without the library the built-in presets answer: the ones the profiles use,
// QZ_E_NOTFOUND for the others.
class BuiltInPresets final : public IStabilizeKitPresets {
 public:
  HRESULT Preset(int32_t index, StabilizeKitBlock* block) override {
    for (const BuiltInPreset& p : kBuiltInPresets) {
      if (p.index != index) continue;
      *block = StabilizeKitBlock{};
      // Values not set here stay 0 from the cleared block, so nothing of the caller's earlier
      // content remains.
      block->values[kKitMotionKind] = p.motionKind;
      block->values[kKitFlags] = p.flags;
      block->values[kKitAccuracy] = p.accuracy;
      block->values[kKitPanTiltStrength] = p.panTilt;
      block->values[kKitRollStrength] = p.roll;
      return S_OK;
    }
    return QZ_E_NOTFOUND;
  }
};
QzService<IStabilizeKitPresets, BuiltInPresets> g_presets;

bool IsOldRollingCode(int32_t profile) {
  return profile >= kStabilizeOldRollingFirst && profile <= kStabilizeOldRollingLast;
}

// The preset of a profile as the record conversions start from it.
HRESULT ProfileBlock(int32_t profile, StabilizeKitBlock* block) {
  StabilizeKitBlock b{};
  HRESULT hr = StabilizeKit_GetPreset(StabilizeProfile_PresetIndex(profile), &b);
  if (FAILED(hr)) return hr;
  // Codes 8 to 13 share the presets of 1 to 6, and this flag sets them apart: code 10 gets preset
  // 2 like code 3, plus 0x10.
  if (IsOldRollingCode(profile)) b.values[kKitFlags] |= kKitFlagRollingShutter;
  b.values[kKitReserved] = 0;
  *block = b;
  return S_OK;
}

// Holds the percent to 0..255, because a bare cast would wrap: 300 % would be stored as 44.
uint8_t PercentByte(int32_t fraction) {
  const int32_t p = Stabilize_FractionToPercent(fraction);
  return static_cast<uint8_t>(p < 0 ? 0 : (p > 255 ? 255 : p));
}

// Fills every field but the profile from a block.
void FieldsFromBlock(StabilizeSettings* s, const StabilizeKitBlock& b) {
  const int32_t flags = b.values[kKitFlags];
  const int32_t accuracy = b.values[kKitAccuracy];
  const int32_t motion = b.values[kKitMotionKind];
  s->rollingShutter = (flags & kKitFlagRollingShutter) ? 1 : 0;
  // Accuracy outside 1..5 is stored as 0, so a block's 7 and its 0 give the same record.
  s->accuracy = static_cast<uint8_t>(accuracy >= 1 && accuracy <= 5 ? accuracy : 0);
  s->fastMotion = (flags & kKitFlagFastMotion) ? 1 : 0;
  s->motionKind = motion == 1 || motion == 2 ? motion : 0;
  s->panTiltStrength = PercentByte(b.values[kKitPanTiltStrength]);
  s->rollStrength = PercentByte(b.values[kKitRollStrength]);
}

// Rounds halves away from zero. Integer division truncates, so a negative numerator is negated,
// rounded and negated back: -150 over 100 gives -(200 / 100) = -2. `d` must be positive.
int64_t RoundDiv(int64_t n, int64_t d) { return n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d); }

// One decimal field: blanks, an optional sign, digits, blanks. Advances `p`
// to the character after the field.
bool ReadNumber(const wchar_t*& p, int32_t* value) {
  while (*p == L' ' || *p == L'\t') ++p;
  bool negative = false;
  // The sign must touch its digits: a blank after it fails the digit test that follows.
  if (*p == L'+' || *p == L'-') negative = *p++ == L'-';
  if (*p < L'0' || *p > L'9') return false;
  int64_t v = 0;
  while (*p >= L'0' && *p <= L'9') {
    v = v * 10 + (*p++ - L'0');
    // Lets 2147483648 through so that -2147483648 can be read; the range test after the sign is
    // applied rejects the positive one. Stopping here also keeps a long run of digits from
    // overflowing `v`.
    if (v > static_cast<int64_t>(INT32_MAX) + 1) return false;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  while (*p == L' ' || *p == L'\t') ++p;
  *value = static_cast<int32_t>(v);
  return true;
}

}  // namespace

void StabilizeKit_InstallPresets(IStabilizeKitPresets* presets) { g_presets.Install(presets); }

// The checks come before the call, so an installed lookup reached from here sees a non-null block
// and an index of 0..33.
HRESULT StabilizeKit_GetPreset(int32_t index, StabilizeKitBlock* block) {
  if (!block) return E_POINTER;
  if (index < 0 || index >= kKitPresetCount) return E_INVALIDARG;
  return g_presets->Preset(index, block);
}

// Codes without a case, among them 0, 2 and 9, get preset 1, so an unknown profile is not an error
// at this step.
int32_t StabilizeProfile_PresetIndex(int32_t profile) {
  switch (profile) {
    case 1: case 8: return 0;
    case 3: case 10: return 2;
    case 4: case 11: return 18;
    case 5: case 12: return 19;
    case 6: case 13: return 24;
    case 16: return 4;
    case 17: return 8;
    case 18: return 9;
    default: return 1;
  }
}

// Widened to 64 bits because percent * 65536 no longer fits 32 bits from 32768 % upward.
int32_t Stabilize_PercentToFraction(int32_t percent) {
  return static_cast<int32_t>(RoundDiv(static_cast<int64_t>(percent) * 65536, 100));
}

int32_t Stabilize_FractionToPercent(int32_t fraction) {
  return static_cast<int32_t>(RoundDiv(static_cast<int64_t>(fraction) * 100, 65536));
}

// Loads no preset: accuracy, strengths and flags are 0 until StabilizeSettings_ResetToProfile or
// another filling call sets them.
void StabilizeSettings_Init(StabilizeSettings* s, int32_t profile) {
  if (!s) return;
  *s = StabilizeSettings{};
  s->profile = profile;
}

bool StabilizeSettings_IsSet(const StabilizeSettings* s) { return s && s->profile != 0; }

int32_t StabilizeSettings_GetProfile(const StabilizeSettings* s) { return s ? s->profile : 0; }

// Compares field by field because the record has padding around its byte fields, which a memcmp
// would compare too. Two null pointers are equal; one null and one record are not.
bool StabilizeSettings_Equals(const StabilizeSettings* a, const StabilizeSettings* b) {
  if (!a || !b) return a == b;
  return a->profile == b->profile && a->rollingShutter == b->rollingShutter &&
         a->accuracy == b->accuracy && a->fastMotion == b->fastMotion &&
         a->motionKind == b->motionKind && a->panTiltStrength == b->panTiltStrength &&
         a->rollStrength == b->rollStrength;
}

bool StabilizeSettings_Differs(const StabilizeSettings* a, const StabilizeSettings* b) {
  return !StabilizeSettings_Equals(a, b);
}

// An old code is kept in `profile` as given, and rollingShutter comes out as 1 through the flag
// ProfileBlock added.
HRESULT StabilizeSettings_ResetToProfile(StabilizeSettings* s, int32_t profile) {
  if (!s) return E_POINTER;
  StabilizeKitBlock block{};
  HRESULT hr = ProfileBlock(profile, &block);
  if (FAILED(hr)) return hr;
  s->profile = profile;
  FieldsFromBlock(s, block);
  return S_OK;
}

void StabilizeSettings_FillFromKitBlock(StabilizeSettings* s, const StabilizeKitBlock* block,
                                        int32_t profile) {
  if (!s || !block) return;
  // Old codes fold into the profile they extend: 10 - 8 + 1 = 3. Whether rolling shutter is on is
  // then read from the block's flags, not from the code.
  s->profile = IsOldRollingCode(profile) ? profile - kStabilizeOldRollingFirst + 1 : profile;
  FieldsFromBlock(s, *block);
}

// Starts from the profile's preset so that block values the record has no field for keep the
// preset's numbers, then overwrites those the record holds.
HRESULT StabilizeSettings_ToKitBlock(const StabilizeSettings* s, StabilizeKitBlock* block) {
  if (!s || !block) return E_POINTER;
  StabilizeKitBlock b{};
  HRESULT hr = ProfileBlock(s->profile, &b);
  if (FAILED(hr)) return hr;
  const int32_t a = s->accuracy;
  // Accuracy 2 arrives by the fallback, and so does a value outside 0..5: a stored 9 becomes 2.
  b.values[kKitAccuracy] = a == 0 || a == 1 || a == 3 || a == 4 || a == 5 ? a : 2;
  int32_t& flags = b.values[kKitFlags];
  // The record overrides the preset in both directions, setting or clearing its two bits while the
  // preset's other flag bits stay.
  flags = s->fastMotion ? flags | kKitFlagFastMotion : flags & ~kKitFlagFastMotion;
  flags = s->rollingShutter ? flags | kKitFlagRollingShutter : flags & ~kKitFlagRollingShutter;
  b.values[kKitMotionKind] = s->motionKind == 1 || s->motionKind == 2 ? s->motionKind : 0;
  b.values[kKitPanTiltStrength] = Stabilize_PercentToFraction(s->panTiltStrength);
  b.values[kKitRollStrength] = Stabilize_PercentToFraction(s->rollStrength);
  *block = b;
  return S_OK;
}

// Builds two blocks from the same profile, the plain preset and the one the record converts to,
// and compares them value by value. False when either cannot be built.
bool StabilizeSettings_IsProfileDefault(const StabilizeSettings* s) {
  if (!s) return false;
  StabilizeKitBlock preset{}, record{};
  if (FAILED(ProfileBlock(s->profile, &preset)) || FAILED(StabilizeSettings_ToKitBlock(s, &record)))
    return false;
  for (int i = 0; i < 11; ++i) {
    const int64_t d = static_cast<int64_t>(preset.values[i]) - record.values[i];
    // Strengths pass through a whole percent, so a small rounding gap is allowed: a preset of
    // 19660 is stored as 30 % and comes back as 19661, a difference of -1.
    const bool strength = i == kKitPanTiltStrength || i == kKitRollStrength;
    if (strength ? (d > 2 || d < -2) : d != 0) return false;
  }
  return true;
}

// The longest record takes 43 characters: 11 for each of the two 32-bit fields, 3 for each of the
// five bytes, and 6 colons. Null settings leave an empty string.
int StabilizeSettings_Format(const StabilizeSettings* s, wchar_t* buffer, int capacity) {
  if (!buffer || capacity <= 0) return 0;
  buffer[0] = 0;
  if (!s) return 0;
  QzCchPrintF(buffer, capacity, 0, L"%d:%d:%d:%d:%d:%d:%d", s->profile, s->accuracy,
              s->panTiltStrength, s->rollStrength, s->motionKind, s->rollingShutter,
              s->fastMotion);
  return lstrlenW(buffer);
}

HRESULT StabilizeSettings_Parse(StabilizeSettings* s, const wchar_t* text) {
  if (!s || !text) return E_POINTER;
  if (!*text) return S_FALSE;
  // Works on a copy of the current record: "3:5" sets profile and accuracy and keeps the rest, and
  // an error in a later field leaves `s` untouched.
  StabilizeSettings r = *s;
  const wchar_t* p = text;
  for (int field = 0; field < 7; ++field) {
    int32_t v = 0;
    if (!ReadNumber(p, &v)) return QZ_E_MALFORMED;
    switch (field) {
      case 0: r.profile = v; break;
      case 1: r.accuracy = static_cast<uint8_t>(v); break;
      case 2: r.panTiltStrength = static_cast<uint8_t>(v); break;
      case 3: r.rollStrength = static_cast<uint8_t>(v); break;
      case 4: r.motionKind = v; break;
      case 5: r.rollingShutter = v != 0; break;
      case 6: r.fastMotion = v != 0; break;
    }
    // Text may end after a number but not after a colon: "3:" goes round once more and fails in
    // ReadNumber.
    if (*p == 0) break;
    if (*p != L':') return QZ_E_MALFORMED;
    if (field == 6) break;  // later fields belong to newer writers
    ++p;
  }
  *s = r;
  return S_OK;
}

uint8_t* StabilizeSettings_Pack(const StabilizeSettings* s, uint8_t out[6]) {
  if (!out) return out;
  std::memset(out, 0, 6);
  // Null settings pack as six zero bytes, the same as a record initialized with profile 0.
  if (!s) return out;
  out[0] = static_cast<uint8_t>(s->profile);
  out[1] = static_cast<uint8_t>((s->fastMotion ? 2 : 0) + (s->rollingShutter ? 1 : 0));
  out[2] = s->accuracy;
  out[3] = static_cast<uint8_t>(s->motionKind);
  out[4] = s->panTiltStrength;
  out[5] = s->rollStrength;
  return out;
}
