// The record of what the Video Preview shows (preview/previewwindow/
// previewpicture.h) taken apart: its header, the shown pixels and the
// engine's, 0x00RRGGBB, top row first.
#pragma once

#include <cstdint>
#include <vector>

#include "preview/previewwindow/previewpicture.h"

namespace journey {

// False (and the outputs as far as read) when the record is short or its
// pixels do not fill it. With `fromScreen`, on a display the shown pixels are
// those the screen shows where the picture lies (OnADisplay, ScreenPixels).
bool SplitPreviewPicture(const std::vector<uint8_t>& data, PreviewPictureHeader* head, std::vector<uint32_t>* shown,
                         std::vector<uint32_t>* engine, bool fromScreen = false);

}  // namespace journey
