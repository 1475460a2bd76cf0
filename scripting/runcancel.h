// Stopping a running script with Esc: every call a script makes into the
// objects checks, at most every few milliseconds, for an Esc key-down in the
// thread's queue; once seen, every later call of the run fails with
// QZ_E_CANCELLED, which ends a script that does not catch it. A loop that
// never calls the objects cannot be stopped this way (the engines here offer
// no interrupt).
#pragma once

#include <windows.h>

// How often the queue is looked at while a script calls the objects.
constexpr ULONGLONG kScriptCancelCheckMs = 20;

// A run begins: no cancel seen yet.
void ScriptCancel_Reset();
// True once Esc was pressed during the run (key-downs typed meanwhile are
// taken from the queue: they would act on a project the script is changing).
bool ScriptCancel_Requested();
