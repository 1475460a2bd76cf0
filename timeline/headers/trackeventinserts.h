// Who inserts events from the track menu and the Insert commands (an empty
// event at the time selection): a seam the program's start-up installs
// (interchange/trackinserts.cpp); while none is installed the commands say
// what they wait for.
#pragma once

#include <windows.h>

struct QZTRACK;
struct TrackViewContext;

class ITrackEventInserts {
 public:
  // An empty event over the view's time selection (the project's default
  // event length when nothing is selected), as one undo step: on the track
  // when it is selected, else on every selected track (E_FAIL when none is).
  virtual HRESULT InsertEmpty(TrackViewContext* ctx, QZTRACK* track) = 0;

 protected:
  ~ITrackEventInserts() = default;
};

// Installs the inserts (null takes them back) and returns the ones replaced.
ITrackEventInserts* TrackCommands_InstallEventInserts(ITrackEventInserts* inserts);
// The installed inserts, or null.
ITrackEventInserts* TrackCommands_EventInserts();
