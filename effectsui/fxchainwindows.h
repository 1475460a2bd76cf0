// Stand-in until the plug-in chain windows of tracks and buses are built: a
// request to open one is only remembered, and the last one stays readable.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZTRACK;
class MixerChannel;

struct FxViewRequest {
  int32_t kind;       // 1 track, 2 bus, 0 none yet
  void* view;
  void* target;       // the track or bus
  RECT screen;        // empty when none was given
  int32_t size;
  int32_t argument;   // modifier or chooser flag of a track; the plug-in to focus (-1 none)
  int32_t pluginIndex;
};

HRESULT FxChainWindows_ShowTrack(void* view, QZTRACK* track, const RECT* screen, int32_t size, int32_t argument,
                                 int32_t flag1, int32_t flag2, int32_t pluginIndex);
HRESULT FxChainWindows_ShowBus(MixerChannel* bus, const RECT* screen, int32_t argument, int32_t flag1,
                               int32_t flag2, int32_t pluginIndex);
const FxViewRequest& FxView_LastRequest();
