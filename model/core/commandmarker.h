// The stored text of a command marker: its command and parameter in one
// string. The command is escaped (a tab as two tabs, a colon as a tab and a
// colon), then a colon, then the parameter unchanged; so the first colon not
// preceded by a tab separates the two, and the parameter may hold any text.
#pragma once

#include <windows.h>

#include <cstddef>

// Writes the stored text; E_INVALIDARG when it does not fit in `capacity`
// characters: the destination is untouched when the texts do not fit as
// they are, and holds the escaped command up to the escape that does not fit
// (terminated) when only the escapes overflow. Null command or parameter: empty.
HRESULT CommandMarker_JoinText(wchar_t* destination, size_t capacity, const wchar_t* command,
                               const wchar_t* parameter);
// Takes a stored text apart; each piece is truncated to its buffer (a
// parameter buffer of size 0 is left alone). A null text gives two empty strings.
void CommandMarker_SplitText(wchar_t* command, size_t commandCapacity, wchar_t* parameter, size_t parameterCapacity,
                             const wchar_t* stored);
