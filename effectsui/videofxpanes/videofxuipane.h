// The video effects UI pane: the default editor of one video effect chain,
// whose client area the hosted component's control fills. The program feeds
// the control the chain's plug-ins, presets and titles and answers its
// requests through the pane's chain owner (CVideoEffectsUIPaneHost); each
// edit is an undo step of the pane. Without the component the pane shows a
// line saying so. GUI thread only.
#pragma once

#include <windows.h>

#include <cstdint>

#include "effectsui/videofx/videofxowner.h"

class CVideoEffectsUIPaneHost;
struct IVfxMainUI;

inline constexpr wchar_t kVideoFxUIPaneClassName[] = L"Tavro.Class.VideoFxUIPane";

enum : UINT {
  IDS_VFXPANE_START_FAILED = 33413,  // "The video effects component could not be started."
  IDS_VFXPANE_NO_COMPONENT = 33414,  // "The video effects component is not installed."
};

// State bits of the pane.
enum : uint32_t {
  kVfxPaneDestroying = 0x1,
  kVfxPaneNoPluginWindow = 0x2,
  kVfxPaneLetGo = 0x4,
  kVfxPaneUndoOpen = 0x8,
  kVfxPaneReleased = 0x10,
};

// Undo operation codes of the pane's edits.
enum : int {
  kVfxPaneUndoAdd = 1120,
  kVfxPaneUndoReplace = 1121,
  kVfxPaneUndoRemove = 1122,
  kVfxPaneUndoChange = 1133,
  kVfxPaneUndoKeyframe = 1134,
  kVfxPaneUndoPreset = 1135,
  kVfxPaneUndoChain = 1138,
};

struct VideoFxUIPane {
  HWND window = nullptr;
  HWND child = nullptr;  // the control's window, or the line of text
  IVfxMainUI* control = nullptr;
  CVideoEffectsUIPaneHost* chainOwner = nullptr;
  uint32_t state = 0;
  VideoFxOwner owner;
  int32_t viewCount = 1;
  wchar_t kindLabel[260] = {};
  wchar_t ownerName[260] = {};
  wchar_t caption[260] = {};
};

// A pane as a child of the host filling the rectangle; null on failure.
VideoFxUIPane* VideoFxUIPane_Create(HWND host, const RECT& rect);
VideoFxUIPane* VideoFxUIPane_Of(HWND window);
// Binds the pane to the owner's chain (kind 0: none) and shows it.
void VideoFxUIPane_ShowOwner(VideoFxUIPane* pane, const VideoFxOwner& owner);
// Lets go of the owner: 21 when it has none or let go already, else 0.
int VideoFxUIPane_ReleaseChain(VideoFxUIPane* pane);
// Bit 0: the chain's values and structure changed (the plug-ins are sent
// again and the owner's current plug-in selected).
void VideoFxUIPane_Refresh(VideoFxUIPane* pane, uint32_t flags);
// The common tail of a binding: plug-ins, selection and titles sent again.
void VideoFxUIPane_RefreshChainView(VideoFxUIPane* pane);

// Undo steps of the pane. BeginEdit: operation 0 means a change (1133), which
// joins the newest step when that is the same change of the same plug-in of
// the same owner; answers 1 when a joinable step is open already.
HRESULT VideoFxUIPane_BeginEdit(VideoFxUIPane* pane, int operation, const wchar_t* text, int32_t extra, BOOL forceNew);
HRESULT VideoFxUIPane_RecordOwner(VideoFxUIPane* pane);
HRESULT VideoFxUIPane_EndEdit(VideoFxUIPane* pane, BOOL unchanged);
// The open pane bound to the owner, or null.
VideoFxUIPane* VideoFxUIPane_ForOwner(const VideoFxOwner& owner);
// Activating a pane starts new steps for later changes.
void VideoFxUIPane_ForgetJoin();
// Before an Undo or Redo: every open pane's step in progress ends as it
// stands, and the next change starts a step of its own.
void VideoFxUIPane_FinishAllEdits();
