/*
 * Finds the surround panner and its pan area by window class; a null panner passes through, so the
 * two calls can be chained.
 */
#include "shell/tests/journeys/harness/surroundpannerwindow.h"

#include "audio/mixer/surroundpanner.h"
#include "kernel/ui/qzpan.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"

namespace journey {

HWND ShownSurroundPanner(const RunningProgram& program) {
  return FindShownProgramWindow(program, kSurroundPannerClass);
}

HWND SurroundPannerPanArea(HWND panner) { return panner ? FindShownDescendant(panner, kPanClassName) : nullptr; }

}  // namespace journey
