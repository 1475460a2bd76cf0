// The strip the transport shows playback in. The program installs the main
// timeline's (audio/ sits below the timeline): the strip is told where a run
// starts, where the play position stands at every idle update while the
// transport plays or records, and that the run stopped. Without one nothing
// on screen follows the transport. GUI thread only.
#pragma once

#include <windows.h>

#include <cstdint>

class ITransportView {
 public:
  virtual void* MainView() = 0;  // the strip playback shows in now (null: none)
  virtual void Started(void* view, int64_t position) = 0;
  virtual void Moved(void* view, int64_t position) = 0;
  virtual void Stopped(void* view) = 0;
  // The controls that follow automation (the mixer's strips in automation
  // mode, the surround panner) and the windows that follow the played
  // position read it again; at most once per automation display period
  // while the timeline plays or records.
  virtual void FollowAutomation(void* /*view*/, int64_t /*position*/) {}
  // The takes being recorded grew: the strip paints its events again.
  virtual void TakesGrew(void* /*view*/) {}
  // Everything stopped: the strip's armed tracks are disarmed and their
  // inputs routed again.
  virtual void DisarmAll(void* /*view*/) {}

 protected:
  ~ITransportView() = default;
};
// Installs the strip (null takes it back).
void TransportClient_InstallView(ITransportView* view);

// The transport's GUI parts: a run started at a position (the play context
// takes the strip as its main view), the play position at an idle update,
// the run stopped.
void TransportView_Started(int64_t position);
void TransportView_Moved(int64_t position);
// The automation display's turn, when its period has passed since the last
// one (`now` in milliseconds of the system's tick count).
void TransportView_FollowAutomation(int64_t position, uint64_t now);
void TransportView_Stopped();
// The takes being recorded received input since the last idle update.
void TransportView_TakesGrew();
// The strip's armed tracks are disarmed: when the transport stops everything
// and when a real-time render has ended.
void TransportView_DisarmAll();

// The time display the transport keeps up to date: the program installs its
// pane's refresh (null takes it back). The transport asks it at every idle
// update of a run or a listening external sync (force TRUE), at a stop, and
// when the tempo, the offset or a sync output changes (force FALSE).
class ITransportTimeDisplay {
 public:
  virtual void Refresh(BOOL force) = 0;

 protected:
  ~ITransportTimeDisplay() = default;
};
void TransportClient_InstallTimeDisplay(ITransportTimeDisplay* display);
void TransportView_RefreshTimeDisplay(BOOL force);
