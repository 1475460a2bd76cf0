/*
 * Times two-key chords by when the keys were typed, using the installed clock or, without one, the
 * time of the current message.
 */
#include "timeline/view/keychord.h"

#include <algorithm>
#include <cstdint>

#include "framework/appprefs.h"
#include "kernel/base/qzservice.h"

namespace {
QzService<ITypedKeyClock> g_clock;  // none: the key message's own time
}  // namespace

void TrackView_InstallKeyClock(ITypedKeyClock* clock) { g_clock.Install(clock); }

DWORD TrackView_KeyTypedAt() {
  ITypedKeyClock* clock = g_clock.Installed();
  return clock ? clock->Now() : static_cast<DWORD>(GetMessageTime());
}

DWORD TrackView_KeyChordTimeoutMs() {
  return static_cast<DWORD>(std::max<int32_t>(g_appPrefs.editing.keyChordTimeoutMs, 1));
}

// Unsigned subtraction survives the wrap of the millisecond counter: 0xFFFFFFF0 to 0x10 is 32 ms.
bool TrackView_WithinKeyChord(DWORD first, DWORD second) { return second - first <= TrackView_KeyChordTimeoutMs(); }
