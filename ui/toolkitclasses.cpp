/*
 * Passes the framework's window class requests on to the toolkit functions through one
 * function-local static instance, which callers must not delete.
 */
#include "ui/toolkitclasses.h"

#include "ui/wnd.h"

HRESULT CQzToolkitWindowClasses::RegisterWindowClass(const WNDCLASSW* windowClass) {
  return Toolkit_RegisterWindowClass(windowClass);
}

HRESULT CQzToolkitWindowClasses::UnregisterWindowClass(const wchar_t* className) {
  return Toolkit_UnregisterWindowClass(className);
}

IQzWindowClassService* Toolkit_WindowClassService() {
  static CQzToolkitWindowClasses service;
  return &service;
}
