/*
 * Binds the reference to the engine member of g_appPrefs; both name one object.
 */
#include "framework/engineprefs.h"

#include "framework/appprefs.h"

AppEnginePrefs& g_enginePrefs = g_appPrefs.engine;
