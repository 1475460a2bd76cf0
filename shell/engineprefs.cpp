#include "shell/engineprefs.h"

AppEnginePrefs g_enginePrefs;
