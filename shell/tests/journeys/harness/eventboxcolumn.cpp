/*
 * Asks the strip for its first event's box, picks one column inside the visible part and reads
 * those pixels through the frame.
 */
#include "shell/tests/journeys/harness/eventboxcolumn.h"

#include <algorithm>

#include "timeline/edit/fadedrag.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {

std::vector<uint32_t> EventBoxColumn(RunningProgram& program, HWND strip, LONG part, RECT* box) {
  *box = RECT{kEventBoxItemBase, 0, 0, 0};
  if (!program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, box)) {
    *box = RECT{};
    return {};
  }
  if (box->bottom <= box->top || part <= 0) return {};
  RECT client{};
  GetClientRect(strip, &client);
  // A box from -50 to 300 on a strip 200 wide counts as 0 to 200, so part 4 gives x = 50.
  const LONG left = std::max(box->left, client.left);
  const LONG x = left + (std::min(box->right, client.right) - left) / part;
  RECT column{x, box->top, x + 1, box->bottom};
  MapWindowPoints(strip, program.Frame(), reinterpret_cast<POINT*>(&column), 2);
  return program.AskFramePart(column);
}

}  // namespace journey
