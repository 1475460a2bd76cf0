/*
 * Keeps one 32-bit device mask per track id behind a single lock, and drops a track's entry once
 * its mask is zero, so a missing entry reads as no devices.
 */
#include "controlsurface/channels/surfaceassignments.h"

#include <iterator>

namespace {
constexpr int kDeviceBits = 32;
}  // namespace

uint32_t SurfaceAssignments::Of(int32_t trackId) {
  EnterCriticalSection(&lock_);
  const auto found = bits_.find(trackId);
  const uint32_t bits = found == bits_.end() ? 0 : found->second;
  LeaveCriticalSection(&lock_);
  return bits;
}

bool SurfaceAssignments::Set(int32_t trackId, int device, bool shown) {
  if (device < 0 || device >= kDeviceBits) return false;
  const uint32_t bit = 1u << device;
  EnterCriticalSection(&lock_);
  uint32_t& bits = bits_[trackId];
  const uint32_t before = bits;
  bits = shown ? bits | bit : bits & ~bit;
  // The erase ends the life of the reference, so the result below is worked out from the copy in
  // before.
  if (!bits) bits_.erase(trackId);
  LeaveCriticalSection(&lock_);
  return (shown ? before | bit : before & ~bit) != before;
}

void SurfaceAssignments::RemoveDevice(int device) {
  if (device < 0 || device >= kDeviceBits) return;
  const uint32_t below = (1u << device) - 1;
  EnterCriticalSection(&lock_);
  for (auto at = bits_.begin(); at != bits_.end();) {
    // When device 1 leaves, binary mask 1101 keeps bit 0 and moves bits 2 and 3 down, giving 111.
    // Device 31 is split off because shifting a 32-bit value by 32 is undefined.
    const uint32_t above = device + 1 < kDeviceBits ? at->second >> (device + 1) << device : 0;
    at->second = (at->second & below) | above;
    at = at->second ? std::next(at) : bits_.erase(at);
  }
  LeaveCriticalSection(&lock_);
}

// Masks 0 and 1 both give 0, so a caller that cares must test for an empty mask itself.
int SurfaceAssignments_HighestDevice(uint32_t bits) {
  int highest = 0;
  for (int i = 0; i < kDeviceBits; ++i)
    if (bits & (1u << i)) highest = i;
  return highest;
}
