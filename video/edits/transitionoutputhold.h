// While a transition edit changes an edge's chain the Video Preview's
// outputs render nothing, so that no frame is made of a chain half changed.
// The engine makes no window calls: the program installs the preview's hold
// at start-up; without one nothing is held.
#pragma once

#include <windows.h>

struct ITransitionOutputHold {
  // Holds nest: each Hold is matched by one Release.
  virtual void Hold() = 0;
  virtual void Release() = 0;

 protected:
  ~ITransitionOutputHold() = default;
};

// Null takes the installed hold away.
void TransitionOutputHold_Install(ITransitionOutputHold* hold);

// Holds the outputs for its life when `take` is set (and a hold is
// installed), released through the hold it took.
class TransitionOutputHoldScope {
 public:
  explicit TransitionOutputHoldScope(BOOL take);
  ~TransitionOutputHoldScope();
  TransitionOutputHoldScope(const TransitionOutputHoldScope&) = delete;
  TransitionOutputHoldScope& operator=(const TransitionOutputHoldScope&) = delete;

 private:
  ITransitionOutputHold* held_;
};
