/*
 * Lets the model pause the thumbnail worker; each Pause needs a matching Resume before queued
 * reads go on.
 */
#include "preview/videocachemodelservice.h"

#include "preview/videocache.h"

namespace {

class PreviewVideoCache final : public IModelVideoCache {
 public:
  void Pause() override { VideoCacheWorker_Pause(); }
  void Resume() override { VideoCacheWorker_Resume(); }
};

}  // namespace

IModelVideoCache* VideoCache_ModelService() {
  static PreviewVideoCache cache;
  return &cache;
}
