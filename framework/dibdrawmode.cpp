/*
 * Setter and getter share one atomic value; a null pointer leaves the mode as it was.
 */
#include "framework/dibdrawmode.h"

#include <atomic>

namespace {
std::atomic<int32_t> g_drawMode{QZDIBDRAW_AUTO};
}

void Dib_SetDrawMode(const int32_t* mode) {
  if (mode) g_drawMode.store(*mode, std::memory_order_relaxed);
}

int32_t Dib_GetDrawMode() { return g_drawMode.load(std::memory_order_relaxed); }
