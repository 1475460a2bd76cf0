#include "video/edits/transitionoutputhold.h"

#include <atomic>

namespace {

// The preview's hold, installed at start-up and taken away at shutdown.
std::atomic<ITransitionOutputHold*> g_hold{nullptr};

}  // namespace

void TransitionOutputHold_Install(ITransitionOutputHold* hold) { g_hold.store(hold); }

TransitionOutputHoldScope::TransitionOutputHoldScope(BOOL take) : held_(take ? g_hold.load() : nullptr) {
  if (held_) held_->Hold();
}

TransitionOutputHoldScope::~TransitionOutputHoldScope() {
  if (held_) held_->Release();
}
