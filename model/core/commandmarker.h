// Command markers: the stored text is "command:parameter".
#pragma once

#include <windows.h>

// Splits the stored text at the first colon not escaped by a backslash; the
// command and parameter are cut to their buffer sizes. Both are empty for a null text.
void CommandMarker_SplitText(wchar_t* command, int commandSize, wchar_t* parameter, int parameterSize,
                             const wchar_t* text);
