// The FX automation chooser: a modal, resizable window in which the user
// picks which parameters of the audio plug-ins in a track's or bus's FX
// chain get automation envelopes. One tab per plug-in, a check list of the
// selected plug-in's parameters; a checked parameter has (or gets) an FX
// parameter envelope on the owner's envelope list. OK applies the choices in
// one undo step, renumbering the FX envelope keys from 301 in chain order;
// Cancel changes nothing.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/base/qzwindowwatcher.h"

class CQzAudioGraph;
class MixerChannel;
struct EnvelopeList;
struct QZTRACK;

// Control ids.
enum : int {
  kFxAutoIdTabs = 205,
  kFxAutoIdOk = 214,
  kFxAutoIdCancel = 213,
  kFxAutoIdStrip = 216,
  kFxAutoIdList = 217,
  kFxAutoIdInstruction = 218,
  kFxAutoIdNotSupported = 219,
  kFxAutoIdSelectAll = 220,
  kFxAutoIdSelectNone = 221,
};
constexpr int kFxAutoUndoOp = 97;

// 0 applied, 1 cancelled, negative on failure (QZ_E_NOWINDOW without a main frame).
// A null graph (a bus without plug-ins) shows no plug-in tabs.
int FxAutomationChooser_ShowForTrack(HWND parent, QZTRACK* track, EnvelopeList* list, int firstTab);
int FxAutomationChooser_ShowForBus(HWND parent, CQzAudioGraph* graph, EnvelopeList* list, int firstTab,
                                   MixerChannel* bus);

// Hears when the chooser is up (tests drive it from here); null takes the
// watcher back; returns the one it replaces.
IQzWindowWatcher<HWND>* FxAutomationChooser_InstallWatcher(IQzWindowWatcher<HWND>* watcher);
// The "do not ask again" choice of the clearing question, for the rest of the run.
void FxAutomationChooser_SetDontAsk(BOOL dontAsk);
