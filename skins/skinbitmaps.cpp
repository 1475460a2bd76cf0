#include "skins/skinbitmaps.h"

#include <cmath>
#include <string>

#include "framework/errorlog.h"
#include "kernel/qzprintf.h"
#include "skins/builtinskinimages.h"
#include "skins/skincolours.h"

SkinBitmapSet g_skinBitmaps{};

namespace {

constexpr int kBaseSkinDefault = -1;

const SkinElementId kBase[kSkinBaseSkinCount][kSkinBaseElementCount] = {
    {{3, L"Background", 0, 0}, {3, L"TrackHeader", 0, 0}, {3, L"SelectedTrackHeader", 0, 0},
     {3, L"TrackGroupHeader", 0, 0}, {3, L"SelectedTrackGroupHeader", 0, 0}, {3, L"BusBackground", 0, 0},
     {2, L"HorzFaderSilk", 0, 0}, {2, L"VertFaderSilk", 0, 0}, {2, L"VertStereoFaderSilk", 0, 0},
     {2, L"HorzAssignSilk", 0, 0}, {2, L"HorzScrubSilk", 0, 0}, {2, L"HorzFaderThumb", 0, 0},
     {2, L"VertFaderThumb", 104, 0}, {2, L"VertStereoFaderThumb", 105, 0}, {2, L"HorzAssignThumb", 0, 0},
     {4, L"ScrubThumb", 106, 0}, {4, L"ScrubSetThumb", 107, 0}, {0, L"HorzMeter", 178, 0},
     {0, L"VertMeter", 179, 0}, {2, L"TrackIconsCadenzo", 194, 0}},
    {{3, L"Background", 0, 0}, {3, L"TrackHeader", 0, 0}, {3, L"SelectedTrackHeader", 0, 0},
     {3, L"TrackGroupHeader", 0, 0}, {3, L"SelectedTrackGroupHeader", 0, 0}, {3, L"BusBackground", 0, 0},
     {6, L"HorzFaderSilk", 0, 3}, {6, L"VertFaderSilk", 108, 3}, {0, L"VertStereoFaderSilk", 0, 0},
     {0, L"HorzAssignSilk", 0, 0}, {0, L"HorzScrubSilk", 0, 0}, {2, L"HorzFaderThumb", 0, 0},
     {2, L"VertFaderThumb", 104, 0}, {2, L"VertStereoFaderThumb", 105, 0}, {2, L"HorzAssignThumb", 0, 0},
     {4, L"ScrubThumb", 106, 0}, {4, L"ScrubSetThumb", 107, 0}, {0, L"HorzMeter", 178, 0},
     {0, L"VertMeter", 179, 0}, {2, L"TrackIconsCadenzo", 194, 0}},
};

const SkinElementId kGlyphs[kSkinGlyphSetCount] = {
    {4, L"TrackButtonGlyphs", 402, 16}, {4, L"TinyTrackButtonGlyphs", 417, 12}, {4, L"MainButtonGlyphs", 400, 16},
    {4, L"ScriptButtonGlyphs", 401, 16}, {4, L"OtherButtonGlyphs", 204, 16}, {4, L"UserButtonGlyphs", 0, 16},
    {4, L"StockMenuButtonGlyphs", 404, 18}, {4, L"ExplorerButtonGlyphs", 403, 16},
    {4, L"ExplorerButtonGlyphsCDDB", 222, 16}, {4, L"ExplorerCustomButtonGlyphs", 223, 16},
    {4, L"ExplorerIcons", 405, 16}, {4, L"EnvelopeHandles", 114, 32}, {4, L"TvScroll", 111, 16},
    {4, L"SizeGrab", 112, 16}, {4, L"Playhead", 110, 17}, {4, L"PanSpeakers", 152, 25}, {4, L"PanSpeakers2", 192, 9},
    {2, L"PanBackground", 153, 0}, {2, L"PanBackground2", 193, 0}, {4, L"VideoMotionButtonGlyphs", 406, 16},
    {4, L"BusBlocks", 173, 22}, {4, L"FxBlocks", 174, 22}, {4, L"InputBusBlocks", 516, 22},
    {4, L"SmallBusBlocks", 424, 16}, {4, L"SmallFXBlocks", 425, 16}, {4, L"SmallInputBusBlocks", 517, 16},
    {4, L"ChannelListColors", 426, 16}, {4, L"TrackColors", 103, 25}, {4, L"DockWinButtons", 412, 10},
    {4, L"Thumbs", 411, 20}, {4, L"AutoThumbs", 413, 20}, {4, L"SpeedThumbs", 106, 27},
    {4, L"SpeedSetThumbs", 107, 11}, {4, L"NarrowThumbs", 418, 20}, {4, L"NarrowAutoThumbs", 427, 20},
    {4, L"SkinnyThumbs", 419, 20}, {4, L"SkinnyAutoThumbs", 420, 20}, {4, L"SkinnyFader", 421, 20},
    {4, L"SkinnyAutoFader", 422, 20}, {4, L"ShortSkinnyFader", 423, 20}, {4, L"CrossFades", 563, 50},
    {4, L"EventPanCropButtonGlyphs", 415, 16}, {4, L"TrackviewGlyphs", 568, 32},
};

const wchar_t* const kSingles[kSkinSingleCount] = {
    L"EnvelopeHandles", L"TvScroll", L"SizeGrab", L"PanSpeakers", L"PanBackground", L"PanSpeakers2",
    L"PanBackground2", L"BusBlocks", L"FxBlocks", L"InputBusBlocks", L"SmallBusBlocks", L"SmallFXBlocks",
    L"SmallInputBusBlocks", L"VideoMotionButtonGlyphs", L"EventPanCropButtonGlyphs",
};

struct SizeKey {
  const wchar_t* key;
  int fallback;
};
const SizeKey kSizeKeys[18] = {
    {L"TrackButtonGlyphSize", 16}, {L"TinyTrackButtonGlyphSize", 12}, {L"MainButtonGlyphSize", 16},
    {L"StockMenuButtonGlyphSize", 18}, {L"ExplorerButtonGlyphSize", 16}, {L"ExplorerIconSize", 16},
    {L"PanSpeakerSize", 25}, {L"PanSpeakerSize2", 9}, {L"VideoMotionButtonSize", 16}, {L"BusBlockWidth", 22},
    {L"FxBlockWidth", 22}, {L"InputBusBlockWidth", 22}, {L"SmallBusBlockWidth", 16}, {L"SmallFXBusBlockWidth", 16},
    {L"SmallInputBusBlockWidth", 16}, {L"DockWinButtonSize", 10}, {L"PlayheadSize", 17},
    {L"EventPanCropButtonSize", 16},
};

struct ThumbSizes {
  const wchar_t* prefix;
  int sizes[4];
};
const ThumbSizes kThumbs[kSkinThumbKinds] = {
    {L"Thumb", {13, 19, 19, 13}},          {L"AutoThumb", {13, 19, 19, 13}},      {L"NarrowThumb", {19, 13, 13, 19}},
    {L"NarrowAutoThumb", {19, 13, 13, 19}}, {L"SkinnyThumb", {13, 9, 9, 15}},     {L"SkinnyAutoThumb", {13, 9, 9, 15}},
    {L"SkinnyFader", {9, 19, 19, 9}},       {L"SkinnyAutoFader", {9, 19, 9, 19}}, {L"ShortSkinnyFader", {9, 15, 9, 15}},
    {L"SpeedThumb", {13, 27, 27, 13}},
};
const wchar_t* const kThumbAxes[4] = {L"VertSizeX", L"VertSizeY", L"HorzSizeX", L"HorzSizeY"};
constexpr int kSpeedThumbIndex = 9;

void Log(CQzErrorLog* log, const wchar_t* format, const wchar_t* name, const wchar_t* path) {
  if (!log) return;
  wchar_t text[MAX_PATH * 2 + 128];
  QzCchPrintF(text, MAX_PATH * 2 + 128, 0, format, name, path);
  log->Add(QZERRORLOG_ERROR, 0, text, 0, 0, TRUE);
}

void FreeBitmap(SkinBitmap& b) {
  if (b.bitmap) DeleteObject(b.bitmap);
  if (b.cache) DeleteObject(b.cache);
  b = SkinBitmap{};
}

// The built-in image of the resource, when it has one.
void LoadBuiltIn(SkinBitmap* out, int resource) {
  *out = SkinBitmap{};
  out->bitmap = SkinBuiltIn_Create(resource, &out->width, &out->height);
  if (!out->bitmap) *out = SkinBitmap{};
}

// The element's image: the file the icons section names, else the built-in
// one (elements without a built-in image stay without one and draw in plain
// colours).
void LoadElement(SkinBitmap* out, const wchar_t* name, int resource, const SkinBitmapSource& source) {
  LoadBuiltIn(out, resource);
  if (!source.skinsFile || !source.iconsSection) return;
  wchar_t file[MAX_PATH] = {};
  if (!GetPrivateProfileStringW(source.iconsSection, name, L"", file, MAX_PATH, source.skinsFile)) return;
  HBITMAP bitmap = static_cast<HBITMAP>(LoadImageW(nullptr, file, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  BITMAP info{};
  if (!bitmap || !GetObjectW(bitmap, sizeof(info), &info) || info.bmWidth <= 0 || info.bmHeight == 0) {
    if (bitmap) DeleteObject(bitmap);
    Log(source.log, L"The skin image of %s cannot be read; the built-in image is used: %s", name, file);
    return;
  }
  if (out->bitmap) DeleteObject(out->bitmap);
  *out = SkinBitmap{};
  out->bitmap = bitmap;
  out->width = info.bmWidth;
  out->height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
}

// The built-in resource of a named glyph element (the single bitmaps share them).
int GlyphResource(const wchar_t* name) {
  for (const SkinElementId& g : kGlyphs) {
    if (lstrcmpW(g.name, name) == 0) return g.resource;
  }
  return 0;
}

void CopyElement(SkinBitmap* to, const SkinBitmap& from) {
  FreeBitmap(*to);
  if (!from.bitmap) return;
  to->bitmap = static_cast<HBITMAP>(CopyImage(from.bitmap, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  to->width = from.width;
  to->height = from.height;
  to->flags = from.flags;
  to->copy = TRUE;
}

// A glyph strip cut into cells of `cell` pixels: one list per state.
void BuildLists(SkinImageLists* lists, const SkinBitmap& strip, int cell, int count) {
  *lists = SkinImageLists{};
  if (!strip.bitmap || cell <= 0) return;
  for (int i = 0; i < count && i < 3; ++i) {
    HIMAGELIST list = ImageList_Create(cell, strip.height, ILC_COLOR32, strip.width / cell, 4);
    if (!list) continue;
    ImageList_Add(list, strip.bitmap, nullptr);
    lists->lists[i] = list;
  }
  lists->count = lists->lists[0] ? ImageList_GetImageCount(lists->lists[0]) : 0;
}

int ReadInt(const SkinBitmapSource& source, const wchar_t* key, int fallback) {
  if (!source.skinsFile || !source.iconsSection) return fallback;
  return static_cast<int>(GetPrivateProfileIntW(source.iconsSection, key, fallback, source.skinsFile));
}

}  // namespace

const wchar_t* SkinBitmaps_SizeKey(int index) { return index >= 0 && index < 18 ? kSizeKeys[index].key : L""; }
int SkinBitmaps_SizeDefault(int index) { return index >= 0 && index < 18 ? kSizeKeys[index].fallback : 0; }
const SkinElementId& SkinBitmaps_BaseElement(int baseSkin, int index) {
  return kBase[baseSkin == 1 ? 1 : 0][index >= 0 && index < kSkinBaseElementCount ? index : 0];
}
const SkinElementId& SkinBitmaps_GlyphElement(int index) {
  return kGlyphs[index >= 0 && index < kSkinGlyphSetCount ? index : 0];
}
const wchar_t* SkinBitmaps_SingleName(int index) {
  return index >= 0 && index < kSkinSingleCount ? kSingles[index] : L"";
}
const wchar_t* SkinBitmaps_ThumbPrefix(int index) {
  return index >= 0 && index < kSkinThumbKinds ? kThumbs[index].prefix : L"";
}

void SkinBitmaps_Load(SkinBitmapSet* set, int requested, const SkinBitmapSource& source) {
  if (!set) return;
  SkinBitmaps_Free(set);
  const bool withFile = source.skinsFile && source.iconsSection;

  // 1. The base skin.
  int base = source.highColour ? requested : 0;
  if (withFile && base != 0 && ReadInt(source, L"BaseSkin", kBaseSkinDefault) == 1) base = 1;
  if (base >= kSkinBaseSkinCount || base < 0) base = 0;
  set->baseSkin = base;

  // 2. Relative image names are taken from the skins file's folder.
  wchar_t previous[MAX_PATH] = {};
  bool changedFolder = false;
  if (withFile) {
    std::wstring folder(source.skinsFile);
    const size_t slash = folder.find_last_of(L"\\/");
    if (slash != std::wstring::npos) folder.resize(slash);
    GetCurrentDirectoryW(MAX_PATH, previous);
    if (!folder.empty() && lstrcmpiW(folder.c_str(), previous) != 0 &&
        GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES) {
      changedFolder = SetCurrentDirectoryW(folder.c_str()) != FALSE;
    }
  }

  // 3. Sizes.
  set->frameHotButtons = ReadInt(source, L"FrameHotButtons", 1);
  const int verticalSilk = std::max(kBase[base][7].size, kBase[base][8].size);
  const int silkDefaults[4] = {kBase[base][6].size, kBase[base][9].size, kBase[base][10].size, verticalSilk};
  const wchar_t* const silkKeys[4] = {L"HorzFaderSilkEdge", L"HorzAssignSilkEdge", L"HorzScrubSilkEdge",
                                      L"VertFaderSilkEdge"};
  for (int i = 0; i < 4; ++i) set->silkEdges[i] = ReadInt(source, silkKeys[i], silkDefaults[i]);
  for (int i = 0; i < 18; ++i) set->glyphSizes[i] = ReadInt(source, kSizeKeys[i].key, kSizeKeys[i].fallback);
  for (int t = 0; t < kSkinThumbKinds; ++t) {
    for (int a = 0; a < 4; ++a) {
      wchar_t key[64];
      QzCchPrintF(key, 64, 0, L"%s%s", kThumbs[t].prefix, kThumbAxes[a]);
      set->thumbSizes[t][a] = ReadInt(source, key, kThumbs[t].sizes[a]);
      // The speed-set thumb reads the speed thumb's keys with its own defaults.
      if (t == kSpeedThumbIndex) set->speedSetSizes[a] = ReadInt(source, key, 11);
    }
  }
  if (withFile) {
    wchar_t face[64] = {};
    if (GetPrivateProfileStringW(source.iconsSection, L"TimeFontFaceName", L"", face, 64, source.skinsFile)) {
      lstrcpynW(set->timeFontFace, face, 64);
      set->hasTimeFontFace = TRUE;
    }
  }

  // 4. Base elements and the header fallbacks.
  for (int i = 0; i < kSkinBaseElementCount - 1; ++i) {
    LoadElement(&set->base[i], kBase[base][i].name, kBase[base][i].resource, source);
  }
  SkinBitmap* b = set->base;
  if (!b[kSkinTrackHeader].bitmap || ((b[kSkinTrackHeader].flags & 2) && !(b[kSkinBackground].flags & 2))) {
    CopyElement(&b[kSkinTrackHeader], b[kSkinBackground]);
  }
  if (!b[kSkinSelectedTrackHeader].bitmap) CopyElement(&b[kSkinSelectedTrackHeader], b[kSkinTrackHeader]);
  if (!b[kSkinTrackGroupHeader].bitmap) CopyElement(&b[kSkinTrackGroupHeader], b[kSkinTrackHeader]);
  if (!b[kSkinSelectedTrackGroupHeader].bitmap) {
    CopyElement(&b[kSkinSelectedTrackGroupHeader], b[kSkinSelectedTrackHeader]);
  }

  // 5. Single bitmaps, 7. image lists, 9. track icons.
  for (int i = 0; i < kSkinSingleCount; ++i) {
    LoadElement(&set->singles[i], kSingles[i], GlyphResource(kSingles[i]), source);
  }
  for (int i = 0; i < kSkinGlyphSetCount; ++i) {
    SkinBitmap strip{};
    LoadElement(&strip, kGlyphs[i].name, kGlyphs[i].resource, source);
    BuildLists(&set->glyphs[i], strip, kGlyphs[i].size, kGlyphs[i].kind == 4 ? 3 : 1);
    FreeBitmap(strip);
  }
  LoadElement(&set->base[kSkinTrackIcons], kBase[base][kSkinTrackIcons].name, kBase[base][kSkinTrackIcons].resource,
              source);

  // 3 of the colorize: elements without an image draw their plain colour.
  const COLORREF fills[5] = {QzGetSysColor(15), QzGetSysColor(15), QzGetSysColor(13), QzGetSysColor(15),
                             QzGetSysColor(13)};
  for (int i = 0; i <= kSkinSelectedTrackGroupHeader; ++i) {
    if (!b[i].bitmap) {
      b[i].flags |= 0x20;
      b[i].cache = CreateSolidBrush(fills[i]);
    }
  }
  if (changedFolder) SetCurrentDirectoryW(previous);
}

void SkinBitmaps_LoadForProgram(SkinBitmapSet* set, int requested) {
  SkinBitmapSource source{};
  HDC screen = GetDC(nullptr);
  source.highColour = screen && GetDeviceCaps(screen, BITSPIXEL) > 8;
  if (screen) ReleaseDC(nullptr, screen);
  source.log = SkinColors_ErrorLog();
  wchar_t path[MAX_PATH * 2] = {};
  if (g_skinColourPrefs.useSkinsFile) {
    if (SkinsFile_GetPath(path, MAX_PATH * 2)) {
      source.skinsFile = path;
      source.iconsSection = g_skinColourPrefs.iconsSection;
    } else {
      Log(source.log, L"The skins file is missing; the built-in images are used%s: %s", L"", path);
    }
  }
  SkinBitmaps_Load(set, requested, source);
}

void SkinBitmaps_Free(SkinBitmapSet* set) {
  if (!set) return;
  for (SkinBitmap& b : set->base) FreeBitmap(b);
  for (SkinBitmap& b : set->singles) FreeBitmap(b);
  for (SkinImageLists& l : set->glyphs) {
    for (HIMAGELIST list : l.lists) {
      if (list) ImageList_Destroy(list);
    }
  }
  *set = SkinBitmapSet{};
}

uint32_t SkinGlyph_GetParams() {
  auto level = [](double value) {
    const double scaled = std::floor(255.0 * value + 0.5);
    return static_cast<uint32_t>(scaled < 0 ? 0 : scaled > 255 ? 255 : scaled);
  };
  uint32_t params = level(g_skinColourPrefs.blendLevel) | (level(1.0 - g_skinColourPrefs.saturationLevel) << 8);
  if (g_skinColourPrefs.useScheme) params += 0x80000;
  return params;
}

HBRUSH Skin_GetBackgroundBrush(const SkinBitmapSet* set) {
  if (set && !set->base[kSkinBackground].bitmap && set->base[kSkinBackground].cache) return set->base[kSkinBackground].cache;
  return Skin_IsSchemeOn() ? QzGetUIBrush(15) : GetSysColorBrush(COLOR_BTNFACE);
}
