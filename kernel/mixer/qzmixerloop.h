// The mixer's loop helpers over the transport's loop record: a play that
// started before the loop's end goes round from the loop's start once it
// reaches the end, so its positions map into the loop and the blocks it asks
// for are cut at the loop's end. Positions are sample frames at `rate`; the
// loop record's times are 100-ns units.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/mixer/qzplayformat.h"

// The loop of the record in frames at the rate: false when it is not active
// or has no length.
bool QZMixer_LoopFrames(const QzTransportLoop* loop, uint32_t rate, int64_t* start, int64_t* end);
// Maps `*position` into the loop: at or past the loop's end of a play that
// started (`playStart`) before it, the position goes round from the loop's
// start. `flag` is kept for the callers' loop routines (see below).
void QZMixer_AdjustforLoop(const QzTransportLoop* loop, uint32_t rate, int64_t playStart, int64_t* position,
                           int32_t flag);
// Cuts `*length` frames from `position` at the loop's end (the same rule).
void QZMixer_BoundbyLoop(const QzTransportLoop* loop, uint32_t rate, int64_t playStart, int64_t position,
                         int64_t* length, int32_t flag);

// Rules that take the place of the two above (the transport's own loop
// rules) while installed; with none the built-in rules run.
class IQzMixerLoopRules {
 public:
  virtual void Adjust(const QzTransportLoop* loop, uint32_t rate, int64_t playStart, int64_t* position,
                      int32_t flag) = 0;
  virtual void Bound(const QzTransportLoop* loop, uint32_t rate, int64_t playStart, int64_t position,
                     int64_t* length, int32_t flag) = 0;

 protected:
  ~IQzMixerLoopRules() = default;
};
// Installs the rules (null brings the built-in ones back); returns the previous ones.
IQzMixerLoopRules* QZMixer_InstallLoopRules(IQzMixerLoopRules* rules);
