/*
 * Checks the length before any indexing, then matches the prefix case-sensitively; "608CC3" gives
 * channel 2, and `channel` may be null.
 */
#include "model/core/captioncommand.h"

int CaptionCommand_GetChannel(const wchar_t* command, int* channel) {
  if (!command || lstrlenW(command) != 6) return 0;
  static const wchar_t kPrefix[] = L"608CC";
  for (int i = 0; i < 5; ++i)
    if (command[i] != kPrefix[i]) return 0;
  if (command[5] < L'1' || command[5] > L'4') return 0;
  if (channel) *channel = command[5] - L'1';
  return 1;
}
