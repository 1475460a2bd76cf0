#include "controlsurface/functions/menuhandlers.h"

#include "controlsurface/functions/blockchannel.h"
#include "controlsurface/host/surfacedriverapi.h"
#include "kernel/mixer/qzmixer.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/mixer/audioproperties.h"
#include "timeline/edit/busrows/buscommands.h"
#include "timeline/edit/busrows/busheader.h"
#include "timeline/edit/busrows/busrowlookup.h"
#include "timeline/edit/busrows/busmenuservice.h"
#include "timeline/headers/trackcommands.h"
#include "timeline/headers/trackheadermenus.h"
#include "timeline/headers/trackmenus.h"
#include "timeline/view/layout/trackviewpaint.h"

namespace {

// The channel pairs a bus's output menu routes: the stereo pair, or every
// pair of a 5.1 master.
constexpr uint32_t kStereoPairs = 3, kSurroundPairs = 63;

// The driver's window, when the block names a live one.
HWND DriverWindow(const ControlMenuBlock& menu) {
  // A window handle's significant bits are its low 32, also in a 64-bit program.
  HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(menu.window));
  return window && IsWindow(window) ? window : nullptr;
}

POINT ScreenPoint(const ControlMenuBlock& menu) {
  POINT at{menu.x, menu.y};
  if (HWND window = DriverWindow(menu)) ClientToScreen(window, &at);
  return at;
}

UINT Track(TrackViewContext* view, HMENU menu, POINT at) {
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTBUTTON, at.x, at.y, 0, view->window, nullptr));
  return chosen;
}

HRESULT TrackOutputMenu(TrackViewContext* view, QZPROJECT* project, QZTRACK* track, POINT at) {
  // A 5.1 master without busses leaves the track nothing to choose.
  if (Project_GetMasterBusMode(project) == kMasterModeSurround && Project_GetBusCount(project) == 0) return S_FALSE;
  HMENU outputs = TrackHeader_CreateOutputBusMenu(view, track, FALSE);
  if (!outputs) return S_FALSE;
  const UINT chosen = Track(view, outputs, at);
  DestroyMenu(outputs);
  if (chosen) TrackView_OnTrackCommand(view, view->panes[kPaneTrackList], chosen, 0, track);
  return S_OK;
}

HRESULT BusOutputMenu(TrackViewContext* view, QZPROJECT* project, MixerChannel* bus, POINT at) {
  const uint32_t pairs =
      bus->GetKind() == kMixerMaster && Project_GetMasterBusMode(project) == kMasterModeSurround ? kSurroundPairs
                                                                                               : kStereoPairs;
  HMENU outputs = TimelineBusMenus_CreateOutputMenu(project, bus, pairs);
  if (!outputs) return S_FALSE;
  const UINT chosen = Track(view, outputs, at);
  DestroyMenu(outputs);
  if (!chosen) return S_OK;
  const HRESULT hr = TimelineBusMenus_ApplyOutputChoice(project, bus, chosen, pairs);
  if (hr == S_OK) {
    Project_SetChanged(project, QZCHANGE_BUSES);
    TrackView_InvalidateAll(view, 1);
  }
  return FAILED(hr) ? hr : S_OK;
}

HRESULT BusInputMenu(TrackViewContext* view, QZPROJECT* project, MixerChannel* bus, POINT at) {
  HMENU inputs = TimelineBusMenus_CreateInputMenu(project, bus);
  if (!inputs) return S_FALSE;
  const UINT chosen = Track(view, inputs, at);
  DestroyMenu(inputs);
  if (!chosen) return S_OK;
  BusCommand_Execute(view, view->panes[kPaneTrackList], chosen, 0, bus);
  Project_SetChanged(project, QZCHANGE_BUSES);
  return S_OK;
}

// The track header's context menu; renaming is the driver's, which shows the
// name where its user looks.
HRESULT TrackContextMenu(TrackViewContext* view, QZTRACK* track, const ControlMenuBlock& menu, POINT at) {
  HMENU context = TrackMenus_Build(view, kTrackMenuHeader, track);
  if (!context) return S_FALSE;
  const UINT chosen = Track(view, context, at);
  TrackMenus_Destroy(context);
  if (chosen == CMD_TRACK_VIEW_TRACK_RENAME) {
    if (HWND driver = DriverWindow(menu))
      SendMessageW(driver, kSurfaceMsgChannelCommand, kChannelCommandRename, reinterpret_cast<LPARAM>(&menu));
  } else if (chosen) {
    TrackView_OnTrackCommand(view, view->panes[kPaneTrackList], chosen, static_cast<LPARAM>(track->flags), track);
  }
  return S_OK;
}

// What the driver's window hears for the strip's own choices.
WPARAM StripChoice(UINT command) {
  switch (command) {
    case CMD_BUS_HIDE_IN_MIXER: return kChannelCommandHide;
    case CMD_BUS_STRIP_NARROW: return kChannelCommandNarrow;
    case CMD_BUS_STRIP_STANDARD: return kChannelCommandStandard;
    case CMD_BUS_STRIP_WIDE: return kChannelCommandWide;
    default: return 0;
  }
}

// The bus row's context menu with the mixer strip's choices (hide and the
// three widths), which go to the driver's window: its console shows the strip.
HRESULT BusContextMenu(TrackViewContext* view, MixerChannel* bus, const ControlMenuBlock& menu, POINT at) {
  STrackViewBusContext* row = BusRows_ContextForBus(view, bus);
  if (!row) return S_FALSE;
  UINT left = 0;
  if (BusHeader_ShowContextMenuFor(view, row, at, kBusMenuStripWidths, &left) < 0) return S_FALSE;
  const WPARAM choice = StripChoice(left);
  if (!choice) return S_OK;
  if (HWND driver = DriverWindow(menu))
    SendMessageW(driver, kSurfaceMsgChannelCommand, choice, reinterpret_cast<LPARAM>(&menu));
  return S_OK;
}

}  // namespace

HRESULT ControlHandler_RunMenuRow(TrackViewContext* view, QZPROJECT* project, const ControlFunctionRow& row,
                                  const void* block) {
  if (!view || !view->window || !project || !block) return S_FALSE;
  const bool input = row.handler == ControlHandler::kInputMenu, output = row.handler == ControlHandler::kOutputMenu;
  if (!input && !output && row.handler != ControlHandler::kChannelMenu) return S_FALSE;
  const auto* menu = static_cast<const ControlMenuBlock*>(block);
  if ((menu->flags & kControlMenuAtPoint) != kControlMenuAtPoint) return S_FALSE;
  QZTRACK* track = ControlBlock_Track(project, block);
  MixerChannel* bus = track ? nullptr : ControlBlock_Bus(project, block);
  // The routing menus are an audio track's or a bus's; the context menu is a track's or a bus's.
  const bool routed = track ? track->type == QZTRACK_AUDIO : bus != nullptr;
  if (input || output ? !routed : !track && !bus) return S_FALSE;
  const POINT at = ScreenPoint(*menu);
  // Nothing of the program was clicked: its window comes forward so that the
  // menu takes the keys and closes when the user clicks elsewhere.
  SetForegroundWindow(GetAncestor(view->window, GA_ROOT));
  if (!input && !output) return track ? TrackContextMenu(view, track, *menu, at) : BusContextMenu(view, bus, *menu, at);
  if (track) return input ? (TrackHeader_ShowRecordInputMenu(view, track, at) == 1 ? S_FALSE : S_OK)
                          : TrackOutputMenu(view, project, track, at);
  return input ? BusInputMenu(view, project, bus, at) : BusOutputMenu(view, project, bus, at);
}
