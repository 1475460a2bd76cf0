// The application's skin manager as the toolkit's look for a benchmark's
// run, so a bench can time painting through the skin engine against the
// windows' own painting.
#pragma once

#include <windows.h>

#include "skins/frameworkskinmanager.h"
#include "skins/wskynlook.h"

namespace benchskin {

struct ProgramSkin {
  explicit ProgramSkin(bool on) {
    if (!on) return;
    WSKYN_START start{};
    start.instance = GetModuleHandleW(nullptr);
    start.themed = TRUE;
    if (SUCCEEDED(manager.Init(&start))) WSkyn_SkinLook()->SetManager(&manager);
  }
  ~ProgramSkin() {
    WSkyn_SkinLook()->SetManager(nullptr);
    manager.Cleanup();
  }
  ProgramSkin(const ProgramSkin&) = delete;
  ProgramSkin& operator=(const ProgramSkin&) = delete;
  CQzWSkynManagerFramework manager;
};

}  // namespace benchskin
