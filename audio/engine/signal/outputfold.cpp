/*
 * Folds 5.1 float audio down to stereo or mono in two ways. The downmix route overwrites a device
 * buffer with gains from tables that are built at its first use, so the preferences must be loaded
 * by then. The pair route adds one stereo pair at a time into a mixdown and looks its ratio up at
 * each call, so the destination must be cleared before the first pair. Both check the formats
 * first and leave the destination untouched when they refuse.
 */
#include "audio/engine/signal/outputfold.h"

#include <ks.h>
#include <ksmedia.h>

#include "framework/engineprefs.h"
#include "kernel/audio/qzaudiosamples.h"

namespace {

constexpr uint32_t kOutputFoldStereo = 2;
constexpr uint32_t kFrontPair = 0x03;
constexpr uint32_t kCentreAlone = 0x04;
constexpr uint32_t kCentreLfePair = 0x0c;
constexpr uint32_t kRearPair = 0x30;
constexpr uint32_t kLeftRightCentre = 0x07;
constexpr uint32_t kSurround = 0x3f;
enum : uint32_t { kFrontLeft, kFrontRight, kCentre, kLfe, kRearLeft, kRearRight };  // buffer order

uint32_t MaskOf(const WAVEFORMATEX* format) {
  // The channel mask lies past the end of a plain WAVEFORMATEX, so it is read only when the format
  // is tagged extensible and declares the 22 extra bytes. Any other format, one-channel ones
  // included, counts as front left and right.
  if (format->wFormatTag == WAVE_FORMAT_EXTENSIBLE && format->cbSize >= 22)
    return reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(format)->dwChannelMask;
  return kFrontPair;
}

float PairRatio(uint32_t pairMask) {
  switch (pairMask) {
    case kFrontPair: return g_enginePrefs.downmixFrontRatio;
    case kCentreLfePair: return g_enginePrefs.downmixCenterRatio;
    case kRearPair: return g_enginePrefs.downmixRearRatio;
    default: return 1.0f;
  }
}

}  // namespace

OutputFoldTables OutputFold_MakeTables(float front, float rear, float centre, bool normalize) {
  OutputFoldTables t = {{front, front, centre, 0.0f, rear, rear}, {front, front, front, 0.0f, rear, rear}};
  if (!normalize) return t;
  // One stereo side gets front, centre and rear once each, so dividing by their sum keeps
  // full-scale channels within full scale: ratios 1, 0.5 and 0.5 become 0.5, 0.25 and 0.25. The
  // mono sum counts three fronts and two rears, which makes 4 here.
  const float stereoSum = front + centre + rear;
  float monoSum = 0.0f;
  for (float g : t.mono) monoSum += g;
  for (int32_t c = 0; c < OUTPUTFOLD_SURROUND_CHANNELS; ++c) {
    // With all ratios at zero the gains stay zero instead of becoming NaN.
    if (stereoSum != 0.0f) t.stereo[c] /= stereoSum;
    if (monoSum != 0.0f) t.mono[c] /= monoSum;
  }
  return t;
}

const OutputFoldTables& OutputFold_DownmixTables() {
  static const OutputFoldTables tables =
      OutputFold_MakeTables(g_enginePrefs.downmixFrontRatio, g_enginePrefs.downmixRearRatio,
                            g_enginePrefs.downmixCenterRatio, g_enginePrefs.normalizeDownmixLevels != 0);
  return tables;
}

int32_t OutputFold_DownmixCallback(const WAVEFORMATEX* destinationFormat, float* destination,
                                   const WAVEFORMATEX* sourceFormat, const float* source, uint32_t frames) {
  if (!destinationFormat || !sourceFormat || !destination || !source) return OUTPUTFOLD_NOT_HANDLED;
  const uint32_t to = destinationFormat->nChannels, from = sourceFormat->nChannels;
  if (from < to) return OUTPUTFOLD_NOT_HANDLED;
  const uint32_t toMask = MaskOf(destinationFormat), fromMask = MaskOf(sourceFormat);
  // This stereo case has to come before the six-channel test below, which would refuse it.
  if (from == kOutputFoldStereo && to == kOutputFoldStereo && toMask == kCentreAlone && fromMask == kFrontPair) {
    QzAudio_MonoChannel(destination, source, QZSAMPLE_FLOAT32, frames, kOutputFoldStereo);
    return OUTPUTFOLD_HANDLED;
  }
  if (from != OUTPUTFOLD_SURROUND_CHANNELS || fromMask != kSurround) return OUTPUTFOLD_NOT_HANDLED;
  const OutputFoldTables& t = OutputFold_DownmixTables();
  if (to == kOutputFoldStereo && (toMask & kLeftRightCentre)) {
    // The loop below adds into the destination, so it must start from silence; clearing it first
    // also means the source has to be a different buffer.
    QzAudio_FillSilence(destination, QZSAMPLE_FLOAT32, frames, kOutputFoldStereo);
    // Each source pair into left and right; the centre/LFE pair gives its centre to both sides.
    const struct {
      uint32_t channel, side;
    } map[] = {{kFrontLeft, 0}, {kFrontRight, 1}, {kCentre, 0}, {kCentre, 1}, {kRearLeft, 0}, {kRearRight, 1}};
    for (const auto& m : map)
      if (t.stereo[m.channel] != 0.0f)
        QzAudio_MixChannels(destination, kOutputFoldStereo, m.side, source, from, m.channel, frames, t.stereo[m.channel]);
    if (toMask == kCentreAlone) QzAudio_MonoChannel(destination, destination, QZSAMPLE_FLOAT32, frames, kOutputFoldStereo);
    return OUTPUTFOLD_HANDLED;
  }
  if (to == 1 && toMask == kCentreAlone) {
    QzAudio_FillSilence(destination, QZSAMPLE_FLOAT32, frames, 1);
    for (uint32_t c = 0; c < from; ++c)
      if (t.mono[c] != 0.0f) QzAudio_MixChannels(destination, 1, 0, source, from, c, frames, t.mono[c]);
    return OUTPUTFOLD_HANDLED;
  }
  return OUTPUTFOLD_NOT_HANDLED;
}

int32_t OutputFold_PairCallback(const WAVEFORMATEX* destinationFormat, float* destination,
                                const WAVEFORMATEX* sourceFormat, const float* source, uint32_t frames,
                                uint32_t pairMask, float* scratch) {
  if (!destinationFormat || !sourceFormat || !destination || !source || !scratch) return OUTPUTFOLD_NOT_HANDLED;
  if (sourceFormat->nChannels != kOutputFoldStereo) return OUTPUTFOLD_NOT_HANDLED;
  const uint32_t to = destinationFormat->nChannels;
  if (to != kOutputFoldStereo && to != 1) return OUTPUTFOLD_NOT_HANDLED;
  const float ratio = PairRatio(pairMask);
  const float* pair = source;
  if (pairMask == kCentreLfePair) {
    // The centre on both channels; the LFE has no place in a stereo or mono fold.
    for (uint32_t f = 0; f < frames; ++f) scratch[2 * f] = scratch[2 * f + 1] = source[2 * f];
    pair = scratch;
  }
  if (to == kOutputFoldStereo) {
    QzAudio_Mix(destination, pair, frames, kOutputFoldStereo, ratio);
    return OUTPUTFOLD_HANDLED;
  }
  // For the centre pair the input is already in scratch, so this conversion runs in place there.
  QzAudio_ChannelChangeAvg(scratch, pair, QZSAMPLE_FLOAT32, frames, kOutputFoldStereo);
  QzAudio_Mix(destination, scratch, frames, 1, ratio);
  return OUTPUTFOLD_HANDLED;
}
