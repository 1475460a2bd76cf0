// Registration of the application object's window classes. The windows
// toolkit installs the registration that gives a class its shared window
// procedure; without one the framework registers plain classes whose
// procedure is the system's default.
#pragma once

#include <windows.h>

class IQzWindowClassService {
 public:
  // S_OK, or a failure when the class could not be registered.
  virtual HRESULT RegisterWindowClass(const WNDCLASSW* windowClass) = 0;
  // S_OK, or E_INVALIDARG when no such class of the application's instance exists.
  virtual HRESULT UnregisterWindowClass(const wchar_t* className) = 0;

 protected:
  ~IQzWindowClassService() = default;
};

// Installs the registration (null: back to plain classes); returns the previous one.
IQzWindowClassService* QzWindowClassService_Install(IQzWindowClassService* service);
// The installed registration, or the framework's plain one.
IQzWindowClassService& QzWindowClassService_Get();

// Installs a registration for its lifetime and puts the previous one back.
class CQzScopedWindowClassService {
 public:
  explicit CQzScopedWindowClassService(IQzWindowClassService* service)
      : previous_(QzWindowClassService_Install(service)) {}
  ~CQzScopedWindowClassService() { QzWindowClassService_Install(previous_); }
  CQzScopedWindowClassService(const CQzScopedWindowClassService&) = delete;
  CQzScopedWindowClassService& operator=(const CQzScopedWindowClassService&) = delete;

 private:
  IQzWindowClassService* previous_;
};
