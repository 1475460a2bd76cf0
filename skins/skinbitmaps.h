// The skin bitmap set: the images the interface draws its track headers,
// faders, meters, glyph strips and bus blocks from, with their sizes. Each
// element comes from the skins file's icons section when a skins file is in
// use (the key is the element's name, the value an image file, relative to
// the skins file's folder), else from the program's built-in image of the
// element. An image the file names but that cannot be read, or a skins file
// that is missing, leaves the built-in image and an entry in the error log.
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

// An element's image lists (up to three: normal, hot, disabled).
struct SkinImageLists {
  HIMAGELIST lists[3];
  int count;
};

struct SkinBitmapSet {
  int baseSkin;
  SkinBitmap base[kSkinBaseElementCount];
  SkinBitmap singles[kSkinSingleCount];
  SkinImageLists glyphs[kSkinGlyphSetCount];
  // Icons-section values (defaults without a skins file).
  int frameHotButtons;
  int silkEdges[4];  // horizontal fader, horizontal assign, horizontal scrub, vertical fader
  int glyphSizes[18];
  int thumbSizes[kSkinThumbKinds][4];  // VertSizeX, VertSizeY, HorzSizeX, HorzSizeY
  int speedSetSizes[4];
  wchar_t timeFontFace[64];
  BOOL hasTimeFontFace;
  int firstOtherGlyph;
  int firstScriptGlyph;
  int firstCustomGlyph;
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
// Frees every image and image list and zeroes the set.
void SkinBitmaps_Free(SkinBitmapSet* set);
// Low byte 255 × blend + 0.5, next byte 255 × (1 − saturation) + 0.5, each at
// most 255; 0x80000 added while the colour scheme is on.
uint32_t SkinGlyph_GetParams();
// The background element's cached brush when it has no image, else the
// scheme's face brush or the Windows button face.
HBRUSH Skin_GetBackgroundBrush(const SkinBitmapSet* set);

extern SkinBitmapSet g_skinBitmaps;
