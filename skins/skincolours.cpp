/*
 * Keeps the program's colour sets and numbered UI colour slots, and switches between the standard
 * set and the custom scheme. Stored settings are moved to their present ids, loaded, and passed to
 * SkinColors_Apply, which fills the slots and the custom set from the skins file or the built-in
 * table. It then copies the chosen set into the live set, which the meter colours are read from. A
 * set may hold slot references instead of colours, and QzGetSysColor turns those into the slot's
 * current colour. All of this state is file-wide, so each call acts on the whole program.
 */
#include "skins/skincolours.h"

#include "kernel/ui/qzmeter.h"

#include <cwchar>
#include <cwctype>

#include "framework/errorlog.h"
#include "kernel/text/qzprintf.h"
#include "kernel/vocabulary/results.h"

namespace {

// The position of a key is its index in UIColorSet::named, so the order must match the kColour
// constants and the bare indices 16 and 17 in MakeDefaults. The strings are looked up in the skins
// file, so a renamed key is no longer found in existing files.
const wchar_t* const kNamedKeys[kNamedColourCount] = {
    L"SelFrame", L"LabelText", L"LabelBk", L"EmptyTrack", L"EventOutline", L"EventSync", L"KeyframeModeHold",
    L"KeyframeModeLinear", L"KeyframeModeFast", L"KeyframeModeSlow", L"KeyframeModeSmooth", L"KeyframeModeSharp",
    L"MulticamVideo", L"EventBk", L"EventCenterLine", L"EventChannelSeparatorLine", L"EditToolSel",
    L"EditToolSelBkgnd", L"VideoPreviewText", L"VideoPreviewHighlightText", L"LightGridDot", L"LightGridDotMask",
    L"NonRulerMarkGridDot", L"NonRulerMarkGridDotMask", L"SolidGridMain", L"SolidGridMix", L"TrackviewNonData",
    L"TrackLeftPannerBk", L"TrackLeftGroupHeader", L"TrackLeftGroupingLane", L"crTrackGroupEventBk", L"ScribbleBk",
    L"TrackMotionWorkspaceBk", L"TrackMotionWorkspaceOutline", L"TrackMotionWorkspaceGrayText",
    L"TrackMotionWorkspaceBtnText", L"EvtPanCropWorkspaceBk", L"EvtPanCropWorkspaceVidOutline",
    L"EvtPanCropWorkspaceMajorGrid", L"EvtPanCropWorkspaceMinorGrid", L"EvtPanCropWorkspaceHighlight",
    L"EvtPanCropWorkspaceHighlightAlt", L"EvtPanCropWorkspaceText", L"EvtPanCropWorkspaceTextNoData",
    L"EvtPanCropWorkspaceBkNoData", L"FXAnimationProgress", L"PanpopupPannerBk", L"PanpopupLabelText",
    L"PanpopupVolumeText", L"PanpopupGridColor1", L"PanpopupGridColor2", L"PanpopupRingOuter", L"PanpopupRingInner",
    L"PanpopupRingCircle", L"PanpopupAutomationBk", L"PanpopupAutomationFg", L"SpreadGrid",
    L"ThemeScrollbarZoomBtnText", L"MeterInnerTextActive", L"MeterInnerTextDisabled", L"MixerMutedBusText",
    L"MeterClipTextBkgnd", L"MeterClipText", L"MeterClipPeak",
};

// Positions index envelope.colours. The eight TrackColor keys must stay together, since
// MakeDefaults fills eight entries in a row from kEnvelopeTrackColour1.
const wchar_t* const kEnvelopeKeys[kEnvelopeColourCount] = {
    L"EnvVolume", L"EnvPan", L"EnvAssignableFXVol1", L"EnvAssignableFXVol2", L"EnvAssignableFXVol3",
    L"EnvAssignableFXVol4", L"EnvAuxVol1", L"EnvAuxVol2", L"EnvAuxVol3", L"EnvAuxVol4", L"EnvFXParam1",
    L"EnvFXParam2", L"EnvFXParam3", L"EnvFXParam4", L"EnvFXParam5", L"EnvFXParam6", L"EnvFXParam7", L"EnvFXParam8",
    L"EnvFXParam9", L"EnvFXParam10", L"EnvComposite", L"EnvFadeToColor", L"EnvVidEventVelocity",
    L"EnvMotionBlurAmount", L"EnvMotionBlurSubsampling", L"EnvVidEventTransProgress", L"EnvMute", L"TrackColor1",
    L"TrackColor2", L"TrackColor3", L"TrackColor4", L"TrackColor5", L"TrackColor6", L"TrackColor7", L"TrackColor8",
    L"SnapCursor", L"SnapEnvPoint", L"SnapLook", L"SnapDragOrigin", L"SnapMarker", L"SnapRegion", L"SnapCDIndex",
    L"SnapCDTrack", L"SnapCommandMarker", L"SnapEvent", L"SnapEventFade", L"SnapGrid", L"TimeTextColor",
    L"TimeBackColor",
};

// The order matches the two integer tables in MakeDefaults and the integers array that
// SkinColors_ReadFile fills.
const wchar_t* const kIntegerKeys[kSetIntegerCount] = {
    L"EditToolSelDrawMethod", L"EditToolSelBkgndDrawMethod", L"MixColorsForSolidGrid", L"DrawGridInNonDataArea"};

// #RRGGBB as a COLORREF.
constexpr COLORREF Hex(uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }
// Makes a reference, not a colour: the slot number sits in the low byte under the
// kUiColourReference mark. The colour is looked up when it is used, so it follows later changes of
// the slot.
constexpr COLORREF Slot(int slot) { return kUiColourReference | static_cast<COLORREF>(slot); }

// The dark built-in scheme: greys with an orange highlight.
const COLORREF kBuiltInUi[kSchemeUiColourCount] = {
    Hex(0x373737), Hex(0x2B2B2B), Hex(0x3C3C3C), Hex(0x454545), Hex(0x2F2F2F), Hex(0x4A4A4A), Hex(0x1E1E1E),
    Hex(0x202020), Hex(0xE6E6E6), Hex(0xDCDCDC), Hex(0x3A3A3A), Hex(0x333333), Hex(0x2E2E2E), Hex(0x5A5A5A),
    Hex(0xFFFFFF), Hex(0x888888), Hex(0x696969), Hex(0x9A9A9A), Hex(0xE0E0E0), Hex(0xB0B0B0), Hex(0x797979),
    Hex(0x262626), Hex(0x5E5E5E), Hex(0xF0F0F0), Hex(0x404040), Hex(0x4F4F4F), Hex(0xFF9933), Hex(0x4C4C4C),
    Hex(0x3F3F3F), Hex(0x6F6F6F), Hex(0x505050),
};

const COLORREF kTrackColours[8] = {Hex(0x5973A8), Hex(0x7C3441), Hex(0x599CA8), Hex(0x5D4181),
                                   Hex(0x33897C), Hex(0x7C7634), Hex(0x415E81), Hex(0x59A869)};

// Builds a complete set in layers: each array first gets a common slot reference, then single
// entries are overwritten. An entry without a line of its own therefore still has a usable colour,
// and the order of the assignments matters.
UIColorSet MakeDefaults(bool custom) {
  UIColorSet set{};
  for (COLORREF& c : set.named) c = Slot(custom ? 15 : 5);
  set.named[kColourEmptyTrack] = Slot(15);
  set.named[kColourEventBk] = custom ? Hex(0xD8D8D8) : Hex(0xFFFFFF);
  set.named[16] = custom ? Hex(0xF0F0F0) : Hex(0x000000);  // EditToolSel
  set.named[17] = custom ? Hex(0x000000) : Hex(0xFFFFFF);  // EditToolSelBkgnd
  // The motion windows' workspaces: the system's window colours in the
  // standard set, greys on the light or dark grounds of the custom set.
  set.named[kColourTrackMotionWorkspaceBk] = custom ? Hex(0xECECEC) : Slot(COLOR_WINDOW);
  set.named[kColourTrackMotionWorkspaceOutline] = custom ? Hex(0x696969) : Slot(COLOR_WINDOWFRAME);
  set.named[kColourTrackMotionWorkspaceGrayText] = custom ? Hex(0x707070) : Slot(COLOR_GRAYTEXT);
  set.named[kColourTrackMotionWorkspaceBtnText] = custom ? Hex(0xFF9933) : Slot(COLOR_HIGHLIGHT);
  set.named[kColourEvtPanCropWorkspaceBk] = custom ? Hex(0x404040) : Slot(COLOR_APPWORKSPACE);
  set.named[kColourEvtPanCropWorkspaceVidOutline] = custom ? Hex(0x000000) : Slot(COLOR_WINDOWFRAME);
  set.named[kColourEvtPanCropWorkspaceMajorGrid] = custom ? Hex(0x606060) : Slot(COLOR_BTNSHADOW);
  set.named[kColourEvtPanCropWorkspaceMinorGrid] = custom ? Hex(0x8C8C8C) : Slot(COLOR_GRAYTEXT);
  set.named[kColourEvtPanCropWorkspaceHighlight] = custom ? Hex(0xFFFFFF) : Slot(COLOR_HIGHLIGHT);
  set.named[kColourEvtPanCropWorkspaceHighlightAlt] = custom ? Hex(0x000000) : Slot(COLOR_HIGHLIGHTTEXT);
  set.named[kColourEvtPanCropWorkspaceText] = custom ? Hex(0xE6E6E6) : Slot(COLOR_WINDOWTEXT);
  set.named[kColourEvtPanCropWorkspaceTextNoData] = custom ? Hex(0x808080) : Slot(COLOR_GRAYTEXT);
  set.named[kColourEvtPanCropWorkspaceBkNoData] = custom ? Hex(0x303030) : Slot(COLOR_BTNFACE);
  set.named[kColourPanpopupGridColor1] = custom ? Hex(0x404040) : Hex(0xDB8E57);
  set.named[kColourPanpopupGridColor2] = custom ? Hex(0x000000) : Hex(0x549E65);
  set.named[kColourMeterInnerTextActive] = Slot(8);
  set.named[kColourMeterInnerTextDisabled] = Slot(17);
  set.named[kColourMeterClipTextBkgnd] = Hex(0xFF0000);
  set.named[kColourMeterClipText] = Hex(0xFFFFFF);
  set.named[kColourMeterClipPeak] = Hex(0xFF0000);
  const int32_t standardIntegers[kSetIntegerCount] = {0, 0, 1, 1};
  const int32_t customIntegers[kSetIntegerCount] = {1, 0, 1, 0};
  for (int i = 0; i < kSetIntegerCount; ++i) set.integers[i] = custom ? customIntegers[i] : standardIntegers[i];
  for (COLORREF& c : set.envelope.colours) c = Slot(8);
  set.envelope.colours[0] = custom ? Hex(0x0F009B) : Hex(0x7F7FFF);  // EnvVolume
  // Both sets get the same eight track colours.
  for (int i = 0; i < 8; ++i) set.envelope.colours[kEnvelopeTrackColour1 + i] = kTrackColours[i];
  for (COLORREF& c : set.stripes) c = Slot(15);
  // The standard set keeps both counts at zero from the initialisation, and ApplyMeterColours
  // sends no table for a zero count.
  if (custom) {
    set.highCount = 4;
    // Thresholds run from high to low, and row i pairs threshold i with active colour i.
    const float highThresholds[4] = {0.5f, 0.1f, 0.0f, 0.0f};
    const COLORREF highColours[4] = {Hex(0xFF0000), Hex(0xFFFFFF), Hex(0x92CDFF), Hex(0x50A5ED)};
    for (int i = 0; i < 4; ++i) set.high[i] = MeterColorRange{highThresholds[i], highColours[i], Hex(0x3F3F3F)};
    set.lowCount = 3;
    const float lowThresholds[3] = {0.708f, 0.5f, 0.0f};
    const COLORREF lowColours[3] = {Hex(0xFF0000), Hex(0xFFFFFF), Hex(0x50A5ED)};
    for (int i = 0; i < 3; ++i) set.low[i] = MeterColorRange{lowThresholds[i], lowColours[i], Hex(0x000000)};
  }
  return set;
}

// A slot's colour counts only while its g_slotSet flag is true; otherwise the Windows system
// colour of the same number is used. g_brushColours records the colour each cached brush was made
// with, so a stale brush can be noticed.
COLORREF g_slots[kUiColourSlots];
bool g_slotSet[kUiColourSlots];
HBRUSH g_brushes[kUiColourSlots];
COLORREF g_brushColours[kUiColourSlots];
// Says whether the custom scheme runs; it picks the set SkinColors_ActiveSet returns and gates the
// meter colours.
BOOL g_schemeOn = FALSE;

// The skin's settings. The scheme and skins-file switches, the file's name
// and its icons section were kept in 11217 to 11219 and 11221 once, which
// are the group rows' and group marks' preferences now: a settings store that
// still holds them there has them moved once (SkinColourPrefs_MoveStored).
// A later version kept the scheme switch, the file's name and the colours
// section under 11378, 11386 and 11220 (moved by PrefIds_MoveStored).
enum : int {
  kMetricUseScheme = kSkinMetricUseScheme,
  kMetricUseSkinsFile = 11379,
  kMetricSkinsFilename = kSkinMetricSkinsFilename,
  kMetricColorsSection = kSkinMetricColorsSection,
  kMetricIconsSection = 11387,
  kMetricBlendLevel = 11222,
  kMetricSaturationLevel = 11223,
};

// Where the moved settings were kept before.
enum : int {
  kEarlierUseScheme = 11217,
  kEarlierUseSkinsFile = 11218,
  kEarlierSkinsFilename = 11219,
  kEarlierIconsSection = 11221,
};

// One number moved from its earlier id; false when none was stored there.
bool MoveNumber(HQZMETRIC key, int from, int to) {
  int32_t value = 0;
  if (QzGetMetricEx(key, from, &value, 0, INT32_MIN, INT32_MAX) != S_OK) return false;
  // The new id is written before the old one is deleted, so a failed write leaves the stored value
  // where it was.
  if (FAILED(QzSetMetric(key, to, value))) return false;
  QzDeleteMetric(key, from);
  return true;
}

// One text moved; a number stored at the earlier id is not the skin's and stays.
void MoveText(HQZMETRIC key, int from, int to) {
  wchar_t text[260] = {};
  if (QzGetMetricStringEx(key, from, text, 260, L"") != S_OK) return;
  if (FAILED(QzSetMetricString(key, to, text))) return;
  QzDeleteMetric(key, from);
}

// Accepts three forms: #RRGGBB, three decimal parts with commas, or one number in C notation
// already in COLORREF order. "#FF9933", "255,153,51" and "0x3399FF" all give the same colour. On
// failure *colour may already be written, so callers must go by the return value.
bool ParseColour(const wchar_t* text, COLORREF* colour) {
  while (*text && iswspace(*text)) ++text;
  if (!*text) return false;
  wchar_t* end = nullptr;
  if (*text == L'#') {
    const unsigned long rgb = wcstoul(text + 1, &end, 16);
    // Exactly six characters must be consumed, so a short form such as "#FFF" is refused.
    if (end - (text + 1) != 6) return false;
    *colour = Hex(static_cast<uint32_t>(rgb));
  } else if (wcschr(text, L',')) {
    unsigned long parts[3] = {};
    const wchar_t* p = text;
    for (int i = 0; i < 3; ++i) {
      parts[i] = wcstoul(p, &end, 10);
      // No digits, or a part above 255, fails the whole text. "-1" fails as well, because wcstoul
      // wraps it to a huge value.
      if (end == p || parts[i] > 255) return false;
      p = end;
      while (*p && iswspace(*p)) ++p;
      // A comma is required after the first two parts only; whatever follows the third is left for
      // the common check at the end.
      if (i < 2) {
        if (*p != L',') return false;
        ++p;
      }
    }
    // Moves end past the spaces already skipped, so that all three forms share the trailing check
    // below.
    end = const_cast<wchar_t*>(p);
    *colour = RGB(parts[0], parts[1], parts[2]);
  } else {
    // Base 0 lets the prefix choose: 0x for hexadecimal, a leading 0 for octal, otherwise decimal.
    const unsigned long value = wcstoul(text, &end, 0);
    if (end == text) return false;
    *colour = static_cast<COLORREF>(value);
  }
  while (*end && iswspace(*end)) ++end;
  // Anything but white space after the colour makes the text invalid.
  return *end == L'\0';
}

// A key that is absent or cannot be parsed yields current, so callers pass the value they want to
// keep.
COLORREF ReadColour(const wchar_t* path, const wchar_t* section, const wchar_t* key, COLORREF current) {
  return QzGetPrivateProfileColorref(section, key, current, path);
}

// One meter table: "Meter<High|Low>ColorRange...".
void ReadMeterTable(const wchar_t* path, const wchar_t* section, const wchar_t* name, int32_t* count,
                    MeterColorRange* table, COLORREF resetActive, COLORREF resetDisabled) {
  wchar_t key[80];
  QzCchPrintF(key, 80, 0, L"Meter%sColorRangeCount", name);
  // The default of -1 tells a missing count from a stored 0. A missing count leaves the table and
  // its count untouched, while 0 sets the count to zero, which stops the table from being sent to
  // meters.
  int stored = static_cast<int>(GetPrivateProfileIntW(section, key, -1, path));
  if (stored < 0) return;
  // Caps the count at the table's size, since it bounds the writes below.
  if (stored > kMeterRangeCount) stored = kMeterRangeCount;
  *count = stored;
  if (stored == 0) return;
  // All rows are reset, not just the stored ones, so nothing from an earlier table remains beyond
  // the new count.
  for (int i = 0; i < kMeterRangeCount; ++i) table[i] = MeterColorRange{0.0f, resetActive, resetDisabled};
  for (int n = 1; n <= stored; ++n) {
    wchar_t value[260] = {};
    QzCchPrintF(key, 80, 0, L"Meter%sColorRangeValue%d", name, n);
    // A row without a value key is skipped but still counted; it keeps threshold 0 and the reset
    // colours.
    if (GetPrivateProfileStringW(section, key, L"", value, 260, path) == 0) continue;
    table[n - 1].threshold = static_cast<float>(wcstod(value, nullptr));
    QzCchPrintF(key, 80, 0, L"Meter%sColorRangeActive%d", name, n);
    table[n - 1].active = ReadColour(path, section, key, 0x008000FF);
    QzCchPrintF(key, 80, 0, L"Meter%sColorRangeDisabled%d", name, n);
    table[n - 1].disabled = ReadColour(path, section, key, 0x00480091);
  }
}

// Copies the two pan grid colours from the custom set into their slots, so it has to run after the
// set has been read from the file.
void SetPanGridSlots() {
  QzSetUIColor(kUiSlotPanGrid1, g_customColours.named[kColourPanpopupGridColor1]);
  QzSetUIColor(kUiSlotPanGrid2, g_customColours.named[kColourPanpopupGridColor2]);
}

// Leaves the trailing backslash in place so that a file name can be appended directly:
// C:\App\main.exe gives C:\App\.
bool ModuleFolder(wchar_t* folder, int capacity) {
  if (!GetModuleFileNameW(nullptr, folder, static_cast<DWORD>(capacity))) return false;
  wchar_t* slash = wcsrchr(folder, L'\\');
  if (slash) slash[1] = L'\0';
  return true;
}

}  // namespace

SkinColourPrefs g_skinColourPrefs;
// The two stored sets can change at run time through SkinColors_ActiveSet, SkinColors_ReadFile and
// SkinColors_SelectState. The defaults functions further down keep untouched copies to go back to.
UIColorSet g_standardColours = MakeDefaults(false);
UIColorSet g_customColours = MakeDefaults(true);

namespace {
UIColorSet g_liveColours = MakeDefaults(false);
// Which set the live colours were copied from (none until the first copy).
constexpr int kLiveFromNone = -1, kLiveFromStandard = 0, kLiveFromCustom = 1;
// Starts at none although the live set already holds the standard defaults, so that nothing is
// copied back before the first real selection.
int g_liveFrom = kLiveFromNone;
}  // namespace

// Ignores a slot out of range. The cached brush is left alone here, because QzGetUIBrush compares
// colours and remakes it when next asked.
void QzSetUIColor(int slot, COLORREF colour) {
  if (slot < 0 || slot >= kUiColourSlots) return;
  g_slots[slot] = colour;
  g_slotSet[slot] = true;
}

// Returns every slot to the system colour. The cached solid brushes are deleted, so a handle
// obtained earlier from QzGetUIBrush for a set slot must not be used after this.
void QzResetUIColors() {
  for (int i = 0; i < kUiColourSlots; ++i) {
    g_slotSet[i] = false;
    if (g_brushes[i]) DeleteObject(g_brushes[i]);
    g_brushes[i] = nullptr;
  }
}

BOOL QzIsUIColorSet(int slot) { return slot >= 0 && slot < kUiColourSlots && g_slotSet[slot]; }

// Takes a plain slot number or a reference made by Slot, because only the low byte is read: 8 and
// Slot(8) give the same colour.
COLORREF QzGetSysColor(DWORD slotOrReference) {
  const int slot = static_cast<int>(slotOrReference & 0xFF);
  return g_slotSet[slot] ? g_slots[slot] : GetSysColor(slot);
}

namespace {

// Each WORD is one row, since CreateBitmap wants rows aligned to 16 bits, and its low byte holds
// the 8 pixels. The brush keeps its own copy of the pattern, so the bitmap can be deleted at once.
// Being monochrome, it paints in the device context's current text and background colours.
HBRUSH MonochromePatternBrush(const WORD (&rows)[8]) {
  HBITMAP bits = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH made = bits ? CreatePatternBrush(bits) : nullptr;
  if (bits) DeleteObject(bits);
  return made;
}

// Made on first use; they last for the run.
HBRUSH PatternBrush(int id) {
  static const WORD kDither[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  static const WORD kHatch[8] = {0x7E, 0xBD, 0xDB, 0xE7, 0xE7, 0xDB, 0xBD, 0x7E};
  static const WORD kOverlay[8] = {0x77, 0xBB, 0xDD, 0xEE, 0x77, 0xBB, 0xDD, 0xEE};
  // Each static is set up when its own case is first reached. A brush that could not be made stays
  // null for the run, as the initialiser does not run again.
  switch (id) {
    case kUiBrushDither: {
      static HBRUSH brush = MonochromePatternBrush(kDither);
      return brush;
    }
    case kUiBrushEmptyArea: {
      static HBRUSH brush = MonochromePatternBrush(kHatch);
      return brush;
    }
    case kUiBrushOverlay: {
      static HBRUSH brush = MonochromePatternBrush(kOverlay);
      return brush;
    }
    default:
      return nullptr;
  }
}

}  // namespace

// The returned brush belongs to this cache or to the system, so callers must not delete it.
HBRUSH QzGetUIBrush(int slot) {
  // Pattern ids start at kUiBrushDither and must be caught before the range check, which would
  // refuse an id beyond the colour slots.
  if (slot >= kUiBrushDither) return PatternBrush(slot);
  if (slot < 0 || slot >= kUiColourSlots) return nullptr;
  if (!g_slotSet[slot]) return GetSysColorBrush(slot);
  const COLORREF colour = g_slots[slot];
  // The slot's colour has changed since the brush was made, so the old brush is freed and a new
  // one made below.
  if (g_brushes[slot] && g_brushColours[slot] != colour) {
    DeleteObject(g_brushes[slot]);
    g_brushes[slot] = nullptr;
  }
  if (!g_brushes[slot]) {
    g_brushes[slot] = CreateSolidBrush(colour);
    // If creation failed the brush is still null, and the next call tries again whatever colour is
    // noted here.
    g_brushColours[slot] = colour;
  }
  return g_brushes[slot];
}

COLORREF QzGetPrivateProfileColorref(const wchar_t* section, const wchar_t* key, COLORREF fallback,
                                     const wchar_t* path) {
  wchar_t text[64] = {};
  // A missing key and an empty value both read as zero characters and give the fallback.
  if (!GetPrivateProfileStringW(section, key, L"", text, 64, path)) return fallback;
  COLORREF colour = fallback;
  return ParseColour(text, &colour) ? colour : fallback;
}

// Works in two passes: all slots are read and parsed first, and only then set. One malformed entry
// therefore fails the load with no slot changed, while absent keys are simply passed over.
HRESULT QzLoadUIColors(const wchar_t* path, const wchar_t* section) {
  if (!path || GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return QZ_E_FILEMISSING;
  // The probe only asks whether the section has any content. A cut-off result is still non-zero,
  // so four characters are enough.
  wchar_t probe[4] = {};
  if (GetPrivateProfileSectionW(section, probe, 4, path) == 0) return QZ_E_MALFORMED;
  // Left uninitialised; an entry may be read only where present is true.
  COLORREF found[kUiColourSlots];
  bool present[kUiColourSlots] = {};
  for (int slot = 0; slot < kUiColourSlots; ++slot) {
    wchar_t key[16], text[64] = {};
    QzCchPrintF(key, 16, 0, L"UIColor%d", slot);
    if (!GetPrivateProfileStringW(section, key, L"", text, 64, path)) continue;
    if (!ParseColour(text, &found[slot])) return QZ_E_MALFORMED;
    present[slot] = true;
  }
  for (int slot = 0; slot < kUiColourSlots; ++slot) {
    if (present[slot]) QzSetUIColor(slot, found[slot]);
  }
  return S_OK;
}

// An index out of range gives an empty string, not null, so the result can be used as text without
// a check.
const wchar_t* SkinColors_NamedKey(int index) {
  return index >= 0 && index < kNamedColourCount ? kNamedKeys[index] : L"";
}
const wchar_t* SkinColors_EnvelopeKey(int index) {
  return index >= 0 && index < kEnvelopeColourCount ? kEnvelopeKeys[index] : L"";
}
// Built on first use and never changed, unlike g_standardColours, which SkinColors_SelectState can
// overwrite.
const UIColorSet& SkinColors_StandardDefaults() {
  static const UIColorSet set = MakeDefaults(false);
  return set;
}
const UIColorSet& SkinColors_CustomDefaults() {
  static const UIColorSet set = MakeDefaults(true);
  return set;
}
const COLORREF* SkinColors_BuiltInUiColours() { return kBuiltInUi; }

// Whether a later version wrote the store: the skins-file switch or the icons
// section at its own id, or a number (a group row's size) where the earlier
// version kept the skins file's name or the icons section as text. Such a
// store's 11217 to 11221 are the group rows' own values, never the skin's.
bool WrittenByLaterVersion(HQZMETRIC key) {
  if (QzDoesMetricExist(key, kMetricUseSkinsFile) || QzDoesMetricExist(key, kMetricIconsSection)) return true;
  int32_t number = 0;
  for (int id : {kEarlierSkinsFilename, kEarlierIconsSection}) {
    if (QzGetMetricEx(key, id, &number, 0, INT32_MIN, INT32_MAX) == S_OK) return true;
  }
  return false;
}

void SkinColourPrefs_MoveStored(HQZMETRIC key) {
  // The scheme switch at its own id says the move was made (every save writes
  // it); a store without it that a later version wrote holds nothing to move.
  if (!key || QzDoesMetricExist(key, kMetricUseScheme) || WrittenByLaterVersion(key)) return;
  // The result is kept because the switch at its new id doubles as the mark that the move is done.
  const bool hadScheme = MoveNumber(key, kEarlierUseScheme, kMetricUseScheme);
  MoveNumber(key, kEarlierUseSkinsFile, kMetricUseSkinsFile);
  MoveText(key, kEarlierSkinsFilename, kMetricSkinsFilename);
  MoveText(key, kEarlierIconsSection, kMetricIconsSection);
  // Without an earlier switch the default is written instead, so the next start finds the mark and
  // returns early.
  if (!hadScheme) QzSetMetric(key, kMetricUseScheme, SkinColourPrefs{}.useScheme ? 1 : 0);
}

void SkinColourPrefs_Load(HQZMETRIC key, SkinColourPrefs* prefs) {
  *prefs = SkinColourPrefs{};
  // With no store the caller still gets a full set of defaults.
  if (!key) return;
  int32_t value = 0;
  // Each number is taken only on S_OK, so a value that was not stored keeps its default from the
  // fresh structure.
  if (QzGetMetricEx(key, kMetricUseScheme, &value, 0, 0, 1) == S_OK) prefs->useScheme = value;
  if (QzGetMetricEx(key, kMetricUseSkinsFile, &value, 0, 0, 1) == S_OK) prefs->useSkinsFile = value;
  QzGetMetricStringEx(key, kMetricSkinsFilename, prefs->skinsFilename, 260, L"");
  QzGetMetricStringEx(key, kMetricColorsSection, prefs->colorsSection, 260, L"Colors");
  QzGetMetricStringEx(key, kMetricIconsSection, prefs->iconsSection, 260, L"Icons");
  // Levels are stored in thousandths.
  if (QzGetMetricEx(key, kMetricBlendLevel, &value, 0, 0, 1000) == S_OK) prefs->blendLevel = value / 1000.0f;
  if (QzGetMetricEx(key, kMetricSaturationLevel, &value, 0, 0, 1000) == S_OK) prefs->saturationLevel = value / 1000.0f;
}

void SkinColourPrefs_Save(HQZMETRIC key, const SkinColourPrefs& prefs) {
  if (!key) return;
  QzSetMetric(key, kMetricUseScheme, prefs.useScheme ? 1 : 0);
  QzSetMetric(key, kMetricUseSkinsFile, prefs.useSkinsFile ? 1 : 0);
  QzSetMetricString(key, kMetricSkinsFilename, prefs.skinsFilename);
  QzSetMetricString(key, kMetricColorsSection, prefs.colorsSection);
  QzSetMetricString(key, kMetricIconsSection, prefs.iconsSection);
  // Adding a half rounds to the nearest thousandth where the cast alone would cut off: 0.75 is
  // stored as 750 and loads as 0.75 again.
  QzSetMetric(key, kMetricBlendLevel, static_cast<int32_t>(prefs.blendLevel * 1000.0f + 0.5f));
  QzSetMetric(key, kMetricSaturationLevel, static_cast<int32_t>(prefs.saturationLevel * 1000.0f + 0.5f));
}

// A name with a drive letter that exists is used as it stands; any other name is taken relative to
// the program's folder. The buffer is filled even when the result is FALSE, which lets
// SkinColors_Apply name the missing file in its log entry.
BOOL SkinsFile_GetPath(wchar_t* buffer, int capacity) {
  if (!buffer || capacity <= 0) return FALSE;
  const wchar_t* name = g_skinColourPrefs.skinsFilename;
  if (lstrlenW(name) > 2 && name[1] == L':' && GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES) {
    lstrcpynW(buffer, name, capacity);
    return TRUE;
  }
  // Twice MAX_PATH leaves room for the folder followed by a name from the 260-character setting.
  wchar_t path[MAX_PATH * 2] = {};
  if (!ModuleFolder(path, MAX_PATH)) path[0] = L'\0';
  // The folder already ends in a backslash, so one at the start of the name is dropped:
  // "\dark.ini" and "dark.ini" lead to the same file.
  lstrcatW(path, name[0] == L'\\' ? name + 1 : name);
  lstrcpynW(buffer, path, capacity);
  const DWORD attributes = GetFileAttributesW(path);
  // An empty name would leave just the folder, so the name is tested first; a directory does not
  // count as a skins file either.
  return name[0] && attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Reads into the custom set and passes each current value as the fallback. Keys the file leaves
// out therefore keep whatever the set held before the call, which need not be the built-in
// default.
void SkinColors_ReadFile(const wchar_t* path, const wchar_t* section) {
  UIColorSet& set = g_customColours;
  for (int i = 0; i < kNamedColourCount; ++i) set.named[i] = ReadColour(path, section, kNamedKeys[i], set.named[i]);
  for (int i = 0; i < kSetIntegerCount; ++i) {
    set.integers[i] = static_cast<int32_t>(GetPrivateProfileIntW(section, kIntegerKeys[i], set.integers[i], path));
  }
  for (int i = 0; i < kEnvelopeColourCount; ++i) {
    set.envelope.colours[i] = ReadColour(path, section, kEnvelopeKeys[i], set.envelope.colours[i]);
  }
  ReadMeterTable(path, section, L"High", &set.highCount, set.high, 0x007F7F7F, 0x003F3F3F);
  ReadMeterTable(path, section, L"Low", &set.lowCount, set.low, 0x00FFFFFF, 0x00000000);
  // Stripe keys are numbered from 1, the array from 0: ExtCtlStripe1 fills stripes[0].
  for (int n = 1; n <= kStripeColourCount; ++n) {
    wchar_t key[32];
    QzCchPrintF(key, 32, 0, L"ExtCtlStripe%d", n);
    set.stripes[n - 1] = ReadColour(path, section, key, set.stripes[n - 1]);
  }
}

// Fills the slots and the custom set but does not switch the scheme on; SkinColors_Apply does that
// from *applied. When the scheme is not wanted it returns S_OK with *applied FALSE and changes no
// slot.
HRESULT SkinColors_Load(BOOL wanted, BOOL* applied, BOOL fromFile) {
  if (applied) *applied = FALSE;
  wchar_t path[MAX_PATH * 2];
  const BOOL exists = SkinsFile_GetPath(path, MAX_PATH * 2);
  if (!wanted) return S_OK;
  HRESULT hr = S_OK;
  if (fromFile) {
    const wchar_t* section = g_skinColourPrefs.colorsSection;
    if (!exists) {
      hr = QZ_E_FILEMISSING;
    } else {
      // The slots go first because this call checks the section; the rest of the set is read only
      // if it succeeds.
      hr = QzLoadUIColors(path, section);
      if (SUCCEEDED(hr)) SkinColors_ReadFile(path, section);
    }
  } else {
    // Only the first kSchemeUiColourCount slots are written; higher ones keep what they had, apart
    // from the pan grid slots set below.
    for (int slot = 0; slot < kSchemeUiColourCount; ++slot) QzSetUIColor(slot, kBuiltInUi[slot]);
  }
  if (SUCCEEDED(hr) && applied) *applied = TRUE;
  // Runs after a failure too, so a failed load can still have set these slots.
  SetPanGridSlots();
  return hr;
}

HRESULT SkinColors_Apply(const SkinColourPrefs& prefs, CQzErrorLog* log) {
  // Must come before the load, since SkinColors_Load and SkinsFile_GetPath read the file name and
  // section from the global.
  g_skinColourPrefs = prefs;
  BOOL applied = FALSE;
  const HRESULT hr = SkinColors_Load(prefs.useScheme, &applied, prefs.useSkinsFile);
  // Only a failed skins file leads to the fallback; the built-in scheme has no failing path.
  if (FAILED(hr) && prefs.useScheme && prefs.useSkinsFile) {
    if (log) {
      wchar_t path[MAX_PATH * 2];
      SkinsFile_GetPath(path, MAX_PATH * 2);
      const wchar_t* why = hr == QZ_E_FILEMISSING ? L"The skins file is missing" : L"The skins file is damaged";
      // The extra 96 characters hold the fixed wording around the longest path.
      wchar_t text[MAX_PATH * 2 + 96];
      QzCchPrintF(text, MAX_PATH * 2 + 96, 0, L"%s; the built-in colour scheme is used instead: %s", why, path);
      log->Add(QZERRORLOG_ERROR, 0, text, static_cast<UINT>(hr), 0, TRUE);
    }
    // The slots the file may have set in part go back before the built-in scheme.
    QzResetUIColors();
    g_customColours = SkinColors_CustomDefaults();
    // This second load sets applied to TRUE, so the scheme runs in its built-in form despite the
    // bad file.
    SkinColors_Load(TRUE, &applied, FALSE);
  }
  g_schemeOn = applied;
  // The windows draw from a copy of the set of the scheme now running.
  SkinColors_SelectState(applied, kColourStateToLive);
  // Returns the first load's result, so a caller learns that the file failed even though the
  // built-in scheme took its place.
  return hr;
}

// Made on the first call and never deleted, so the pointer stays valid until the process ends.
CQzErrorLog* SkinColors_ErrorLog() {
  static CQzErrorLog* log = [] {
    auto* made = new CQzErrorLog();
    made->Init();
    return made;
  }();
  return log;
}

LRESULT MeterInst_Message(HWND meter, UINT message, WPARAM wParam, LPARAM lParam) {
  return meter ? SendMessageW(meter, message, wParam, lParam) : 0;
}

namespace {

// The scheme's meter colours through the meter's own message routine.
template <typename Meter>
void ApplyMeterColours(Meter meter) {
  // With the scheme off nothing is sent, and the meter keeps the colours it has.
  if (!g_schemeOn || !meter) return;
  const UIColorSet& set = g_liveColours;
  constexpr int kCountShift = 16;
  constexpr WPARAM kHighTable = 1;
  if (set.highCount > 0) {
    // The row count goes in the upper word and the table choice in the low bit: 4 high rows give
    // 0x00040001, while 3 low rows below give 0x00030000.
    MeterInst_Message(meter, QZMETER_SETCOLORRANGES, static_cast<WPARAM>(set.highCount) << kCountShift | kHighTable,
                      reinterpret_cast<LPARAM>(set.high));
  }
  if (set.lowCount > 0) {
    MeterInst_Message(meter, QZMETER_SETCOLORRANGES, static_cast<WPARAM>(set.lowCount) << kCountShift,
                      reinterpret_cast<LPARAM>(set.low));
  }
  // Colours go out as stored. The defaults here are slot references, so the meter receives the
  // reference, not a resolved colour.
  MeterInst_Message(meter, QZMETER_SETINNERTEXT, set.named[kColourMeterInnerTextActive],
                    static_cast<LPARAM>(set.named[kColourMeterInnerTextDisabled]));
  MeterInst_Message(meter, QZMETER_SETCLIPTEXT, set.named[kColourMeterClipTextBkgnd],
                    static_cast<LPARAM>(set.named[kColourMeterClipText]));
  MeterInst_Message(meter, QZMETER_SETCLIPPEAK, set.named[kColourMeterClipPeak], -1);
}

// The kernel's windowless meter reads the ranges in the scheme's own layout.
static_assert(sizeof(MeterColorRange) == sizeof(QzMeterColourRange), "one colour range layout");
// The template sends the same message ids to window meters and windowless ones, so the build stops
// if the two lists ever differ.
static_assert(QZMETER_SETCOLORRANGES == kMeterSetColourRanges && QZMETER_SETINNERTEXT == kMeterSetInnerText &&
                  QZMETER_SETCLIPTEXT == kMeterSetClipText && QZMETER_SETCLIPPEAK == kMeterSetClipPeak,
              "one set of meter colour messages");

}  // namespace

void Skin_ApplyMeterColors(HWND meter) { ApplyMeterColours(meter); }
void Skin_ApplyMeterColors(QzMeter* meter) { ApplyMeterColours(meter); }

BOOL Skin_IsSchemeOn() { return g_schemeOn; }
// Changes the flag alone. The live set stays as it was until SkinColors_SelectState copies the
// matching set.
void Skin_SetSchemeOn(BOOL on) { g_schemeOn = on ? TRUE : FALSE; }
// Returns the stored set itself, open to edits; they do not show in the live set until it is
// copied again.
UIColorSet& SkinColors_ActiveSet() { return g_schemeOn ? g_customColours : g_standardColours; }
const UIColorSet& SkinColors_LiveSet() { return g_liveColours; }

// Copies between a stored set and the live one. To live, it also notes the source; in the other
// direction it copies only if the live set came from that same set. After selecting custom, a copy
// back to the standard set does nothing.
void SkinColors_SelectState(BOOL custom, int direction) {
  UIColorSet& set = custom ? g_customColours : g_standardColours;
  const int which = custom ? kLiveFromCustom : kLiveFromStandard;
  // Any direction other than kColourStateToLive is treated as a copy back.
  if (direction == kColourStateToLive) {
    g_liveColours = set;
    g_liveFrom = which;
  } else if (g_liveFrom == which) {
    // Only a copy made from this set goes back into it: a system colour
    // change before start-up made the copy must not overwrite the stored set.
    set = g_liveColours;
  }
}

void SkinColors_Reset() {
  g_schemeOn = FALSE;
  // Also deletes the cached slot brushes, so windows must fetch theirs again.
  QzResetUIColors();
  g_standardColours = SkinColors_StandardDefaults();
  g_customColours = SkinColors_CustomDefaults();
  g_liveColours = g_standardColours;
  // The live set now really is a copy of the standard set, so copying it back there is allowed
  // from here on.
  g_liveFrom = kLiveFromStandard;
  g_skinColourPrefs = SkinColourPrefs{};
}
