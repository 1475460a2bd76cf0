/*
 * Keeps a mixer channel's levels, sends, pan, solo and mute in one parameter block, guarded by the
 * channel's reader-writer lock. Setters check and clamp what they can before or while they hold
 * the lock exclusively; getters copy values out under the shared lock, so a caller never holds a
 * pointer into the block. A send has no call of its own to create it: the first setter that names
 * a permitted target appends its entry. GetParams and RestoreParams move the whole block at once,
 * as a snapshot and its return.
 */
#include <cmath>

#include "kernel/mixer/qzmixer.h"

namespace {

// NaN fails both comparisons and would pass through unchanged, which is why the setters turn it
// away before they clamp.
double ClampLevel(double level) { return level < 0.0 ? 0.0 : level > kMixerMaxLevel ? kMixerMaxLevel : level; }
float Clamp(float value, float low, float high) { return value < low ? low : value > high ? high : value; }

// Holds the lock for the scope it stands in, so early returns release it too. An SRW lock cannot
// be taken again by the thread that holds it, so a method with one of these guards must not call
// another locking method of the same channel.
class SharedLock {
 public:
  explicit SharedLock(SRWLOCK* lock) : lock_(lock) { AcquireSRWLockShared(lock_); }
  ~SharedLock() { ReleaseSRWLockShared(lock_); }
  SharedLock(const SharedLock&) = delete;
  SharedLock& operator=(const SharedLock&) = delete;

 private:
  SRWLOCK* lock_;
};

class ExclusiveLock {
 public:
  explicit ExclusiveLock(SRWLOCK* lock) : lock_(lock) { AcquireSRWLockExclusive(lock_); }
  ~ExclusiveLock() { ReleaseSRWLockExclusive(lock_); }
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;

 private:
  SRWLOCK* lock_;
};

// One bit per strip channel, from bit 0 up: with two channels this would be (1 << 2) - 1 = 3.
constexpr uint32_t kAllStripChannels = (1u << kMixerStripChannels) - 1;
// A new channel sends its full level (0 dB) to the centre speaker, as a new
// track does; a project's stored centre replaces it when the bus is read back.
constexpr float kDefaultCentreGain = 1.0f;
// The most a channel's own centre gain may be: the surround panner's trim
// range ends at +12 dB (a gain of 3.98).
constexpr float kMaxCentreGain = 4.0f;

// The mask's strip channels; 0 when it selects none.
uint32_t StripMask(uint32_t mask) { return mask == 0 ? kAllStripChannels : mask & kAllStripChannels; }

void SetMasked(double* levels, double level, uint32_t mask) {
  level = ClampLevel(level);
  for (int32_t i = 0; i < kMixerStripChannels; ++i)
    if (mask & (1u << i)) levels[i] = level;
}

// Looks through the first sendCount entries, the ones in use. The caller holds the lock, and the
// index is good only while it does.
int32_t FindSendIndex(const QzMixerChannelParams& params, int32_t kind, int32_t index) {
  for (int32_t i = 0; i < params.sendCount; ++i)
    if (params.sends[i].targetKind == kind && params.sends[i].targetIndex == index) return i;
  return -1;
}

}  // namespace

// Value-initialises the block, then sets what must not start at zero: both level sets at unity,
// full pan depth and the centre gain.
QzMixerChannelParams MixerChannel::DefaultParams() {
  QzMixerChannelParams params{};
  for (int32_t i = 0; i < kMixerStripChannels; ++i) params.level[i] = params.inputLevel[i] = 1.0;
  params.pan.depth = 1.0f;
  params.pan.center = kDefaultCentreGain;
  return params;
}

HRESULT MixerChannel::SetLevel(double level, uint32_t mask) {
  // A mask of 0 means all strip channels, but a mask with nothing except bits beyond the strip
  // gives 0 and is refused.
  if (std::isnan(level) || !StripMask(mask)) return E_INVALIDARG;
  ExclusiveLock lock(&paramsLock_);
  SetMasked(params_.level, level, StripMask(mask));
  return S_OK;
}

HRESULT MixerChannel::SetInputLevel(double level, uint32_t mask) {
  if (std::isnan(level) || !StripMask(mask)) return E_INVALIDARG;
  ExclusiveLock lock(&paramsLock_);
  SetMasked(params_.inputLevel, level, StripMask(mask));
  return S_OK;
}

double MixerChannel::GetLevel(int32_t channel) const {
  // An unknown channel reads as 0.0, the same as a channel turned fully down.
  if (channel < 0 || channel >= kMixerStripChannels) return 0.0;
  SharedLock lock(&paramsLock_);
  return params_.level[channel];
}

double MixerChannel::GetInputLevel(int32_t channel) const {
  if (channel < 0 || channel >= kMixerStripChannels) return 0.0;
  SharedLock lock(&paramsLock_);
  return params_.inputLevel[channel];
}

BOOL MixerChannel::GetSend(int32_t targetKind, int32_t targetIndex, QzMixerSend* send) const {
  SharedLock lock(&paramsLock_);
  int32_t i = FindSendIndex(params_, targetKind, targetIndex);
  if (i < 0) return FALSE;
  // The send pointer may be null when the caller only wants to know whether the entry exists.
  if (send) *send = params_.sends[i];
  return TRUE;
}

// The send entry for a target this channel may send to, added when missing; the lock is held.
static QzMixerSend* SendSlot(const MixerChannel* channel, QzMixerChannelParams& params, int32_t kind, int32_t index) {
  // The parameter lock is already held exclusively here, so code added below must read params
  // directly and not through the channel's locking getters.
  if (kind != kMixerBus && kind != kMixerFxSend) return nullptr;
  QzMixer* mixer = channel->GetMixer();
  MixerChannel* target = mixer ? mixer->FindChannel(kind, index) : nullptr;
  if (!target || !channel->CanSendTo(target)) return nullptr;
  // Looking for the entry before appending keeps one entry per target, which FindSendIndex relies
  // on when it returns the first match.
  int32_t i = FindSendIndex(params, kind, index);
  if (i >= 0) return &params.sends[i];
  // A full table ends in the same E_INVALIDARG from the setters as a target that is not allowed.
  if (params.sendCount >= kMixerMaxSends) return nullptr;
  QzMixerSend* send = &params.sends[params.sendCount++];
  *send = QzMixerSend{kind, index, 0.0, 0.0f, {0, 0}, FALSE};
  return send;
}

HRESULT MixerChannel::SetSendLevel(int32_t targetKind, int32_t targetIndex, double level) {
  if (std::isnan(level)) return E_INVALIDARG;
  ExclusiveLock lock(&paramsLock_);
  // Even a level of 0.0 adds the entry when it is missing; setting a send to silence does not
  // remove it.
  QzMixerSend* send = SendSlot(this, params_, targetKind, targetIndex);
  if (!send) return E_INVALIDARG;
  send->level = ClampLevel(level);
  return S_OK;
}

HRESULT MixerChannel::SetSendValue(int32_t targetKind, int32_t targetIndex, float value, uint32_t word1,
                                   uint32_t word2) {
  if (std::isnan(value)) return E_INVALIDARG;
  ExclusiveLock lock(&paramsLock_);
  QzMixerSend* send = SendSlot(this, params_, targetKind, targetIndex);
  if (!send) return E_INVALIDARG;
  // The value is held to -1..1, so 1.5 is stored as 1.0, while the two words are stored unchecked.
  // The send's level is not touched.
  send->value = Clamp(value, -1.0f, 1.0f);
  send->words[0] = word1;
  send->words[1] = word2;
  return S_OK;
}

HRESULT MixerChannel::SetSendPreVolume(int32_t targetKind, int32_t targetIndex, BOOL preVolume) {
  ExclusiveLock lock(&paramsLock_);
  QzMixerSend* send = SendSlot(this, params_, targetKind, targetIndex);
  if (!send) return E_INVALIDARG;
  send->preVolume = preVolume ? TRUE : FALSE;
  return S_OK;
}

BOOL MixerChannel::IsSendPreVolume(int32_t targetKind, int32_t targetIndex) const {
  SharedLock lock(&paramsLock_);
  const int32_t i = FindSendIndex(params_, targetKind, targetIndex);
  // A missing send answers FALSE just like a post-volume one; GetSend tells the two apart.
  return i >= 0 && params_.sends[i].preVolume ? TRUE : FALSE;
}

HRESULT MixerChannel::SetPan(float x, float y, float depth, float center, float w, int32_t mode, uint32_t extra) {
  if (std::isnan(x) || std::isnan(y) || std::isnan(depth) || std::isnan(center) || std::isnan(w)) return E_INVALIDARG;
  ExclusiveLock lock(&paramsLock_);
  // Everything is replaced together, so a reader never sees the x of one call with the y of
  // another. Each number is held to its own range (a centre gain of 5.0 is stored as 4.0); mode
  // and extra are stored as given.
  params_.pan = QzMixerPan{Clamp(x, -1.0f, 1.0f), Clamp(y, -1.0f, 1.0f), Clamp(depth, 0.0f, 1.0f),
                           Clamp(center, 0.0f, kMaxCentreGain), Clamp(w, 0.0f, 1.0f), mode, extra};
  return S_OK;
}

QzMixerPan MixerChannel::GetPan() const {
  SharedLock lock(&paramsLock_);
  return params_.pan;
}

HRESULT MixerChannel::SetSolo(BOOL on) {
  ExclusiveLock lock(&paramsLock_);
  // Any nonzero BOOL is stored as TRUE, so the stored flag can be compared directly.
  params_.solo = on ? TRUE : FALSE;
  return S_OK;
}

BOOL MixerChannel::GetSolo() const {
  SharedLock lock(&paramsLock_);
  return params_.solo;
}

HRESULT MixerChannel::SetMute(BOOL on) {
  ExclusiveLock lock(&paramsLock_);
  params_.mute = on ? TRUE : FALSE;
  return S_OK;
}

BOOL MixerChannel::GetMute() const {
  SharedLock lock(&paramsLock_);
  return params_.mute;
}

QzMixerChannelParams MixerChannel::GetParams() const {
  SharedLock lock(&paramsLock_);
  return params_;
}

// Takes the block as it is, without the clamps and target checks of the setters, so its values
// should come from GetParams or already be within those ranges.
void MixerChannel::RestoreParams(const QzMixerChannelParams& params) {
  ExclusiveLock lock(&paramsLock_);
  params_ = params;
}
