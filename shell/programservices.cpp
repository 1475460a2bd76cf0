#include "shell/programservices.h"

#include "audio/audioenginemodelservice.h"
#include "audio/hostmixermodelservice.h"
#include "audio/mixerwindowmodelservice.h"
#include "audio/recordinputsmodelservice.h"
#include "audio/transportmodelservice.h"
#include "controlsurface/controlsurfacemodelservice.h"
#include "midi/mididevicesmodelservice.h"
#include "midi/midithrumodelservice.h"

namespace {
bool g_installed = false;
}  // namespace

void ProgramServices_Install() {
  if (g_installed) return;
  g_installed = true;

  // Framework: windows and skins.

  // Transport, audio engine, host mixer, MIDI and control surfaces.
  ModelServices_SetTransport(TransportClient_ModelService());
  ModelServices_SetAudioEngine(AudioEngine_ModelService());
  ModelServices_SetRecordInputs(RecordInputs_ModelService());
  ModelServices_SetHostMixer(HostMixer_ModelService());
  ModelServices_SetMixerWindow(MixerWindow_ModelService());
  ModelServices_SetMidiThru(MIDIThru_ModelService());
  ModelServices_SetMidiDevices(MIDIDeviceManager_ModelService());
  ModelServices_SetControlSurfaceFeed(ControlSurface_ModelService());

  // Timeline view, undo, jobs, preview and media pool.

  // Video engine, video effects, motion and rendering.
}

void ProgramServices_Uninstall() {
  if (!g_installed) return;
  g_installed = false;

  // Video engine, video effects, motion and rendering.

  // Timeline view, undo, jobs, preview and media pool.

  // Transport, audio engine, host mixer, MIDI and control surfaces.
  ModelServices_SetControlSurfaceFeed(nullptr);
  ModelServices_SetMidiDevices(nullptr);
  ModelServices_SetMidiThru(nullptr);
  ModelServices_SetMixerWindow(nullptr);
  ModelServices_SetHostMixer(nullptr);
  ModelServices_SetRecordInputs(nullptr);
  ModelServices_SetAudioEngine(nullptr);
  ModelServices_SetTransport(nullptr);

  // Framework: windows and skins.
}
