#include "controlsurface/functions/menuhandlers.h"

#include "controlsurface/functions/blockchannel.h"
#include "controlsurface/host/surfacedriverapi.h"
#include "model/core/track.h"
#include "timeline/headers/trackcommands.h"
#include "timeline/headers/trackheadermenus.h"

HRESULT ControlHandler_RunMenuRow(TrackViewContext* view, QZPROJECT* project, const ControlFunctionRow& row,
                                  const void* block) {
  if (row.handler != ControlHandler::kOutputMenu || !view || !view->window || !project || !block) return S_FALSE;
  const auto* menu = static_cast<const ControlMenuBlock*>(block);
  if ((menu->flags & kControlMenuAtPoint) != kControlMenuAtPoint) return S_FALSE;
  QZTRACK* track = ControlBlock_Track(project, block);
  if (!track || track->type != QZTRACK_AUDIO) return S_FALSE;
  POINT at{menu->x, menu->y};
  // A window handle's significant bits are its low 32, also in a 64-bit program.
  if (HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(menu->window)); window && IsWindow(window))
    ClientToScreen(window, &at);
  // Nothing of the program was clicked: its window comes forward so that the
  // menu takes the keys and closes when the user clicks elsewhere.
  SetForegroundWindow(GetAncestor(view->window, GA_ROOT));
  HMENU outputs = TrackHeader_CreateOutputBusMenu(view, track, FALSE);
  if (!outputs) return S_FALSE;
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(outputs, TPM_RETURNCMD | TPM_LEFTBUTTON, at.x, at.y, 0, view->window, nullptr));
  DestroyMenu(outputs);
  if (chosen) TrackView_OnTrackCommand(view, view->panes[kPaneTrackList], chosen, 0, track);
  return S_OK;
}
