// What the timeline tells the interactive tutorial engine: the events a
// running tutorial waits for (a split, ...). The tutorial engine implements
// it; it installs itself while a tutorial runs.
#pragma once

#include <cstdint>

// Event codes of the feed.
constexpr int32_t kTutorialEventSplit = 65739;

struct IModelTutorialEngine {
  virtual void ReportEvent(int32_t code) = 0;

 protected:
  ~IModelTutorialEngine() = default;
};

// Installs the running tutorial's engine (null: none runs).
void ModelServices_SetTutorialEngine(IModelTutorialEngine* service);
IModelTutorialEngine* ModelServices_GetTutorialEngine();

// Tells a running tutorial of the event; nothing when none runs.
void TutorialEngine_ReportEvent(int32_t code);
