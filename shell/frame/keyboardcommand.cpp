// Options > Customize Keyboard: the keyboard dialog over the frame. On OK the
// edited lists are live, the map the user chose is the active key map file,
// kept in the preference block for the next start, and the menus name the
// new keys.
#include <iterator>

#include "shell/frame/keyboardcommand.h"

#include "framework/appprefs.h"
#include "shell/app/framecontext.h"
#include "shell/dispatch/commandhandlers.h"
#include "shell/frame/framekeys.h"
#include "ui/keymap/keymap.h"
#include "ui/keymap/keymapfile.h"
#include "ui/keymap/keysdlg.h"

namespace {

constexpr INT_PTR kKeysDialogOk = 1;

IKeyboardDialogAnswers* g_answers = nullptr;

// A busy frame (a job the user waits for) and a frame whose maps are not
// loaded have nothing to customise.
bool CanCustomize(const FrameContext* context) {
  return context && context->frame && !context->busyOverlay && KeyMap_IsLoaded();
}

}  // namespace

IKeyboardDialogAnswers* KeyboardDialog_InstallAnswers(IKeyboardDialogAnswers* answers) {
  IKeyboardDialogAnswers* previous = g_answers;
  g_answers = answers;
  return previous;
}

BOOL OptionsCommand_CanCustomizeKeyboard() { return CanCustomize(Frame_GetContext()) ? TRUE : FALSE; }

HRESULT OptionsCommand_CustomizeKeyboard(CommandCall* call) {
  const FrameContext* context = call ? call->frame : nullptr;
  if (!CanCustomize(context)) return S_FALSE;
  HWND frame = context->frame;
  const INT_PTR result = g_answers ? g_answers->AnswerKeyboardDialog(frame) : KeyMap_ShowCustomizeDialog(frame);
  if (result < 0) return E_FAIL;
  if (result != kKeysDialogOk) return S_OK;
  lstrcpynW(g_appPrefs.keyMapFile, KeyMap_GlobalRegistry().FileName().c_str(),
            static_cast<int>(std::size(g_appPrefs.keyMapFile)));
  FrameKeys_AddShortcutTexts(frame);
  return S_OK;
}
