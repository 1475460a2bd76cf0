// The context of the last keyboard nudge of an event edge: the project, the
// event, the kind of edit and the undo history's stamp after it. A nudge of
// the same kind on the same event while the history still ends with that
// step continues it: its changes join the step, so that one undo takes all
// the nudges back.
#pragma once

#include <cstdint>

struct QZPROJECT;
struct QZEVENT;

// The undo history's logical stamp of the project (-1 without one).
int32_t EditContext_Stamp(const QZPROJECT* project);
// Remembers the nudge that ended with the history at its current stamp.
void EditContext_Record(const QZPROJECT* project, const QZEVENT* event, int kind);
// True when a nudge of `kind` on `event` continues the remembered one.
bool EditContext_Continues(const QZPROJECT* project, const QZEVENT* event, int kind);
void EditContext_Forget();
