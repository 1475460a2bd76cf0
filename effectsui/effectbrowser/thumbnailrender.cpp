// The preset thumbnails: the sample pictures, one frame of a temporary
// plug-in instance composited over a checkerboard, the lazy thumbnail timer,
// the cell painting with the video FX wipe and the animation of the selected
// or hovered cell. The plug-in's calls run under the fault guard.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "effectsui/effectbrowser/effectbrowserpane.h"
#include "effectsui/effectbrowser/thumbnailview.h"
#include "framework/appprefs.h"
#include "kernel/base/qzfaultguard.h"
#include "kernel/dib/qzdib.h"
#include "kernel/dib/qzdibfill.h"
#include "kernel/dib/qzpixeltype.h"
#include "kernel/ui/qzuifont.h"
#include "model/core/videoplugininstance.h"
#include "plumeengine/fxrenderguard.h"
#include "plumeengine/videopluginlist.h"
#include "ui/skinlook.h"

namespace {

// GetObjectW reads this font's LOGFONT in DrawSample, which enlarges it for the letter and falls
// back to it as it is when the large font can't be made.
constexpr int kSampleFont = 104;  // the bold UI font
constexpr int kSampleLetterHeight = 40;
constexpr int kCheckerSquare = 8;
constexpr COLORREF kThumbnailRenderNoPicture = 0x408080;
constexpr int kThumbnailRenderSkinSelectedFocus = 13;
constexpr int kSkinProgress = 2;
constexpr int64_t kUnitsPerSecond = 10000000;
constexpr int kThumbFaultTextChars = 160;

// One sample picture: a letter and its two colours. The colours are COLORREFs with red in the low
// byte, so 0xCAE6E4 is red 0xE4, green 0xE6 and blue 0xCA.
struct Sample {
  const wchar_t* letter;
  COLORREF text;
  COLORREF back;
};
constexpr Sample kSampleA{L"A", 0x000000, 0xCAE6E4};
constexpr Sample kSampleB{L"B", 0xFFFFFF, 0x62504D};
constexpr Sample kSampleX{L"X", 0xFFFFFF, 0x62504D};

// Null gives null, so ImageOf and ClearImage can be handed a picture that was not allocated.
BYTE* Pixels(const BITMAPINFOHEADER* image) { return image ? QzDib_PackedBits(image) : nullptr; }
int Stride(const BITMAPINFOHEADER* image) { return QzDib_DefaultStride(image, 0); }

// Zero in all four channels is transparent black, which OverCheckers turns into plain checkers.
// The height is taken as an absolute value because its sign holds the row order.
void ClearImage(BITMAPINFOHEADER* image) {
  if (image) memset(Pixels(image), 0, static_cast<size_t>(Stride(image)) * std::abs(image->biHeight));
}

// Draws the letter over its background into the sample, fully opaque.
HRESULT DrawSample(BITMAPINFOHEADER* image, const Sample& sample) {
  // The letter is drawn by GDI into a temporary section of the thumbnail's size and then copied,
  // since GDI needs a bitmap selected in a DC.
  const BITMAPINFO info = QzDib_TopDownInfo(kThumbWidth, kThumbHeight);
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP section = dc ? CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  ReleaseDC(nullptr, screen);
  if (!section) {
    if (dc) DeleteDC(dc);
    return E_OUTOFMEMORY;
  }
  HGDIOBJ oldBitmap = SelectObject(dc, section);
  // The letter fills most of the picture: the bold UI face at a large size.
  LOGFONTW face{};
  GetObjectW(QzGetUIFont(kSampleFont), sizeof(face), &face);
  // A negative height asks GDI for the character height without the internal leading; a positive
  // one would give a smaller letter.
  face.lfHeight = -kSampleLetterHeight;
  // Width 0 lets GDI choose the width that suits the new height instead of keeping that of the
  // small UI font.
  face.lfWidth = 0;
  face.lfWeight = FW_BOLD;
  HFONT letterFont = CreateFontIndirectW(&face);
  HGDIOBJ oldFont = SelectObject(dc, letterFont ? letterFont : QzGetUIFont(kSampleFont));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  // With TA_CENTER the x passed to ExtTextOutW is the middle of the letter, hence kThumbWidth / 2
  // below.
  SetTextAlign(dc, TA_CENTER);
  SetTextColor(dc, sample.text);
  SetBkColor(dc, sample.back);
  const RECT all{0, 0, kThumbWidth, kThumbHeight};
  // ETO_OPAQUE fills the whole rectangle with the background colour in the same call, so the
  // section needs no separate fill.
  ExtTextOutW(dc, kThumbWidth / 2, (kThumbHeight - tm.tmHeight) / 2, ETO_OPAQUE | ETO_CLIPPED, &all, sample.letter,
              static_cast<UINT>(wcslen(sample.letter)), nullptr);
  // GDI may batch its drawing. The flush makes sure the letter is in the section's memory before
  // the rows are read directly.
  GdiFlush();
  // The section is top-down, the sample bottom-up.
  const int stride = Stride(image);
  // Row 0 of the section goes to row kThumbHeight - 1 of the sample, which turns the picture over
  // to the bottom-up order.
  for (int y = 0; y < kThumbHeight; ++y)
    memcpy(Pixels(image) + static_cast<size_t>(kThumbHeight - 1 - y) * stride,
           static_cast<BYTE*>(bits) + static_cast<size_t>(y) * kThumbWidth * 4, kThumbWidth * 4);
  // GDI text output does not maintain the alpha byte, so alpha is set to 1 for the whole sample
  // after the copy. Without it a plug-in would be given a source that counts as transparent.
  const float opaque[4] = {0, 0, 0, 1.0f};
  QzDibChannelSet(image, nullptr, nullptr, 0, opaque, QZDIB_CHANNEL_ALPHA, 0);
  // The old objects go back into the DC first, because GDI does not delete a font or bitmap
  // properly while it is selected.
  SelectObject(dc, oldFont);
  if (letterFont) DeleteObject(letterFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(section);
  DeleteDC(dc);
  return S_OK;
}

// Composites the picture in place over 8 x 8 squares of the two checker colours.
void OverCheckers(BITMAPINFOHEADER* image) {
  BYTE* pixels = Pixels(image);
  const int stride = Stride(image);
  const int height = std::abs(image->biHeight);
  for (int y = 0; y < height; ++y) {
    BYTE* row = pixels + static_cast<size_t>(y) * stride;
    const int top = image->biHeight > 0 ? height - 1 - y : y;  // squares counted from the picture's top
    for (int x = 0; x < image->biWidth; ++x) {
      BYTE* p = row + x * 4;
      // The parity of column square plus row square picks the colour: x 8, top 0 gives 1 and the
      // second colour; x 8, top 8 gives 2 and the first again.
      const COLORREF checker = g_appPrefs.video.checkerColours[((x / kCheckerSquare) + (top / kCheckerSquare)) & 1];
      const int a = p[3];
      // Blue, green, red is the byte order of the pixels in memory, so under[c] matches p[c].
      const int under[3] = {GetBValue(checker), GetGValue(checker), GetRValue(checker)};
      // Adding 127 rounds the division to the nearest value. Colour 200 at alpha 128 over 100
      // gives (25600 + 12700 + 127) / 255 = 150.
      for (int c = 0; c < 3; ++c) p[c] = static_cast<BYTE>((p[c] * a + under[c] * (255 - a) + 127) / 255);
      p[3] = 255;
    }
  }
}

// Describes a picture to a plug-in without copying it: the result borrows the header, the pixels
// and the rectangle, which must outlive the render call. A null picture gives an empty
// description, which stands for "no input".
VideoFxImage ImageOf(const BITMAPINFOHEADER* image, const RECT* rect) {
  VideoFxImage out{};
  if (!image) return out;
  out.header = image;
  out.pixels = Pixels(image);
  out.rect = rect;
  out.stride = Stride(image);
  return out;
}

// The picture that stands in for a missing thumbnail and serves as the first source of a render.
// sampleA exists for transitions and sampleX for the other kinds.
const BITMAPINFOHEADER* SampleOf(const ThumbnailView* v) { return v->kind == kBrowserTransitions ? v->sampleA : v->sampleX; }

HDC WindowDc(ThumbnailView* v) { return GetDC(v->window); }

void FillColour(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// FrameRect draws a border one unit thick, so a wider frame is made of nested ones, each a pixel
// further inside the rectangle.
void Frame(HDC dc, const RECT& r, COLORREF colour, int width) {
  HBRUSH brush = CreateSolidBrush(colour);
  for (int i = 0; i < width; ++i) {
    RECT f{r.left + i, r.top + i, r.right - i, r.bottom - i};
    FrameRect(dc, &f, brush);
  }
  DeleteObject(brush);
}

// True when the cell is the one that ThumbnailView_AnimatedCell picks and a focus or hover
// animation is switched on. The painters use it to choose between the moving and the still
// picture.
bool Animating(const ThumbnailView* v, const ThumbnailCell* cell) {
  return (v->flags & (kThumbFocusAnimation | kThumbHoverAnimation)) && cell && ThumbnailView_AnimatedCell(v) == cell->index;
}

// The pointer goes into the vector of cells, so it is valid until the cells are rebuilt.
ThumbnailCell* CellAt(ThumbnailView* v, int index) {
  return index >= 0 && index < static_cast<int>(v->cells.size()) ? &v->cells[static_cast<size_t>(index)] : nullptr;
}

// One line in the render log naming the plug-in whose thumbnail render
// threw or faulted.
void LogThumbnailFault(CVideoPluginInstance* instance, const QZGUARDFAULT& fault) {
  wchar_t name[kThumbNameChars] = L"?";
  if (instance->descriptor && instance->descriptor->GetName()) lstrcpynW(name, instance->descriptor->GetName(), kThumbNameChars);
  wchar_t what[kThumbFaultTextChars] = L"threw an exception";
  // A zero fault code has nothing for QzGuard_Describe to explain, so the text set above stays.
  if (fault.code) QzGuard_Describe(fault, what, kThumbFaultTextChars);
  VideoFx_RenderLog().Write(kQzLogError, L"Video plug-in \"%ls\" failed drawing its thumbnail: %ls", name, what);
}

}  // namespace

// The caller owns the picture and gives it back through ThumbnailView_FreeImage. It comes out
// cleared, so a cell whose plug-in draws nothing holds no random memory.
BITMAPINFOHEADER* ThumbnailView_AllocImage() {
  BITMAPINFOHEADER* image = nullptr;
  if (FAILED(QzDibAlloc(QZPIXEL_BGRA32, kThumbWidth, kThumbHeight, nullptr, 0, &image))) return nullptr;
  ClearImage(image);
  return image;
}

// Sets the caller's pointer to null after freeing, which makes a repeated call harmless and marks
// a cell as having no thumbnail.
void ThumbnailView_FreeImage(BITMAPINFOHEADER** image) {
  if (image && *image) {
    QzDibFree(*image, 0);
    *image = nullptr;
  }
}

void ThumbnailView_DrawImage(HDC dc, const BITMAPINFOHEADER* image, const RECT& to, int srcX, int srcWidth) {
  if (!image) return;
  // A negative width means "up to the right edge": srcX 30 in a picture 100 wide takes 70 columns.
  if (srcWidth < 0) srcWidth = image->biWidth - srcX;
  const int height = std::abs(image->biHeight);
  // COLORONCOLOR drops surplus rows and columns when shrinking; the default mode would combine
  // them with AND and darken the picture.
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, to.left, to.top, to.right - to.left, to.bottom - to.top, srcX, 0, srcWidth, height,
                QzDib_PackedBits(image), reinterpret_cast<const BITMAPINFO*>(image), DIB_RGB_COLORS, SRCCOPY);
}

// Old samples are freed first, so it can be called again. On failure the samples made so far stay
// in the view until ThumbnailView_FreeSamples takes them.
HRESULT ThumbnailView_MakeSamples(ThumbnailView* v) {
  if (!v) return E_POINTER;
  ThumbnailView_FreeSamples(v);
  if (v->kind == kBrowserTransitions) {
    v->sampleA = ThumbnailView_AllocImage();
    if (!v->sampleA) return E_OUTOFMEMORY;
    v->sampleB = ThumbnailView_AllocImage();
    if (!v->sampleB) return E_OUTOFMEMORY;
    HRESULT hr = DrawSample(v->sampleA, kSampleA);
    if (SUCCEEDED(hr)) hr = DrawSample(v->sampleB, kSampleB);
    return hr;
  }
  v->sampleX = ThumbnailView_AllocImage();
  if (!v->sampleX) return E_OUTOFMEMORY;
  // A generator's sample stays cleared: transparent black.
  return v->kind == kBrowserVideoFx ? DrawSample(v->sampleX, kSampleX) : S_OK;
}

void ThumbnailView_FreeSamples(ThumbnailView* v) {
  if (!v) return;
  ThumbnailView_FreeImage(&v->sampleA);
  ThumbnailView_FreeImage(&v->sampleB);
  ThumbnailView_FreeImage(&v->sampleX);
}

// Makes an instance that the caller owns and releases with ThumbnailView_FreeInstance. A negative
// preset counts as 0, and the index in use is reported even when no instance results.
CVideoPluginInstance* ThumbnailView_CreateInstance(const VideoPlugInDescriptor* descriptor, int preset, int* used) {
  const int index = std::max(0, preset);
  if (used) *used = index;
  if (!descriptor) return nullptr;
  HRESULT hr = S_OK;
  CVideoPluginInstance* instance = descriptor->CreateInstance(&hr);
  // An instance can come back together with a failure code; it is deleted here so that callers
  // need to test for null and nothing else.
  if (instance && FAILED(hr)) {
    delete instance;
    return nullptr;
  }
  if (instance) VideoPluginInstance_ApplyPresetByIndex(instance, index);  // a preset that fails keeps the defaults
  return instance;
}

// Draws one frame and composites it over the checkers. The source must have the size and stride of
// the destination, as pictures from ThumbnailView_AllocImage do. The result tells the caller
// whether the plug-in broke; a null instance or destination is not an error and draws nothing.
HRESULT ThumbnailView_RenderFrame(CVideoPluginInstance* instance, BITMAPINFOHEADER* destination,
                                  const BITMAPINFOHEADER* source, const BITMAPINFOHEADER* second, double progress) {
  if (!instance || !destination) return S_OK;
  const RECT all{0, 0, destination->biWidth, std::abs(destination->biHeight)};
  const int32_t plugInClass = instance->descriptor ? instance->descriptor->GetKind() : 0;
  const VideoFxImage out = ImageOf(destination, &all);
  QZGUARDFAULT fault{};
  HRESULT hr = S_OK;
  if (plugInClass == kVideoPlugInKindTransition) {
    const VideoFxImage from = ImageOf(source, &all);
    const VideoFxImage to = ImageOf(second, &all);
    hr = QzGuard_Try([&] { instance->ApplyTransition(out, from, to, progress, nullptr); }, &fault);
  } else {
    VideoFxImage in = ImageOf(source, &all);
    // Filters and generators are timed by progress as seconds: 0.5 becomes 5000000 units.
    const int64_t time = static_cast<int64_t>(progress * kUnitsPerSecond);
    if (plugInClass == 1) {
      // Renders in place over a copy of the source.
      if (source) memcpy(Pixels(destination), Pixels(source), static_cast<size_t>(Stride(source)) * all.bottom);
      in = VideoFxImage{};
    } else if (plugInClass == kVideoPlugInKindGenerator) {
      // A generator takes no source picture: the host refuses a render that offers one.
      in = VideoFxImage{};
    }
    in.time = time;
    // A copy, because the description made above is const and the time has to be added for this
    // path.
    VideoFxImage timed = out;
    timed.time = time;
    hr = QzGuard_Try(
        [&] {
          // The generator gets no input to take a size from, so it is told the size before it
          // draws.
          if (plugInClass == kVideoPlugInKindGenerator) instance->SetOutputSize(kThumbWidth, kThumbHeight);
          instance->ApplyFilter(timed, in, progress, nullptr);
        },
        &fault);
  }
  if (FAILED(hr)) {
    // What the plug-in left half drawn is not shown: its cell shows the checkers.
    _fpreset();
    ClearImage(destination);
    LogThumbnailFault(instance, fault);
  }
  // Also runs after a failure: the cleared picture is fully transparent, so plain checkers come
  // out.
  OverCheckers(destination);
  return hr;
}

// Renders the cell's preset into its thumbnail with an instance that lives for this one call. With
// allocate both pictures are replaced; without it the cell must already have a thumbnail. A
// plug-in failure still returns 0 and is recorded in the entry's flags, so that its other cells
// don't call it again.
HRESULT ThumbnailView_RenderCell(ThumbnailView* v, ThumbnailPlugIn* entry, ThumbnailCell* cell, BOOL allocate) {
  if (!v || !entry || !cell) return E_POINTER;
  if (allocate) {
    ThumbnailView_FreeImage(&cell->thumbnail);
    ThumbnailView_FreeImage(&cell->spare);
    cell->thumbnail = ThumbnailView_AllocImage();
    if (!cell->thumbnail) return E_OUTOFMEMORY;
    cell->spare = ThumbnailView_AllocImage();
    if (!cell->spare) {
      // The thumbnail goes too, so the cell still counts as missing and can be tried again later.
      ThumbnailView_FreeImage(&cell->thumbnail);
      return E_OUTOFMEMORY;
    }
  }
  // A plug-in that failed before is not called; its cells get checkers at once.
  if (entry->flags & kThumbPlugInFailed) {
    ClearImage(cell->thumbnail);
    OverCheckers(cell->thumbnail);
    return 0;
  }
  int used = 0;
  CVideoPluginInstance* instance = ThumbnailView_CreateInstance(entry->descriptor, cell->presetIndex, &used);
  // The cleared thumbnail stays allocated, so the timer takes this cell as done and goes on to the
  // next.
  if (!instance) return 0;
  // Transitions are shown at 0.5, where both pictures take part, and generators half a second in.
  // A video effect is rendered at 1.0.
  const double progress = v->kind == kBrowserVideoFx ? 1.0 : 0.5;
  if (FAILED(ThumbnailView_RenderFrame(instance, cell->thumbnail, SampleOf(v), v->sampleB, progress)))
    entry->flags |= kThumbPlugInFailed;
  ThumbnailView_FreeInstance(instance);
  return 0;
}

// The destructor is plug-in code too, so it runs under the guard. Null is accepted.
void ThumbnailView_FreeInstance(CVideoPluginInstance* instance) {
  if (instance) QzGuard_Try([instance] { delete instance; }, nullptr);
}

// Handles one kThumbMissingTimer tick: it renders the first cell without a thumbnail and leaves
// the timer running for the next. One cell a tick lets other messages through between slow
// renders.
void ThumbnailView_RenderNextMissing(ThumbnailView* v) {
  ThumbnailPlugIn* entry = ThumbnailView_CurrentEntry(v);
  ThumbnailCell* missing = nullptr;
  if (entry)
    for (ThumbnailCell& c : v->cells)
      if (!c.thumbnail) {
        missing = &c;
        break;
      }
  if (!missing) {
    KillTimer(v->window, kThumbMissingTimer);
    return;
  }
  bool painted = false;
  if (ThumbnailView_RenderCell(v, entry, missing, TRUE) == 0 && missing->thumbnail) {
    HDC dc = WindowDc(v);
    if (v->kind == kBrowserVideoFx) {
      // Drawn straight to the window instead of being invalidated, which would repaint the cell
      // from the start.
      ThumbnailView_PaintWipe(v, dc, entry, missing);
      painted = true;
    } else {
      ThumbnailView_DrawImage(dc, missing->thumbnail, missing->thumbRect);
      painted = true;
    }
    ReleaseDC(v->window, dc);
  }
  // Stops retrying a cell that can't be made. The next Paint that meets a missing thumbnail starts
  // the timer again.
  if (!painted) KillTimer(v->window, kThumbMissingTimer);
}

// A hovered cell comes before the selected one. Without a hover the remembered cell counts if it
// still carries the selected flag; -1 means that nothing moves.
int ThumbnailView_AnimatedCell(const ThumbnailView* v) {
  if (!v) return -1;
  if (v->hovered >= 0 && v->hovered < static_cast<int>(v->cells.size())) return v->hovered;
  if (v->current < 0 || v->current >= static_cast<int>(v->plugIns.size())) return -1;
  const int remembered = v->plugIns[static_cast<size_t>(v->current)].rememberedCell;
  if (remembered < 0 || remembered >= static_cast<int>(v->cells.size())) return -1;
  return (v->cells[static_cast<size_t>(remembered)].flags & kThumbCellSelected) ? remembered : -1;
}

void ThumbnailView_PaintCell(ThumbnailView* v, ThumbnailPlugIn* entry, ThumbnailCell* cell, HDC dc) {
  FillRect(dc, &cell->cell, Skin_GetBrush(QZSKINCOLOR_FACE));
  Frame(dc, cell->cell, Skin_GetColor(QZSKINCOLOR_SHADOW), 1);
  const bool selected = (cell->flags & kThumbCellSelected) != 0;
  // The selected cell doesn't wait for the timer, so its result shows in the same paint.
  if (selected && !cell->thumbnail) ThumbnailView_RenderCell(v, entry, cell, TRUE);
  const BITMAPINFOHEADER* picture = cell->thumbnail ? cell->thumbnail : SampleOf(v);
  // Uses the latest animation frame, so that a repaint in mid-animation doesn't jump back to the
  // still thumbnail.
  if (Animating(v, cell) && v->animationFrame) picture = v->animationFrame;
  if (v->kind == kBrowserVideoFx) {
    ThumbnailView_PaintWipe(v, dc, entry, cell);
  } else if (!picture) {
    FillColour(dc, cell->thumbRect, kThumbnailRenderNoPicture);
  } else {
    ThumbnailView_DrawImage(dc, picture, cell->thumbRect);
  }
  SetTextColor(dc, Skin_GetColor(QZSKINCOLOR_FACETEXT));
  SetBkColor(dc, Skin_GetColor(QZSKINCOLOR_FACE));
  RECT name = cell->nameRect;
  DrawTextW(dc, cell->name, -1, &name, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS);
  if (selected) {
    RECT around = cell->cell;
    // The frame lies in a ring 4 pixels wide outside the cell, in the gap to its neighbours. Paint
    // widens its overlap test by the same 4 pixels, and the two must agree.
    InflateRect(&around, 4, 4);
    Frame(dc, around, Skin_GetColor((v->flags & kThumbFocus) ? kThumbnailRenderSkinSelectedFocus : QZSKINCOLOR_SHADOW), 4);
  }
}

// Shows sampleX and the rendered effect side by side. A still cell is split in the middle; the
// animated cell has a moving edge, and each call for it advances the shared counter by one step.
void ThumbnailView_PaintWipe(ThumbnailView* v, HDC dc, const ThumbnailPlugIn*, ThumbnailCell* cell) {
  const BITMAPINFOHEADER* before = v->sampleX;
  const BITMAPINFOHEADER* after = cell->thumbnail;
  const RECT& r = cell->thumbRect;
  if (!before || !after) {
    if (before || after) ThumbnailView_DrawImage(dc, before ? before : after, r);
    else FillColour(dc, r, kThumbnailRenderNoPicture);
    return;
  }
  const int w = r.right - r.left;
  // Draws columns [from, to) of the thumbnail rectangle from the image's same columns.
  auto part = [&](const BITMAPINFOHEADER* image, int from, int to) {
    if (to <= from) return;
    const RECT piece{r.left + from, r.top, r.left + to, r.bottom};
    // Maps rectangle columns to picture columns, so the two parts stay in register even when the
    // rectangle isn't as wide as the picture.
    const int scale = image->biWidth;
    ThumbnailView_DrawImage(dc, image, piece, from * scale / std::max(1, w), (to - from) * scale / std::max(1, w));
  };
  if (!Animating(v, cell)) {
    const int middle = w / 2;
    part(before, 0, middle);
    part(after, middle, w);
    return;
  }
  // With 50 steps and a pause of 5, counters 0 to 50 move the edge, 51 to 55 hold the full
  // picture, and 56 starts over in the other direction.
  if (v->counter > v->steps + v->pause) {
    v->counter = 0;
    v->phase ^= 1;
  }
  double fraction = 1.0;
  if (v->counter <= v->steps) {
    fraction = static_cast<double>(v->counter) / v->steps;
    // Counter 20 of 50 on a width of 100 covers 40 columns. In phase 0 the plain sample fills
    // those 40 and the effect the remaining 60; phase 1 swaps them.
    const int covered = static_cast<int>(fraction * w);
    if (v->phase == 0) {
      part(before, 0, covered);
      part(after, covered, w);
    } else {
      part(after, 0, covered);
      part(before, covered, w);
    }
  } else {
    ThumbnailView_DrawImage(dc, v->phase == 0 ? before : after, r);
  }
  // The bar is reversed in phase 0, so its progress colour lies under the part that shows the
  // effect in both directions.
  ThumbnailView_PaintProgress(v, dc, cell->nameRect, fraction, v->phase == 0);
  ++v->counter;
}

// Paints both parts of a 4-pixel bar in the space between thumbnail and name, so no earlier bar
// has to be erased. From 10 to 110 a fraction of 0.25 splits it at 35.
void ThumbnailView_PaintProgress(ThumbnailView*, HDC dc, const RECT& name, double fraction, BOOL reversed) {
  const RECT bar{name.left, name.top - 8, name.right, name.top - 4};
  const int split = static_cast<int>(bar.left + (bar.right - bar.left) * fraction + 0.5);
  const COLORREF progress = Skin_GetColor(kSkinProgress);
  const COLORREF face = Skin_GetColor(QZSKINCOLOR_FACE);
  FillColour(dc, RECT{bar.left, bar.top, split, bar.bottom}, reversed ? face : progress);
  FillColour(dc, RECT{split, bar.top, bar.right, bar.bottom}, reversed ? progress : face);
}

void ThumbnailView_StartFocusAnimation(ThumbnailView* v) {
  if (!v || !v->window) return;
  v->flags |= kThumbFocusAnimation;
  // Setting a timer whose id is already running replaces it, so repeated calls don't stack up.
  SetTimer(v->window, kThumbAnimationTimer, v->tickMs, nullptr);
}

// Ends the timer and releases the instance and frame but leaves the animation flags alone. The
// descriptor is borrowed and is just forgotten.
void ThumbnailView_StopAnimation(ThumbnailView* v) {
  if (!v) return;
  if (v->window) KillTimer(v->window, kThumbAnimationTimer);
  ThumbnailView_FreeInstance(v->animation);
  v->animation = nullptr;
  v->animationDescriptor = nullptr;
  ThumbnailView_FreeImage(&v->animationFrame);
}

// One animation step. Video FX wipe between two finished pictures; the other kinds render a new
// frame through an instance kept from tick to tick.
void ThumbnailView_AnimateTick(ThumbnailView* v) {
  // The handlers that end a hover or lose the focus just clear their flag. The timer and the
  // instance are cleaned up here, on the tick that finds neither flag set.
  if (!(v->flags & (kThumbFocusAnimation | kThumbHoverAnimation))) {
    ThumbnailView_StopAnimation(v);
    return;
  }
  ThumbnailPlugIn* entry = ThumbnailView_CurrentEntry(v);
  // The kept instance belongs to the plug-in it was made from, so choosing another one in the list
  // drops it before it can draw again.
  if (!entry || entry->descriptor != v->animationDescriptor) {
    ThumbnailView_FreeInstance(v->animation);
    v->animation = nullptr;
    v->animationDescriptor = nullptr;
  }
  ThumbnailCell* target = CellAt(v, v->hovered >= 0 ? v->hovered : entry ? entry->rememberedCell : -1);
  const int preset = target ? target->presetIndex : 0;
  if (v->kind == kBrowserVideoFx) {
    if (v->flags & kThumbRestart) {
      v->flags &= ~kThumbRestart;
      v->counter = 0;
      v->phase = 0;
    }
    if (target) {
      HDC dc = WindowDc(v);
      ThumbnailView_PaintWipe(v, dc, entry, target);
      ReleaseDC(v->window, dc);
    }
    return;
  }
  if (entry && !(entry->flags & kThumbPlugInFailed)) {
    // kThumbRestart is set when the hovered or selected cell changes. The instance is then
    // rebuilt, because it carries the preset of the previous cell.
    if (!v->animation || (v->flags & kThumbRestart)) {
      ThumbnailView_FreeInstance(v->animation);
      int used = 0;
      v->animation = ThumbnailView_CreateInstance(entry->descriptor, preset, &used);
      v->animationDescriptor = entry->descriptor;
      v->flags &= ~kThumbRestart;
      v->counter = 0;
      v->phase = 0;
    }
  }
  if (v->kind == kBrowserGenerators && v->animation && !v->animation->IsFrameVarying()) {
    ThumbnailView_FreeImage(&v->animationFrame);  // a still generator shows its thumbnail
    return;
  }
  if (!v->animationFrame) v->animationFrame = ThumbnailView_AllocImage();
  // Without a hover the remembered cell must be selected to move. The counter stands still
  // meanwhile.
  if (!target || (!(target->flags & kThumbCellSelected) && v->hovered < 0)) return;
  if (v->animation && v->animationFrame) {
    if (v->counter > v->steps + v->pause) {
      v->counter = 0;
      v->phase ^= 1;
    }
    if (v->counter <= v->steps) {
      const double p = static_cast<double>(v->counter) / v->steps;
      HRESULT hr = S_OK;
      if (v->kind == kBrowserTransitions) {
        // Phase 1 swaps the two samples, so the transition runs from A to B and then from B back
        // to A.
        const BITMAPINFOHEADER* from = v->phase == 0 ? v->sampleA : v->sampleB;
        const BITMAPINFOHEADER* to = v->phase == 0 ? v->sampleB : v->sampleA;
        hr = ThumbnailView_RenderFrame(v->animation, v->animationFrame, from, to, p);
      } else {
        hr = ThumbnailView_RenderFrame(v->animation, v->animationFrame, v->sampleX, v->sampleX, p);
      }
      if (FAILED(hr)) {
        // The broken plug-in is called no more: the cell shows the checkers from now on.
        if (entry) entry->flags |= kThumbPlugInFailed;
        ThumbnailView_FreeInstance(v->animation);
        v->animation = nullptr;
      }
      HDC dc = WindowDc(v);
      ThumbnailView_DrawImage(dc, v->animationFrame, target->thumbRect);
      ThumbnailView_PaintProgress(v, dc, target->nameRect, p, FALSE);
      ReleaseDC(v->window, dc);
    }
  }
  // Counts the pause too: nothing is rendered then, and the last frame stays on the screen until
  // the cycle restarts.
  ++v->counter;
}
