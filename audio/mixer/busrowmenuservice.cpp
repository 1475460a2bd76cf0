/*
 * Hands the timeline's bus menu interface on to the mixer's own menu functions, so a bus row and a
 * mixer strip get the same items and ids. Arguments pass through unchanged.
 */
#include "audio/mixer/busrowmenuservice.h"

#include "audio/mixer/busmenus.h"
#include "audio/mixer/inputmenus.h"
#include "audio/mixer/outputrouting.h"

namespace {

class MixerMenus final : public ITimelineBusMenus {
 public:
  HMENU CreateOutputMenu(QZPROJECT* project, MixerChannel* channel, uint32_t mask) override {
    return ChannelOutputMenu_Create(project, channel, mask);
  }
  HRESULT ApplyOutputChoice(QZPROJECT* project, MixerChannel* channel, UINT command, uint32_t mask) override {
    return ChannelOutputMenu_Apply(project, channel, command, mask);
  }
  HMENU CreateInputMenu(QZPROJECT* project, MixerChannel* channel) override {
    return BusInputMenu_CreatePopup(project, channel);
  }
  HMENU CreateSubBusMenu(QZPROJECT* project, MixerChannel* synth, wchar_t* title, int size) override {
    // TRUE asks for the title text as well, written into the caller's buffer.
    return SoftSynthSubBusMenu_Create(project, synth, title, size, TRUE);
  }
  UINT ShowFxMenu(QZPROJECT* project, MixerChannel* channel, HWND window, POINT screen, const RECT* button) override {
    return Bus_ShowFxMenu(project, channel, window, screen, button);
  }
};

// The class has no fields, so one static instance serves every caller; nobody may delete it.
MixerMenus g_service;

}  // namespace

ITimelineBusMenus* MixerMenus_TimelineService() { return &g_service; }
