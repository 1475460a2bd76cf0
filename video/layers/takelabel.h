// The take label of an event: its take name and number drawn at the bottom
// of the source frame, the name centred, the number at the right. The text is
// measured and drawn through the installed text service (kernel/dib/qzdibtext.h)
// into a DIB on our memory and copied into the engine's frame opaque; without
// the service nothing is measured and no label is drawn.
#pragma once

#include <windows.h>

#include <cstdint>

class CImageBuffer;
class CImageBufferPool;
struct EventLayerRecord;

// Where the two parts of a label go in a frame (rows counted from the top row
// shown); an empty rectangle when that part is not drawn.
struct TakeLabelPlacement {
  RECT text;
  RECT number;
};

// Measures the layer's label for a frame of the size: the box is as wide as
// the wider of the text and the number (each measured plus 2 pixels), at most
// the frame width less 14, and as high as the taller, at most the frame
// height. The text goes at x = max(7, (W' - w - 7) / 2), the number at
// x = max(0, W'), both at y = max(0, H - h - 7), where W' is the frame width
// less the number's width and 7 (less 7 alone without a number). False when
// nothing is drawn (no text and number 0, or nothing measured).
bool TakeLabel_Place(const wchar_t* text, int32_t number, int32_t frameWidth, int32_t frameHeight,
                     TakeLabelPlacement* placement, SIZE* box);

// Draws the layer's label (text white on black, number black on white,
// alpha opaque) into the frame made writable in the pixel type and gamma.
// The buffer comes back unchanged when there is nothing to draw; null only when the frame cannot be made writable.
CImageBuffer* Source_DrawTakeLabel(CImageBuffer* buffer, CImageBufferPool* pool, int32_t pixelType, double attribute,
                                   const EventLayerRecord* layer);
