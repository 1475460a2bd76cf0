// Name preparation for user-given names of tracks, events and takes.
#pragma once

#include <windows.h>

// Copies the text into the buffer (at most capacity - 1 characters), turning
// control characters into blanks and dropping leading and trailing blanks.
// Returns the buffer, or null when nothing is left (or the text is null).
wchar_t* QzPrepareName(const wchar_t* text, wchar_t* buffer, int capacity);
