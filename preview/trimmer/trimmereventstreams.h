// The streams and channels the trimmer shows for an event opened in it: the
// choice its event group's members make, with the event's own for its kind.
#pragma once

#include <cstdint>

struct QZPROJECT;
struct QZEVENT;
struct QZTAKE;

struct TrimmerStreamChoice {
  int32_t audioStream = 0;
  uint16_t firstChannel = 0;
  uint16_t channelCount = 2;
  int32_t videoStream = 0;
};

// From audio stream 0, channel 0 and video stream 0: the members of the
// event's first group that still exist, last to first, each give the choice
// of their kind (an audio member its stream and channels, a video member its
// stream). With "split stereo into mono" on, one channel found while the
// members take more makes the pair of the lowest two when they are
// neighbours. No channel count found gives two. The event's own take (the
// one opened) then gives the values of its own kind.
TrimmerStreamChoice Trimmer_EventStreamChoice(QZPROJECT* project, const QZEVENT* event, const QZTAKE* take);
