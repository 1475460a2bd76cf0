// Which control-surface devices show each track: one bit per device index,
// set and cleared by the devices' drivers through the channel list and read
// by the track headers (their surface strip) and by the drivers. Kept by the
// track's id, so a track made later in a deleted one's memory shows on no
// device, and a track brought back by undo shows where it showed. Any thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>

class SurfaceAssignments {
 public:
  SurfaceAssignments() { InitializeCriticalSection(&lock_); }
  ~SurfaceAssignments() { DeleteCriticalSection(&lock_); }
  SurfaceAssignments(const SurfaceAssignments&) = delete;
  SurfaceAssignments& operator=(const SurfaceAssignments&) = delete;

  // The devices that show the track; 0 for none.
  uint32_t Of(int32_t trackId);
  // Sets or clears the device's bit; true when the bits changed. Devices
  // past the 32nd take no bit.
  bool Set(int32_t trackId, int device, bool shown);
  // The device left: its bit goes from every track and the bits of the
  // devices after it move down one place, as their indexes do.
  void RemoveDevice(int device);

 private:
  CRITICAL_SECTION lock_;
  std::map<int32_t, uint32_t> bits_;
};

// The index of the highest device whose bit is set; 0 when none is.
int SurfaceAssignments_HighestDevice(uint32_t bits);
