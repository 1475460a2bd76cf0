// The toolkit's registration of the application object's window classes: each
// class gets the toolkit's shared window procedure, so window objects can be
// made with it. Start-up installs it into the framework.
#pragma once

#include "framework/windowclassservice.h"

class CQzToolkitWindowClasses final : public IQzWindowClassService {
 public:
  HRESULT RegisterWindowClass(const WNDCLASSW* windowClass) override;
  HRESULT UnregisterWindowClass(const wchar_t* className) override;
};

// The one registration start-up installs.
IQzWindowClassService* Toolkit_WindowClassService();
