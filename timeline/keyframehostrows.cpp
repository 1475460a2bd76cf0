#include "timeline/keyframehostrows.h"

#include "kernel/base/qzservice.h"

namespace {
// Without an installed lookup a host has no rows (null).
class QuietRows final : public IKeyframeHostRows {
 public:
  IKeyframeRowSet* RowsOf(TrackKeyframeHost*) override { return nullptr; }
};
QzService<IKeyframeHostRows, QuietRows> g_rows;
}  // namespace

void KeyframeHost_InstallRows(IKeyframeHostRows* rows) { g_rows.Install(rows); }

IKeyframeRowSet* KeyframeHosts_GetRows(TrackKeyframeHost* host) { return host ? g_rows->RowsOf(host) : nullptr; }
