/*
 * Fills a SkinBitmapSet with a skin's images, sizes, derived colours and image lists, and draws
 * with parts of it. Each image starts as its built-in resource and gives way to a file named in
 * the skins file. SkinBitmaps_Load runs the steps in a fixed order: sizes before the lists that
 * are cut by them, base images before the headers copied from them, and colouring after both. The
 * set owns its bitmaps, brushes and lists until SkinBitmaps_Free. The glyph lists take in the
 * colours and preferences current at loading, so a later change reaches them only through another
 * load.
 */
#include "skins/skinbitmaps.h"

#include <cmath>
#include <cwchar>
#include <string>

#include <algorithm>
#include <vector>

#include "framework/errorlog.h"
#include "kernel/dib/qzdibops.h"
#include "kernel/text/qzprintf.h"
#include "kernel/base/qzservice.h"
#include "skins/builtinskinimages.h"
#include "skins/skincolours.h"
#include "kernel/dib/qzdib.h"

SkinBitmapSet g_skinBitmaps{};
// A selection alpha of 0 in here makes QzSkin_BlendColor return its first colour, so a selected
// header would have the colour of an unselected one.
SkinBitmapPrefs g_skinBitmapPrefs{};

namespace {

// Differs from 1, so a skins file without a BaseSkin key leaves the requested base skin as it is.
constexpr int kBaseSkinDefault = -1;

// One row of elements for each base skin. Places matter: ReadSizes takes the silk edges from
// entries 6 to 10, SkinBitmaps_Colorize treats 6 to 18 as silks, thumbs and meters, and the last
// entry, the track icons, is loaded apart from the others.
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

// Kept in the order of GlyphIndex, through which the rest of the code reaches these rows; a new
// strip needs its place in both.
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

// Each name must be spelled as in kGlyphs, because GlyphResource finds the built-in resource by an
// exact, case-sensitive match.
const wchar_t* const kSingles[kSkinSingleCount] = {
    L"EnvelopeHandles", L"TvScroll", L"SizeGrab", L"PanSpeakers", L"PanBackground", L"PanSpeakers2",
    L"PanBackground2", L"BusBlocks", L"FxBlocks", L"InputBusBlocks", L"SmallBusBlocks", L"SmallFXBlocks",
    L"SmallInputBusBlocks", L"VideoMotionButtonGlyphs", L"EventPanCropButtonGlyphs",
};

struct SizeKey {
  const wchar_t* key;
  int fallback;
};
const SizeKey kSizeKeys[kSkinSizeKeyCount] = {
    {L"TrackButtonGlyphSize", 16}, {L"TinyTrackButtonGlyphSize", 12}, {L"MainButtonGlyphSize", 16},
    {L"StockMenuButtonGlyphSize", 18}, {L"ExplorerButtonGlyphSize", 16}, {L"ExplorerIconSize", 16},
    {L"PanSpeakerSize", 25}, {L"PanSpeakerSize2", 9}, {L"VideoMotionButtonSize", 16}, {L"BusBlockWidth", 22},
    {L"FxBlockWidth", 22}, {L"InputBusBlockWidth", 22}, {L"SmallBusBlockWidth", 16}, {L"SmallFXBusBlockWidth", 16},
    {L"SmallInputBusBlockWidth", 16}, {L"DockWinButtonSize", 10}, {L"PlayheadSize", 17},
    {L"EventPanCropButtonSize", 16}, {L"TrackviewGlyphSize", 32},
};
// Names the places of kSizeKeys. A key put into one and not into the other would make lists be cut
// at another strip's width.
enum SizeIndex : int {
  kSizeTrack, kSizeTiny, kSizeMain, kSizeStockMenu, kSizeExplorer, kSizeExplorerIcon, kSizePanSpeaker,
  kSizePanSpeaker2, kSizeVideoMotion, kSizeBusBlock, kSizeFxBlock, kSizeInputBusBlock, kSizeSmallBus,
  kSizeSmallFx, kSizeSmallInput, kSizeDockWin, kSizePlayhead, kSizeEventPanCrop, kSizeTrackview,
};

// Glyph elements by their place in kGlyphs.
enum GlyphIndex : int {
  kGlyphTrack, kGlyphTiny, kGlyphMain, kGlyphScript, kGlyphOther, kGlyphUser, kGlyphStockMenu, kGlyphExplorer,
  kGlyphExplorerCddb, kGlyphExplorerCustom, kGlyphExplorerIcons, kGlyphEnvelopeHandles, kGlyphTvScroll,
  kGlyphSizeGrab, kGlyphPlayhead, kGlyphPanSpeakers, kGlyphPanSpeakers2, kGlyphPanBackground, kGlyphPanBackground2,
  kGlyphVideoMotion, kGlyphBusBlocks, kGlyphFxBlocks, kGlyphInputBusBlocks, kGlyphSmallBus, kGlyphSmallFx,
  kGlyphSmallInput, kGlyphChannelListColors, kGlyphTrackColors, kGlyphDockWin, kGlyphThumbs, kGlyphAutoThumbs,
  kGlyphSpeedThumbs, kGlyphSpeedSetThumbs, kGlyphNarrowThumbs, kGlyphNarrowAutoThumbs, kGlyphSkinnyThumbs,
  kGlyphSkinnyAutoThumbs, kGlyphSkinnyFader, kGlyphSkinnyAutoFader, kGlyphShortSkinnyFader, kGlyphCrossFades,
  kGlyphEventPanCrop, kGlyphTrackview,
};
// These three places have a second set of constants, so moving one of the rows without them stops
// the build.
static_assert(kGlyphThumbs == kSkinGlyphThumbs && kGlyphAutoThumbs == kSkinGlyphAutoThumbs &&
                  kGlyphSpeedThumbs == kSkinGlyphSpeedThumbs,
              "the thumb glyph sets keep their places");
constexpr int kNoAppend = -1;
// No place in glyphSizes is negative, so this value of sizeIndex tells BuildImageLists to take
// fixedCell instead.
constexpr int kFixedCell = -1;

// The image lists built from the strips: element, number of lists, cell
// width (an icons-section size, or a fixed width), the strips appended to it.
struct ListBuild {
  int element;
  // One to three lists of the same glyphs: GlyphStripFor treats list 0 as normal, 1 as hot and 2
  // as disabled, and AppendStrip goes no further than three.
  int lists;
  int sizeIndex;
  int fixedCell;
  int append[2];
};
// The order within append matters for the main buttons: the script glyphs must come last, because
// the end of the list after them is recorded as the place of the first custom glyph. Strips not
// named here get no entry in glyphs from this table.
const ListBuild kListBuilds[] = {
    {kGlyphMain, 3, kSizeMain, 0, {kGlyphOther, kGlyphScript}},
    {kGlyphStockMenu, 3, kSizeStockMenu, 0, {kNoAppend, kNoAppend}},
    {kGlyphTrack, 3, kSizeTrack, 0, {kNoAppend, kNoAppend}},
    {kGlyphTiny, 3, kSizeTiny, 0, {kNoAppend, kNoAppend}},
    {kGlyphExplorer, 3, kSizeExplorer, 0, {kGlyphExplorerCddb, kGlyphExplorerCustom}},
    {kGlyphExplorerIcons, 1, kSizeExplorerIcon, 0, {kNoAppend, kNoAppend}},
    {kGlyphDockWin, 1, kSizeDockWin, 0, {kNoAppend, kNoAppend}},
    {kGlyphThumbs, 3, kFixedCell, 20, {kNoAppend, kNoAppend}},
    {kGlyphAutoThumbs, 3, kFixedCell, 20, {kNoAppend, kNoAppend}},
    {kGlyphSpeedThumbs, 3, kFixedCell, 27, {kNoAppend, kNoAppend}},
    {kGlyphSpeedSetThumbs, 3, kFixedCell, 11, {kNoAppend, kNoAppend}},
    {kGlyphNarrowThumbs, 3, kFixedCell, 20, {kNoAppend, kNoAppend}},
    {kGlyphNarrowAutoThumbs, 3, kFixedCell, 20, {kNoAppend, kNoAppend}},
    {kGlyphSkinnyThumbs, 3, kFixedCell, 20, {kNoAppend, kNoAppend}},
    {kGlyphSkinnyAutoThumbs, 3, kFixedCell, 20, {kNoAppend, kNoAppend}},
    {kGlyphSkinnyFader, 3, kFixedCell, 20, {kNoAppend, kNoAppend}},
    {kGlyphSkinnyAutoFader, 3, kFixedCell, 20, {kNoAppend, kNoAppend}},
    {kGlyphShortSkinnyFader, 3, kFixedCell, 20, {kNoAppend, kNoAppend}},
    {kGlyphPanSpeakers, 3, kSizePanSpeaker, 0, {kNoAppend, kNoAppend}},
    {kGlyphPanSpeakers2, 3, kSizePanSpeaker2, 0, {kNoAppend, kNoAppend}},
    {kGlyphPlayhead, 1, kSizePlayhead, 0, {kNoAppend, kNoAppend}},
    {kGlyphVideoMotion, 2, kSizeVideoMotion, 0, {kNoAppend, kNoAppend}},
    {kGlyphBusBlocks, 2, kSizeBusBlock, 0, {kNoAppend, kNoAppend}},
    {kGlyphFxBlocks, 2, kSizeFxBlock, 0, {kNoAppend, kNoAppend}},
    {kGlyphInputBusBlocks, 2, kSizeInputBusBlock, 0, {kNoAppend, kNoAppend}},
    {kGlyphSmallBus, 1, kSizeSmallBus, 0, {kNoAppend, kNoAppend}},
    {kGlyphSmallFx, 1, kSizeSmallFx, 0, {kNoAppend, kNoAppend}},
    {kGlyphSmallInput, 2, kSizeSmallInput, 0, {kNoAppend, kNoAppend}},
    {kGlyphCrossFades, 1, kFixedCell, 50, {kNoAppend, kNoAppend}},
    {kGlyphTrackview, 1, kSizeTrackview, 0, {kNoAppend, kNoAppend}},
    {kGlyphEventPanCrop, 2, kSizeEventPanCrop, 0, {kNoAppend, kNoAppend}},
};

struct ThumbSizes {
  const wchar_t* prefix;
  // In the order of kThumbAxes: width and height of the vertical thumb, then of the horizontal
  // one.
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

// The format must take exactly two strings, name before path. Nothing happens without a log, so
// callers need no check of their own.
void Log(CQzErrorLog* log, const wchar_t* format, const wchar_t* name, const wchar_t* path) {
  if (!log) return;
  wchar_t text[MAX_PATH * 2 + 128];
  QzCchPrintF(text, MAX_PATH * 2 + 128, 0, format, name, path);
  log->Add(QZERRORLOG_ERROR, 0, text, 0, 0, TRUE);
}

// The reset afterwards makes a second call harmless and lets the same element be filled again. It
// also drops the brush that stands in for a missing image.
void FreeBitmap(SkinBitmap& b) {
  if (b.bitmap) DeleteObject(b.bitmap);
  if (b.cache) DeleteObject(b.cache);
  b = SkinBitmap{};
}

// The built-in image of the resource, when it has one.
void LoadBuiltIn(SkinBitmap* out, int resource) {
  *out = SkinBitmap{};
  out->bitmap = SkinBuiltIn_Create(resource, &out->width, &out->height);
  // Clears whatever size the call may have written, so an element without a bitmap has width and
  // height 0.
  if (!out->bitmap) *out = SkinBitmap{};
}

// An element's value may end in its flags after a comma ("back.bmp, 4"):
// they are cut off the file name and returned (0 without).
uint32_t SplitElementFlags(wchar_t* value) {
  // The last comma is taken, so commas inside the name survive: "a,b.bmp, 4" becomes "a,b.bmp"
  // with flags 4.
  wchar_t* comma = wcsrchr(value, L',');
  if (!comma) return 0;
  wchar_t* end = nullptr;
  // Base 0 accepts decimal and 0x notation: "12" and "0x0C" both give 12, which sets both
  // colouring bits.
  const unsigned long flags = wcstoul(comma + 1, &end, 0);
  while (end && (*end == L' ' || *end == L'\t')) ++end;
  // Text left after the digits means the comma belongs to the name: "back,2nd.bmp" stops at
  // "nd.bmp" and stays whole.
  if (!end || end == comma + 1 || *end) return 0;  // not a number: the comma is the name's
  *comma = L'\0';
  // Blanks before the comma go as well, since they would otherwise become part of the file name.
  for (wchar_t* back = comma - 1; back >= value && (*back == L' ' || *back == L'\t'); --back) *back = L'\0';
  return static_cast<uint32_t>(flags);
}

// The element's image: the file the icons section names, else the built-in
// one (elements without a built-in image stay without one and draw in plain
// colours).
void LoadElement(SkinBitmap* out, const wchar_t* name, int resource, const SkinBitmapSource& source) {
  // Loaded first, so each early return below leaves the element as good as it can be without a
  // file. A key that is missing or empty is not an error and logs nothing.
  LoadBuiltIn(out, resource);
  if (!source.skinsFile || !source.iconsSection) return;
  wchar_t file[MAX_PATH] = {};
  if (!GetPrivateProfileStringW(source.iconsSection, name, L"", file, MAX_PATH, source.skinsFile)) return;
  const uint32_t flags = SplitElementFlags(file);
  // A DIB section keeps the file's own pixel format instead of the screen's, which the later
  // reading of alpha depends on. A relative name is resolved against the current folder, which
  // SkinBitmaps_Load has changed for this.
  HBITMAP bitmap = static_cast<HBITMAP>(LoadImageW(nullptr, file, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  BITMAP info{};
  if (!bitmap || !GetObjectW(bitmap, sizeof(info), &info) || info.bmWidth <= 0 || info.bmHeight == 0) {
    if (bitmap) DeleteObject(bitmap);
    Log(source.log, L"The skin image of %s cannot be read; the built-in image is used: %s", name, file);
    return;
  }
  // The built-in image is given up only now that the file's image has proved readable.
  if (out->bitmap) DeleteObject(out->bitmap);
  *out = SkinBitmap{};
  out->bitmap = bitmap;
  out->width = info.bmWidth;
  // A negative height would mark rows stored from the top; the set keeps plain sizes, so -32 is
  // stored as 32.
  out->height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
  out->flags = flags;
}

// The built-in resource of a named glyph element (the single bitmaps share them).
int GlyphResource(const wchar_t* name) {
  for (const SkinElementId& g : kGlyphs) {
    if (lstrcmpW(g.name, name) == 0) return g.resource;
  }
  return 0;
}

// Makes a bitmap of its own and does not share the handle, because each element is coloured and
// freed separately. An empty source leaves the target empty.
void CopyElement(SkinBitmap* to, const SkinBitmap& from) {
  FreeBitmap(*to);
  if (!from.bitmap) return;
  to->bitmap = static_cast<HBITMAP>(CopyImage(from.bitmap, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  to->width = from.width;
  to->height = from.height;
  to->flags = from.flags;
  // Tells SkinBitmaps_Colorize to colour this element as the one it was copied from.
  to->copy = TRUE;
}

// Declared ahead because AppendStrip uses it, while its body needs the pixel helpers further down.
HBITMAP GlyphStripFor(HBITMAP strip, int width, int height, uint32_t params, int list);

// Appends a strip cut into cells `cell` pixels wide to each of the lists
// (created at the strip's height on first use): the index of the first
// appended image, -1 when nothing was appended.
int AppendStrip(SkinImageLists* lists, int listCount, HBITMAP strip, int stripWidth, int stripHeight, int cell,
                uint32_t params = 0) {
  // Refuses a strip narrower than one cell. A strip 64 pixels wide with cells of 16 adds four
  // images to each list.
  if (!strip || cell <= 0 || stripWidth < cell || stripHeight <= 0) return -1;
  int first = -1;
  for (int i = 0; i < listCount && i < 3; ++i) {
    HIMAGELIST& list = lists->lists[i];
    if (!list) list = ImageList_Create(cell, stripHeight, ILC_COLOR32, stripWidth / cell, 4);
    if (!list) continue;
    int width = 0, height = 0;
    ImageList_GetIconSize(list, &width, &height);
    if (width != cell || height != stripHeight) continue;  // a strip of another size cannot join the list
    // The image list copies the pixels, so the altered strip can be deleted at once and the
    // original stays with the caller.
    HBITMAP shown = GlyphStripFor(strip, stripWidth, stripHeight, params, i);
    const int at = ImageList_Add(list, shown ? shown : strip, nullptr);
    if (shown) DeleteObject(shown);
    // The index in list 0 stands for all the lists, which holds as long as they are appended to in
    // step.
    if (i == 0) first = at;
  }
  // Counts everything in list 0, earlier strips included, so right after a call it is also the
  // index the next strip would start at.
  lists->count = lists->lists[0] ? ImageList_GetImageCount(lists->lists[0]) : 0;
  return first;
}

void DestroyLists(SkinImageLists* lists) {
  for (HIMAGELIST list : lists->lists) {
    if (list) ImageList_Destroy(list);
  }
  *lists = SkinImageLists{};
}

// The 32-bit top-down pixels of a bitmap.
bool ReadPixels(HBITMAP bitmap, int width, int height, std::vector<uint32_t>* pixels) {
  // Top-down order puts the first row first, so pixel (x, y) is at y * width + x. False when fewer
  // rows came back than asked for; callers then leave the bitmap as it was.
  BITMAPINFO info = QzDib_TopDownInfo(width, height);
  pixels->assign(static_cast<size_t>(width) * height, 0);
  HDC dc = GetDC(nullptr);
  const int rows = GetDIBits(dc, bitmap, 0, height, pixels->data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  return rows == height;
}

// The pixels must number width * height. Rows of 32-bit pixels have no padding, so one copy moves
// them all. The caller owns the bitmap; null on failure.
HBITMAP PixelsToBitmap(const std::vector<uint32_t>& pixels, int width, int height) {
  BITMAPINFO info = QzDib_TopDownInfo(width, height);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    if (bitmap) DeleteObject(bitmap);
    return nullptr;
  }
  memcpy(bits, pixels.data(), pixels.size() * sizeof(uint32_t));
  GdiFlush();
  return bitmap;
}

// Each channel multiplied by the colour's (white becomes the colour; the
// premultiplied alpha stays valid).
uint32_t TintPixel(uint32_t pixel, COLORREF colour) {
  // A COLORREF keeps red in its lowest byte while these pixels keep blue there, hence the macros.
  // Grey 0xFF808080 tinted with RGB(255, 0, 0) gives 0xFF800000.
  const uint32_t a = pixel >> 24, r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  return a << 24 | (r * GetRValue(colour) / 255) << 16 | (g * GetGValue(colour) / 255) << 8 |
         (b * GetBValue(colour) / 255);
}

// A copy of the strip with cell i (of `cell` pixels) in colours[i % count].
HBITMAP TintedStrip(const SkinBitmap& strip, int cell, const COLORREF* colours, int count) {
  // Needs a count of at least 1, as it divides by it. The strip itself is not changed, and the
  // caller deletes the result.
  std::vector<uint32_t> pixels;
  if (!strip.bitmap || cell <= 0 || !ReadPixels(strip.bitmap, strip.width, strip.height, &pixels)) return nullptr;
  for (int y = 0; y < strip.height; ++y) {
    for (int x = 0; x < strip.width; ++x) {
      uint32_t& p = pixels[static_cast<size_t>(y) * strip.width + x];
      // With cells of 25 pixels, x = 60 lies in cell 2 and takes the third colour; with a count of
      // 1 the whole strip takes the same one.
      p = TintPixel(p, colours[(x / cell) % count]);
    }
  }
  return PixelsToBitmap(pixels, strip.width, strip.height);
}

// The track colours stand one after another in the envelope colours; the index is not checked and
// must stay below kSkinTrackColourCount.
COLORREF TrackColour(int index) { return SkinColors_LiveSet().envelope.colours[kEnvelopeTrackColour1 + index]; }

// Rotates the hue of every pixel by word/256 of the circle.
void TintDib(SkinBitmap* element, int word) {
  std::vector<uint32_t> pixels;
  if (!element->bitmap || !ReadPixels(element->bitmap, element->width, element->height, &pixels)) return;
  // Only the low byte counts: 64 turns the hue by a quarter of the circle.
  const double shift = (word & 0xFF) / 256.0;
  for (uint32_t& p : pixels) {
    const BYTE alpha = static_cast<BYTE>(p >> 24);
    if (!alpha) continue;
    QZBGRA8 colour{static_cast<BYTE>(p), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p >> 16), alpha};
    QZHSL hsl{};
    QZRGBA_To_QZHSL(colour, &hsl);
    // Wraps a hue that passes the end of the circle: 0.9 + 0.25 = 1.15 becomes 0.15.
    hsl.hue = std::fmod(hsl.hue + shift, 1.0);
    QZHSL_To_QZRGBA(hsl, alpha, &colour);
    p = static_cast<uint32_t>(colour.a) << 24 | static_cast<uint32_t>(colour.r) << 16 |
        static_cast<uint32_t>(colour.g) << 8 | colour.b;
  }
  // The old bitmap goes only once its replacement exists, so a failure leaves the element as it
  // was drawn.
  if (HBITMAP tinted = PixelsToBitmap(pixels, element->width, element->height)) {
    DeleteObject(element->bitmap);
    element->bitmap = tinted;
  }
}

// Element flags: bit 2 asks for the element to be coloured in the scheme,
// bit 3 inverts its greys as it is.
constexpr uint32_t kElementColorize = 0x4;
// Read only together with kElementColorize: flags of 12 colour the element inverted, while 8 alone
// changes nothing.
constexpr uint32_t kElementColorizeInverted = 0x8;

// The weights add up to 1000 and the 500 rounds to the nearest, so a grey keeps its own value and
// white gives exactly 255.
int Luminance(int r, int g, int b) { return (r * 299 + g * 587 + b * 114 + 500) / 1000; }

// The colour at a luminance: mid-grey gives the colour itself, darker greys
// darken it toward black, lighter ones lighten it toward white.
int AtLuminance(int channel, int luminance) {
  constexpr int kMid = 128;
  // For a channel of 200, luminance 64 gives 100, 128 gives 200 and 192 gives 200 + 55 * 64 / 127
  // = 227. Both halves meet at 128, so there is no jump between them.
  if (luminance <= kMid) return channel * luminance / kMid;
  return channel + (255 - channel) * (luminance - kMid) / (255 - kMid);
}

// Every pixel of the element takes the colour at its own luminance
// (inverted on request); its coverage stays. Pixels are premultiplied; a
// pixel without alpha but with colour is an opaque pixel of a 24-bit image.
void ColorizeElement(SkinBitmap* element, COLORREF colour, bool inverted) {
  std::vector<uint32_t> pixels;
  if (!element->bitmap || !ReadPixels(element->bitmap, element->width, element->height, &pixels)) return;
  for (uint32_t& p : pixels) {
    const int a = static_cast<int>(p >> 24);
    int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    const bool opaque = a == 0 || a == 255;
    if (!opaque) {
      // Undoes the premultiplication, so that a faint pixel is judged by its real colour: 64 at
      // alpha 128 becomes 127. The limit catches a channel larger than its alpha.
      r = std::min(255, r * 255 / a);
      g = std::min(255, g * 255 / a);
      b = std::min(255, b * 255 / a);
    }
    int l = Luminance(r, g, b);
    // Dark and light change places before the colour is applied, so black parts end up white and
    // white ones black.
    if (inverted) l = 255 - l;
    r = AtLuminance(GetRValue(colour), l);
    g = AtLuminance(GetGValue(colour), l);
    b = AtLuminance(GetBValue(colour), l);
    if (!opaque) {
      // Back to premultiplied form with the same alpha, as the pixel was stored.
      r = r * a / 255;
      g = g * a / 255;
      b = b * a / 255;
    }
    p = static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
        static_cast<uint32_t>(b);
  }
  if (HBITMAP coloured = PixelsToBitmap(pixels, element->width, element->height)) {
    DeleteObject(element->bitmap);
    element->bitmap = coloured;
  }
}

// A glyph strip as list `list` of its set shows it under the glyph parameter
// word: while the program's scheme is on and the strip keeps no colours of
// its own, the normal glyphs (list 0) are desaturated by the word's second
// byte and blended toward the face colour by its low byte, the hot ones
// (list 1) stay as drawn and the disabled ones (list 2) are grey and half
// blended. Null: the strip is used as it is.
HBITMAP GlyphStripFor(HBITMAP strip, int width, int height, uint32_t params, int list) {
  // Null is a normal answer here, not only a failure: AppendStrip then adds the strip itself. A
  // bitmap that is returned belongs to the caller.
  if (!(params & kSkinGlyphSchemeOn) || (params & kSkinGlyphOwnColours) || list == 1) return nullptr;
  constexpr int kDisabledBlend = 128;
  const int blend = list == 0 ? static_cast<int>(params & 0xFF) : kDisabledBlend;
  const int desaturate = list == 0 ? static_cast<int>((params >> 8) & 0xFF) : 255;
  // With both levels at 0 the loop would change nothing, so the copy is spared.
  if (blend == 0 && desaturate == 0) return nullptr;
  std::vector<uint32_t> pixels;
  if (!ReadPixels(strip, width, height, &pixels)) return nullptr;
  // A strip without an alpha channel is opaque throughout.
  BITMAP info{};
  // Pixels of a strip with fewer bits are read with an alpha of 0; taken literally, the loop would
  // skip them all as transparent.
  const bool hasAlpha = GetObjectW(strip, sizeof(info), &info) && info.bmBitsPixel == 32;
  const COLORREF face = QzGetSysColor(15);
  for (uint32_t& p : pixels) {
    const int a = hasAlpha ? static_cast<int>(p >> 24) : 255;
    if (a == 0) continue;
    int c[3] = {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
    const int grey = Luminance(c[0], c[1], c[2]);
    // The face colour is scaled by the pixel's alpha because the glyph is premultiplied; unscaled,
    // it would be too bright at soft edges.
    const int target[3] = {GetRValue(face) * a / 255, GetGValue(face) * a / 255, GetBValue(face) * a / 255};
    for (int k = 0; k < 3; ++k) {
      // Grey first, then the face. A disabled opaque red (255, 0, 0) has luminance 76, so its
      // channels become 76; over a face of 240 each ends at 76 + 164 * 128 / 255 = 158.
      c[k] += (grey - c[k]) * desaturate / 255;
      c[k] += (target[k] - c[k]) * blend / 255;
    }
    p = (p & 0xFF000000u) | static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 |
        static_cast<uint32_t>(c[2]);
  }
  return PixelsToBitmap(pixels, width, height);
}

// The strips whose lists keep their own colours (the thumbs and faders, the
// pan speakers, the play head, the track view glyphs) and the cross-fades,
// which take no parameters.
bool KeepsOwnColours(int element) {
  // The range covers whatever stands between the two places in GlyphIndex, so a set inserted there
  // would keep its colours too. The second pan speaker strip is not named and does take
  // parameters.
  return (element >= kGlyphThumbs && element <= kGlyphShortSkinnyFader) || element == kGlyphPanSpeakers ||
         element == kGlyphPlayhead || element == kGlyphTrackview || element == kGlyphCrossFades;
}

// The fallback serves both a missing file and a missing key. The cast is needed for a negative
// one: the system call returns an unsigned value, and -1 has to come back as -1.
int ReadInt(const SkinBitmapSource& source, const wchar_t* key, int fallback) {
  if (!source.skinsFile || !source.iconsSection) return fallback;
  return static_cast<int>(GetPrivateProfileIntW(source.iconsSection, key, fallback, source.skinsFile));
}

}  // namespace

// Out of range gives an empty string, not null, so the result can be used as a string unchecked.
const wchar_t* SkinBitmaps_SizeKey(int index) {
  return index >= 0 && index < kSkinSizeKeyCount ? kSizeKeys[index].key : L"";
}
int SkinBitmaps_SizeDefault(int index) { return index >= 0 && index < kSkinSizeKeyCount ? kSizeKeys[index].fallback : 0; }
// Never fails: a base skin other than 1 reads the first row and a bad index reads entry 0.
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

namespace {

// The base skin: the requested one on a high-colour screen, the skins
// file's choice when it names the second.
int ChooseBaseSkin(int requested, const SkinBitmapSource& source, bool withFile) {
  int base = source.highColour ? requested : 0;
  // The file can only switch to 1, and it is not asked when the base is already 0, which includes
  // screens without high colour.
  if (withFile && base != 0 && ReadInt(source, L"BaseSkin", kBaseSkinDefault) == 1) base = 1;
  // Checked last, so a request out of range can still be turned into 1 by the file; otherwise it
  // becomes 0.
  if (base >= kSkinBaseSkinCount || base < 0) base = 0;
  return base;
}

// Relative image names are taken from the skins file's folder: the current
// folder changes to it (true; `previous` holds the one to go back to).
bool EnterSkinsFolder(const SkinBitmapSource& source, wchar_t (&previous)[MAX_PATH]) {
  std::wstring folder(source.skinsFile);
  const size_t slash = folder.find_last_of(L"\\/");
  if (slash != std::wstring::npos) folder.resize(slash);
  GetCurrentDirectoryW(MAX_PATH, previous);
  // False when the folder is already current, does not exist or cannot be entered; there is then
  // nothing to go back to. The current folder belongs to the whole process, so a change must be
  // undone by the caller.
  if (!folder.empty() && lstrcmpiW(folder.c_str(), previous) != 0 &&
      GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES) {
    return SetCurrentDirectoryW(folder.c_str()) != FALSE;
  }
  return false;
}

// The silk edges, glyph and thumb sizes and the time font's face.
void ReadSizes(SkinBitmapSet* set, int base, const SkinBitmapSource& source, bool withFile) {
  set->frameHotButtons = ReadInt(source, L"FrameHotButtons", 1);
  // One key serves both vertical silks, so its default is the larger edge: 3 and 0 in the second
  // base skin give 3.
  const int verticalSilk = std::max(kBase[base][7].size, kBase[base][8].size);
  const int silkDefaults[4] = {kBase[base][6].size, kBase[base][9].size, kBase[base][10].size, verticalSilk};
  const wchar_t* const silkKeys[4] = {L"HorzFaderSilkEdge", L"HorzAssignSilkEdge", L"HorzScrubSilkEdge",
                                      L"VertFaderSilkEdge"};
  for (int i = 0; i < 4; ++i) set->silkEdges[i] = ReadInt(source, silkKeys[i], silkDefaults[i]);
  for (int i = 0; i < kSkinSizeKeyCount; ++i) set->glyphSizes[i] = ReadInt(source, kSizeKeys[i].key, kSizeKeys[i].fallback);
  for (int t = 0; t < kSkinThumbKinds; ++t) {
    for (int a = 0; a < 4; ++a) {
      wchar_t key[64];
      QzCchPrintF(key, 64, 0, L"%s%s", kThumbs[t].prefix, kThumbAxes[a]);
      // Joins prefix and axis, for example "Thumb" and "VertSizeX" into ThumbVertSizeX.
      set->thumbSizes[t][a] = ReadInt(source, key, kThumbs[t].sizes[a]);
      // The speed-set thumb reads the speed thumb's keys with its own defaults.
      if (t == kSpeedThumbIndex) set->speedSetSizes[a] = ReadInt(source, key, 11);
    }
  }
  if (withFile) {
    wchar_t face[64] = {};
    // A missing or empty name leaves hasTimeFontFace unset, so the flag and not the text tells
    // whether a face was given.
    if (GetPrivateProfileStringW(source.iconsSection, L"TimeFontFaceName", L"", face, 64, source.skinsFile)) {
      lstrcpynW(set->timeFontFace, face, 64);
      set->hasTimeFontFace = TRUE;
    }
  }
}

// The base elements and the header fallbacks.
void LoadBaseElements(SkinBitmapSet* set, int base, const SkinBitmapSource& source) {
  // Leaves out the last element, the track icons, which SkinBitmaps_Load loads and tints at the
  // end.
  for (int i = 0; i < kSkinBaseElementCount - 1; ++i) {
    LoadElement(&set->base[i], kBase[base][i].name, kBase[base][i].resource, source);
  }
  SkinBitmap* b = set->base;
  // A track header with an image of its own is still replaced when its flags have bit 1 and the
  // background's do not. LoadElement has set both flags before this point.
  if (!b[kSkinTrackHeader].bitmap || ((b[kSkinTrackHeader].flags & 2) && !(b[kSkinBackground].flags & 2))) {
    CopyElement(&b[kSkinTrackHeader], b[kSkinBackground]);
  }
  // The order carries an image down: each fallback copies from an element already settled above.
  // With a background image alone, all four headers become copies of it.
  if (!b[kSkinSelectedTrackHeader].bitmap) CopyElement(&b[kSkinSelectedTrackHeader], b[kSkinTrackHeader]);
  if (!b[kSkinTrackGroupHeader].bitmap) CopyElement(&b[kSkinTrackGroupHeader], b[kSkinTrackHeader]);
  if (!b[kSkinSelectedTrackGroupHeader].bitmap) {
    CopyElement(&b[kSkinSelectedTrackGroupHeader], b[kSkinSelectedTrackHeader]);
  }
}

void LoadSingles(SkinBitmapSet* set, const SkinBitmapSource& source) {
  for (int i = 0; i < kSkinSingleCount; ++i) {
    // The singles are bitmaps of their own, even where BuildImageLists loads the same strip again
    // for a list.
    LoadElement(&set->singles[i], kSingles[i], GlyphResource(kSingles[i]), source);
  }
}

void LoadGlyphStrip(int element, SkinBitmap* out, const SkinBitmapSource& source) {
  LoadElement(out, kGlyphs[element].name, kGlyphs[element].resource, source);
}

// The image lists; the main buttons take the other and script glyphs after
// their own, the explorer buttons the disc-database and custom ones.
void BuildImageLists(SkinBitmapSet* set, const SkinBitmapSource& source) {
  for (const ListBuild& build : kListBuilds) {
    // Uses the sizes already read by ReadSizes, so a size set in the skins file changes where the
    // strips are cut.
    const int cell = build.sizeIndex == kFixedCell ? build.fixedCell : set->glyphSizes[build.sizeIndex];
    SkinImageLists* lists = &set->glyphs[build.element];
    SkinBitmap own{};
    LoadGlyphStrip(build.element, &own, source);
    const uint32_t params = KeepsOwnColours(build.element) ? 0 : SkinGlyph_GetParams();
    AppendStrip(lists, build.lists, own.bitmap, own.width, own.height, cell, params);
    // The lists hold copies, so the strip is needed no longer than this.
    FreeBitmap(own);
    for (int k = 0; k < 2; ++k) {
      if (build.append[k] == kNoAppend) continue;
      SkinBitmap more{};
      LoadGlyphStrip(build.append[k], &more, source);
      // Cut at the cell width of the list's own strip. One of another height does not fit the
      // list, is left out and gives -1.
      const int first =
          AppendStrip(lists, build.lists, more.bitmap, more.width, more.height, cell, params + kSkinGlyphAppended);
      FreeBitmap(more);
      // Only the main buttons remember where the appended strips begin. With 40 glyphs of their
      // own, 10 other and 5 script ones, the three indexes become 40, 50 and 55.
      if (build.element != kGlyphMain || first < 0) continue;
      if (build.append[k] == kGlyphOther) set->firstOtherGlyph = first;
      if (build.append[k] == kGlyphScript) {
        set->firstScriptGlyph = first;
        set->firstCustomGlyph = lists->count;
      }
    }
  }
}

// The bus and FX blocks: the small bus glyphs, then the small FX glyphs.
void BuildBusFxBlocks(SkinBitmapSet* set, const SkinBitmapSource& source) {
  SkinBitmap small{}, fx{};
  LoadGlyphStrip(kGlyphSmallBus, &small, source);
  LoadGlyphStrip(kGlyphSmallFx, &fx, source);
  // A list has a single cell size, so the FX strip is cut at the bus glyph's width as well.
  const int cell = set->glyphSizes[kSizeSmallBus];
  const uint32_t params = SkinGlyph_GetParams();
  AppendStrip(&set->busFxBlocks, 2, small.bitmap, small.width, small.height, cell, params);
  AppendStrip(&set->busFxBlocks, 2, fx.bitmap, fx.width, fx.height, cell, params + kSkinGlyphAppended);
  FreeBitmap(small);
  FreeBitmap(fx);
}

// The track icon lists in the track colours.
void BuildTrackColourLists(SkinBitmapSet* set, const SkinBitmapSource& source) {
  constexpr int kChannelCell = 16, kTrackColourCell = 25;
  SkinBitmap channel{}, colours{};
  LoadGlyphStrip(kGlyphChannelListColors, &channel, source);
  LoadGlyphStrip(kGlyphTrackColors, &colours, source);
  for (int i = 0; i < kSkinTrackColourCount; ++i) {
    // The channel strip gets one whole list for each track colour, all cells alike, while the
    // strip further down gets a single list with a different colour in each cell.
    const COLORREF colour = TrackColour(i);
    HBITMAP tinted = TintedStrip(channel, kChannelCell, &colour, 1);
    SkinImageLists one{};
    AppendStrip(&one, 1, tinted, channel.width, channel.height, kChannelCell);
    if (tinted) DeleteObject(tinted);
    // Only list 0 was built, and its handle moves into the set, which destroys it in
    // SkinBitmaps_Free.
    set->channelColourLists[i] = one.lists[0];
    // The lists are cut from the same strip, so the first one's count serves for them all.
    if (i == 0) set->channelColourCount = one.count;
  }
  COLORREF all[kSkinTrackColourCount];
  for (int i = 0; i < kSkinTrackColourCount; ++i) all[i] = TrackColour(i);
  HBITMAP tinted = TintedStrip(colours, kTrackColourCell, all, kSkinTrackColourCount);
  SkinImageLists one{};
  AppendStrip(&one, 1, tinted, colours.width, colours.height, kTrackColourCell);
  if (tinted) DeleteObject(tinted);
  set->trackColourList = one.lists[0];
  set->trackColourCount = one.count;
  FreeBitmap(channel);
  FreeBitmap(colours);
}

}  // namespace

// A null source file or section means built-in images and default sizes throughout. The strings in
// source are used only during the call.
void SkinBitmaps_Load(SkinBitmapSet* set, int requested, const SkinBitmapSource& source) {
  if (!set) return;
  // Deletes what the set holds, so it must be zeroed or loaded before it is passed in, never
  // uninitialised memory.
  SkinBitmaps_Free(set);
  const bool withFile = source.skinsFile && source.iconsSection;
  const int base = ChooseBaseSkin(requested, source, withFile);
  set->baseSkin = base;
  wchar_t previous[MAX_PATH] = {};
  // Comes before the first image is read, since the names in the file may be relative to its
  // folder.
  const bool changedFolder = withFile && EnterSkinsFolder(source, previous);
  ReadSizes(set, base, source, withFile);
  LoadBaseElements(set, base, source);
  LoadSingles(set, source);
  // Derived colours and plain-colour caches.
  SkinBitmaps_Colorize(set);
  BuildImageLists(set, source);
  BuildBusFxBlocks(set, source);
  BuildTrackColourLists(set, source);
  // The track icons, tinted toward the selection colour's hue.
  LoadElement(&set->base[kSkinTrackIcons], kBase[base][kSkinTrackIcons].name, kBase[base][kSkinTrackIcons].resource,
              source);
  // Needs the icons loaded just above; they take part in none of the scheme colouring done
  // earlier.
  TintDib(&set->base[kSkinTrackIcons], SkinBitmaps_TrackIconTint());
  // Restored only after the last image file has been read.
  if (changedFolder) SetCurrentDirectoryW(previous);
}

void SkinBitmaps_LoadForProgram(SkinBitmapSet* set, int requested) {
  SkinBitmapSource source{};
  HDC screen = GetDC(nullptr);
  // More than 8 bits for each pixel counts as high colour. Without a screen context it stays
  // false, and the first base skin is used.
  source.highColour = screen && GetDeviceCaps(screen, BITSPIXEL) > 8;
  if (screen) ReleaseDC(nullptr, screen);
  source.log = SkinColors_ErrorLog();
  wchar_t path[MAX_PATH * 2] = {};
  if (g_skinColourPrefs.useSkinsFile) {
    if (SkinsFile_GetPath(path, MAX_PATH * 2)) {
      // Points into the local buffer, which lives until the load below has returned.
      source.skinsFile = path;
      source.iconsSection = g_skinColourPrefs.iconsSection;
    } else {
      // The format takes two strings, so an empty name fills the first place. Loading goes on with
      // the built-in images.
      Log(source.log, L"The skins file is missing; the built-in images are used%s: %s", L"", path);
    }
  }
  SkinBitmaps_Load(set, requested, source);
}

// Leaves the set zeroed, so it can be freed twice or loaded again. Nothing may still be drawing
// with its handles.
void SkinBitmaps_Free(SkinBitmapSet* set) {
  if (!set) return;
  for (SkinBitmap& b : set->base) FreeBitmap(b);
  for (SkinBitmap& b : set->singles) FreeBitmap(b);
  for (SkinImageLists& l : set->glyphs) DestroyLists(&l);
  DestroyLists(&set->busFxBlocks);
  for (HIMAGELIST list : set->channelColourLists) {
    if (list) ImageList_Destroy(list);
  }
  if (set->trackColourList) ImageList_Destroy(set->trackColourList);
  *set = SkinBitmapSet{};
}

COLORREF QzSkin_BlendColor(COLORREF a, COLORREF b, int alpha, int mode) {
  // Out-of-range alphas are clamped: 0 or less gives the first colour, 255 or more the second.
  const int k = alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
  // Adding 127 rounds to the nearest: 0 and 255 mixed at 128 give (255 * 128 + 127) / 255 = 128.
  auto mix = [k](int x, int y) { return (x * (255 - k) + y * k + 127) / 255; };
  COLORREF out = RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)), mix(GetBValue(a), GetBValue(b)));
  if (mode == 1) {
    auto floor = [](int x, int y) { return x < y ? x : y; };
    out = RGB(std::max<int>(GetRValue(out), floor(GetRValue(a), GetRValue(b))),
              std::max<int>(GetGValue(out), floor(GetGValue(a), GetGValue(b))),
              std::max<int>(GetBValue(out), floor(GetBValue(a), GetBValue(b))));
  }
  return out;
}

int SkinBitmaps_TrackIconTint() {
  const COLORREF selection = QzGetSysColor(13);
  const QZBGRA8 colour{GetBValue(selection), GetGValue(selection), GetRValue(selection), 255};
  QZHSL hsl{};
  QZRGBA_To_QZHSL(colour, &hsl);
  // Amounts to 103 plus the hue in steps of 255, wrapped at 256: a hue of 0.75 gives 103 + 191 =
  // 294, so 38. TintDib reads the result as a part of 256.
  const int t = (103 - static_cast<int>(std::trunc(-255.0 * hsl.hue))) % 256;
  return t < 0 ? t + 256 : t;
}

// The pattern starts at the rectangle's own corner; areas that must continue one another's pattern
// need the other form with a shared origin.
bool SkinBitmap_Tile(HDC dc, const RECT& rect, const SkinBitmap& element) {
  return SkinBitmap_Tile(dc, rect, POINT{rect.left, rect.top}, element);
}

bool SkinBitmap_Tile(HDC dc, const RECT& rect, POINT origin, const SkinBitmap& element) {
  if (!dc || !element.bitmap || rect.left >= rect.right || rect.top >= rect.bottom) return false;
  // The brush does not take over the bitmap, which stays with the element when the brush is
  // deleted.
  HBRUSH pattern = CreatePatternBrush(element.bitmap);
  if (!pattern) return false;
  // The brush origin is in device units: the pattern starts at the origin
  // wherever the context's viewport is.
  POINT corner = origin, oldOrigin{};
  LPtoDP(dc, &corner, 1);
  SetBrushOrgEx(dc, corner.x, corner.y, &oldOrigin);
  FillRect(dc, &rect, pattern);
  // The context is the caller's, so its brush origin is put back.
  SetBrushOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
  DeleteObject(pattern);
  return true;
}

void SkinBitmaps_Colorize(SkinBitmapSet* set) {
  if (!set) return;
  // The derived colours come first, because the colouring and the plain brushes below use them.
  SkinDerivedColours& d = set->derived;
  const COLORREF selection = QzGetSysColor(13), face = QzGetSysColor(15);
  d.selectedEventBk = QzSkin_BlendColor(SkinColors_LiveSet().named[kColourEventBk], selection,
                                        g_skinBitmapPrefs.lightSelectionAlpha, 0);
  d.selectedHeader = QzSkin_BlendColor(face, selection, g_skinBitmapPrefs.headerSelectionAlpha, 1);
  const COLORREF groupHeader = QzGetSysColor(SkinColors_LiveSet().named[kColourTrackLeftGroupHeader]);
  d.selectedGroupHeader = QzSkin_BlendColor(groupHeader, selection, g_skinBitmapPrefs.headerSelectionAlpha, 1);
  // Lightens by 8 and stops at 255, where a byte would wrap to dark: 240 becomes 248 and 250
  // becomes 255.
  auto raise = [](int v) { return v + 8 > 255 ? 255 : v + 8; };
  d.lightFace = RGB(raise(GetRValue(face)), raise(GetGValue(face)), raise(GetBValue(face)));
  d.faceWindowMix[0] = d.faceWindowMix[1] = QzSkin_BlendColor(face, QzGetSysColor(5), 128, 0);
  for (COLORREF& shadow : d.shadow) shadow = QzGetSysColor(16);

  // Elements that ask for it take the scheme's colours: the backgrounds the
  // face, the headers, silks, thumbs and meters the light face, the selected
  // header its selection colour. A header copied from another is coloured as
  // the element it came from.
  const COLORREF kindColours[4] = {0, face, d.lightFace, d.selectedHeader};
  // Each entry is a place in kindColours; 0 means that the element is never coloured.
  int kinds[kSkinBaseElementCount] = {};
  kinds[kSkinBackground] = 1;
  // Follows the order in which the headers were copied, so a kind passes along a chain: a selected
  // header copied from a track header that was itself copied from the background gets 1.
  kinds[kSkinTrackHeader] = set->base[kSkinTrackHeader].copy ? kinds[kSkinBackground] : 2;
  kinds[kSkinSelectedTrackHeader] = set->base[kSkinSelectedTrackHeader].copy ? kinds[kSkinTrackHeader] : 3;
  kinds[kSkinTrackGroupHeader] = set->base[kSkinTrackGroupHeader].copy ? kinds[kSkinTrackHeader] : 0;
  kinds[kSkinSelectedTrackGroupHeader] =
      set->base[kSkinSelectedTrackGroupHeader].copy ? kinds[kSkinSelectedTrackHeader] : 0;
  kinds[kSkinBusBackground] = 1;
  constexpr int kFirstSilk = 6, kLastMeter = 18;
  for (int i = kFirstSilk; i <= kLastMeter; ++i) kinds[i] = 2;
  auto colorize = [&](SkinBitmap& b, int kind) {
    if (kind > 0 && (b.flags & kElementColorize)) {
      // Overwrites the element's pixels and leaves its flag set, so another call starts from the
      // coloured image.
      ColorizeElement(&b, kindColours[kind], (b.flags & kElementColorizeInverted) != 0);
    }
  };
  for (int i = 0; i < kSkinBaseElementCount; ++i) colorize(set->base[i], kinds[i]);
  for (int i = 0; i < kSkinSingleCount; ++i) {
    if (lstrcmpW(kSingles[i], L"PanBackground") == 0) colorize(set->singles[i], 1);
  }

  // Header elements without an image draw their plain colour.
  const COLORREF fills[5] = {face, face, d.selectedHeader, groupHeader, d.selectedGroupHeader};
  for (int i = 0; i <= kSkinSelectedTrackGroupHeader; ++i) {
    SkinBitmap& b = set->base[i];
    // Drops the brush of an earlier call, so that the function can run again after a change of
    // colours without losing a handle.
    if (b.cache) {
      DeleteObject(b.cache);
      b.cache = nullptr;
    }
    if (!b.bitmap) {
      // Marks the element as drawn by the brush in cache, which the set owns and FreeBitmap
      // deletes.
      b.flags |= 0x20;
      b.cache = CreateSolidBrush(fills[i]);
    }
  }
}

// Returns the glyph's index in the main button lists, or 0 when it was not added. Index 0 cannot
// be a valid answer, since an added glyph counts only behind existing ones.
int SkinBitmaps_AddCustomGlyphs(SkinBitmapSet* set, const wchar_t* path) {
  constexpr int kCustomGlyphSize = 16;
  if (!set || !path || !path[0]) return 0;
  HBITMAP bitmap = static_cast<HBITMAP>(LoadImageW(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  if (!bitmap) return 0;
  BITMAP info{};
  int first = 0;
  // Only a single 16 by 16 image with 32 bits is taken; the height may be negative.
  if (GetObjectW(bitmap, sizeof(info), &info) && info.bmBitsPixel == 32 && info.bmWidth == kCustomGlyphSize &&
      std::abs(info.bmHeight) == kCustomGlyphSize) {
    SkinImageLists& main = set->glyphs[kGlyphMain];
    const int at = AppendStrip(&main, 3, bitmap, kCustomGlyphSize, kCustomGlyphSize, kCustomGlyphSize,
                               SkinGlyph_GetParams() + kSkinGlyphAppended);
    first = at > 0 ? at : 0;
  }
  DeleteObject(bitmap);
  if (first > 0) {
    // Without script glyphs the first custom one takes their place. With script glyphs from 50 and
    // the custom place at 55, neither index changes.
    if (set->firstScriptGlyph <= 0) set->firstScriptGlyph = first;
    if (set->firstScriptGlyph >= set->firstCustomGlyph) set->firstCustomGlyph = first;
  }
  return first;
}

void SkinBitmaps_RemoveCustomGlyphs(SkinBitmapSet* set) {
  if (!set || set->firstScriptGlyph <= 0) return;
  SkinImageLists& main = set->glyphs[kGlyphMain];
  // Starts at least one past firstScriptGlyph, so that image is kept. With 50 and 55, removal
  // starts at 55.
  const int from = std::max(set->firstCustomGlyph, set->firstScriptGlyph + 1);
  for (HIMAGELIST list : main.lists) {
    if (!list) continue;
    // Runs from the end, because removing an image moves the later ones down by one.
    for (int i = ImageList_GetImageCount(list) - 1; i >= from; --i) ImageList_Remove(list, i);
  }
  main.count = main.lists[0] ? ImageList_GetImageCount(main.lists[0]) : 0;
}

namespace {
// Without an installed painter: a sunken edge pressed, a raised edge hot,
// nothing in the normal state.
struct EdgeButtonPainter final : ISkinButtonPainter {
  void DrawButton(HDC dc, const RECT& rect, int state) override {
    // DrawEdge takes a rectangle it may write to, so it gets a copy.
    RECT box = rect;
    if (state == SKINBUTTON_PRESSED) DrawEdge(dc, &box, BDR_SUNKENOUTER, BF_RECT);
    else if (state == SKINBUTTON_HOT) DrawEdge(dc, &box, BDR_RAISEDINNER, BF_RECT);
  }
};
QzService<ISkinButtonPainter, EdgeButtonPainter> g_buttonPainter;
}  // namespace

ISkinButtonPainter* Skin_InstallButtonPainter(ISkinButtonPainter* painter) { return g_buttonPainter.Install(painter); }

void Skin_DrawButtonFrame(HDC dc, const RECT& rect, bool pressed, bool hot) {
  // Pressed wins over hot, so a button held down under the pointer looks pressed.
  const int state = pressed ? SKINBUTTON_PRESSED : hot ? SKINBUTTON_HOT : SKINBUTTON_NORMAL;
  g_buttonPainter->DrawButton(dc, rect, state);
}

uint32_t SkinGlyph_GetParams() {
  auto level = [](double value) {
    const double scaled = std::floor(255.0 * value + 0.5);
    return static_cast<uint32_t>(scaled < 0 ? 0 : scaled > 255 ? 255 : scaled);
  };
  // The low byte is the blend and the next one the desaturation, the opposite of the saturation
  // preference. A blend of 0.25 and a saturation of 0.5 give 0x40 and 0x80, so 0x8040.
  uint32_t params = level(g_skinColourPrefs.blendLevel) | (level(1.0 - g_skinColourPrefs.saturationLevel) << 8);
  // The two levels fill only the low 16 bits, so this addition works like setting a bit.
  if (g_skinColourPrefs.useScheme) params += 0x80000;
  return params;
}

// The brush stays with the set or the system and must not be deleted by the caller. One from the
// set lasts until the next SkinBitmaps_Colorize or SkinBitmaps_Free. A background that has an
// image gives the face brush, as a null set does.
HBRUSH Skin_GetBackgroundBrush(const SkinBitmapSet* set) {
  if (set && !set->base[kSkinBackground].bitmap && set->base[kSkinBackground].cache) return set->base[kSkinBackground].cache;
  return Skin_IsSchemeOn() ? QzGetUIBrush(15) : GetSysColorBrush(COLOR_BTNFACE);
}
