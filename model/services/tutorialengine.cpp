#include "model/services/tutorialengine.h"

#include <atomic>

namespace {
std::atomic<IModelTutorialEngine*> g_tutorial{nullptr};
}  // namespace

void ModelServices_SetTutorialEngine(IModelTutorialEngine* service) { g_tutorial.store(service); }
IModelTutorialEngine* ModelServices_GetTutorialEngine() { return g_tutorial.load(); }

void TutorialEngine_ReportEvent(int32_t code) {
  if (IModelTutorialEngine* tutorial = g_tutorial.load()) tutorial->ReportEvent(code);
}
