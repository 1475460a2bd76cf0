/*
 * Maps the mixer's preference codes to values through two tables, whose rows say how a value is
 * had: copied from a field of the engine preferences or computed. A query searches both tables,
 * while the push walks the first in its order and then sets the two meter settings. Both use the
 * same reader, so the mixer gets the same value by either way.
 */
#include "model/mixer/mixerprefcodes.h"

#include <cstring>

#include "framework/appprefs.h"
#include "framework/engineprefs.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/mixer/qzmixersettings.h"
#include "model/core/project.h"
#include "model/mixer/audioproperties.h"

namespace {

enum class Source { Field32, Field64, RingBuffer, KeepPortsOpen, SampleRate };

struct PrefCode {
  uint32_t code;
  Source source;
  size_t offset;  // of the field in AppEnginePrefs, for the two field kinds
  bool answered;  // false: pushed only
};

// Rows made with these macros are answered as well as pushed; the pushed-only rows are written out
// for that reason.
#define FIELD32(code, field) {code, Source::Field32, offsetof(AppEnginePrefs, field), true}
#define FIELD64(code, field) {code, Source::Field64, offsetof(AppEnginePrefs, field), true}

// In the order the mixer is given them.
const PrefCode kPushed[] = {
    {kMixerPrefRingBufferLength, Source::RingBuffer, 0, true},
    FIELD64(kMixerPrefPlaybackBuffering, engineTime),
    {kMixerPrefMixFormatTag, Source::Field32, offsetof(AppEnginePrefs, mixFormatTag), false},
    {kMixerPrefMixBitDepth, Source::Field32, offsetof(AppEnginePrefs, mixBitDepth), false},
    FIELD32(112, property112),
    FIELD32(113, property113),
    {kMixerPrefKeepPortsOpen, Source::KeepPortsOpen, 0, true},
    FIELD32(96, property96),
    FIELD32(97, meterPeakSampleSize),
    FIELD32(kMixerPrefMaxFxPerGraph, maxFxPerGraph),
    FIELD32(144, property144),
    FIELD64(kMixerPrefRecordLatencyOffset, property145),
    FIELD32(131, groupFxWithBuses),
    FIELD64(kMixerPrefRecordBuffering, property10),
    FIELD64(kMixerPrefRecordBufferingMin, property11),
    FIELD32(114, try24BitPackedOnPlay),
    FIELD32(115, property115),
    FIELD32(116, try24BitPackedOnRecord),
    FIELD32(128, property128),
    FIELD32(129, property129),
};
// Kept out of the table above because the push walks all of that one, and the rate must not be
// pushed.
const PrefCode kAnsweredOnly[] = {{kMixerPrefSampleRate, Source::SampleRate, 0, true}};

#undef FIELD32
#undef FIELD64

const PrefCode* Find(uint32_t code) {
  for (const PrefCode& row : kPushed)
    if (row.code == code) return &row;
  for (const PrefCode& row : kAnsweredOnly)
    if (row.code == code) return &row;
  return nullptr;
}

// The value of a row into `value` (8 bytes for the wide rows, 4 otherwise);
// false when it cannot be had (no project for the rate).
bool Read(const PrefCode& row, void* value) {
  AppEnginePrefs& prefs = g_enginePrefs;
  const auto* base = reinterpret_cast<const uint8_t*>(&prefs);
  switch (row.source) {
    case Source::Field32:
      // Raw bytes are copied, so the row's kind must match the width of the field at that offset.
      memcpy(value, base + row.offset, sizeof(int32_t));
      return true;
    case Source::Field64:
      memcpy(value, base + row.offset, sizeof(int64_t));
      return true;
    case Source::RingBuffer: {
      // Stored back into its preference at every query.
      const int64_t length = prefs.engineTime * prefs.circbufMultiplier / 2;
      // For example, an engine time of 2,000,000 with a multiplier of 3 gives 6,000,000 / 2 =
      // 3,000,000.
      prefs.circbufTime = length;
      memcpy(value, &length, sizeof length);
      return true;
    }
    case Source::KeepPortsOpen: {
      // The preference is turned round: 0 (do not close) gives 1, any other value gives 0.
      const int32_t keep = prefs.closePortsOnFocusLoss == 0 ? 1 : 0;
      memcpy(value, &keep, sizeof keep);
      return true;
    }
    case Source::SampleRate: {
      const QZPROJECT* project = App_CurrentProject;
      // The one source that can fail; MixerPrefs_Answer then returns 1 and `value` stays
      // untouched.
      if (!project || !project->audioProps) return false;
      const int32_t rate = project->audioProps->sampleRate;
      memcpy(value, &rate, sizeof rate);
      return true;
    }
  }
  return false;
}

}  // namespace

bool MixerPrefs_IsWide(uint32_t code) {
  // An unknown code gives false, just as a 32-bit one does, so false does not show that the code
  // is answered.
  const PrefCode* row = Find(code);
  return row && (row->source == Source::Field64 || row->source == Source::RingBuffer);
}

int32_t MixerPrefs_Answer(uint32_t code, void* value) {
  const PrefCode* row = Find(code);
  // The result runs against a bool: 0 is answered, 1 is not. The mix format rows are found but
  // turned away here.
  if (!row || !row->answered || !value) return 1;
  return Read(*row, value) ? 0 : 1;
}

HRESULT MixerPrefs_PushTo(QzMixerEngine* mixer) {
  if (!mixer) return E_POINTER;
  HRESULT first = S_OK;
  for (const PrefCode& row : kPushed) {
    // Cleared for each row, so that a 32-bit value leaves the upper half zero: 24 reads as 24 at
    // either width, but -1 reads as 4294967295 if taken as 64 bits.
    int64_t value = 0;
    // The result can be ignored because no row of this table uses the sample rate source.
    Read(row, &value);
    const HRESULT hr = mixer->SetEngineProperty(row.code, &value);
    // A value the mixer refuses does not keep the later ones from it.
    if (FAILED(hr) && SUCCEEDED(first)) first = hr;
  }
  // The meters' two settings go by their own operations, the VU type only after the RMS mode.
  HRESULT hr = QzMixerEngine_SetRmsMeterMode(mixer, g_enginePrefs.rmsVuMeterMode);
  if (SUCCEEDED(hr)) hr = QzMixerEngine_SetVuMeterType(mixer, g_enginePrefs.vuMeterType);
  if (FAILED(hr) && SUCCEEDED(first)) first = hr;
  return first;
}
