#include "shell/frame/framekeys.h"

#include <shlobj.h>

#include <string>

#include "motion/trackmotionwindow/trackmotionwindow.h"
#include "shell/app/framecontext.h"
#include "shell/app/programstate.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackviewtypes.h"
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

std::wstring KeyMapFolder() {
  wchar_t appData[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData)) || !appData[0]) return L"";
  const std::wstring folder = std::wstring(appData) + kKeyMapFolder;
  SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  return folder;
}

// The binding context of the window a key message goes to: the timeline's
// windows and the Track Motion window have their own, every other window has
// the Global list only.
CQzKeyContext* ContextOf(HWND window) {
  for (CQzKeyContext* keys : {static_cast<CQzKeyContext*>(&g_trackViewKeys), static_cast<CQzKeyContext*>(&g_trackListKeys),
                              static_cast<CQzKeyContext*>(&g_trackMotionKeys)}) {
    const HWND own = keys->KeyWindow();
    if (own && (window == own || IsChild(own, window))) return keys;
  }
  return nullptr;
}

}  // namespace

HRESULT FrameKeys_Load(FrameContext* context) {
  if (!context) return E_POINTER;
  const std::wstring folder = KeyMapFolder();
  KeyMapSettings settings;
  settings.folder = folder.c_str();
  settings.noWindow = App_HasFlag(APPF_NO_WINDOW);
  const HRESULT hr = KeyMap_LoadAll(settings);
  KeyMap_SetFrame(context->frame, &g_trackViewKeys, nullptr);
  FrameKeys_AddShortcutTexts(context->frame);
  return hr;
}

void FrameKeys_AddShortcutTexts(HWND frame) {
  HMENU menu = frame ? GetMenu(frame) : nullptr;
  if (!menu) return;
  const tQZLIST* lists[] = {KeyMap_BuiltInList(QZKEYCTX_COMMON), KeyMap_BuiltInList(QZKEYCTX_TRACKVIEW),
                            KeyMap_BuiltInList(QZKEYCTX_GLOBAL)};
  Menu_AddShortcutTexts(menu, lists, 3, TRUE);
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

void FrameKeys_Shutdown() {
  KeyMap_SetFrame(nullptr, nullptr, nullptr);
  if (KeyMap_IsLoaded()) KeyMap_Shutdown();
}
