// The channels of media audio streams against the project's output: whether
// a stream has more channels than the project plays, whether its reader lets
// it be split by channel, and the channel groups it is placed as on the
// timeline (one channel or stereo pair per event, each with its speaker's pan
// position when the stream's format names its speakers).
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

struct QZPROJECT;
struct QZMEDIA;
struct MediaStream;

// One event's share of an audio stream.
struct AudioChannelGroup {
  uint16_t firstChannel;
  uint16_t channelCount;  // 0: every channel of the stream
  float panX;
  float panY;
  int32_t panMode;        // the speakers a track panned there feeds; 0 without a pan
};

// The speaker mask of an audio stream's format (the reader's native format);
// 0 when the format names no speakers or the stream cannot be read.
uint32_t MediaStream_GetChannelMask(MediaStream* stream);
// False for the readers whose audio cannot be split by channel (unless the
// preference lets every reader's audio be split); true without a reader.
BOOL MediaStream_IsSplittable(const MediaStream* stream);
// An audio stream with more channels than the project's output plays (more
// than one while two-channel audio is split into mono).
BOOL MediaStream_HasMoreChannelsThanOutput(QZPROJECT* project, const MediaStream* stream);
// The groups the stream is placed as: one group (every channel, no pan) for a
// stream the output plays whole; else one per channel, or per stereo pair
// with "Group Multichannel Stereo Pairs", panned to the speakers of the
// format's mask (channels the mask does not name get no pan); a stream that
// cannot be split is its first two channels as left and right. E_POINTER
// for nulls, E_OUTOFMEMORY.
HRESULT MediaStream_GetChannelGroups(QZPROJECT* project, MediaStream* stream, std::vector<AudioChannelGroup>* groups);
