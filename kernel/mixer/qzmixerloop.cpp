/*
 * Converts the loop record to frame bounds and applies them to a play's position or block length.
 * Both helpers first hand the call to installed rules, if there are some, and otherwise leave the
 * value alone when there is no usable loop or the play started at or past its end.
 */
#include "kernel/mixer/qzmixerloop.h"

#include "kernel/base/qzservice.h"

namespace {

constexpr double kTicksPerSecond = 10000000.0;

QzService<IQzMixerLoopRules> g_rules;  // none: the built-in rules

int64_t Frames(int64_t time, uint32_t rate) {
  const double f = double(time) * rate / kTicksPerSecond;
  // Rounds to the nearest frame, halves away from zero: at 48000, time 313 is 1.502 frames and
  // gives 2, and -313 gives -2.
  return int64_t(f < 0 ? f - 0.5 : f + 0.5);
}

}  // namespace

bool QZMixer_LoopFrames(const QzTransportLoop* loop, uint32_t rate, int64_t* start, int64_t* end) {
  if (!loop || !loop->active || loop->loopStart < 0 || loop->loopLength <= 0 || !rate) return false;
  const int64_t s = Frames(loop->loopStart, rate), e = Frames(loop->loopStart + loop->loopLength, rate);
  // Rejects loops that round to no frames, which also keeps the divisor in the wrap below above
  // zero.
  if (e <= s) return false;
  if (start) *start = s;
  if (end) *end = e;
  return true;
}

void QZMixer_AdjustforLoop(const QzTransportLoop* loop, uint32_t rate, int64_t playStart, int64_t* position,
                           int32_t flag) {
  if (!position) return;
  if (IQzMixerLoopRules* rules = g_rules.Installed()) return rules->Adjust(loop, rate, playStart, position, flag);
  int64_t start = 0, end = 0;
  // With a loop from 100 to 500, position 950 becomes 100 + 450 % 400 = 150.
  if (!QZMixer_LoopFrames(loop, rate, &start, &end) || playStart >= end || *position < end) return;
  *position = start + (*position - end) % (end - start);
}

void QZMixer_BoundbyLoop(const QzTransportLoop* loop, uint32_t rate, int64_t playStart, int64_t position,
                         int64_t* length, int32_t flag) {
  if (!length) return;
  if (IQzMixerLoopRules* rules = g_rules.Installed())
    return rules->Bound(loop, rate, playStart, position, length, flag);
  int64_t start = 0, end = 0;
  if (!QZMixer_LoopFrames(loop, rate, &start, &end) || playStart >= end || position >= end) return;
  if (position + *length > end) *length = end - position;
}

IQzMixerLoopRules* QZMixer_InstallLoopRules(IQzMixerLoopRules* rules) { return g_rules.Install(rules); }
