#include "timeline/modelservices/busrowsmodelservice.h"

#include "timeline/busrows.h"

namespace {

class TimelineBusRows final : public IModelTimelineBusRows {
 public:
  int GetRowCount(void* view, BOOL shown) override { return BusRows_GetCount(view, shown); }
  STrackViewBusContext* GetContextForRow(void* view, int row, BOOL shown) override {
    return BusRows_GetContext(view, row, shown);
  }
  BOOL GetVideoBusForRow(void* view, int row, int* index, BOOL shown) override {
    return BusRows_GetVideoBus(view, row, index, shown);
  }
  HRESULT InsertRow(void* view, STrackViewBusContext* context, int row) override {
    return BusRows_InsertRow(view, context, row);
  }
};

}  // namespace

IModelTimelineBusRows* TimelineBusRows_ModelService() {
  static TimelineBusRows rows;
  return &rows;
}
