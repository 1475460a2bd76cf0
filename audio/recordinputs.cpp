/*
 * Counts the uses of each record input, keyed by kind and index, in one table behind one lock; the
 * monitoring switch stands apart and is read and written atomically without that lock.
 */
#include "audio/recordinputs.h"

#include <map>
#include <utility>

namespace {

struct InputTable {
  CRITICAL_SECTION section;
  std::map<std::pair<int, int>, int> uses;
  int calls = 0;
  InputTable() { InitializeCriticalSection(&section); }
};

InputTable& Table() {
  static InputTable table;
  return table;
}

struct TableLock {
  TableLock() { EnterCriticalSection(&Table().section); }
  ~TableLock() { LeaveCriticalSection(&Table().section); }
};

volatile LONG g_monitoring = 1;

}  // namespace

int RecordInput_Acquire(int kind, int index) {
  // Refused before the lock is taken, so a negative index does not add to the call count.
  if (index < 0) return 0;
  TableLock lock;
  ++Table().calls;
  ++Table().uses[{kind, index}];
  return 1;
}

HRESULT RecordInput_Release(int kind, int index) {
  TableLock lock;
  ++Table().calls;
  auto it = Table().uses.find({kind, index});
  if (it == Table().uses.end()) return S_FALSE;
  // An entry goes with its last use, so stored counts stay at 1 or more: after two acquires, the
  // third release finds nothing and returns S_FALSE.
  if (--it->second == 0) Table().uses.erase(it);
  return S_OK;
}

int AudioInput_GetUseCount(int kind, int index) {
  TableLock lock;
  auto it = Table().uses.find({kind, index});
  return it == Table().uses.end() ? 0 : it->second;
}

int AudioInput_GetCallCount() {
  TableLock lock;
  return Table().calls;
}

void AudioInput_ResetAll() {
  TableLock lock;
  Table().uses.clear();
  Table().calls = 0;
}

BOOL AudioEngineCore_IsInputMonitoringEnabled() { return InterlockedCompareExchange(&g_monitoring, 0, 0) != 0; }
void AudioEngine_SetInputMonitoringEnabled(BOOL on) { InterlockedExchange(&g_monitoring, on ? 1 : 0); }
