// A pool of DrawDib handles lent to windows: handles are opened on demand,
// reused when given back and closed only all together.
#pragma once

#include <windows.h>
#include <vfw.h>

#include "framework/refbase.h"
#include "kernel/base/qzlist.h"

class CQzDrawDibManager {
 public:
  CQzDrawDibManager() = default;
  virtual ~CQzDrawDibManager();

  HRESULT Init();
  // A free handle (opening one when all are lent); QZ_E_NOTCREATED before Init.
  HRESULT Acquire(HDRAWDIB* handle);
  // Gives a handle back: QZ_S_NOTRUN for null, QZ_E_NOTFOUND for a handle the pool does not know.
  HRESULT Release(const HDRAWDIB* handle);
  // Closes every handle, lent ones too, and destroys the list.
  void CloseAll();

  int OpenedCount();

 private:
  struct Entry {
    HDRAWDIB handle;
    int32_t inUse;
  };
  tQZLIST* entries_ = nullptr;
  CQzCriticalSection lock_;
};
