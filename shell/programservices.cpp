#include "shell/programservices.h"

#include "framework/skinservice.h"
#include "framework/windowclassservice.h"
#include "skins/wskynservice.h"
#include "ui/toolkitclasses.h"

namespace {
bool g_installed = false;
}  // namespace

void ProgramServices_Install() {
  if (g_installed) return;
  g_installed = true;

  // Framework: windows and skins.
  QzWindowClassService_Install(Toolkit_WindowClassService());
  QzSkinService_Install(WSkyn_SkinService());

  // Transport, audio engine, host mixer, MIDI and control surfaces.

  // Timeline view, undo, jobs, preview and media pool.

  // Video engine, video effects, motion and rendering.
}

void ProgramServices_Uninstall() {
  if (!g_installed) return;
  g_installed = false;

  // Video engine, video effects, motion and rendering.

  // Timeline view, undo, jobs, preview and media pool.

  // Transport, audio engine, host mixer, MIDI and control surfaces.

  // Framework: windows and skins.
  QzSkinService_Install(nullptr);
  QzWindowClassService_Install(nullptr);
}
