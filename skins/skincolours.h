// The colour scheme: the program's table of UI colours (slots that every
// window draws from), the two named colour sets (standard and custom), and
// loading the scheme from the built-in tables or from a skins file (an INI
// file with a colours section). A skins file that is missing or damaged
// leaves the built-in scheme in place and says why in the skin error log.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/base/qzmetric.h"

class CQzErrorLog;

// ---- UI colour slots ----
constexpr int kUiColourSlots = 256;
constexpr int kSchemeUiColourCount = 31;
// A colour value with this bit refers to UI colour slot (value & 0xFF).
constexpr DWORD kUiColourReference = 0x04000000;
constexpr int kUiSlotPanGrid1 = 149;
constexpr int kUiSlotPanGrid2 = 150;

void QzSetUIColor(int slot, COLORREF colour);
// Forgets every slot that was set: they answer the system colours again.
void QzResetUIColors();
BOOL QzIsUIColorSet(int slot);
// The colour of a slot, or of a slot reference (kUiColourReference | slot);
// a slot never set answers the system colour of that index.
COLORREF QzGetSysColor(DWORD slotOrReference);
// The shared pattern brushes: 8 x 8 monochrome patterns that draw in the
// DC's text colour (clear bits) and background colour (set bits).
enum : int {
  kUiBrushDither = 10001,     // every other pixel: checked buttons, fade zones, scroll tracks
  kUiBrushEmptyArea = 10014,  // diagonal hatch: areas without data
  kUiBrushOverlay = 10016,    // thin diagonal lines, one pixel in four: covered parts of events
};
// A brush of the slot's colour, or one of the pattern brushes above, kept by
// the table (never deleted by callers); null for other ids.
HBRUSH QzGetUIBrush(int slot);
// A colour from an INI file: "#RRGGBB", "R,G,B", or a number (decimal or
// 0x hex, a COLORREF); absent or malformed keys give `fallback`.
COLORREF QzGetPrivateProfileColorref(const wchar_t* section, const wchar_t* key, COLORREF fallback,
                                     const wchar_t* path);
// Sets the UI colour slots named in the section ("UIColor0" to "UIColor255").
// QZ_E_FILEMISSING without the file; QZ_E_MALFORMED when the section is
// absent or empty or a slot's value is not a colour (nothing is set then).
HRESULT QzLoadUIColors(const wchar_t* path, const wchar_t* section);

// ---- colour sets ----
constexpr int kNamedColourCount = 64;
constexpr int kEnvelopeColourCount = 49;
constexpr int kMeterRangeCount = 10;
constexpr int kStripeColourCount = 6;
constexpr int kSetIntegerCount = 4;

// Indices of the named colours the program reads.
enum : int {
  kColourEmptyTrack = 3,
  kColourEventBk = 13,
  kColourTrackLeftGroupHeader = 28,
  kColourTrackMotionWorkspaceBk = 32,
  kColourTrackMotionWorkspaceOutline = 33,
  kColourTrackMotionWorkspaceGrayText = 34,
  kColourTrackMotionWorkspaceBtnText = 35,
  kColourEvtPanCropWorkspaceBk = 36,
  kColourEvtPanCropWorkspaceVidOutline = 37,
  kColourEvtPanCropWorkspaceMajorGrid = 38,
  kColourEvtPanCropWorkspaceMinorGrid = 39,
  kColourEvtPanCropWorkspaceHighlight = 40,
  kColourEvtPanCropWorkspaceHighlightAlt = 41,
  kColourEvtPanCropWorkspaceText = 42,
  kColourEvtPanCropWorkspaceTextNoData = 43,
  kColourEvtPanCropWorkspaceBkNoData = 44,
  kColourPanpopupGridColor1 = 49,
  kColourPanpopupGridColor2 = 50,
  kColourMeterInnerTextActive = 58,
  kColourMeterInnerTextDisabled = 59,
  kColourMeterClipTextBkgnd = 61,
  kColourMeterClipText = 62,
  kColourMeterClipPeak = 63,
};
// The first track colour in the envelope part ("TrackColor1").
constexpr int kEnvelopeTrackColour1 = 27;

struct MeterColorRange {
  float threshold;
  COLORREF active;
  COLORREF disabled;
};

// The stored envelope part of a set (metrics 11103 and 11104): 248 bytes.
struct UIColorEnvelopePart {
  COLORREF colours[kEnvelopeColourCount];
  uint32_t reserved[13];
};
static_assert(sizeof(UIColorEnvelopePart) == 248, "the envelope part is stored as 248 bytes");

struct UIColorSet {
  COLORREF named[kNamedColourCount];
  int32_t integers[kSetIntegerCount];
  int32_t highCount;
  MeterColorRange high[kMeterRangeCount];
  int32_t lowCount;
  MeterColorRange low[kMeterRangeCount];
  COLORREF stripes[kStripeColourCount];
  UIColorEnvelopePart envelope;
};

const wchar_t* SkinColors_NamedKey(int index);
const wchar_t* SkinColors_EnvelopeKey(int index);
const UIColorSet& SkinColors_StandardDefaults();
const UIColorSet& SkinColors_CustomDefaults();
const COLORREF* SkinColors_BuiltInUiColours();  // kSchemeUiColourCount entries

// The scheme's preferences.
struct SkinColourPrefs {
  BOOL useScheme = FALSE;                 // "Use Tavro Color Scheme"
  BOOL useSkinsFile = FALSE;              // "Use Skins File"
  wchar_t skinsFilename[260] = {};        // "Skins Filename"
  wchar_t colorsSection[260] = L"Colors"; // "Skins File Section (Colors)"
  wchar_t iconsSection[260] = L"Icons";   // "Skins File Section (Icons)"
  float blendLevel = 0.2f;                // "UI Blend Level"
  float saturationLevel = 0.5f;           // "UI Saturation Level"
};

// The program's scheme state.
extern SkinColourPrefs g_skinColourPrefs;
extern UIColorSet g_standardColours;
extern UIColorSet g_customColours;

// Where the scheme switch, the skins file's name and its colours section are
// stored ("Use Tavro Color Scheme", "Skins Filename", "Skins File Section
// (Colors)").
constexpr int kSkinMetricUseScheme = 11051;
constexpr int kSkinMetricSkinsFilename = 11058;
constexpr int kSkinMetricColorsSection = 11053;

// Loads and stores the scheme preferences under the "Application" key.
void SkinColourPrefs_Load(HQZMETRIC key, SkinColourPrefs* prefs);
void SkinColourPrefs_Save(HQZMETRIC key, const SkinColourPrefs& prefs);
// Moves the settings an earlier version kept at the ids the group rows use
// now to their own ids, once: nothing when the scheme switch is at its own id.
void SkinColourPrefs_MoveStored(HQZMETRIC key);

// The skins file: "Skins Filename" when it is a full path to a file that
// exists, else the program's folder and the name. TRUE when the file exists;
// the path is copied in either case.
BOOL SkinsFile_GetPath(wchar_t* buffer, int capacity);
// Loads the scheme: nothing unless wanted; from the skins file (its UI
// colours and its colour set over the custom set), else the built-in UI
// colours. S_OK with *applied TRUE on success; QZ_E_FILEMISSING
// when the skins file is missing, or QzLoadUIColors's failure. Slots 149 and
// 150 take the custom set's pan grid colours in every case past "wanted".
HRESULT SkinColors_Load(BOOL wanted, BOOL* applied, BOOL fromFile);
// Fills the custom set from the file's section; absent keys keep their values.
void SkinColors_ReadFile(const wchar_t* path, const wchar_t* section);
// The scheme as the preferences ask, falling back to the built-in scheme
// when the skins file is missing or damaged (an entry in `log` says so).
// Turns the scheme on when it was applied and copies the running scheme's set
// into the live colours. The result of the first load.
HRESULT SkinColors_Apply(const SkinColourPrefs& prefs, CQzErrorLog* log);
// The log the program's scheme loads write to.
CQzErrorLog* SkinColors_ErrorLog();
// Kernel meter control messages that take the scheme's meter colours.
enum : UINT {
  QZMETER_SETCOLORRANGES = 1563,  // wParam (count << 16) | 1 High / count << 16 Low, lParam the ranges
  QZMETER_SETINNERTEXT = 1567,    // wParam active, lParam disabled colour
  QZMETER_SETCLIPTEXT = 1568,     // wParam background, lParam text colour
  QZMETER_SETCLIPPEAK = 1569,     // wParam peak colour, lParam -1
};
LRESULT MeterInst_Message(HWND meter, UINT message, WPARAM wParam, LPARAM lParam);
// Hands the scheme's meter colour ranges and meter text colours to a meter
// control; nothing while the scheme is off.
void Skin_ApplyMeterColors(HWND meter);
// The same for the kernel's windowless meter of a header.
struct QzMeter;
void Skin_ApplyMeterColors(QzMeter* meter);

BOOL Skin_IsSchemeOn();
void Skin_SetSchemeOn(BOOL on);
// The stored set of the scheme the program runs under: the custom set while
// the program's own scheme is on, else the standard set. The Display page
// edits it; the windows draw from the live copy below.
UIColorSet& SkinColors_ActiveSet();
// The live colours every window draws from (track, snap, envelope, meter and
// named colours): a copy of the running scheme's set, made when the scheme
// loads and again whenever that set is edited.
const UIColorSet& SkinColors_LiveSet();
enum : int {
  kColourStateToSet = 0,   // the live colours back into the set
  kColourStateToLive = 1,  // the set into the live colours
};
// Copies between the live colours and the custom set (`custom` TRUE) or the
// standard set, in the direction given.
void SkinColors_SelectState(BOOL custom, int direction);
// Back to the defaults: scheme off, slots unset, both sets and the live
// colours at the standard defaults.
void SkinColors_Reset();
