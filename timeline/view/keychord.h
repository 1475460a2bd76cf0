// When a typed key was typed, and whether two typed keys make one two-key
// chord (the stored chord time-out of the Editing preferences): the track
// list's and the marker bar's two-digit numbers are timed by it.
#pragma once

#include <windows.h>

// The clock of typed keys (milliseconds): the time the key message being
// handled was typed, unless a replacement is installed (tests); null takes
// it back.
struct ITypedKeyClock {
  virtual DWORD Now() = 0;

 protected:
  ~ITypedKeyClock() = default;
};
void TrackView_InstallKeyClock(ITypedKeyClock* clock);

// When the key being handled was typed: keys typed while the window thread
// was busy (a slow listener of the program's notifications, a long redraw)
// are handled together, however far apart the user typed them.
DWORD TrackView_KeyTypedAt();
// The stored two-key chord time-out, at least 1 ms.
DWORD TrackView_KeyChordTimeoutMs();
// Whether a key typed at `second` is the second key of a chord begun at `first`.
bool TrackView_WithinKeyChord(DWORD first, DWORD second);
