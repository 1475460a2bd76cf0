/*
 * Checks and stores a mixer channel's levels, pan, sends, solo and mute in params_. NaN is refused
 * before anything changes, while other numbers out of range are clamped. A send entry is made the
 * first time a level or value is set for a permitted target, and the entries in use fill the front
 * of the array up to sendCount.
 */
#include <cmath>

#include "kernel/qzmixer.h"

namespace {

// NaN fails both comparisons and would come through unchanged, so callers have to test for it
// first.
double ClampLevel(double level) { return level < 0.0 ? 0.0 : level > kMixerMaxLevel ? kMixerMaxLevel : level; }
float Clamp(float value, float low, float high) { return value < low ? low : value > high ? high : value; }

// Applies a level to the channels the mask selects; E_INVALIDARG for NaN or no channel.
HRESULT SetMasked(double* levels, double level, uint32_t mask) {
  if (std::isnan(level)) return E_INVALIDARG;
  const uint32_t all = (1u << kMixerStripChannels) - 1;
  // Zero selects every channel. Bits above the strip's channels are ignored as long as one valid
  // bit is set.
  if (mask == 0) mask = all;
  if (!(mask & all)) return E_INVALIDARG;
  level = ClampLevel(level);
  for (int32_t i = 0; i < kMixerStripChannels; ++i)
    if (mask & (1u << i)) levels[i] = level;
  return S_OK;
}

}  // namespace

QzMixerChannelParams MixerChannel::DefaultParams() {
  QzMixerChannelParams params{};
  for (int32_t i = 0; i < kMixerStripChannels; ++i) params.level[i] = params.inputLevel[i] = 1.0;
  params.pan.depth = 1.0f;
  return params;
}

HRESULT MixerChannel::SetLevel(double level, uint32_t mask) { return SetMasked(params_.level, level, mask); }
HRESULT MixerChannel::SetInputLevel(double level, uint32_t mask) { return SetMasked(params_.inputLevel, level, mask); }

// An index out of range gives 0.0, the same answer as a channel turned fully down.
double MixerChannel::GetLevel(int32_t channel) const {
  return channel >= 0 && channel < kMixerStripChannels ? params_.level[channel] : 0.0;
}

double MixerChannel::GetInputLevel(int32_t channel) const {
  return channel >= 0 && channel < kMixerStripChannels ? params_.inputLevel[channel] : 0.0;
}

// The result points into params_, so later changes to that entry show through it.
const QzMixerSend* MixerChannel::FindSend(int32_t targetKind, int32_t targetIndex) const {
  for (int32_t i = 0; i < params_.sendCount; ++i)
    if (params_.sends[i].targetKind == targetKind && params_.sends[i].targetIndex == targetIndex)
      return &params_.sends[i];
  return nullptr;
}

// The send entry for a target this channel may send to, added when missing.
static QzMixerSend* SendSlot(MixerChannel* channel, QzMixerChannelParams& params, int32_t kind, int32_t index) {
  if (kind != kMixerBus && kind != kMixerFxSend) return nullptr;
  QzMixer* mixer = channel->GetMixer();
  MixerChannel* target = mixer ? mixer->FindChannel(kind, index) : nullptr;
  if (!target || !channel->CanSendTo(target)) return nullptr;
  // Looked up before the limit is tested, so existing sends can still be changed when the table is
  // full. The cast is sound because the entry lies in the caller's own non-const params.
  if (const QzMixerSend* send = channel->FindSend(kind, index)) return const_cast<QzMixerSend*>(send);
  if (params.sendCount >= kMixerMaxSends) return nullptr;
  // A new entry starts at level 0.0, so SetSendValue alone creates a send that stays at zero level
  // until SetSendLevel is called.
  QzMixerSend* send = &params.sends[params.sendCount++];
  *send = QzMixerSend{kind, index, 0.0, 0.0f, {0, 0}};
  return send;
}

HRESULT MixerChannel::SetSendLevel(int32_t targetKind, int32_t targetIndex, double level) {
  if (std::isnan(level)) return E_INVALIDARG;
  QzMixerSend* send = SendSlot(this, params_, targetKind, targetIndex);
  if (!send) return E_INVALIDARG;
  send->level = ClampLevel(level);
  return S_OK;
}

HRESULT MixerChannel::SetSendValue(int32_t targetKind, int32_t targetIndex, float value, uint32_t word1,
                                   uint32_t word2) {
  // Tested before SendSlot, so a refused value doesn't leave a new entry behind.
  if (std::isnan(value)) return E_INVALIDARG;
  QzMixerSend* send = SendSlot(this, params_, targetKind, targetIndex);
  if (!send) return E_INVALIDARG;
  send->value = Clamp(value, -1.0f, 1.0f);
  send->words[0] = word1;
  send->words[1] = word2;
  return S_OK;
}

HRESULT MixerChannel::SetPan(float x, float y, float depth, float center, float w, int32_t mode, uint32_t extra) {
  // All five are tested before the assignment, so the pan changes as a whole or not at all; mode
  // and extra are stored unchecked.
  if (std::isnan(x) || std::isnan(y) || std::isnan(depth) || std::isnan(center) || std::isnan(w)) return E_INVALIDARG;
  params_.pan = QzMixerPan{Clamp(x, -1.0f, 1.0f), Clamp(y, -1.0f, 1.0f), Clamp(depth, 0.0f, 1.0f),
                           Clamp(center, 0.0f, 1.0f), Clamp(w, 0.0f, 1.0f), mode, extra};
  return S_OK;
}

HRESULT MixerChannel::SetSolo(BOOL on) {
  params_.solo = on ? TRUE : FALSE;
  return S_OK;
}

HRESULT MixerChannel::SetMute(BOOL on) {
  params_.mute = on ? TRUE : FALSE;
  return S_OK;
}
