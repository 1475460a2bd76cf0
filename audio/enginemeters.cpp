/*
 * Answers the meter queries for streams, buses and recording inputs. Each stream or input query
 * asks the mix's or the input's own meters first and falls back to a reading posted from outside,
 * which is kept under one lock. Bus queries have no posted reading and answer zeros instead. Two
 * further functions count changes to a track's effect graph and rebuild requests on its engine
 * stream.
 */
#include "audio/enginemeters.h"

#include "audio/audioengine.h"
#include "audio/engine/signal/inputmeters.h"
#include "audio/engine/mixing/mixmeters.h"
#include "audio/engine/graph/trackenginestream.h"
#include "audio/hostmixer.h"
#include "audio/transportclient.h"
#include "audio/transportoperations.h"
#include "framework/engineprefs.h"
#include "kernel/mixer/qzmixersettings.h"
#include "model/core/track.h"

namespace {

// One lock for the readings posted from outside the mix (the inputs' and a
// stream's posted reading): small, and posted at meter rate. The mix's own
// readings never take it, so none of the mix's threads waits on a reader.
struct MeterLock {
  CRITICAL_SECTION section;
  MeterLock() { InitializeCriticalSection(&section); }
  ~MeterLock() { DeleteCriticalSection(&section); }
};
MeterLock g_meters;

struct Guard {
  Guard() { EnterCriticalSection(&g_meters.section); }
  ~Guard() { LeaveCriticalSection(&g_meters.section); }
};

// The last posted reading of one input device. The other fields mean something only while the last
// one is nonzero.
struct InputReading {
  float levels[2];
  int32_t values[2];
  float peaks[2];
  int32_t has;
};
InputReading g_inputs[AUDIOENGINE_INPUT_DEVICES];

bool ValidDevice(int device) { return device >= 0 && device < AUDIOENGINE_INPUT_DEVICES; }
static_assert(AUDIOENGINE_INPUT_DEVICES == INPUTMETERS_DEVICES, "the input readings and meters cover the same devices");

// Three outcomes because the callers treat them differently: only an empty or absent ring lets the
// posted reading answer, while a ring that has entries but none for this time or pair means there
// is no reading.
enum class MixReading { kNone, kRead, kNotThere };

// The meter mode the kernel mixer was told (the preferences while there is none).
MeterMode CurrentMeterMode() {
  // The preferences are the starting values and are replaced only when the kernel mixer reports
  // both modes successfully.
  int32_t rmsMode = g_enginePrefs.rmsVuMeterMode, vuType = g_enginePrefs.vuMeterType;
  if (QzMixerEngine* engine = HostMixer_GetEngine()) {
    int32_t told = 0, type = 0;
    if (SUCCEEDED(QzMixerEngine_GetMeterModes(engine, &told, &type))) rmsMode = told, vuType = type;
  }
  return MeterMode_Of(rmsMode, vuType);
}

// The mix's reading of a ring for the pair the speaker mask names, at the
// time (its levels as the meter mode asks, or its peaks): kNone when the ring
// holds nothing (the posted reading answers), else whether a reading covers
// the time for that pair.
MixReading ReadRing(const MeterRing* ring, int mask, int64_t time, float out[2], int32_t clips[2], bool levels) {
  if (!ring || !ring->HasEntries()) return MixReading::kNone;
  const int32_t pair = MixMeters_PairOfMask(mask);
  MeterRingReading reading;
  const MeterMode mode = levels ? CurrentMeterMode() : MeterMode::kPeak;
  // A mask that names no pair gives a negative index, and a ring with fewer pairs than asked for
  // has nothing at that index. In each case the outputs are left unwritten.
  if (pair < 0 || !ring->ReadAt(time, &reading, mode) || pair >= reading.pairs) return MixReading::kNotThere;
  for (int c = 0; c < 2; ++c) {
    // Channels lie in pairs, so pair 1 reads entries 2 and 3.
    out[c] = levels ? reading.levels[2 * pair + c] : reading.peaks[2 * pair + c];
    // The peak query passes no clip array.
    if (clips) clips[c] = reading.clips[2 * pair + c];
  }
  return MixReading::kRead;
}

}  // namespace

HRESULT AudioEngineHost_PostReading(AudioEngineStream* stream, const float levels[2], const int32_t values[2],
                                    const float peaks[2]) {
  if (!stream || !levels || !values || !peaks) return E_POINTER;
  Guard guard;
  for (int i = 0; i < 2; ++i) {
    stream->levels[i] = levels[i];
    stream->levelValues[i] = values[i];
    stream->peaks[i] = peaks[i];
  }
  // Set under the same lock as the values, so a reader that sees the flag also sees a complete
  // reading.
  stream->hasReading = 1;
  return S_OK;
}

HRESULT AudioEngineHost_ClearReading(AudioEngineStream* stream) {
  if (!stream) return E_POINTER;
  Guard guard;
  // Only the flag is cleared; the old numbers stay but are no longer returned.
  stream->hasReading = 0;
  return S_OK;
}

// Without a reading the caller's arrays are left as they were, so S_FALSE must be checked before
// they are used. The bus queries differ in that they write zeros.
HRESULT AudioEngineStreams_GetLevels(AudioEngineStream* stream, int selector, int64_t time, float levels[2],
                                  int32_t values[2]) {
  if (!levels || !values) return E_POINTER;
  if (!stream) return S_FALSE;
  switch (ReadRing(&stream->meter, selector, time, levels, values, true)) {
    case MixReading::kRead: return S_OK;
    // The posted reading is not tried here: once the mix has entries, an older posted value must
    // not stand in for a missing one.
    case MixReading::kNotThere: return S_FALSE;
    case MixReading::kNone: break;
  }
  // Taken only for the fallback, so a query answered by the ring never holds the lock.
  Guard guard;
  if (!stream->hasReading) return S_FALSE;
  for (int i = 0; i < 2; ++i) {
    levels[i] = stream->levels[i];
    values[i] = stream->levelValues[i];
  }
  return S_OK;
}

HRESULT AudioEngineStreams_GetPeaks(AudioEngineStream* stream, int selector, int64_t time, float peaks[2]) {
  if (!peaks) return E_POINTER;
  if (!stream) return S_FALSE;
  // Peaks are read in peak mode, so the kernel mixer's meter mode is not even asked for.
  switch (ReadRing(&stream->meter, selector, time, peaks, nullptr, false)) {
    case MixReading::kRead: return S_OK;
    case MixReading::kNotThere: return S_FALSE;
    case MixReading::kNone: break;
  }
  Guard guard;
  if (!stream->hasReading) return S_FALSE;
  peaks[0] = stream->peaks[0];
  peaks[1] = stream->peaks[1];
  return S_OK;
}

namespace {

// A bus ring's levels in the meter mode, or zeros without a reading.
HRESULT BusRingLevels(const MeterRing* ring, int selector, int64_t time, float levels[2], int32_t values[2]) {
  if (!levels || !values) return E_POINTER;
  // An empty ring and a time or pair without a reading end the same way here, with zeros.
  if (ReadRing(ring, selector, time, levels, values, true) == MixReading::kRead) return S_OK;
  levels[0] = levels[1] = 0.0f;
  values[0] = values[1] = 0;
  return S_FALSE;
}

}  // namespace

HRESULT AudioEngine_GetBusLevels(int32_t bus, int selector, int64_t time, float levels[2], int32_t values[2]) {
  return BusRingLevels(MixMeters_BusRing(bus), selector, time, levels, values);
}

HRESULT AudioEngine_GetBusInputLevels(int32_t bus, int selector, int64_t time, float levels[2], int32_t values[2]) {
  return BusRingLevels(MixMeters_BusInputRing(bus), selector, time, levels, values);
}

HRESULT Engine_RefreshMeters(int64_t* value) {
  if (!value) return E_POINTER;
  // The readings stand where the transport plays now; stopped, nothing is read.
  if (!TransportState_IsPlayingAny()) {
    *value = -1;
    // The -1 stored before this return is also the time that means the newest reading in the level
    // queries.
    return S_FALSE;
  }
  uint32_t format = QZTF_TIME;
  *value = TransportClient_GetPositionAs(&format);
  return S_OK;
}

HRESULT AudioInput_PostReading(int device, const float levels[2], const int32_t values[2], const float peaks[2]) {
  if (!levels || !values || !peaks) return E_POINTER;
  // Posting to a device out of range is an error, while the queries below merely report that there
  // is no reading.
  if (!ValidDevice(device)) return E_INVALIDARG;
  Guard guard;
  InputReading& reading = g_inputs[device];
  for (int i = 0; i < 2; ++i) {
    reading.levels[i] = levels[i];
    reading.values[i] = values[i];
    reading.peaks[i] = peaks[i];
  }
  reading.has = 1;
  return S_OK;
}

HRESULT AudioInput_ClearReadings() {
  Guard guard;
  // Covers every device's posted reading. The input meters that the queries consult first are not
  // touched.
  for (InputReading& reading : g_inputs) reading = InputReading{};
  return S_OK;
}

HRESULT RecordInput_GetLevels(int device, float levels[2], int32_t values[2]) {
  if (!levels || !values) return E_POINTER;
  if (!ValidDevice(device)) return S_FALSE;
  MeterRingReading read;
  // The input's own meter wins over a posted reading and is read before the lock is taken. Its
  // levels are its peaks and its values are its clip flags, whatever meter mode is set.
  if (InputMeters_Read(device, &read)) {
    for (int i = 0; i < 2; ++i) {
      levels[i] = read.peaks[i];
      values[i] = read.clips[i];
    }
    return S_OK;
  }
  Guard guard;
  const InputReading& reading = g_inputs[device];
  // Neither source has a reading; the caller's arrays stay unwritten.
  if (!reading.has) return S_FALSE;
  for (int i = 0; i < 2; ++i) {
    levels[i] = reading.levels[i];
    values[i] = reading.values[i];
  }
  return S_OK;
}

HRESULT RecordInput_GetPeaks(int device, float peaks[2]) {
  if (!peaks) return E_POINTER;
  if (!ValidDevice(device)) return S_FALSE;
  MeterRingReading read;
  // Same order as the level query, so both take a device's reading from the same kind of source.
  if (InputMeters_Read(device, &read)) {
    peaks[0] = read.peaks[0];
    peaks[1] = read.peaks[1];
    return S_OK;
  }
  Guard guard;
  const InputReading& reading = g_inputs[device];
  if (!reading.has) return S_FALSE;
  peaks[0] = reading.peaks[0];
  peaks[1] = reading.peaks[1];
  return S_OK;
}

HRESULT AudioEngineCore_RebuildTrackStream(QZPROJECT* /*project*/, QZTRACK* track) {
  if (!track) return E_POINTER;
  if (track->type != QZTRACK_AUDIO || !track->audio.engineStream) return S_FALSE;
  AudioEngineStream* stream = track->audio.engineStream;
  // The count goes from 0x7FFFFFFF to 1, not to 0 or below, so after the first request it stays
  // positive.
  stream->rebuilds = stream->rebuilds >= 0x7FFFFFFF ? 1 : stream->rebuilds + 1;
  return S_OK;
}

void AudioEngineCore_OnTrackFxGraph(void* context, CQzAudioGraph* /*graph*/, int /*position*/) {
  auto* track = static_cast<QZTRACK*>(context);
  // The context is the track given with the callback. A null one, a track that is not audio or one
  // without an engine stream is ignored, as there is nothing to count on.
  if (!track || track->type != QZTRACK_AUDIO || !track->audio.engineStream) return;
  // Incremented atomically, so that changes reported from several threads at once are all counted.
  InterlockedIncrement(reinterpret_cast<volatile LONG*>(&track->audio.engineStream->fxGraphChanges));
}
