// The question box with a check box under its text ("Do not show this
// message again"), and questions that are asked until the user ticks it: the
// answer given then is kept in the settings store and used from then on.
#pragma once

#include <windows.h>

#include "kernel/base/qzmetric.h"

// Shows `text` under `caption` (null: the error boxes' caption) with the buttons and icon of the message box
// style (MB_OK, MB_OKCANCEL, MB_YESNO, MB_YESNOCANCEL, MB_RETRYCANCEL; MB_ICON*,
// MB_DEFBUTTON1 to 3, MB_SYSTEMMODAL) and the check box `checkText`, ticked
// at first when *checked is TRUE. Gives the button pressed (IDCANCEL for
// Escape or the close box where a Cancel button is shown) and the check box
// in *checked. With a box installed in place of the system's (unattended
// runs and tests) the question goes to that box and the check box stays as
// it was. 0 when the box cannot be made.
int QzMsgBox_CustomCheck(HWND owner, const wchar_t* caption, const wchar_t* text, UINT style, const wchar_t* checkText,
                         BOOL* checked);

// A question the user may tell not to ask again. When metric `id` of `key`
// holds an answer, that answer is given and nothing is shown. Otherwise the
// box asks; with the check box ticked the answer is stored, unless it is
// IDCANCEL or `remembered` names the one answer that may be kept (0: any) and
// the user gave another (that answer stands this time, and the question
// comes again).
int QzMsgBox_AskOnce(HWND owner, HQZMETRIC key, int id, const wchar_t* caption, const wchar_t* text, UINT style,
                     const wchar_t* checkText, int remembered);
// Forgets the stored answer: the question is asked again.
HRESULT QzMsgBox_ForgetAnswer(HQZMETRIC key, int id);
