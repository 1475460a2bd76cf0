// Data of registered clipboard formats as bytes: read from the program that
// placed them, and put on the clipboard by the journey, as another program
// (another instance of this one) leaves them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace journey {

using ClipboardBlock = std::pair<UINT, std::vector<uint8_t>>;

// The blocks of the formats the clipboard holds, in the order asked (a
// format placed for rendering on demand is rendered by its owner); formats
// it lacks are left out.
std::vector<ClipboardBlock> ClipboardBlocks(const std::vector<UINT>& formats);

// Empties the clipboard and puts the blocks there, owned by no window of the
// program; false when the clipboard did not take them all.
bool PutClipboardBlocks(const std::vector<ClipboardBlock>& blocks);

}  // namespace journey
