// Installs the GDI text service (kernel/ui/qzdibtextgdi.h) for the object's
// life, as start-up does for the program: for tests that measure or draw text
// in the engine.
#pragma once

#include "kernel/ui/qzdibtextgdi.h"

class ScopedGdiText {
 public:
  ScopedGdiText() : previous_(QzDibText_Install(QzDibText_Gdi())) {}
  ~ScopedGdiText() { QzDibText_Install(previous_); }
  ScopedGdiText(const ScopedGdiText&) = delete;
  ScopedGdiText& operator=(const ScopedGdiText&) = delete;

 private:
  IQzDibText* previous_;
};
