/*
 * Reads the client area of a window out of the frame's picture over and over, until one read
 * satisfies the journey's condition and equals the whole read before it.
 */
#include "shell/tests/journeys/harness/settledshot.h"

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

SettledShot ShootSettled(RunningProgram& program, HWND window, const std::function<bool(const SettledShot&)>& shown,
                         DWORD timeoutMs) {
  RECT client{};
  GetClientRect(window, &client);
  POINT corner{0, 0};
  MapWindowPoints(window, program.Frame(), &corner, 1);
  const RECT part{corner.x, corner.y, corner.x + client.right, corner.y + client.bottom};
  SettledShot shot{client.right, client.bottom, {}};
  std::vector<uint32_t> before;
  program.WaitUntil([&] {
    shot.pixels = program.AskFramePart(part);
    if (shot.pixels.empty() || shot.pixels.size() != static_cast<size_t>(shot.width) * shot.height) return false;
    // At the first whole read `before` is still empty, so even a picture that is right at once
    // needs a second read to settle.
    const bool settled = shown(shot) && shot.pixels == before;
    before = shot.pixels;
    return settled;
  }, timeoutMs);
  return shot;
}

}  // namespace journey
