#include "audio/transportmeters.h"

#include "kernel/base/qzservice.h"

namespace {

// Without installed meters the idle update draws nothing. Installed at
// start-up and taken back at shutdown, called on the GUI thread only.
class QuietMeters final : public ITransportMeters {
 public:
  void Update(int64_t, BOOL) override {}
};
QzService<ITransportMeters, QuietMeters> g_transportMetersMeters;

}  // namespace

void TransportClient_InstallMeters(ITransportMeters* meters) { g_transportMetersMeters.Install(meters); }

void TransportClient_UpdateMeters(int64_t time, BOOL clear) { g_transportMetersMeters->Update(time, clear); }
