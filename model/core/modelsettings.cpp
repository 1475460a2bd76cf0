/*
 * Defines the one shared preference table with its start-up defaults.
 */
#include "model/core/modelsettings.h"

#include "model/core/tracklist.h"

ModelSettings g_modelSettings = {{20, 300, 0}, 1, QZSOLO_FILTER_OFF, {100}};
