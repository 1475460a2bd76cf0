// Changes of a mixer value that a running play hears at once: a fader, pan,
// mute, solo, send, routing or input of a track or bus. The change feed notes
// each from whatever thread made it (one flag, set and taken atomically); the
// program's message loop takes the note after the message that made the change
// and hands the play its new settings then, without waiting for its tick.
#pragma once

#include <cstdint>

// The change-feed masks (kernel/vocabulary/changecodes.h) that touch the mix.
bool LiveMix_IsMixChange(int type, uint32_t mask);
// Notes a change; safe on any thread, never blocks.
void LiveMix_NoteChange();
// Whether a change was noted since the last take; clears the note.
bool LiveMix_TakeChange();
