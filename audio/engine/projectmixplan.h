// The mix plan of a project: its audio tracks (volume, pan, mute and solo,
// volume and pan envelopes, output bus and bus sends), their events (active
// take's audio stream, gain, fades, mute) and its buses and master (the mixer
// channels' levels, pan, mute, active state, output routing, sends and effect
// chains, their bus rows' volume, pan, mute and send envelopes), in frames of
// the mix rate. Timeline and
// media times are 100-ns units.
#pragma once

#include <windows.h>

#include "audio/engine/graph/mixplan.h"

struct QZPROJECT;

// Whether a plan holds the tracks' events, or only what their mix settings
// are (record monitoring plays the live input alone).
enum class MixPlanEvents { kIncluded, kLeftOut };

// A plan that holds a reference on every stream it names.
class ProjectMixPlan {
 public:
  ProjectMixPlan() = default;
  ~ProjectMixPlan() { Clear(); }
  ProjectMixPlan(const ProjectMixPlan&) = delete;
  ProjectMixPlan& operator=(const ProjectMixPlan&) = delete;

  // Reads the project under its read lock. Events without an audio stream are
  // left out. E_POINTER without a project, E_INVALIDARG for a rate of 0.
  // `live`: the plan is played (not rendered to a file), so "Dim Mixer
  // Output" applies to the buses on output ports.
  HRESULT Build(QZPROJECT* project, uint32_t rate, bool live = false, MixPlanEvents events = MixPlanEvents::kIncluded);
  void Clear();
  const MixPlan& Plan() const { return plan_; }

 private:
  MixPlan plan_ = {};
  bool live_ = false;
};

// 100-ns time to frames at the rate, rounded to the nearest frame.
int64_t ProjectMixPlan_Frames(int64_t time, uint32_t rate);
