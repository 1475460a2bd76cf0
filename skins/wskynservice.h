// The skin engine's service for the application object: it makes the engine's
// own manager or the framework's one. Start-up installs it into the framework.
#pragma once

#include "framework/skinservice.h"

class CQzWSkynService final : public IQzSkinService {
 public:
  IQzSkinManager* CreateSkinManager(QZSKINMANAGER_KIND kind) override;
};

// The one service start-up installs.
IQzSkinService* WSkyn_SkinService();
