/*
 * Defines the shared fault injector settings, zero-initialised so that each starts off.
 */
#include "persistence/persistencetesthooks.h"

PersistenceTestHooks g_persistenceTestHooks = {};
