// The program's video plug-ins in a journey's own process, for reading and
// editing project files whose chains hold them: the plug-in host scans the
// folders the program scans (OFX_PLUGIN_PATH among them), the plug-in list
// starts, the model makes its effects and generated media draw through it
// while this lives.
#pragma once

#include <memory>

class CPlumePlugInManager;
struct IModelVideoEffects;
class IMediaVideoGeneratorHost;

namespace journey {

struct JourneyPlugIns {
  JourneyPlugIns();
  ~JourneyPlugIns();
  JourneyPlugIns(const JourneyPlugIns&) = delete;
  JourneyPlugIns& operator=(const JourneyPlugIns&) = delete;
  std::unique_ptr<CPlumePlugInManager> manager;
  IModelVideoEffects* previous = nullptr;
  IMediaVideoGeneratorHost* previousGenerators = nullptr;
  bool ok = false;
};

}  // namespace journey
