#include "skins/wskynservice.h"

#include <new>

#include "skins/frameworkskinmanager.h"

IQzSkinManager* CQzWSkynService::CreateSkinManager(QZSKINMANAGER_KIND kind) {
  switch (kind) {
    case QZSKINMANAGER_ENGINE: return new (std::nothrow) CQzWSkynManager();
    case QZSKINMANAGER_FRAMEWORK: return new (std::nothrow) CQzWSkynManagerFramework();
  }
  return nullptr;
}

IQzSkinService* WSkyn_SkinService() {
  static CQzWSkynService service;
  return &service;
}
