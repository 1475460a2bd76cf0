/*
 * Lists the forms in which each bus can go into a multichannel file and picks out the enabled ones
 * in their stored order. The collecting pass takes the master first and then the buses, reading
 * each entry's order and enabled bit from the bus's row context. The enabled list is built from
 * such a pass, one that makes no rows, and then sorted.
 */
#include "model/mixer/multichannelmap.h"

#include <algorithm>

#include "kernel/mixer/qzmixer.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/buscontext.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/channelviews.h"

namespace {

STrackViewBusContext* RowContext(const QZPROJECT* project, MixerChannel* channel, bool make) {
  const ChannelComponentFindArgs find{const_cast<QZPROJECT*>(project), channel, kContextBusTrack, make ? TRUE : FALSE};
  return static_cast<STrackViewBusContext*>(Channel_FindComponent(&find));
}

void Add(MultichannelCandidates* list, STrackViewBusContext* context, int32_t bus, int32_t channels) {
  // Further entries are dropped silently once the list is full. A surround master's 3 entries and
  // 2 for each of 57 buses make exactly 117.
  if (list->count >= kMultichannelMaxCandidates) return;
  MultichannelCandidate& c = list->entries[list->count++];
  c.context = context;
  c.bus = bus;
  c.channels = channels;
  c.order = context->GetRenderChannelOrder(channels);
  c.enabled = context->IsRenderChannelSet(channels) ? 1 : 0;
}

void AddBus(const QZPROJECT* project, MultichannelCandidates* list, MixerChannel* channel, int32_t bus, bool make) {
  if (!channel) return;
  STrackViewBusContext* context = RowContext(project, channel, make);
  if (!context) return;
  // Bus 0 is the master, so no other bus gets a surround entry. The sequence surround, stereo,
  // mono also settles ties in the later sort.
  if (bus == 0 && Project_GetMasterBusMode(project) == kMasterModeSurround)
    Add(list, context, bus, kMultichannelSurround);
  Add(list, context, bus, kMultichannelStereo);
  Add(list, context, bus, kMultichannelMono);
}

// Stability matters for equal orders: master stereo and bus 1 stereo, both with order 0, stay in
// that sequence.
void SortByOrder(MultichannelCandidate* first, MultichannelCandidate* last) {
  std::stable_sort(first, last,
                   [](const MultichannelCandidate& a, const MultichannelCandidate& b) { return a.order < b.order; });
}

}  // namespace

void MultichannelMap_Collect(const QZPROJECT* project, MultichannelCandidates* candidates, bool makeRows) {
  if (!candidates) return;
  // Reset before the project is checked, so a null project leaves an empty list and not an old
  // count.
  candidates->count = 0;
  if (!project) return;
  AddBus(project, candidates, Project_GetMasterBus(project), 0, makeRows);
  const int32_t buses = Project_GetBusCount(project);
  // Shifted by one because 0 stands for the master: the bus at index 0 is listed as 1.
  for (int32_t n = 0; n < buses; ++n) AddBus(project, candidates, Project_GetBus(project, n), n + 1, makeRows);
}

int32_t MultichannelMap_Enabled(const QZPROJECT* project, MultichannelCandidate* out, int32_t capacity) {
  MultichannelCandidates all{};
  MultichannelMap_Collect(project, &all);
  int32_t n = 0;
  // With a capacity of 0 nothing is written to `out` and the result is 0.
  for (int32_t i = 0; i < all.count && n < capacity; ++i)
    if (all.entries[i].enabled) out[n++] = all.entries[i];
  SortByOrder(out, out + n);
  return n;
}
