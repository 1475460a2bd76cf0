#include "framework/engineprefs.h"

AppEnginePrefs g_enginePrefs;
