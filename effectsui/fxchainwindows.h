// The model's requests to open the plug-in chain window of a track, a bus or
// an audio event: each makes the chain's context and opens (or retargets)
// the window on it. The last request stays readable.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZTRACK;
struct QZEVENT;
class MixerChannel;

struct FxViewRequest {
  int32_t kind;       // 1 track, 2 bus, 3 event, 0 none yet
  void* view;
  void* target;       // the track, bus or event
  RECT screen;        // empty when none was given
  int32_t size;
  int32_t argument;   // force-chooser flag
  int32_t pluginIndex;
};

HRESULT FxChainWindows_ShowTrack(void* view, QZTRACK* track, const RECT* screen, int32_t size, int32_t argument,
                                 int32_t flag1, int32_t flag2, int32_t pluginIndex);
HRESULT FxChainWindows_ShowBus(MixerChannel* bus, const RECT* screen, int32_t argument, int32_t flag1,
                               int32_t flag2, int32_t pluginIndex);
HRESULT FxChainWindows_ShowEvent(void* view, QZEVENT* event, const RECT* screen, int32_t size, int32_t argument,
                                 int32_t flag1, int32_t flag2, int32_t pluginIndex);
const FxViewRequest& FxView_LastRequest();
