// The picture a program put on the clipboard, read as a journey pastes it.
#pragma once

#include <cstdint>
#include <vector>

namespace journey {

// The clipboard's 32-bit DIB as R, G, B bytes, top row first; false when it
// holds none.
bool ClipboardRgb(int* width, int* height, std::vector<uint8_t>* rgb);

}  // namespace journey
