// Mapping event times to media positions; splitting a fade record.
#pragma once

#include <windows.h>
#include <cstdint>

#include "model/core/envelope.h"

struct QZPROJECT;
struct QZEVENT;
struct QZFADERECORD;

// One point of a velocity curve: time from the event start, speed, curve code.
// The velocity envelope's own points, read in place.
using VelocityPoint = tQZENVELOPE_PT;

// The event's velocity points (envelope type key 202); false when it has none.
// The points stay valid while the caller holds the project lock.
bool Event_GetVelocityPoints(const QZEVENT* event, const VelocityPoint** points, int* count);

// Event time after velocity over a point list for an event of the length.
int64_t Velocity_Integral(const VelocityPoint* points, int count, int64_t eventLength, int64_t time,
                          int* pointIndex);
// The curve's value at the time.
double Velocity_ValueAt(const VelocityPoint* points, int count, int64_t time);

int64_t Event_VelocityIntegral(const QZEVENT* event, int64_t time, double* velocity, int* pointIndex);
int64_t Event_MapTimeToMedia(QZPROJECT* project, const QZEVENT* event, int takeIndex, int64_t time, double* rate,
                             double* fraction, int64_t* loopCount, int* pointIndex, int64_t* mediaPosition);
int64_t Event_MapTimelineTimeToMedia(QZPROJECT* project, const QZEVENT* event, int takeIndex, int64_t time,
                                     int ignored1, int ignored2, double* rate, double* fraction);
void FadeRecord_Split(QZFADERECORD* left, QZFADERECORD* right, int64_t length, int64_t offset);
