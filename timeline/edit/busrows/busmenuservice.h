// The mixer's routing menus in the bus rows: the output menu of a bus header's
// output button and context menu (hardware ports and the buses the bus may
// feed, per channel pair on a 5.1 master), the input port menu of an input
// bus, and a soft synth's sub-bus menu. The menus are the mixer window's,
// which lies above the timeline; the mixer side implements this and start-up
// installs it. Without one the calls make no menu (null) and apply nothing
// (S_FALSE), and the headers keep their own bus-only output menu; the bus
// header's FX button then has no menu of its own.
#pragma once

#include <windows.h>

#include <cstdint>

class MixerChannel;
struct QZPROJECT;

struct ITimelineBusMenus {
  // The output submenu of the channel with the channel pairs of the mask (3
  // stereo, 63 every pair of a 5.1 master); null when it offers nothing.
  virtual HMENU CreateOutputMenu(QZPROJECT* project, MixerChannel* channel, uint32_t mask) = 0;
  // A choice of that menu applied with an undo step: S_OK when the routing
  // changed, S_FALSE when it was so already or the id is not the menu's.
  virtual HRESULT ApplyOutputChoice(QZPROJECT* project, MixerChannel* channel, UINT command, uint32_t mask) = 0;
  // The input port menu of a bus or an input bus; null without input ports.
  virtual HMENU CreateInputMenu(QZPROJECT* project, MixerChannel* channel) = 0;
  // A soft synth's sub-bus menu (one insert or remove item per output, insert
  // all and remove all) with its title in `title`; null unless the synth
  // offers more than one output.
  virtual HMENU CreateSubBusMenu(QZPROJECT* project, MixerChannel* synth, wchar_t* title, int size) = 0;
  // The menu of the bus's effects (post-volume placement, bypass, enable and
  // delete all, the plug-in chooser) shown at the screen point and carried
  // out; `button` (the window's coordinates) anchors the chooser. The chosen
  // command, 0 for none.
  virtual UINT ShowFxMenu(QZPROJECT* project, MixerChannel* channel, HWND window, POINT screen, const RECT* button) = 0;

 protected:
  ~ITimelineBusMenus() = default;
};

// Installs the implementation (null takes it back); returns the one it replaces.
ITimelineBusMenus* TimelineBusMenus_Install(ITimelineBusMenus* menus);
// Whether one is installed.
BOOL TimelineBusMenus_Installed();
HMENU TimelineBusMenus_CreateOutputMenu(QZPROJECT* project, MixerChannel* channel, uint32_t mask);
HRESULT TimelineBusMenus_ApplyOutputChoice(QZPROJECT* project, MixerChannel* channel, UINT command, uint32_t mask);
HMENU TimelineBusMenus_CreateInputMenu(QZPROJECT* project, MixerChannel* channel);
HMENU TimelineBusMenus_CreateSubBusMenu(QZPROJECT* project, MixerChannel* synth, wchar_t* title, int size);
UINT TimelineBusMenus_ShowFxMenu(QZPROJECT* project, MixerChannel* channel, HWND window, POINT screen, const RECT* button);
