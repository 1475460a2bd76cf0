// The meter display the transport's idle update drives while it plays: the
// program installs what draws the track views' meters (null takes it back);
// without one the update draws nothing.
#pragma once

#include <windows.h>

#include <cstdint>

// Draws the meters at a transport time (100-ns units); `clear` shows no signal.
class ITransportMeters {
 public:
  virtual void Update(int64_t time, BOOL clear) = 0;

 protected:
  ~ITransportMeters() = default;
};
void TransportClient_InstallMeters(ITransportMeters* meters);
void TransportClient_UpdateMeters(int64_t time, BOOL clear);
