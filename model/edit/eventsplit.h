// Splitting an event in two and joining two events into one.
#pragma once

#include <windows.h>
#include <cstdint>

struct QZPROJECT;
struct QZEVENT;

HRESULT Event_SplitAt(QZPROJECT* project, QZEVENT* event, int64_t splitTime, int64_t shift, BOOL noShiftOfStart,
                      QZEVENT** newEvent, int32_t leftTag, int32_t rightTag);
HRESULT Event_Join(QZPROJECT* project, QZEVENT* left, QZEVENT* right);
