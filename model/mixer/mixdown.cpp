/*
 * Turns the project's master and bus channels into a flat list of render outputs with consecutive
 * channel positions, and counts and refreshes the mixer's input ports. The layout is built in
 * three passes: collect the enabled outputs of each bus, sort them by their order value, then hand
 * out channels until the limit or the caller's capacity is reached. An installed IBusRenderOutputs
 * replaces the default choice and order, so it has to be installed before a layout is built.
 */
#include "model/mixer/mixdown.h"

#include <algorithm>
#include <vector>

#include "kernel/base/qzservice.h"
#include "model/services/hostmixer.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/mixerports.h"
#include "model/core/project.h"

namespace {

QzService<IBusRenderOutputs> g_outputs;  // none: the default below
void* g_surroundCallback = nullptr;

struct Candidate {
  MixerChannel* bus;
  int32_t width;
  int32_t order;
};

BOOL DefaultOutputQuery(const MixerChannel* bus, int32_t width, int32_t* order) {
  *order = 0;
  // Single-channel outputs are left out by default, although the layout offers one for each bus.
  if (width == 1) return FALSE;
  (void)bus;
  return TRUE;
}

void AddOutput(std::vector<Candidate>& out, MixerChannel* bus, int32_t width, int32_t position) {
  int32_t order = 0;
  IBusRenderOutputs* outputs = g_outputs.Installed();
  const BOOL enabled = outputs ? outputs->Renders(bus, width, &order) : DefaultOutputQuery(bus, width, &order);
  // The default order spaces the list positions 8 apart, so the outputs of one bus stay together,
  // widest first. At position 3 the 6-channel output gets 24, the 2-channel one 25 and the
  // 1-channel one 26; position 4 starts at 32.
  if (!outputs) order = position * 8 + (width == 6 ? 0 : width == 2 ? 1 : 2);
  if (enabled) out.push_back({bus, width, order});
}

}  // namespace

void BusRenderLayout_InstallOutputs(IBusRenderOutputs* outputs) { g_outputs.Install(outputs); }
void BusRenderLayout_SetSurroundCallback(void* callback) { g_surroundCallback = callback; }

int BusRenderLayout_Compare(int32_t a, int32_t b) { return a < b ? -1 : a > b ? 1 : 0; }

HRESULT Project_BuildBusRenderLayout(QZPROJECT* project, int32_t* count, BusRenderEntry* entries) {
  if (!count || !entries) return E_POINTER;
  // The capacity is read before the count is cleared, as both share the same variable; later error
  // returns then report 0 entries.
  const int32_t capacity = *count;
  *count = 0;
  if (!project || !project->audioProps) return E_POINTER;
  if (capacity < 0) return E_INVALIDARG;
  tQZLIST* list = project->audioProps->channels;
  const bool surround = project->audioProps->masterBusMode == kMasterModeSurround;
  std::vector<Candidate> outputs;
  for (int32_t i = 0; list && i < list->count; ++i) {
    MixerChannel* bus = *QzList_Item<MixerChannel*>(list, i);
    if (!bus || (bus->GetKind() != kMixerMaster && bus->GetKind() != kMixerBus)) continue;
    if (bus->GetKind() == kMixerMaster && surround) {
      AddOutput(outputs, bus, 6, i);
      AddOutput(outputs, bus, 2, i);
    } else {
      AddOutput(outputs, bus, 2, i);
    }
    AddOutput(outputs, bus, 1, i);
  }
  // A stable sort keeps outputs with equal order values in list order, which matters when an
  // installed object gives the same value twice.
  std::stable_sort(outputs.begin(), outputs.end(), [](const Candidate& a, const Candidate& b) {
    return BusRenderLayout_Compare(a.order, b.order) < 0;
  });
  int32_t channel = 0, written = 0;
  for (const Candidate& output : outputs) {
    // The first output that does not fit ends the layout; narrower ones after it are not tried. At
    // channel 30 a 6-channel output would reach 36 and stops the loop, while a 2-channel one
    // reaches exactly 32 and is still written.
    if (channel + output.width > kMixdownMaxChannels || written >= capacity) break;
    // True for each output of a surround master, so its 2-channel entry carries the callback and
    // the project as well.
    const bool surroundMaster = output.bus->GetKind() == kMixerMaster && surround;
    entries[written++] = {output.bus->GetIndex(), output.bus->GetKind(), -1, channel, output.width, 0,
                          surroundMaster ? g_surroundCallback : nullptr, surroundMaster ? project : nullptr};
    channel += output.width;
  }
  *count = written;
  return S_OK;
}

int32_t Mixer_CountInputChannels() {
  int32_t count = 0;
  Mixer_VisitPorts([&](IQzMixerPort* port) {
    QZPORTDESCRIPTION description{};
    const HRESULT described = port->GetDescription(&description);
    PortDescription_Free(&description);
    // Channel descriptions are numbered from 1, and the first answer other than S_OK marks the
    // end. The description is freed on that last round too.
    for (int32_t index = 1; described == S_OK; ++index) {
      const HRESULT hr = port->GetChannelDescription(index, &description);
      PortDescription_Free(&description);
      if (hr != S_OK) break;
      ++count;
    }
    return true;
  });
  return count;
}

int32_t Project_GetInputChannelCount(QZPROJECT* project, BOOL recount) {
  if (!project || !project->audioProps) return 0;
  // Without a recount the stored number is returned as it is, even if the ports have changed
  // since.
  if (recount) project->audioProps->inputChannelCount = Mixer_CountInputChannels();
  return project->audioProps->inputChannelCount;
}

HRESULT Mixer_RefreshPorts() {
  HRESULT refreshed = S_OK;
  const HRESULT hr = Mixer_VisitPorts([&](IQzMixerPort* port) {
    const HRESULT r = port->Refresh();
    // Keeps the first failure but goes on to the remaining ports, so one failing port does not
    // stop the others from being refreshed. A failure of the visit itself takes precedence in the
    // result.
    if (FAILED(r) && SUCCEEDED(refreshed)) refreshed = r;
    return true;
  });
  return FAILED(hr) ? hr : refreshed;
}
