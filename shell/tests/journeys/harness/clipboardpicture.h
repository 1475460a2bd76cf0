// Pictures on the clipboard: the one a program put there, read as a journey
// pastes it, and one a journey puts there as a paint program copies one.
#pragma once

#include <cstdint>
#include <vector>

namespace journey {

// The clipboard's 32-bit DIB as R, G, B bytes, top row first; false when it
// holds none.
bool ClipboardRgb(int* width, int* height, std::vector<uint8_t>* rgb);

// Puts a small 24-bit DIB all of the colour (0x00RRGGBB) on the clipboard;
// false when the clipboard did not take it.
bool CopyPictureOfColour(uint32_t rgb);

}  // namespace journey
