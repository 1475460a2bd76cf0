// The built-in skin: the elements of ids 1000 to 1250 that every window of
// the program finds from start-up, registered in id order (the order is the
// contract: each registration takes the next id). They look like the system:
// system colours, stock interface fonts, theme-drawn controls.
#pragma once

#include <windows.h>

#include <cstdint>

class CQzWSkynManager;

constexpr int32_t kDefaultSkinFirstId = 1000;
constexpr int32_t kDefaultSkinLastId = 1250;

// Registers the built-in elements from id 1000; the first failure ends it.
HRESULT WSkyn_AddDefaultSkin(CQzWSkynManager* manager);
