#include "audio/engine/enginehost.h"

LONG CQZTavroInterface::Release() {
  const LONG left = InterlockedDecrement(&references_);
  if (left == 0) delete this;
  return left;
}

void CQZTavroInterface::ReportError(HRESULT hr) {
  if (InterlockedCompareExchange(&pending_, 1, 0) != 0) return;
  error_ = hr;
  if (notify_) PostMessageW(notify_, WM_AUDIOENGINE_ERROR, 0, 0);
}

HRESULT CQZTavroInterface::ClearError() {
  error_ = S_OK;
  InterlockedExchange(&pending_, 0);
  return S_OK;
}
