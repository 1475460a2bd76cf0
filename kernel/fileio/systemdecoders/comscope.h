// COM for the calling thread for the length of one decoder operation: joins
// the apartment the thread already has, or enters the multithreaded one and
// leaves it again.
#pragma once

#include <objbase.h>

class QzComScope {
 public:
  QzComScope() : init_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~QzComScope() {
    if (SUCCEEDED(init_)) CoUninitialize();
  }
  QzComScope(const QzComScope&) = delete;
  QzComScope& operator=(const QzComScope&) = delete;

 private:
  HRESULT init_;
};
