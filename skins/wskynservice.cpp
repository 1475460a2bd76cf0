#include "skins/wskynservice.h"

#include <new>

#include "skins/frameworkskinmanager.h"
#include "skins/wskynlook.h"
#include "ui/paintbuffer.h"

IQzSkinManager* CQzWSkynService::CreateSkinManager(QZSKINMANAGER_KIND kind) {
  switch (kind) {
    case QZSKINMANAGER_ENGINE: return new (std::nothrow) CQzWSkynManager();
    case QZSKINMANAGER_FRAMEWORK: {
      // The application's manager is the one whose colours the program's look shows.
      auto* manager = new (std::nothrow) CQzWSkynManagerFramework();
      if (manager) {
        WSkyn_SkinLook()->SetManager(manager);
        // The toolkit's double-buffered windows share the manager's back buffer.
        QzPaintBuffer_Install(manager);
      }
      return manager;
    }
  }
  return nullptr;
}

IQzSkinService* WSkyn_SkinService() {
  static CQzWSkynService service;
  return &service;
}
