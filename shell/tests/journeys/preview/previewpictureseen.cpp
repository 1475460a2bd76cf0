#include "shell/tests/journeys/preview/previewpictureseen.h"

#include <algorithm>
#include <cstring>

#include "shell/tests/journeys/harness/screenpixels.h"

namespace journey {

bool SplitPreviewPicture(const std::vector<uint8_t>& data, PreviewPictureHeader* head, std::vector<uint32_t>* shown,
                         std::vector<uint32_t>* engine, bool fromScreen) {
  if (data.size() < sizeof(PreviewPictureHeader)) return false;
  std::memcpy(head, data.data(), sizeof(*head));
  const size_t pixels = size_t(std::max(head->width, 0)) * size_t(std::max(head->height, 0));
  if (pixels == 0 || data.size() != sizeof(*head) + 2 * pixels * sizeof(uint32_t)) return false;
  shown->resize(pixels);
  engine->resize(pixels);
  std::memcpy(shown->data(), data.data() + sizeof(*head), pixels * sizeof(uint32_t));
  std::memcpy(engine->data(), data.data() + sizeof(*head) + pixels * sizeof(uint32_t), pixels * sizeof(uint32_t));
  if (fromScreen && OnADisplay()) {
    *shown = ScreenPixels(head->screenLeft, head->screenTop, head->width, head->height);
    if (shown->size() != pixels) return false;
  }
  return true;
}

}  // namespace journey
