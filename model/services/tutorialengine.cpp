#include "model/services/tutorialengine.h"

#include "kernel/base/qzservice.h"

namespace {
// What the model gets without an installed implementation: each call
// answers as written here and changes nothing.
struct QuietTutorialEngine final : IModelTutorialEngine {
  void ReportEvent(int32_t) override {}
};

QzService<IModelTutorialEngine, QuietTutorialEngine> g_tutorial;
}  // namespace

void ModelServices_SetTutorialEngine(IModelTutorialEngine* service) { g_tutorial.Install(service); }
IModelTutorialEngine* ModelServices_GetTutorialEngine() { return g_tutorial.Installed(); }

void TutorialEngine_ReportEvent(int32_t code) { g_tutorial->ReportEvent(code); }
