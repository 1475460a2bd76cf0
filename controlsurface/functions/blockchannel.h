// The channel a driver's argument block names: its first word is a channel
// handle of the channel list, found among the project's tracks and busses.
#pragma once

struct QZPROJECT;
struct QZTRACK;
class MixerChannel;

// The track whose handle begins the block; null when none has it.
QZTRACK* ControlBlock_Track(QZPROJECT* project, const void* block);
// The bus (master, bus, FX send, input bus, soft synth) whose handle begins the block; null when none has it.
MixerChannel* ControlBlock_Bus(QZPROJECT* project, const void* block);
