/*
 * Builds and runs the popup menu for an audio event's effect chain. AudioEvent_FxMenu shows the
 * menu and passes the chosen id to AudioEvent_RunFxMenuCommand, which can also be called without a
 * menu. The commands that edit the chain record the event inside an undo step before touching it,
 * then report the change to the project; the chooser command just opens the chain window's view.
 */
#include "effectsui/chainwindow/eventfxmenu.h"

#include "effectsui/chains/audioeventfx.h"
#include "effectsui/chainwindow/fxviewundo.h"
#include "effectsui/chains/fxviewcontext.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/services/audioengine.h"
#include "model/services/fxwindows.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"

namespace {
constexpr uint32_t kEventFxMenuChangeEventChains = 0x800000;
}  // namespace

HMENU AudioEvent_BuildFxMenu(const QZEVENT* event) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  // A null event counts as an empty chain. The chooser item isn't greyed, so a first plug-in can
  // still be added.
  const UINT chain = event && AudioEvent_PlugInCount(&event->audio) > 0 ? MF_ENABLED : MF_GRAYED;
  AppendMenuW(menu, MF_STRING | chain, kCmdEventFxBypassAll, kEventFxMenuBypassAllText);
  AppendMenuW(menu, MF_STRING | chain, kCmdEventFxEnableAll, kEventFxMenuEnableAllText);
  AppendMenuW(menu, MF_STRING | chain, kCmdEventFxRemoveAll, kEventFxMenuRemoveAllText);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kCmdEventFxChooser, kEventFxMenuChooserText);
  return menu;
}

HRESULT AudioEvent_RunFxMenuCommand(HWND, QZEVENT* event, UINT command) {
  // The track is required because both the project and the audio hold are reached through it.
  if (!event || !event->track) return E_POINTER;
  QZPROJECT* project = event->track->project;
  switch (command) {
    case kCmdEventFxChooser:
      return FxView_ShowEventFx(nullptr, event, nullptr, 0, 1, 1, 0, -1);
    case kCmdEventFxBypassAll:
    case kCmdEventFxEnableAll: {
      // Every plug-in of the chain changes: one step records the event before.
      FxView_CommitChainUndo();
      const bool bypass = command == kCmdEventFxBypassAll;
      UndoBegin(project, kUndoOpEventFxBypass, bypass ? L"Bypass All Event FX" : L"Enable All Event FX");
      UndoRecordEvent(project, event, kUndoKindEvent, 0);
      // The project is marked modified only if the call reports a positive count.
      if (AudioEvent_SetAllBypassed(&event->audio, bypass ? TRUE : FALSE) > 0) UndoMarkModified(project);
      UndoEnd(project, FALSE);
      FxView_SnapshotChainForUndo();
      break;
    }
    case kCmdEventFxRemoveAll:
      // Audio is held around the whole removal; each hold with 1 needs its matching 0 below, so
      // don't return in between.
      AudioEngine_HoldTrack(event->track, 1);
      FxView_CommitChainUndo();
      UndoBegin(project, kUndoOpEventFxRemoveAll, L"Remove All Event FX");
      UndoRecordEvent(project, event, kUndoKindEvent, 0);
      AudioEvent_ClearFx(&event->audio);
      UndoMarkModified(project);
      UndoEnd(project, FALSE);
      AudioEngine_HoldTrack(event->track, 0);
      break;
    default:
      // An unknown command leaves before the change notice below.
      return S_FALSE;
  }
  Project_SetChanged(project, kEventFxMenuChangeEventChains);
  return S_OK;
}

HRESULT AudioEvent_FxMenu(HWND owner, POINT screen, QZEVENT* event) {
  if (!event) return E_POINTER;
  HMENU menu = AudioEvent_BuildFxMenu(event);
  if (!menu) return E_OUTOFMEMORY;
  // TPM_RETURNCMD makes the call return the chosen id instead of posting WM_COMMAND; zero means
  // the menu was dismissed.
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, screen.x, screen.y, 0, owner, nullptr));
  DestroyMenu(menu);
  return chosen ? AudioEvent_RunFxMenuCommand(owner, event, chosen) : S_FALSE;
}
