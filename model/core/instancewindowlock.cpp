#include "model/core/instancewindowlock.h"

#include <windows.h>

namespace {

// Never destroyed: instances still alive at the program's exit go after the statics do.
CRITICAL_SECTION* Section() {
  static CRITICAL_SECTION* section = [] {
    auto* made = new CRITICAL_SECTION;
    InitializeCriticalSection(made);
    return made;
  }();
  return section;
}

}  // namespace

InstanceWindowLock::InstanceWindowLock() { EnterCriticalSection(Section()); }

InstanceWindowLock::~InstanceWindowLock() { LeaveCriticalSection(Section()); }
