// Language resources: resource strings by id in the chosen language, with
// text tokens "$(Name)" expanded.
#pragma once

#include <windows.h>

struct QZLANGUAGE;
typedef QZLANGUAGE* HQZLANG;

// Opens the string tables of `module` (null: the program) in language `lcid`
// (0: the user's UI language). Falls back to neutral, then English, then any.
HRESULT QzLang_Open(HMODULE module, LCID lcid, HQZLANG* language);
void QzLang_Close(HQZLANG language);
LCID QzLang_GetLCID(HQZLANG language);
// The module whose resources the language reads (null: the program).
HMODULE QzLang_GetModule(HQZLANG language);

// The language used when callers pass null; set by start-up (null: the program's
// own tables in the user's language).
void QzLang_SetCurrent(HQZLANG language);
HQZLANG QzLang_GetCurrent();

// Text tokens used inside resource strings as "$(Name)".
HRESULT QzLang_DefineToken(const wchar_t* name, const wchar_t* value);

// The string's text, owned by the library and valid for the process; "" when the
// id has no text.
const wchar_t* QzGetString(HQZLANG language, UINT id);
// Copies the text, cut to capacity - 1 and terminated; characters copied, 0 when
// the id has no text.
int QzLoadString(HQZLANG language, UINT id, wchar_t* buffer, int capacity);
