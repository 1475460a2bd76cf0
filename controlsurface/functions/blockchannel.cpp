/*
 * Resolves the handle at the start of an argument block by comparing it with the handle of each
 * track or bus in turn; the first match wins.
 */
#include "controlsurface/functions/blockchannel.h"

#include <cstdint>
#include <cstring>

#include "controlsurface/channels/channellist.h"
#include "model/core/projectaccessors.h"
#include "model/mixer/audioproperties.h"

namespace {

// Copies the bytes because the block is untyped; it must hold at least four. A null block reads as
// 0, which both searches reject as naming nothing.
uint32_t HandleOf(const void* block) {
  uint32_t handle = 0;
  if (block) memcpy(&handle, block, sizeof handle);
  return handle;
}

}  // namespace

QZTRACK* ControlBlock_Track(QZPROJECT* project, const void* block) {
  const uint32_t handle = HandleOf(block);
  if (!project || !handle) return nullptr;
  for (int i = 0, n = Project_GetTrackCount(project); i < n; ++i)
    if (QZTRACK* track = Project_GetTrackAt(project, i); track && ChannelList_HandleOf(track) == handle) return track;
  return nullptr;
}

MixerChannel* ControlBlock_Bus(QZPROJECT* project, const void* block) {
  const uint32_t handle = HandleOf(block);
  if (!project || !handle) return nullptr;
  // The master is fetched by its own accessor and tried before the bus list.
  if (MixerChannel* master = Project_GetMasterBus(project); master && ChannelList_HandleOf(master) == handle)
    return master;
  for (int32_t i = 0, n = Project_GetBusListCount(project); i < n; ++i)
    if (MixerChannel* bus = Project_GetBusByListIndex(project, i); bus && ChannelList_HandleOf(bus) == handle)
      return bus;
  return nullptr;
}
