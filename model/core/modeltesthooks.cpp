/*
 * Defines the shared test hooks, with both overrides switched off.
 */
#include "model/core/modeltesthooks.h"

ModelTestHooks g_modelTestHooks = {-1, 0};
