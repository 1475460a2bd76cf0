// What live playback played as silence because its audio was not there in
// time: track chunks the stream workers had not finished when the mix needed
// them, and media reads whose disk block had not loaded yet. Counted
// program-wide from any thread; the counts only grow (a reader compares two
// readings).
#pragma once

#include <cstdint>

struct PlaybackGaps {
  int64_t lateChunks;  // one track's chunk left out of the mix
  int64_t lateBlocks;  // a read played silent for want of its block
};

void PlaybackGaps_CountLateChunk();
void PlaybackGaps_CountLateBlock();
PlaybackGaps PlaybackGaps_Read();
