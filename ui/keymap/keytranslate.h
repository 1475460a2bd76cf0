// Turning key presses into commands: the main loop's translation through the
// active window's binding context or the Global list, the translation a window
// does for its own keys, and the pending first key of a two-key chord.
#pragma once

#include <windows.h>

#include "kernel/vocabulary/refreshflags.h"
#include "ui/keymap/keybinding.h"

// The window record the frame names as active, as the key map sees it.
class CQzKeyContext {
 public:
  virtual ~CQzKeyContext() = default;
  virtual tQZLIST* KeyBindings() const = 0;
  virtual DWORD KeyFlags() const { return 0; }
  // True when the window answers bound commands itself (OnKeyCommand), else
  // they reach its window as WM_COMMAND.
  virtual bool HasKeyCommandHook() const { return false; }
  virtual void OnKeyCommand(UINT command, UINT modifiers, LPARAM lParam) {}
  // Non-zero when the window consumed the message before translation.
  virtual BOOL PreTranslateKey(const MSG* message) { return FALSE; }
  virtual HWND KeyWindow() const = 0;
};
enum : DWORD {
  QZKEYCTX_F_OWN_SINGLE_KEYS = 0x4000,    // the window translates its single keys itself
  QZKEYCTX_F_AS_TIMELINE = 0x80000,       // keys go as if the main timeline were active
};

// Where commands go without a context, the context that stands for the main
// timeline, and the Global list (null: the built-in Global context's list).
void KeyMap_SetFrame(HWND mainFrame, CQzKeyContext* mainTimeline, tQZLIST* globalList = nullptr);

// 1 when the key message was consumed (a command sent, a chord started or a
// chord's unmatched second key swallowed), else 0.
int KeyMap_TranslateMessage(CQzKeyContext* context, const MSG* message);
// Translation for a window handling its own WM_KEYDOWN; see the header comment of each output.
void KeyMap_TranslateKey(const tQZLIST* list, UINT key, LPARAM lParam, DWORD* prefix, UINT* command, int* shift,
                         int* ctrl, int* alt, int* repeat);
void KeyMap_SetActiveContext(DWORD prefix, const tQZLIST* list, HWND window, CQzKeyContext* context);
// Key in the low word, modifiers in the high word; 0 when no chord is pending.
DWORD KeyMap_GetPendingChord();
void KeyMap_CancelPendingChord();
int KeyMap_ClaimsAppCommand(const tQZLIST* list, HWND window, LPARAM lParam);
void KeyMap_SetHotkeyCaptureWindow(HWND window);
int KeyMap_IsHotkeyCaptureMessage(const MSG* message);
// The current Shift, Ctrl and Alt state as a modifier word; tests install
// their own (null takes it back). Returns the previous one.
class IKeyModifierSource {
 public:
  virtual UINT Modifiers() = 0;

 protected:
  ~IKeyModifierSource() = default;
};
IKeyModifierSource* KeyMap_InstallModifierSource(IKeyModifierSource* source);
// The modifier word (FHK_SHIFT, FHK_CTRL, FHK_ALT) of the installed source.
UINT KeyMap_CurrentModifiers();
