#include "shell/programservices.h"

#include "effectsui/audioeventfxmodelservice.h"
#include "effectsui/fxwindowsmodelservice.h"
#include "framework/skinservice.h"
#include "framework/windowclassservice.h"
#include "motion/eventmotionmodelservice.h"
#include "motion/trackmotionmodelservice.h"
#include "plumeengine/videoeffectsmodelservice.h"
#include "render/prerenderedmodelservice.h"
#include "skins/wskynservice.h"
#include "ui/toolkitclasses.h"
#include "video/videoenginemodelservice.h"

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
  ModelServices_SetVideoEngine(VideoEngine_ModelService());
  ModelServices_SetVideoEffects(VideoEffects_ModelService());
  ModelServices_SetEventMotion(EventMotion_ModelService());
  ModelServices_SetTrackMotion(TrackMotion_ModelService());
  ModelServices_SetPrerenderedFiles(PrerenderedFiles_ModelService());
  ModelServices_SetFxWindows(FxWindows_ModelService());
  ModelServices_SetAudioEventFx(AudioEventFx_ModelService());
}

void ProgramServices_Uninstall() {
  if (!g_installed) return;
  g_installed = false;

  // Video engine, video effects, motion and rendering.
  ModelServices_SetAudioEventFx(nullptr);
  ModelServices_SetFxWindows(nullptr);
  ModelServices_SetPrerenderedFiles(nullptr);
  ModelServices_SetTrackMotion(nullptr);
  ModelServices_SetEventMotion(nullptr);
  ModelServices_SetVideoEffects(nullptr);
  ModelServices_SetVideoEngine(nullptr);

  // Timeline view, undo, jobs, preview and media pool.

  // Transport, audio engine, host mixer, MIDI and control surfaces.

  // Framework: windows and skins.
  QzSkinService_Install(nullptr);
  QzWindowClassService_Install(nullptr);
}
