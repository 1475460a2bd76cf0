// Channel masks (WAVEFORMATEXTENSIBLE bits: 0x1 front left, 0x2 front right,
// 0x4 front centre, 0x8 low frequency, 0x10 back left, 0x20 back right,
// 0x100 back centre, 0x200 side left, 0x400 side right) and the surround pan
// control's clockwise speaker bits, both ways; the channel mask of an output
// channel count. The low-frequency channel has no speaker of its own.
#pragma once

#include <cstdint>

uint32_t ChannelMask_ToSpeakerMask(uint32_t channelMask);
uint32_t ChannelMask_FromSpeakerMask(uint32_t speakers);
// 2 gives 0x3, 4 gives 0x33, 6 gives 0x3F; any other count a mask without speakers.
uint32_t ChannelMask_ForOutputCount(uint32_t outputChannels);
