// A project's change word pointed at a word of the test's own while this
// lives, so that a test sees the changes one call reports; the project's own
// pointer is put back on every way out of the scope, a fatal assertion's
// early return among them (the project must not be left writing into a test's
// finished stack frame when it is torn down).
#pragma once

#include <windows.h>

#include "model/core/project.h"

class ScopedChangeWord {
 public:
  explicit ScopedChangeWord(QZPROJECT* project) : project_(project), kept_(project->changeWordPtr) {
    project_->changeWordPtr = &word_;
  }
  ~ScopedChangeWord() { project_->changeWordPtr = kept_; }
  ScopedChangeWord(const ScopedChangeWord&) = delete;
  ScopedChangeWord& operator=(const ScopedChangeWord&) = delete;

  // The bits reported since the last Take, cleared.
  LONG Take() { return InterlockedExchange(&word_, 0); }
  // The bits reported so far, kept.
  LONG Seen() const { return word_; }

 private:
  QZPROJECT* project_;
  volatile LONG* kept_;
  volatile LONG word_ = 0;
};
