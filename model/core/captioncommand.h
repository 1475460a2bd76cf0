// CEA-608 caption commands of command markers.
#pragma once

#include <windows.h>

// 1 with the channel 0 to 3 when the command is exactly "608CC" and a digit 1 to 4, else 0.
int CaptionCommand_GetChannel(const wchar_t* command, int* channel);
