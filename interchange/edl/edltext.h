// The text side of edit lists: the line reader over a file's bytes (ANSI),
// the tokenizer both list grammars share, and the words of flag columns.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

struct EdlTextCursor {
  const char* at;
  const char* end;
};

// The line from the cursor up to the first CR, LF or zero byte (or the end),
// converted from the ANSI code page; the cursor then passes the run of CR and
// LF after it. False at the end of the text, and at a zero byte where a line
// would begin (the cursor stays on it).
bool EdlText_ReadLine(EdlTextCursor* cursor, std::wstring* line);

// Ends the token that starts at `text` in place and returns where the next one
// starts (at the terminating NUL when none follows); null for a null or empty
// text. Tokens end at white space or a semicolon (unless `keepSemicolons`);
// double quotes are taken out and what they enclose, blanks and semicolons
// included, stays one token; two double quotes inside quotes stand for one.
wchar_t* EdlText_NextToken(wchar_t* text, bool keepSemicolons);

// The tokens of a line, in order (a copy the tokenizer splits).
struct EdlTokens {
  std::wstring text;
  wchar_t* next = nullptr;
  explicit EdlTokens(const std::wstring& line, bool keepSemicolons = false);
  // The next token, or null when none is left.
  const wchar_t* Take();
  // What is left of the line after the tokens taken (leading blanks skipped).
  const wchar_t* Rest() const { return next ? next : L""; }
  bool keep;
};

bool EdlText_IsTrue(const wchar_t* token);
// 2 for "AUDIO", 3 for "VIDEO", else 0.
int EdlText_MediaType(const wchar_t* token);
const char* EdlText_BoolWord(bool flag);

// Numbers of a token: a leading integer (0 without one, saturated) and a
// decimal number (0 without one; never infinite or NaN).
long EdlText_Long(const wchar_t* token);
double EdlText_Double(const wchar_t* token);
// A time column in milliseconds as 100-ns units, truncated toward zero and
// held inside the signed 64-bit range.
int64_t EdlText_MillisecondsToUnits(double milliseconds);
