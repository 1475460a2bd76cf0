#include "shell/frame/framekeys.h"

#include <shlobj.h>

#include <algorithm>
#include <string>

#include "audio/mixer/mixerwindow.h"
#include "framework/appprefs.h"
#include "kernel/vocabulary/commandids.h"
#include "mediapool/explorer/explorerpane.h"
#include "motion/trackmotionwindow/trackmotionwindow.h"
#include "preview/trimmer/trimmerpane.h"
#include "scripting/editor/scripteditor.h"
#include "shell/app/framecontext.h"
#include "shell/app/programstate.h"
#include "timeline/edit/details/editdetailswindow.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackviewtypes.h"
#include "ui/keymap/keybinding.h"
#include "ui/keymap/keycontexts.h"
#include "ui/keymap/keymap.h"
#include "ui/keymap/keytranslate.h"
#include "ui/keymap/shortcuttext.h"

namespace {

constexpr wchar_t kKeyMapFolder[] = L"\\Tavro Raz\\10.0\\";

// A window of the Tracks pane that translates its own single keys with its
// binding list; the rest of its keys go to the Global list.
class TimelineKeys : public CQzKeyContext {
 public:
  TimelineKeys(int list, HWND (*window)(const MainTimeline*)) : list_(list), window_(window) {}
  tQZLIST* KeyBindings() const override { return KeyMap_BuiltInList(list_); }
  DWORD KeyFlags() const override { return QZKEYCTX_F_OWN_SINGLE_KEYS; }
  HWND KeyWindow() const override {
    const FrameContext* context = Frame_GetContext();
    return context && context->timeline ? window_(context->timeline) : nullptr;
  }

 private:
  int list_;
  HWND (*window_)(const MainTimeline*);
};

HWND TrackViewWindow(const MainTimeline* timeline) { return timeline->ctx ? timeline->ctx->window : nullptr; }
HWND TrackListWindow(const MainTimeline* timeline) { return timeline->ctx ? timeline->ctx->trackListWindow : nullptr; }

TimelineKeys g_trackViewKeys(QZKEYCTX_TRACKVIEW, &TrackViewWindow);
TimelineKeys g_trackListKeys(QZKEYCTX_TRACKLIST, &TrackListWindow);

// The Track Motion window translates the single keys of its binding list
// itself; it takes its select-all before the Global list would.
class TrackMotionKeys : public CQzKeyContext {
 public:
  tQZLIST* KeyBindings() const override { return KeyMap_BuiltInList(QZKEYCTX_TRACKMOTION); }
  DWORD KeyFlags() const override { return QZKEYCTX_F_OWN_SINGLE_KEYS; }
  BOOL PreTranslateKey(const MSG* message) override { return TrackMotionWindow_PreTranslateKey(message); }
  HWND KeyWindow() const override {
    const TrackMotionWindow* w = TrackMotionWindow_Get();
    return w ? w->window : nullptr;
  }
};

TrackMotionKeys g_trackMotionKeys;

// The commands of the common keys that act on the project whatever window
// has the focus; the other common keys (the clipboard, Delete, select all,
// the transport's Space, Escape, Enter and page keys) are the focused
// window's own.
constexpr UINT kFrameWideCommonCommands[] = {CMD_EDIT_UNDO, CMD_EDIT_REDO, CMD_EDIT_UNDO_ALL, CMD_EDIT_CLEAR_EDIT_HISTORY};

bool IsFrameWide(UINT command) {
  for (const UINT c : kFrameWideCommonCommands) {
    if (c == command) return true;
  }
  return false;
}

constexpr int kClassNameChars = 32;
constexpr wchar_t kEditClass[] = L"Edit";
constexpr wchar_t kRichEditClassPrefix[] = L"RichEdit";  // RichEdit20W, RICHEDIT50W...

// A window that edits text (an edit or rich edit control, a cell's or a
// name's editor, which may answer for all keys without the edit's own
// dialog code) keeps Ctrl+Z and Ctrl+Y for its own text.
bool EditsText(const MSG* message) {
  wchar_t name[kClassNameChars] = {};
  const int length = GetClassNameW(message->hwnd, name, kClassNameChars);
  const int prefix = lstrlenW(kRichEditClassPrefix);
  if (CompareStringOrdinal(name, length, kEditClass, -1, TRUE) == CSTR_EQUAL ||
      CompareStringOrdinal(name, (std::min)(length, prefix), kRichEditClassPrefix, prefix, TRUE) == CSTR_EQUAL)
    return true;
  const LRESULT code = SendMessageW(message->hwnd, WM_GETDLGCODE, message->wParam, reinterpret_cast<LPARAM>(message));
  return (code & DLGC_HASSETSEL) != 0;
}

HWND FrameForKeys() {
  const FrameContext* context = Frame_GetContext();
  return context ? context->frame : nullptr;
}

// The undo keys of the common list reach the frame's commands from a window
// that is not the timeline's, unless it edits text or waits for a chord's
// second key.
BOOL SendFrameWideKey(const MSG* message) {
  // The second key of a chord started in this window is the chord's.
  if (KeyMap_GetPendingChord()) return FALSE;
  const UINT modifiers = KeyMap_CurrentModifiers();
  const KeyBinding* found = KeyMap_FindBinding(KeyMap_BuiltInList(QZKEYCTX_COMMON),
                                               static_cast<UINT>(message->wParam), 0, modifiers);
  if (!found || found->secondKey != 0 || !IsFrameWide(found->command) || EditsText(message)) return FALSE;
  const HWND frame = FrameForKeys();
  if (!frame) return FALSE;
  SendMessageW(frame, WM_COMMAND, MAKEWPARAM(found->command, modifiers | 1), 0);
  return TRUE;
}

// Every other window of the frame (Project Media's list, a
// floating tool window; the windows with a binding list of their own for
// their unbound keys): the undo keys of the common
// list reach the frame's commands, then the Global list's keys do.
class ToolWindowKeys : public CQzKeyContext {
 public:
  tQZLIST* KeyBindings() const override { return nullptr; }
  BOOL PreTranslateKey(const MSG* message) override { return SendFrameWideKey(message); }
  HWND KeyWindow() const override { return FrameForKeys(); }
};

// The trimmer and its children translate the single keys of the "Trimmer"
// list (the user's key map included) themselves, before the Global list
// could take them; its other keys are as another tool window's.
class TrimmerKeys : public CQzKeyContext {
 public:
  tQZLIST* KeyBindings() const override { return KeyMap_BuiltInList(QZKEYCTX_TRIMMER); }
  DWORD KeyFlags() const override { return QZKEYCTX_F_OWN_SINGLE_KEYS; }
  BOOL PreTranslateKey(const MSG* message) override { return SendFrameWideKey(message); }
  HWND KeyWindow() const override {
    const TrimmerPane* pane = Trimmer_GetPane();
    return pane ? pane->window : nullptr;
  }
};

TrimmerKeys g_trimmerKeys;
ToolWindowKeys g_toolWindowKeys;

// A window that translates the single keys of its binding list itself (the
// Edit Details window, the mixer), before the frame's undo keys and the
// Global list: a key the user bound there is the window's even where those
// lists bind it too. Its other keys go as for every tool window.
class OwnListKeys : public CQzKeyContext {
 public:
  OwnListKeys(int list, HWND (*window)()) : list_(list), window_(window) {}
  tQZLIST* KeyBindings() const override { return KeyMap_BuiltInList(list_); }
  DWORD KeyFlags() const override { return QZKEYCTX_F_OWN_SINGLE_KEYS; }
  BOOL PreTranslateKey(const MSG* message) override {
    if (!KeyMap_GetPendingChord() &&
        KeyMap_FindBinding(KeyBindings(), static_cast<UINT>(message->wParam), 0, KeyMap_CurrentModifiers()))
      return FALSE;
    return g_toolWindowKeys.PreTranslateKey(message);
  }
  HWND KeyWindow() const override { return window_(); }

 private:
  int list_;
  HWND (*window_)();
};

HWND EditDetailsHandle() {
  const EditDetailsWindow* w = EditDetails_Current();
  return w ? w->window : nullptr;
}

OwnListKeys g_editDetailsKeys(QZKEYCTX_EDITDETAILS, &EditDetailsHandle);
OwnListKeys g_mixerKeys(QZKEYCTX_MIXER, &MixerWindow_Handle);

// A tool window that translates the keys of its own binding list before the
// frame's undo keys and the Global list, and runs those commands itself; a
// bound command it does not know goes to the frame. Its other keys go as for
// every tool window; its text boxes keep theirs.
// - The Explorer: a bound command runs on its selection where it has a take
//   of it, else it is the frame's (as the Global list's keys are).
// - The script editor and its panes (its code pane and argument line
//   included): the "ScriptEditor" section of a key map (run, compile, the
//   script's new, open and save, the searches, select all).
class BoundListKeys : public CQzKeyContext {
 public:
  BoundListKeys(int context, bool (*run)(UINT), HWND (*window)()) : context_(context), run_(run), window_(window) {}
  tQZLIST* KeyBindings() const override { return KeyMap_BuiltInList(context_); }
  BOOL PreTranslateKey(const MSG* message) override {
    if (!KeyMap_GetPendingChord() &&
        KeyMap_FindBinding(KeyBindings(), static_cast<UINT>(message->wParam), 0, KeyMap_CurrentModifiers()))
      return FALSE;
    return g_toolWindowKeys.PreTranslateKey(message);
  }
  bool HasKeyCommandHook() const override { return true; }
  void OnKeyCommand(UINT command, UINT modifiers, LPARAM) override {
    if (run_(command)) return;
    if (const HWND frame = FrameForKeys()) SendMessageW(frame, WM_COMMAND, MAKEWPARAM(command, modifiers | 1), 0);
  }
  HWND KeyWindow() const override { return window_(); }

 private:
  int context_;
  bool (*run_)(UINT);
  HWND (*window_)();
};

BoundListKeys g_explorerKeys(QZKEYCTX_EXPLORER, &ExplorerPane_RunBoundCommand, &ExplorerPane_Window);
BoundListKeys g_scriptEditorKeys(QZKEYCTX_SCRIPTEDITOR, &ScriptEditor_RunCommand, &ScriptEditor_Window);

// Whether the window edits text (an edit or rich edit control, or one that
// answers as one).
bool WindowEditsText(HWND window) {
  MSG look{};
  look.hwnd = window;
  look.message = WM_KEYDOWN;
  return EditsText(&look);
}

// The folder the preference names, or the program's own in the user's
// application data; made when it is not there yet.
std::wstring KeyMapFolder() {
  std::wstring folder = g_appPrefs.keyMapFolder;
  if (folder.empty()) {
    wchar_t appData[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData)) || !appData[0])
      return L"";
    folder = std::wstring(appData) + kKeyMapFolder;
  }
  SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  return folder;
}

// The binding context of the window a key message goes to: the timeline's
// windows, the Track Motion, Edit Details and mixer windows, the trimmer and
// the Explorer (outside its text boxes) and the script editor have their own, every other window
// takes the frame's undo keys and the Global list.
CQzKeyContext* ContextOf(HWND window) {
  for (CQzKeyContext* keys : {static_cast<CQzKeyContext*>(&g_trackViewKeys), static_cast<CQzKeyContext*>(&g_trackListKeys),
                              static_cast<CQzKeyContext*>(&g_trackMotionKeys), static_cast<CQzKeyContext*>(&g_editDetailsKeys),
                              static_cast<CQzKeyContext*>(&g_trimmerKeys),
                              static_cast<CQzKeyContext*>(&g_mixerKeys)}) {
    const HWND own = keys->KeyWindow();
    if (own && (window == own || IsChild(own, window))) return keys;
  }
  const HWND explorer = g_explorerKeys.KeyWindow();
  if (explorer && (window == explorer || IsChild(explorer, window)) && !WindowEditsText(window)) return &g_explorerKeys;
  const HWND scriptEditor = g_scriptEditorKeys.KeyWindow();
  if (scriptEditor && (window == scriptEditor || IsChild(scriptEditor, window))) return &g_scriptEditorKeys;
  return &g_toolWindowKeys;
}

}  // namespace

HRESULT FrameKeys_Load(FrameContext* context) {
  if (!context) return E_POINTER;
  const std::wstring folder = KeyMapFolder();
  KeyMapSettings settings;
  settings.folder = folder.c_str();
  settings.fileName = g_appPrefs.keyMapFile;  // "keyboard.ini" when empty
  settings.saveMode = static_cast<int>(g_appPrefs.keyMapSaveMode);
  settings.noWindow = App_HasFlag(APPF_NO_WINDOW);
  const HRESULT hr = KeyMap_LoadAll(settings);
  KeyMap_SetFrame(context->frame, &g_trackViewKeys, nullptr);
  FrameKeys_AddShortcutTexts(context->frame);
  return hr;
}

void FrameKeys_AddShortcutTexts(HWND frame) {
  HMENU menu = frame ? GetMenu(frame) : nullptr;
  if (!menu) return;
  const tQZLIST* lists[kMainMenuKeyListCount];
  KeyMap_MainMenuLists(lists);
  Menu_AddShortcutTexts(menu, lists, kMainMenuKeyListCount, TRUE);
  DrawMenuBar(frame);
}

int FrameKeys_Translate(const MSG* message) {
  if (!message || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN)) return 0;
  const FrameContext* context = Frame_GetContext();
  if (!context || !context->frame || context->busyOverlay || !KeyMap_IsLoaded()) return 0;
  // Keys of windows that are not the frame's (another program's, a window of no owner) are theirs.
  if (!message->hwnd || GetAncestor(message->hwnd, GA_ROOTOWNER) != context->frame) return 0;
  return KeyMap_TranslateMessage(ContextOf(message->hwnd), message);
}

int FrameKeys_ClaimsAppCommand(HWND frame, LPARAM lParam) {
  if (!KeyMap_IsLoaded()) return 0;
  return KeyMap_ClaimsAppCommand(KeyMap_BuiltInList(QZKEYCTX_GLOBAL), frame, lParam);
}

void FrameKeys_Shutdown() {
  KeyMap_SetFrame(nullptr, nullptr, nullptr);
  if (KeyMap_IsLoaded()) KeyMap_Shutdown();
}
