// The wizard's render settings page (file, e-mail and web page) and what the
// handheld page shares of it: the render step, the mail of an e-mailed movie,
// the end of the project's last event.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "render/makemovie/renderwizsheet.h"

struct QZPROJECT;

// Renders the project into the target path as one job and waits for it with
// the sheet hidden: S_OK when the job started (its outcome is the job
// manager's exit code); E_ABORT without a usable class, QZ_E_CANCELLED when
// an existing file is not to be overwritten, QZ_E_RENDERWIZNOSPACE and
// QZ_E_RENDERWIZMAILSIZE when the user stops at a size question.
HRESULT RenderWiz_RenderMovie(RenderWizState* state, HWND page, QZPROJECT* project, RenderWizTarget* target);

// The mail of an e-mailed movie: the subject and the body (title and artist
// of the summary, the line naming the program), cut to their limits.
std::wstring RenderWiz_MailSubject();
std::wstring RenderWiz_MailBody(QZPROJECT* project);

// The largest event end over all tracks (events without a length left out).
int64_t RenderWiz_EventsEnd(QZPROJECT* project);

// The size of a file, or 0 when it cannot be read.
uint64_t RenderWiz_FileSize(const wchar_t* path);

// Questions with a path in the text (the string's "%s").
int RenderWiz_AskAbout(HWND owner, UINT stringId, const wchar_t* subject, UINT style);
