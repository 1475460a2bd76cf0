// Writing automation into envelopes while a parameter is touched in write state.
#pragma once

#include <windows.h>

#include <cstdint>

class CAutomationInterface;

// Starts a write of the parameter at the time (write state only).
void CAutomationWriter_Begin(CAutomationInterface* automation, int32_t type, int32_t index, int64_t time,
                             BOOL keepLastValueTime);
// Ends the parameter's write.
void CAutomationWriter_End(CAutomationInterface* automation, int32_t type, int32_t index);
// Writes a value set in read or write state.
void CAutomationWriter_WriteValue(CAutomationInterface* automation, int32_t type, int32_t index, int32_t source,
                                  int64_t time, float value);
// Carries a held write forward to the time while playing; 1 when something was written.
int CAutomationWriter_Advance(CAutomationInterface* automation, int32_t type, int32_t index, int64_t time);
