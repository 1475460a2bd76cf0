// The Video Preview's record of what it shows, read as the picture of the
// cursor's frame once the preview has drawn the engine's picture of it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"

namespace journey {

// The shown pixels (0x00RRGGBB, top row first) and their size when the
// record shows the cursor's frame as the engine made it, pixel for pixel;
// false while it does not, with `state` saying what the record holds.
inline bool PreviewShowsCursorFrame(const std::vector<uint8_t>& record, int* width, int* height,
                                    std::vector<uint32_t>* pixels, std::string* state) {
  PreviewPictureHeader head{};
  std::vector<uint32_t> shown, engine;
  *state = "a record of " + std::to_string(record.size()) + " bytes";
  if (!SplitPreviewPicture(record, &head, &shown, &engine)) return false;
  *state = std::to_string(head.width) + "x" + std::to_string(head.height) + ", engine result " +
           std::to_string(head.engineResult) + ", shown position " + std::to_string(head.shownPosition) +
           ", cursor " + std::to_string(head.cursor);
  if (head.engineResult != S_OK || head.shownPosition != head.cursor) return false;
  size_t differing = 0;
  for (size_t i = 0; i < shown.size(); ++i) differing += shown[i] != engine[i];
  *state += ", " + std::to_string(differing) + " pixels differ from the engine's";
  if (differing) return false;  // not yet drawn
  *width = head.width, *height = head.height, *pixels = std::move(shown);
  return true;
}

// The same pixels alone: empty while the record does not show the cursor's
// frame as the engine made it.
inline std::vector<uint32_t> CursorFramePixels(const std::vector<uint8_t>& record, int* width, int* height) {
  std::vector<uint32_t> pixels;
  std::string state;
  if (!PreviewShowsCursorFrame(record, width, height, &pixels, &state)) return {};
  return pixels;
}

// The same as cells (CellsOfPicture): empty while the record does not show
// the cursor's frame as the engine made it.
inline PictureCells CursorFrameCells(const std::vector<uint8_t>& record) {
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels = CursorFramePixels(record, &width, &height);
  return pixels.empty() ? PictureCells{} : CellsOfPicture(pixels, width, height);
}

// The cursor's frame as the preview first shows it, kept to tell later
// pictures by: the same frame again, or one inverted against it.
struct CursorFrameWatch {
  std::vector<uint32_t> kept;
  PictureCells keptCells;
  // Waits until the preview shows the cursor's frame, and keeps it.
  bool Keep(RunningProgram& program) {
    int width = 0, height = 0;
    if (!program.WaitUntil([&] { return !(kept = CursorFramePixels(program.AskPreviewPicture(), &width, &height)).empty(); }))
      return false;
    keptCells = CellsOfPicture(kept, width, height);
    return true;
  }
  // Waits until the preview shows the kept frame pixel for pixel (`inverted`
  // false) or one whose cells lie below `invertedBelowDb` from its cells.
  bool Shows(RunningProgram& program, bool inverted, double invertedBelowDb) const {
    return program.WaitUntil([&] {
      int w = 0, h = 0;
      const std::vector<uint32_t> now = CursorFramePixels(program.AskPreviewPicture(), &w, &h);
      if (now.empty()) return false;
      return inverted ? CellsPsnr(CellsOfPicture(now, w, h), keptCells) < invertedBelowDb : now == kept;
    });
  }
};

}  // namespace journey
