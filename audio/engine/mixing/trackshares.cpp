/*
 * Decides once per plan which destinations hear a track, then adds its rendered frames to them run
 * by run. TrackShares_Hearing turns the routing gains into flags; TrackShares_Mix uses them while
 * the mute envelope is open and the rules for a muted track while it is closed. The flags must
 * come from the same plan and track, since sends are matched by index.
 */
#include "audio/engine/mixing/trackshares.h"

#include <new>

#include "audio/engine/mixing/busmix.h"
#include "audio/engine/mixing/trackmix.h"
#include "audio/engine/mixing/trackrouting.h"

namespace {

constexpr uint32_t kTrackSharesStereo = 2;

}  // namespace

HRESULT TrackShares_Hearing(const MixPlan& plan, const MixPlanTrack& track, bool anySolo, TrackHearing* out) {
  out->heard = TrackMix_IsAudible(track, anySolo);
  try {
    TrackRouting routing;
    TrackRouting_Refresh(plan, track, !out->heard, &routing);
    out->outputHeard = routing.output != 0.0f;
    out->sends.clear();
    for (float gain : routing.sends) out->sends.push_back(gain != 0.0f);
    out->reachesAny = TrackRouting_CountAudible(routing) > 0;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

void TrackShares_Mix(const MixPlan& plan, const MixPlanTrack& t, const TrackHearing& hearing, const float* rendered,
                     int64_t position, uint32_t frames, float* output, uint32_t pairStride,
                     std::vector<std::vector<float>>& sends, float* scratch, CQzXSpline* path, int64_t cursor) {
  const WAVEFORMATEX& format = plan.format;
  const bool surround = plan.surround && t.output == MIXPLAN_MASTER;
  // The frames in runs of one state of the mute envelope; at the cursor the
  // state there holds for all of them.
  for (uint32_t at = 0; at < frames;) {
    uint32_t run = frames - at;
    const bool open = !t.muteEnvelope || BusMix_MuteRun(t.muteEnvelope, format.nSamplesPerSec,
                                                        cursor >= 0 ? cursor : position + at, &run);
    // At the cursor one state covers every frame left. A run of 0 would leave `at` where it is and
    // the loop would never end, so it takes the rest too.
    if (run == 0 || cursor >= 0) run = frames - at;
    const bool heard = hearing.heard && open;
    // Two floats per frame: after a first run of 200 frames, the next one reads and writes from
    // 400 floats in.
    const float* from = rendered + size_t(kTrackSharesStereo) * at;
    const int64_t place = position + at;
    if (heard && surround)
      TrackMix_MixOutputSurround(t, format, from, place, run, output + size_t(kTrackSharesStereo) * at, scratch, path,
                                 pairStride, cursor);
    else if (heard ? hearing.outputHeard : !surround && TrackMix_OutputIsHeard(t, false))
      TrackMix_MixOutput(t, format, from, place, run, output + size_t(kTrackSharesStereo) * at, scratch, heard, cursor);
    for (size_t s = 0; s < t.sends.size(); ++s) {
      // A closed envelope overrides the stored flags, which were worked out without it.
      const bool sounds = open ? hearing.sends[s] != 0
                               : TrackMix_SendIsHeard(t.sends[s], false, plan.preFaderSendsListenToMute);
      if (sounds)
        TrackMix_MixSend(t, t.sends[s], format, from, place, run, sends[s].data() + size_t(kTrackSharesStereo) * at, scratch,
                         plan.postFaderSendsSkipPan, cursor);
    }
    at += run;
  }
}
