// The skin bitmap set: the images the interface draws its track headers,
// faders, meters, glyph strips and bus blocks from, with their sizes. Each
// element comes from the skins file's icons section when a skins file is in
// use (the key is the element's name, the value an image file, relative to
// the skins file's folder), else from the program's built-in image of the
// element. An image the file names but that cannot be read, or a skins file
// that is missing, leaves the built-in image and an entry in the error log.
// A file's element may carry flags after a comma ("back.bmp, 4"): bit 2
// colours it in the scheme (bit 3 with its greys inverted). While the
// program's scheme is on, the glyph lists follow the glyph parameter word
// (SkinGlyph_GetParams): normal glyphs desaturated and blended toward the
// face colour, hot ones as drawn, disabled ones grey.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>

class CQzErrorLog;

constexpr int kSkinBaseElementCount = 20;
constexpr int kSkinSingleCount = 15;
constexpr int kSkinGlyphSetCount = 43;
constexpr int kSkinThumbKinds = 10;
constexpr int kSkinBaseSkinCount = 2;
constexpr int kSkinSizeKeyCount = 19;

enum : int {
  kSkinBackground = 0,
  kSkinTrackHeader = 1,
  kSkinSelectedTrackHeader = 2,
  kSkinTrackGroupHeader = 3,
  kSkinSelectedTrackGroupHeader = 4,
  kSkinBusBackground = 5,
  kSkinTrackIcons = 19,
};

// One element's identifier: kind, name, built-in resource (0 none) and size.
struct SkinElementId {
  int kind;
  const wchar_t* name;
  int resource;
  int size;
};

struct SkinBitmap {
  HBITMAP bitmap;  // null: the element has no image
  int width;
  int height;
  uint32_t flags;
  BOOL copy;       // taken over from another element (fallback)
  HBRUSH cache;    // the plain-colour brush drawn when there is no image
};

// Glyph parameter bits added for appended strips and for thumbs, pan
// speakers, the play head and the track view glyphs.
constexpr uint32_t kSkinGlyphAppended = 0x10000;
constexpr uint32_t kSkinGlyphOwnColours = 0x20000;
constexpr uint32_t kSkinGlyphSchemeOn = 0x80000;
constexpr int kSkinTrackColourCount = 8;

// The glyph sets of the slider thumbs: image lists whose cells are the
// normal, hot and pressed thumb (plain, automation look, the shuttle's).
constexpr int kSkinGlyphThumbs = 29;
constexpr int kSkinGlyphAutoThumbs = 30;
constexpr int kSkinGlyphSpeedThumbs = 31;

// An element's image lists (up to three: normal, hot, disabled).
struct SkinImageLists {
  HIMAGELIST lists[3];
  int count;
};

struct SkinDerivedColours {
  COLORREF selectedEventBk;
  COLORREF selectedHeader;
  COLORREF selectedGroupHeader;
  COLORREF lightFace;
  COLORREF faceWindowMix[2];
  COLORREF shadow[3];
};

// The selection alphas the derived colours blend with ("Light Selection
// Alpha", "Header Selection Alpha") and "Skin Option Flags"; the preference
// code sets them before a load.
struct SkinBitmapPrefs {
  int lightSelectionAlpha = 90;
  int headerSelectionAlpha = 96;
  uint32_t skinOptionFlags = 0;
};
extern SkinBitmapPrefs g_skinBitmapPrefs;

struct SkinBitmapSet {
  int baseSkin;
  SkinBitmap base[kSkinBaseElementCount];
  SkinBitmap singles[kSkinSingleCount];
  SkinImageLists glyphs[kSkinGlyphSetCount];
  // Icons-section values (defaults without a skins file).
  int frameHotButtons;
  int silkEdges[4];  // horizontal fader, horizontal assign, horizontal scrub, vertical fader
  int glyphSizes[kSkinSizeKeyCount];
  int thumbSizes[kSkinThumbKinds][4];  // VertSizeX, VertSizeY, HorzSizeX, HorzSizeY
  int speedSetSizes[4];
  wchar_t timeFontFace[64];
  BOOL hasTimeFontFace;
  int firstOtherGlyph;
  int firstScriptGlyph;
  int firstCustomGlyph;
  // The small bus blocks with the small FX blocks appended.
  SkinImageLists busFxBlocks;
  // Track icons: the channel-list swatch in each of the eight track colours,
  // and the track colour swatches, image i in track colour i.
  HIMAGELIST channelColourLists[kSkinTrackColourCount];
  int channelColourCount;
  HIMAGELIST trackColourList;
  int trackColourCount;
  // Colours derived from the scheme for the drawing code.
  SkinDerivedColours derived;
};

// The icons-section integer keys with their defaults, in glyphSizes order.
const wchar_t* SkinBitmaps_SizeKey(int index);
int SkinBitmaps_SizeDefault(int index);
const SkinElementId& SkinBitmaps_BaseElement(int baseSkin, int index);
const SkinElementId& SkinBitmaps_GlyphElement(int index);
const wchar_t* SkinBitmaps_SingleName(int index);
const wchar_t* SkinBitmaps_ThumbPrefix(int index);

// Where the images come from: the skins file and its icons section, or
// nulls for the built-in images only; the log receives what could not be read.
struct SkinBitmapSource {
  const wchar_t* skinsFile;
  const wchar_t* iconsSection;
  BOOL highColour;
  CQzErrorLog* log;
};

// Builds the set for the requested base skin (the "Skin ID" preference).
void SkinBitmaps_Load(SkinBitmapSet* set, int requestedBaseSkin, const SkinBitmapSource& source);
// The program's load: the skins file when "Use Skins File" is on (a missing
// one is logged and the built-in images are used), the display's colour depth.
void SkinBitmaps_LoadForProgram(SkinBitmapSet* set, int requestedBaseSkin);
// Fills the rectangle with the element's image, repeated from `origin` (the
// rectangle's top left corner when omitted); false (nothing drawn) when it
// has no image.
bool SkinBitmap_Tile(HDC dc, const RECT& rect, const SkinBitmap& element);
bool SkinBitmap_Tile(HDC dc, const RECT& rect, POINT origin, const SkinBitmap& element);
// Frees every image and image list and zeroes the set.
void SkinBitmaps_Free(SkinBitmapSet* set);
// Derives the drawing colours from the scheme and gives the header elements
// without an image their plain-colour brushes; part of the load.
void SkinBitmaps_Colorize(SkinBitmapSet* set);
// Appends a 32-bit 16 by 16 image file to the three main button lists: the
// first index of the appended glyph, 0 when nothing was appended (a file that
// cannot be read or has another size or depth).
int SkinBitmaps_AddCustomGlyphs(SkinBitmapSet* set, const wchar_t* path);
// Removes the script and custom glyphs appended after the script glyphs.
void SkinBitmaps_RemoveCustomGlyphs(SkinBitmapSet* set);
// `a` blended toward `b` by alpha/255 (mode 0 a straight mix; mode 1 the
// same mix, never darker than the darker of the two).
COLORREF QzSkin_BlendColor(COLORREF a, COLORREF b, int alpha, int mode);
// The hue-rotation word of the track icons: (103 - trunc(-255 h)) mod 256,
// h the hue (0 to 1) of UI colour 13.
int SkinBitmaps_TrackIconTint();

// Button frames. A skin that draws buttons itself installs its callbacks;
// without them the frame is a sunken edge while pressed, a raised one while
// hot, nothing otherwise.
enum : int {
  SKINBUTTON_NORMAL = 1,
  SKINBUTTON_HOT = 2,
  SKINBUTTON_PRESSED = 3,
};
// What draws the skin's buttons.
struct ISkinButtonPainter {
  // Draws the button's frame and face in the state.
  virtual void DrawButton(HDC dc, const RECT& rect, int state) = 0;

 protected:
  ~ISkinButtonPainter() = default;
};
// Installs the painter (null takes it back) and returns the one it replaces;
// without one a pressed button gets a sunken edge, a hot one a raised edge.
ISkinButtonPainter* Skin_InstallButtonPainter(ISkinButtonPainter* painter);
void Skin_DrawButtonFrame(HDC dc, const RECT& rect, bool pressed, bool hot);
// Low byte 255 × blend + 0.5, next byte 255 × (1 − saturation) + 0.5, each at
// most 255; 0x80000 added while the colour scheme is on.
uint32_t SkinGlyph_GetParams();
// The background element's cached brush when it has no image, else the
// scheme's face brush or the Windows button face.
HBRUSH Skin_GetBackgroundBrush(const SkinBitmapSet* set);

extern SkinBitmapSet g_skinBitmaps;
