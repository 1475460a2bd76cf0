#include "timeline/modelservices/keyframehostmodelservice.h"

#include "timeline/keyframehostlife.h"
#include "timeline/keyframehostrows.h"
#include "timeline/keyframehostservices.h"

namespace {

class TimelineKeyframeHost final : public IModelKeyframeHost {
 public:
  void Destroy(TrackKeyframeHost* host) override { KeyframeHosts_Destroy(host); }
  IKeyframeRowSet* GetRows(TrackKeyframeHost* host) override { return KeyframeHosts_GetRows(host); }
  int GetRowCount(const TrackKeyframeHost* host) override { return KeyframeHosts_GetRowCount(host); }
};

}  // namespace

IModelKeyframeHost* KeyframeHost_ModelService() {
  static TimelineKeyframeHost hosts;
  return &hosts;
}
