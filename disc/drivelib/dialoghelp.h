// The Help button and F1 of the drive library's dialogs: the request goes to
// the dialog's owner as WM_HELP naming the dialog's help context, and the
// program shows that topic.
#pragma once

#include <windows.h>

#include <cstdint>

// The id of a dialog's Help button.
constexpr WORD kDiscDialogHelpButton = IDHELP;

// Sends the owner of `dialog` WM_HELP for `context`. False when the dialog
// has no owner or no context.
bool DiscDialog_AskHelp(HWND dialog, uint32_t context);
