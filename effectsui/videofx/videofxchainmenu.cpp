/*
 * Builds and tracks the popup menu for a chain of video plug-ins and runs the chosen command. Show
 * checks the target, tracks the menu from Build and passes the choice to Run; Build and Run can
 * also be called directly, as each resolves the target again through OwnerOf. For the commands
 * that change the chain, Run makes the video FX window let go of it first if it is showing it, and
 * afterwards opens the window again or closes it.
 */
#include "effectsui/videofx/videofxchainmenu.h"

#include "effectsui/chains/fxviewcontext.h"
#include "effectsui/chainwindow/eventfxmenu.h"
#include "effectsui/videofx/videofxowner.h"
#include "effectsui/videofx/videofxwindow.h"
#include "framework/appprefs.h"
#include "model/core/project.h"
#include "model/core/videoeffectchain.h"
#include "model/services/undorecorder.h"

namespace {

constexpr uint32_t kChangeVideoChains = 0x800008;  // the chain changed, the views redraw

// The owner the target names, bound as the window binds it; FALSE for kinds
// this menu has no chain command for (single-plug-in owners and generators).
BOOL OwnerOf(const VideoFxTarget* target, VideoFxOwner* owner) {
  if (!target || !target->owner || !VideoFxOwner_IsSupported(target->kind) ||
      VideoFxOwner_IsSinglePlugin(target->kind))
    return FALSE;
  *owner = VideoFxOwner{target->kind, target->owner};
  if (target->kind == kVideoFxOwnerMedia)
    return VideoFxOwner_BindMedia(owner, App_CurrentProject, static_cast<QZMEDIA*>(target->owner));
  return TRUE;
}

bool Shows(const VideoFxOwner& owner) {
  VideoFxViewState state{};
  // Both kind and owner must match; a window showing another owner is left alone.
  return VideoFxView_GetState(&state) && state.kind == owner.kind && state.owner == owner.owner;
}

}  // namespace

HMENU VideoFxChainMenu_Build(const VideoFxTarget* target) {
  VideoFxOwner owner;
  const CVideoEffectChain* chain = OwnerOf(target, &owner) ? VideoFxOwner_GetChain(owner) : nullptr;
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  // A target that OwnerOf refuses has no chain here, so it still gets a menu, with the three chain
  // commands greyed.
  const UINT any = chain && chain->Count() > 0 ? MF_ENABLED : MF_GRAYED;
  AppendMenuW(menu, MF_STRING | any, kCmdEventFxBypassAll, kEventFxMenuBypassAllText);
  AppendMenuW(menu, MF_STRING | any, kCmdEventFxEnableAll, kEventFxMenuEnableAllText);
  AppendMenuW(menu, MF_STRING | any, kCmdEventFxRemoveAll, kEventFxMenuRemoveAllText);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kCmdEventFxChooser, kEventFxMenuChooserText);
  return menu;
}

HRESULT VideoFxChainMenu_Run(const VideoFxTarget* target, UINT command) {
  VideoFxOwner owner;
  if (!OwnerOf(target, &owner)) return E_INVALIDARG;
  // Handled before the test for an empty chain, because the chooser is also offered when there are
  // no plug-ins yet.
  if (command == kCmdEventFxChooser) return VideoFxView_Open(target, 0, TRUE);
  if (command != kCmdEventFxBypassAll && command != kCmdEventFxEnableAll && command != kCmdEventFxRemoveAll)
    return S_FALSE;
  CVideoEffectChain* chain = VideoFxOwner_GetChain(owner);
  QZPROJECT* project = VideoFxOwner_Project(owner);
  // An empty chain ends here, before the window is disturbed or an undo step begins.
  if (!chain || chain->Count() == 0 || !project) return S_FALSE;
  // The window lets go of the chain first: its page may hold plug-ins that go.
  const bool shown = Shows(owner);
  if (shown) VideoFxView_LetGo(owner.owner);
  HRESULT hr = UndoBegin(project, kVfxUndoChain, nullptr);
  // The owner is recorded before the chain is touched; if that fails, the chain stays as it was.
  if (SUCCEEDED(hr)) hr = VideoFxOwner_RecordUndo(owner);
  if (SUCCEEDED(hr)) {
    if (command == kCmdEventFxRemoveAll) chain->RemoveAll();
    else chain->SetBypassAll(command == kCmdEventFxBypassAll ? TRUE : FALSE);
    UndoMarkModified(project);
  }
  UndoEnd(project, FAILED(hr));
  if (SUCCEEDED(hr)) {
    VideoFxOwner_AfterEdit(owner);
    // Only removal alters which plug-ins the chain holds; bypassing and enabling need just the
    // general follow-up.
    if (command == kCmdEventFxRemoveAll) VideoFxOwner_AfterChainChange(owner);
    Project_SetChanged(project, kChangeVideoChains);
  }
  // Runs after a failure too, so the window that let go is not left without its chain. It goes by
  // the chain's present count: after a successful removal that is 0 and the window closes.
  if (shown) {
    if (chain->Count() > 0) {
      const VideoFxTarget again{owner.kind, owner.owner, -1};
      VideoFxView_Open(&again, 0, FALSE);
    } else {
      VideoFxView_Close();  // nothing left to show
    }
  }
  return hr;
}

HRESULT VideoFxChainMenu_Show(HWND owner, POINT screen, const VideoFxTarget* target) {
  VideoFxOwner bound;
  if (!OwnerOf(target, &bound)) return E_INVALIDARG;
  HMENU menu = VideoFxChainMenu_Build(target);
  if (!menu) return E_OUTOFMEMORY;
  // TPM_RETURNCMD makes the call return the chosen command, or 0 when the menu is dismissed, and
  // TPM_NONOTIFY keeps the owner window from being notified as well. Run is therefore the one
  // place that acts on the choice.
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, screen.x, screen.y, 0, owner, nullptr));
  DestroyMenu(menu);
  return chosen ? VideoFxChainMenu_Run(target, chosen) : S_FALSE;
}
