// The strip the transport shows playback in. The program installs the main
// timeline's (audio/ sits below the timeline): the strip is told where a run
// starts, where the play position stands at every idle update while the
// transport plays or records, and that the run stopped. Without one nothing
// on screen follows the transport. GUI thread only.
#pragma once

#include <cstdint>

struct TransportView {
  void* (*mainView)();  // the strip playback shows in now (null: none)
  void (*started)(void* view, int64_t position);
  void (*moved)(void* view, int64_t position);
  void (*stopped)(void* view);
};
// Installs the strip's functions (copied; null takes them back).
void TransportClient_SetView(const TransportView* view);

// The transport's GUI parts: a run started at a position (the play context
// takes the strip as its main view), the play position at an idle update,
// the run stopped.
void TransportView_Started(int64_t position);
void TransportView_Moved(int64_t position);
void TransportView_Stopped();
