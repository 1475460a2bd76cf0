// The Sync commands of the frame: chasing MIDI time code (external sync),
// generating MIDI time code or MIDI clock, and the MIDI metronome's clicks,
// handed to the transport client.
// Their answer of 1 (not now) is no failure, so no box follows it; a
// generator that cannot start for want of its port (QZ_S_SYNC_UNAVAILABLE)
// leaves its generator off and says why in the box that answer brings and
// in the status bar.
#include <mmsystem.h>

#include <string>

#include "audio/transportsync.h"
#include "framework/appprefs.h"
#include "shell/dispatch/commandhandlers.h"
#include "shell/jobs/statusbar.h"

namespace {

constexpr int32_t kMetronome = 0;  // beside the generators' kinds

// Why the generator of the kind (or the metronome) is off: no MIDI output
// device at all, no port chosen in the preferences, or no device of the
// chosen name.
std::wstring WhyOff(int32_t kind) {
  const std::wstring what = kind == kMidiSyncTimeCode ? L"MIDI timecode"
                            : kind == kMidiSyncClock  ? L"MIDI clock"
                                                      : L"The MIDI metronome";
  const wchar_t* name = kind == kMidiSyncTimeCode ? g_appPrefs.midiSync.timeCodePortName
                        : kind == kMidiSyncClock  ? g_appPrefs.midiSync.clockPortName
                                                  : g_appPrefs.midiMetronome.portName;
  if (!*name && midiOutGetNumDevs() == 0) return what + L" is off: this computer has no MIDI output device.";
  if (!*name) return what + L" is off: no MIDI output port is chosen for it in the preferences.";
  return what + L" is off: the MIDI output port \"" + name + L"\" is missing.";
}

HRESULT Generate(CommandCall* call, int32_t kind, HRESULT hr) {
  if (hr != QZ_S_SYNC_UNAVAILABLE) return hr;
  static std::wstring why;  // lives until the box that shows it is closed
  why = WhyOff(kind);
  call->extraText = why.c_str();
  StatusBar_SetText(why.c_str());
  return hr;
}

}  // namespace

HRESULT SyncCommand_ListenToMtc(CommandCall* call) {
  call->errorContext = CMDERR_SYNC_CHASE_MTC;
  return TransportClient_ToggleExternalSync();
}

HRESULT SyncCommand_GenerateMtc(CommandCall* call) {
  call->errorContext = CMDERR_SYNC_GENERATE_MTC;
  return Generate(call, kMidiSyncTimeCode, TransportClient_ToggleMTCOutput());
}

HRESULT SyncCommand_GenerateMidiClock(CommandCall* call) {
  call->errorContext = CMDERR_SYNC_GENERATE_MIDI_CLOCK;
  return Generate(call, kMidiSyncClock, TransportClient_ToggleMIDIClockOutput());
}

HRESULT SyncCommand_MidiMetronome(CommandCall* call) {
  call->errorContext = CMDERR_MIDI_METRONOME;
  return Generate(call, kMetronome, TransportClient_ToggleMidiMetronome());
}
