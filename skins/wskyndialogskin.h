// The skin engine's dialog skins for the toolkit's dialogs, pages and sheets
// (framework/skinservice.h): a dialog handler on the program's skin manager.
// Start-up installs the service.
#pragma once

#include "framework/skinservice.h"

IQzDialogSkinService* WSkyn_DialogSkinService();
