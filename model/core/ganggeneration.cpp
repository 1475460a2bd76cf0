/*
 * Keeps one counter for the process, raised atomically and read without a lock.
 */
#include "model/core/ganggeneration.h"

namespace {

volatile LONG g_gangGeneration = 1;

}  // namespace

LONG Automation_GetGangGeneration() { return g_gangGeneration; }
void Automation_BumpGangGeneration() { InterlockedIncrement(&g_gangGeneration); }
