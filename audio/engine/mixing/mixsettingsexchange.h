// The hand-over of mix settings from the thread that reads them from the
// project to the thread that mixes, which never waits on it: the reader puts
// new settings in one slot (freeing settings the mixer never took); the
// mixer takes them at its next chunk and, done with them, pushes them onto a
// list of retired settings that only the reader empties and frees. Settings
// are thus freed only once no mixer reads them.
#pragma once

#include <atomic>

#include "audio/engine/mixing/mixsettings.h"

class MixSettingsExchange {
 public:
  MixSettingsExchange() = default;
  ~MixSettingsExchange() { Drain(); }
  MixSettingsExchange(const MixSettingsExchange&) = delete;
  MixSettingsExchange& operator=(const MixSettingsExchange&) = delete;

  // The reader's side (one thread at a time): the settings are the exchange's
  // from now on.
  void Publish(MixSettings* settings);
  // Frees what waits and what was retired.
  void Drain();

  // The mixer's side: the settings handed over since the last take, or null.
  MixSettings* Take();
  // The mixer is done with the settings it took.
  void Retire(MixSettings* settings);

 private:
  void FreeRetired();

  std::atomic<MixSettings*> pending_{nullptr};
  std::atomic<MixSettings*> retired_{nullptr};
};
