/*
 * Passes settings through two atomic pointers: a one-place slot whose exchange gives each object
 * to exactly one side, and a linked stack of retired ones.
 */
#include "audio/engine/mixing/mixsettingsexchange.h"

void MixSettingsExchange::Publish(MixSettings* settings) {
  delete pending_.exchange(settings, std::memory_order_acq_rel);
  FreeRetired();
}

void MixSettingsExchange::Drain() {
  delete pending_.exchange(nullptr, std::memory_order_acq_rel);
  FreeRetired();
}

MixSettings* MixSettingsExchange::Take() { return pending_.exchange(nullptr, std::memory_order_acq_rel); }

void MixSettingsExchange::Retire(MixSettings* settings) {
  if (!settings) return;
  settings->retiredNext = retired_.load(std::memory_order_relaxed);
  // A failed exchange reloads the current head into `retiredNext`, so the retry links to the right
  // one.
  while (!retired_.compare_exchange_weak(settings->retiredNext, settings, std::memory_order_release,
                                         std::memory_order_relaxed)) {
  }
}

void MixSettingsExchange::FreeRetired() {
  MixSettings* settings = retired_.exchange(nullptr, std::memory_order_acquire);
  while (settings) {
    MixSettings* next = settings->retiredNext;
    delete settings;
    settings = next;
  }
}
