// What the surround panner draws inside the pan control: the speakers the
// source feeds, each with a wedge whose area shows its gain under the pan law
// and a dB label, the balance lines of the pan type, the pan type's name and,
// in automation mode, a fading trail of the pan path around the cursor.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/mixer/speakermask.h"

struct EnvelopeList;

// a + (b - a) t per channel, as the panner blends its colours.
COLORREF Color_Blend(COLORREF a, COLORREF b, double t);

// The five speaker gains of a stereo source with both channel gains 1 at the
// position under the pan law: front left, front right, back right, back
// left, front centre.
enum : int { kSpeakerGainFrontLeft, kSpeakerGainFrontRight, kSpeakerGainBackRight, kSpeakerGainBackLeft,
             kSpeakerGainCentre, kSpeakerGainCount };
void SurroundPanner_ComputeSpeakerGains(float x, float y, float centre, int32_t panType, uint32_t channelMask,
                                        double gains[kSpeakerGainCount]);
// Where a position lies in the pan area (doubles).
void SurroundPanner_MapPanToPoint(const RECT* area, float x, float y, double* px, double* py);

// One speaker's wedge at centre c: outer radius R, inner R·sqrt(gain) (so its
// area follows the gain), the arc of gain 0.5.
void SurroundPanner_DrawSpeakerWedge(HDC dc, POINT centre, double radius, double gain, double direction,
                                     double sweep);
// The speakers, wedges and (with `labels`) their dB labels.
void SurroundPanner_DrawSpeakerGains(HDC dc, const RECT* area, float x, float y, float centre, int32_t panType,
                                     uint32_t channelMask, BOOL labels);
// The balance lines of the pan type (0 dB and ±6 dB), or the film type's rays and rings.
void SurroundPanner_DrawGrid(HDC dc, const RECT* area, int32_t panType, float centre, uint32_t speakers);
// The x (vertical lines) or y (horizontal lines) at which the balance reaches
// `levelDb`; false when it cannot be reached inside -0.999 .. +0.999.
bool SurroundPanner_FindBalance(bool vertical, double levelDb, int32_t panType, float centre, double* at);
// The pan type's name along the bottom of the area.
void SurroundPanner_DrawCaption(HDC dc, const RECT* area, int32_t panType);
// The pan path's dots around the time, fading with their distance (in points) from it.
void SurroundPanner_DrawTrail(HDC dc, const RECT* area, const EnvelopeList* list, int64_t time, BOOL film);
