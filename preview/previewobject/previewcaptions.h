// Closed captions over the preview: the caption screen (15 rows of 32 cells
// with colours, style and opacity, kept by the caption library's CEA-608
// screen decoder) drawn onto a frame in a fixed-pitch font, the 32 x 15 cells
// filling the central 80 % of the picture.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "captions/screen/cc608screen.h"

// The screen the overlay draws: the library's CEA-608 screen decoder, kept
// whole (its displayed memory is what shows).
using CaptionScreen = CCLib::CC608Screen;

// The caption area of a frame: cell size and the top-left corner of cell (0, 0).
struct CaptionGeometry {
  int32_t cellWidth, cellHeight, left, top;
};
CaptionGeometry Caption_Geometry(int32_t frameWidth, int32_t frameHeight);

// Draws the screen onto a 32-bit frame (rows bottom-up when `bottomUp`).
HRESULT Caption_DrawScreen(const CaptionScreen& screen, uint8_t* pixels, int32_t width, int32_t height,
                           int32_t stride, bool bottomUp);

// Markup for the overlay from a caption marker's text: markup as it is, plain text as pop-on markup.
std::wstring Caption_MarkupOf(const wchar_t* text);
// Encodes markup for a channel and feeds it to `decoder`, whose screen lands
// in `screen`; false when it encodes to nothing or the decoder refuses it.
bool Caption_DecodeText(CCLib::CC608Screen* decoder, const wchar_t* markup, int32_t channel, double frameRate,
                        CaptionScreen* screen);
