/*
 * Turns key-down messages into commands by searching the context's own binding list first and the
 * Global list second. A two-key chord spans two calls: the first stores its key, modifiers, list,
 * window and context in g_pending, and a later key press completes or drops it.
 * KeyMap_TranslateKey does a similar lookup for a window that handles its own keys, but keeps the
 * chord in the caller's prefix. KeyMap_SetFrame has to run before a command without a context can
 * reach a window. The shared state is plain globals without locking, so the calls belong on one
 * thread.
 */
#include "ui/keymap/keytranslate.h"

#include "framework/appprefs.h"
#include "kernel/vocabulary/refreshflags.h"
#include "kernel/base/qzservice.h"
#include "ui/keymap/keycontexts.h"

namespace {

constexpr int kRefreshMask = REFRESH_WORD_UI;
constexpr UINT kAppCommandKeyBase = 165;
constexpr UINT kLastAppCommand = 18;
// Bit 30 of a key-down lParam is set when the key was already down, which marks an auto-repeat.
constexpr LPARAM kPreviousStateBit = 1 << 30;

// A prefix of 0 means no chord is pending, whatever the other fields hold. The list and context
// are borrowed and used again at the next key press, so both must outlive the pending chord.
struct PendingChord {
  DWORD prefix = 0;
  const tQZLIST* list = nullptr;
  HWND window = nullptr;
  CQzKeyContext* context = nullptr;
} g_pending;

HWND g_mainFrame = nullptr;
CQzKeyContext* g_mainTimeline = nullptr;
tQZLIST* g_globalList = nullptr;
HWND g_hotkeyCapture = nullptr;

// Without an installed source the keyboard's own state answers.
class KeyboardModifiers final : public IKeyModifierSource {
 public:
  UINT Modifiers() override {
    UINT m = 0;
    if (GetKeyState(VK_SHIFT) < 0) m |= FHK_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0) m |= FHK_CTRL;
    if (GetKeyState(VK_MENU) < 0) m |= FHK_ALT;
    return m;
  }
};
QzService<IKeyModifierSource, KeyboardModifiers> g_modifiers;

void StatusChanged() { RefreshFlags_Or(kRefreshMask, kRefreshPendingChord); }

void ClearPending() {
  g_pending = PendingChord{};
  StatusChanged();
}

const tQZLIST* GlobalList() { return g_globalList ? g_globalList : KeyMap_BuiltInList(QZKEYCTX_GLOBAL); }

bool IsModifierKey(UINT key) { return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU; }

void Fire(const KeyBinding& binding, UINT modifiers, CQzKeyContext* context, const MSG* message) {
  // The modifiers travel in the high word. The added 1 keeps that word non-zero, as for an
  // accelerator, where a menu choice sends 0.
  const WPARAM wParam = MAKEWPARAM(binding.command, (modifiers | 1));
  if (context) {
    if (context->HasKeyCommandHook())
      context->OnKeyCommand(binding.command, modifiers, message->lParam);
    else
      SendMessageW(context->KeyWindow(), WM_COMMAND, wParam, 0);
  } else if (g_mainFrame) {
    SendMessageW(g_mainFrame, WM_COMMAND, wParam, 0);
  }
}

}  // namespace

IKeyModifierSource* KeyMap_InstallModifierSource(IKeyModifierSource* source) { return g_modifiers.Install(source); }
UINT KeyMap_CurrentModifiers() { return g_modifiers->Modifiers() & FHK_MODIFIERS; }

void KeyMap_SetFrame(HWND mainFrame, CQzKeyContext* mainTimeline, tQZLIST* globalList) {
  g_mainFrame = mainFrame;
  g_mainTimeline = mainTimeline;
  g_globalList = globalList;
}

int KeyMap_TranslateMessage(CQzKeyContext* context, const MSG* message) {
  if (!message || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN)) return 0;
  const UINT pressed = static_cast<UINT>(message->wParam);
  if (IsModifierKey(pressed)) return 0;
  UINT key = pressed, second = 0, modifiers = g_modifiers->Modifiers() & FHK_MODIFIERS;
  if (g_pending.prefix) {
    if (message->hwnd == g_pending.window) {
      key = LOWORD(g_pending.prefix);
      second = pressed;
      modifiers = HIWORD(g_pending.prefix);
      // The lookup uses the modifiers held with the first key, so it makes no difference whether
      // Ctrl is still down for the second.
      const KeyBinding* found = KeyMap_FindBinding(g_pending.list, key, second, modifiers);
      if (found) {
        // Copied out because ClearPending wipes g_pending. The chord ends before the command is
        // sent, so a message loop run by that command does not find it still pending.
        CQzKeyContext* pendingContext = g_pending.context;
        ClearPending();
        Fire(*found, modifiers, pendingContext, message);
        return 1;
      }
    } else {
      ClearPending();
    }
  }
  // The swap comes before PreTranslateKey and the lookup, so the main timeline's hook and bindings
  // are the ones used.
  if (context && (context->KeyFlags() & QZKEYCTX_F_AS_TIMELINE) && g_mainTimeline) context = g_mainTimeline;
  if (context && context->PreTranslateKey(message)) return 1;
  const KeyBinding* found = nullptr;
  const tQZLIST* where = nullptr;
  if (context && context->KeyBindings()) {
    where = context->KeyBindings();
    found = KeyMap_FindBinding(where, key, second, modifiers);
    // Returning 0 leaves the key to the window and also keeps the Global list from taking a key
    // that the window has bound.
    if (found && (context->KeyFlags() & QZKEYCTX_F_OWN_SINGLE_KEYS) && second == 0) return 0;
  }
  if (!found) {
    // Without a context, Fire sends the command to the main frame.
    context = nullptr;
    where = GlobalList();
    found = KeyMap_FindBinding(where, key, second, modifiers);
    if (!found) {
      // An unmatched second key ends the chord and is swallowed, so it does not also act as a key
      // of its own. An unmatched single key returns 0 and goes on to the window.
      if (g_pending.prefix || second) ClearPending();
      return second ? 1 : 0;
    }
  }
  // The match is on the first key of a chord: second is 0 while the binding names another key.
  // Nothing is sent yet.
  if (found->secondKey != second) {
    g_pending.prefix = MAKELONG(pressed, modifiers);
    g_pending.list = where;
    g_pending.window = message->hwnd;
    g_pending.context = context;
    StatusChanged();
    return 1;
  }
  if (g_pending.prefix) ClearPending();
  Fire(*found, modifiers, context, message);
  return 1;
}

// Writes the bound command, 0 when a chord has just begun, or the key itself when nothing matches.
// Each output pointer may be null, but without prefix no chord can carry over to the next call.
void KeyMap_TranslateKey(const tQZLIST* list, UINT key, LPARAM lParam, DWORD* prefix, UINT* command, int* shift,
                         int* ctrl, int* alt, int* repeat) {
  const UINT modifiers = g_modifiers->Modifiers() & FHK_MODIFIERS;
  int s = (modifiers & FHK_SHIFT) != 0, c = (modifiers & FHK_CTRL) != 0, a = (modifiers & FHK_ALT) != 0;
  int r = (lParam & kPreviousStateBit) != 0;
  UINT result = key;
  DWORD chord = prefix ? *prefix : 0;
  UINT first = key, second = 0, mods = modifiers;
  if (chord) {
    first = LOWORD(chord);
    second = key;
    mods = HIWORD(chord);
  }
  const KeyBinding* found = KeyMap_FindBinding(list, first, second, mods);
  if (!found) {
    // Pressing Shift, Ctrl or Alt between the two keys leaves the chord pending.
    if (!IsModifierKey(key)) chord = 0;
  } else if (found->secondKey != second) {
    result = 0;
    chord = MAKELONG(key, mods);
  } else {
    result = found->command;
    chord = 0;
    // A modifier or repeat is reported only if the binding declares that its command uses it;
    // otherwise the caller sees 0.
    if (!(found->flags & FHK_USES_SHIFT)) s = 0;
    if (!(found->flags & FHK_USES_CTRL)) c = 0;
    if (!(found->flags & FHK_USES_ALT)) a = 0;
    if (!(found->flags & FHK_USES_REPEAT)) r = 0;
  }
  if (prefix) *prefix = chord;
  if (command) *command = result;
  if (shift) *shift = s;
  if (ctrl) *ctrl = c;
  if (alt) *alt = a;
  if (repeat) *repeat = r;
}

void KeyMap_SetActiveContext(DWORD prefix, const tQZLIST* list, HWND window, CQzKeyContext* context) {
  g_pending.prefix = prefix;
  g_pending.list = list;
  g_pending.window = window;
  g_pending.context = context;
  StatusChanged();
}

DWORD KeyMap_GetPendingChord() { return g_pending.prefix; }
void KeyMap_CancelPendingChord() {
  if (g_pending.prefix) ClearPending();
}

int KeyMap_ClaimsAppCommand(const tQZLIST* list, HWND, LPARAM lParam) {
  if (g_hotkeyCapture && GetFocus() == g_hotkeyCapture) return 1;
  const UINT command = GET_APPCOMMAND_LPARAM(lParam);
  if (command < 1 || command > kLastAppCommand) return 0;
  const UINT keys = GET_KEYSTATE_LPARAM(lParam);
  UINT modifiers = 0;
  if (keys & MK_SHIFT) modifiers |= FHK_SHIFT;
  if (keys & MK_CONTROL) modifiers |= FHK_CTRL;
  // The key state word of the message has no Alt bit, so Alt comes from the modifier source.
  if (g_modifiers->Modifiers() & FHK_ALT) modifiers |= FHK_ALT;
  // App commands 1 to 18 are looked up as virtual keys 166 to 183: play/pause, command 14, becomes
  // 179, VK_MEDIA_PLAY_PAUSE.
  return KeyMap_FindBinding(list, kAppCommandKeyBase + command, 0, modifiers) ? 1 : 0;
}

void KeyMap_SetHotkeyCaptureWindow(HWND window) { g_hotkeyCapture = window; }

int KeyMap_IsHotkeyCaptureMessage(const MSG* message) {
  if (!message || !g_hotkeyCapture || message->hwnd != g_hotkeyCapture) return 0;
  switch (message->message) {
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
      return 1;
    // Plain keys count as captured only while the control itself asks for all keys.
    case WM_KEYDOWN:
    case WM_KEYUP:
      return (SendMessageW(g_hotkeyCapture, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS) ? 1 : 0;
    default:
      return 0;
  }
}
