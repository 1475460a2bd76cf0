// The Track Motion window's keyboard. The views pass the keys they do not
// use to the window, which gives its own key bindings (the constraint
// toggles and the 3-D layouts) the first chance, then: Tab and Shift+Tab
// open the next or previous video track's own motion (wrapping), the
// clipboard keys (Ctrl+C, Ctrl+X, Ctrl+V, Ctrl+Insert, Shift+Insert,
// Shift+Delete, Delete, Ctrl+Shift+V: the strip's paste insert, which for
// keyframes is a paste) and Ctrl+A act on the keyframe strip's keyframes,
// Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z are the frame's undo and redo, Shift+F10
// and the menu key open the focused view's menu; the cursor and page keys
// stay in the window (the window hands every other key on to the main
// timeline, so Space plays). Ctrl+A is taken before the frame's key map,
// which would select the timeline's events.
#include <windows.h>

#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/services/toolwindows.h"
#include "motion/trackmotionwindow/trackmotionwindow.h"
#include "timeline/edit/keyframestrip/keyframestrip.h"
#include "timeline/view/layout/trackviewtypes.h"
#include "ui/keymap/keycontexts.h"
#include "ui/keymap/keymap.h"
#include "ui/keymap/keytranslate.h"

namespace {

bool Held(int key) { return GetKeyState(key) < 0; }

// The video track `step` places from the shown one (wrapping), or null.
QZTRACK* NeighbourVideoTrack(const TrackMotionWindow* w, int step) {
  const QZPROJECT* project = w->track ? w->track->project : nullptr;
  const int count = project && project->tracks ? project->tracks->count : 0;
  int at = -1;
  for (int i = 0; i < count; ++i)
    if (*QzList_Item<QZTRACK*>(project->tracks, i) == w->track) at = i;
  if (at < 0) return nullptr;
  for (int n = 1; n <= count; ++n) {
    const int i = ((at + step * n) % count + count) % count;
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (track && track->type == QZTRACK_VIDEO) return track;
  }
  return nullptr;
}

// The keyframe strip's clipboard and select-all messages.
bool ToStrip(TrackMotionWindow* w, UINT message, WPARAM wParam = 0) {
  HWND strip = KeyframeStrip_Window(TrackMotionWindow_Strip(w));
  if (strip) SendMessageW(strip, message, wParam, 0);
  return true;
}

bool ToFrame(UINT command) {
  if (HWND frame = ToolWindows_GetMainFrame()) PostMessageW(frame, WM_COMMAND, command, 0);
  return true;
}

bool OwnBinding(TrackMotionWindow* w, UINT key, LPARAM lParam) {
  const tQZLIST* list = KeyMap_BuiltInList(QZKEYCTX_TRACKMOTION);
  if (!list) return false;
  DWORD prefix = 0;
  UINT command = 0;
  int shift = 0, ctrl = 0, alt = 0, repeat = 0;
  KeyMap_TranslateKey(list, key, lParam, &prefix, &command, &shift, &ctrl, &alt, &repeat);
  return command != key && TrackMotionWindow_RunToolCommand(w, command);
}

bool StaysInWindow(UINT key) {
  switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU: return true;
    default: return false;
  }
}

}  // namespace

bool TrackMotionWindow_OnKey(TrackMotionWindow* w, UINT key, LPARAM lParam) {
  if (!w) return false;
  const bool ctrl = Held(VK_CONTROL), shift = Held(VK_SHIFT), alt = Held(VK_MENU);
  if (!alt && OwnBinding(w, key, lParam)) return true;
  if (alt) return false;
  switch (key) {
    case VK_TAB:
      if (ctrl) return false;  // the frame's next and previous window
      if (QZTRACK* next = NeighbourVideoTrack(w, shift ? -1 : 1); next && next != w->track)
        TrackMotionWindow_Show(next, FALSE, w->cursor);
      return true;
    case VK_INSERT:
      if (shift) return ToStrip(w, WM_PASTE);
      if (ctrl) return ToStrip(w, WM_COPY);
      break;
    case VK_DELETE: return ToStrip(w, shift ? WM_CUT : WM_CLEAR);
    case 'A':
      if (ctrl) return ToStrip(w, kMsgSelectAll, shift ? 1 : 0);
      break;
    case 'C':
      if (ctrl) return ToStrip(w, WM_COPY);
      break;
    case 'X':
      if (ctrl) return ToStrip(w, WM_CUT);
      break;
    case 'V':
      if (ctrl) return ToStrip(w, shift ? kMsgPasteInsert : WM_PASTE);
      break;
    case 'Z':
      if (ctrl) return ToFrame(shift ? CMD_EDIT_REDO : CMD_EDIT_UNDO);
      break;
    case 'Y':
      if (ctrl) return ToFrame(CMD_EDIT_REDO);
      break;
    case VK_F10:
      if (!shift) break;
      [[fallthrough]];
    case VK_APPS: {
      HWND focus = GetFocus();
      if (!focus || (focus != w->window && !IsChild(w->window, focus))) focus = w->views[w->activeView];
      if (focus) SendMessageW(focus, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(focus), -1);
      return true;
    }
    default: break;
  }
  return StaysInWindow(key);
}

bool TrackMotionWindow_PreTranslateKey(const MSG* message) {
  TrackMotionWindow* w = TrackMotionWindow_Get();
  if (!w || !message || message->message != WM_KEYDOWN || !w->window) return false;
  if (message->hwnd != w->window && !IsChild(w->window, message->hwnd)) return false;
  // An edit box of the property pane keeps its own keys.
  wchar_t cls[16] = {};
  GetClassNameW(message->hwnd, cls, 16);
  if (lstrcmpiW(cls, L"Edit") == 0 || lstrcmpiW(cls, L"ComboBox") == 0) return false;
  if (message->wParam != 'A' || !Held(VK_CONTROL) || Held(VK_MENU)) return false;
  return TrackMotionWindow_OnKey(w, static_cast<UINT>(message->wParam), message->lParam);
}
