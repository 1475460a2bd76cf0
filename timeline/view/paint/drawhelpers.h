// Small drawing routines the painters share: colour blends, frames, a centred
// label, tool buttons, pop-up placement, the caption animation and three
// questions about events and media; the red-eye reduction over a DIB
// rectangle is the kernel's (kernel/dib/qzredeye.h).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>

#include "kernel/dib/qzredeye.h"

struct QZMEDIA;
struct QZEVENT;

// a + (b - a) * alpha / 255 per channel, exact at 0 and 255.
COLORREF BlendColorRef(COLORREF a, COLORREF b, int alpha);
int BlendChannel(int a, int b, int alpha);
// About half of each channel plus 16; the level is not used.
COLORREF DimColorRef(COLORREF colour, int level);

void PatBltFrame(HDC dc, const RECT* rect, int frameWidth, int frameHeight, DWORD rop);
void FillFrameWithColor(HDC dc, const RECT* rect, int frameWidth, int frameHeight, COLORREF colour);
void FillEvenFrame(HDC dc, const RECT* rect, int width, COLORREF colour);
// Fills what the inner rectangle leaves free of the outer one with the background colour.
void FillOutsideRect(HDC dc, const RECT* outer, const RECT* inner);
// Fills [left, right) x [top, bottom) with the colour, the edges held inside
// the range GDI draws reliably; nothing when the box is empty.
void FillBox(HDC dc, int left, int top, int right, int bottom, COLORREF colour);
void DrawCenteredLabel(HDC dc, const wchar_t* text, const RECT* rect);
// Darkens the rectangle with the overlay pattern (destination AND NOT
// pattern: the pattern's set pixels turn black), restoring the DC's brush,
// colours and background mode.
void Paint_PatternOverlay(HDC dc, const RECT* rect);
// The overlay pattern's brush (the shared UI brush 10016).
HBRUSH Paint_OverlayBrush();
// The crossfade and fade-zone pattern's brush (the shared dither brush
// 10001, every other pixel): in a PATCOPY its clear pixels take the text
// colour, its set pixels the background colour.
HBRUSH Paint_CrossfadeBrush();
// ANDs the hatch of the shared UI brush 10014 into the rectangle (its clear
// pixels take the text colour, its set pixels the background colour).
void TrackView_HatchRect(HDC dc, const RECT* rect);
// Fills the rectangle with the crossfade pattern in the two colours,
// restoring the DC's brush and colours; false without the brush.
bool Paint_CrossfadeFill(HDC dc, int left, int top, int right, int bottom, COLORREF ink, COLORREF paper);

struct ToolButtonImages {
  HIMAGELIST normal;
  HIMAGELIST pressed;
  HIMAGELIST disabled;
};
struct ToolButtonState {
  bool enabled, hot, pressed, checked, blended;
};
void DrawToolButton(HDC dc, const RECT* rect, int glyphX, int glyphY, int image, const ToolButtonImages& images,
                    const ToolButtonState& state);
void DrawToolButtonFace(HDC dc, const RECT* rect, const ToolButtonState& state);
void DrawToolButtonFrame(HDC dc, const RECT* rect, const ToolButtonState& state);

// A width x height rectangle centred over the reference, a third of the free
// height below its top, kept on the desktop's work area.
void PlacePopupRect(RECT* out, const RECT* reference, int width, int height);
void AnimateRectToWindow(HWND window, const wchar_t* caption, const RECT* from);
void AnimateRect_DestroyWindow();

bool Media_IsStillImage(const QZMEDIA* media);
bool Event_IsStillImage(const QZEVENT* event);
QZMEDIA* Event_GetParentMedia(const QZEVENT* event);
