/*
 * Packs the arguments of each scope request into a window message and sends it synchronously,
 * returning the control's answer.
 */
#include "framework/scopemessages.h"

namespace {

// These numbers lie above WM_USER, so they have this meaning only for the scope's own window
// class; sent to another window they may mean something else.
enum : UINT {
  kSetPos = 0x60B,
  kSetRange = 0x60C,
  kSetColors = 0x60D,
  kSetTicks = 0x60E,
  kGetStyle = 0x60F,
  kSetStyle = 0x610,
  kGetCount = 0x611,
  kSetCount = 0x612,
  kSetFade = 0x613,
  kSetEnabled = 0x619,
  kReset = 0x61A,
};

// Index 2 becomes 0x20000; bits above the low 16 are dropped.
WPARAM HighWordIndex(UINT index) { return static_cast<WPARAM>((index & 0xFFFFu) << 16); }

}  // namespace

LRESULT QzScope_SetPos(HWND w, LPARAM v) { return SendMessageW(w, kSetPos, 0, v); }
LRESULT QzScope_SetRange(HWND w, LPARAM v) { return SendMessageW(w, kSetRange, 0, v); }
LRESULT QzScope_SetColors(HWND w, UINT i, LPARAM v) { return SendMessageW(w, kSetColors, HighWordIndex(i), v); }
LRESULT QzScope_SetTicks(HWND w, UINT i, LPARAM v) { return SendMessageW(w, kSetTicks, HighWordIndex(i), v); }
LRESULT QzScope_GetStyle(HWND w) { return SendMessageW(w, kGetStyle, 0, 0); }
LRESULT QzScope_SetStyle(HWND w, WPARAM first, LPARAM second) { return SendMessageW(w, kSetStyle, first, second); }
LRESULT QzScope_GetCount(HWND w) { return SendMessageW(w, kGetCount, 0, 0); }
LRESULT QzScope_SetCount(HWND w, LPARAM first, UINT second) {
  // Bit 16 is set beside the low word: second = 5 sends 0x10005, with first as the LPARAM.
  return SendMessageW(w, kSetCount, 0x10000u | (second & 0xFFFFu), first);
}
LRESULT QzScope_SetFade(HWND w, LPARAM v) { return SendMessageW(w, kSetFade, 0, v); }
LRESULT QzScope_SetEnabled(HWND w, LPARAM v) { return SendMessageW(w, kSetEnabled, 0, v); }
LRESULT QzScope_Reset(HWND w, LPARAM first, UINT second) { return SendMessageW(w, kReset, second & 0xFFFFu, first); }
