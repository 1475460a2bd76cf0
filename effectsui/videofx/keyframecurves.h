// The grey ramps drawn between two keyframes to show their interpolation
// curve: ten 256 x 8 images of 32-bit pixels, built once at start-up and
// freed at exit, drawn stretched into a rectangle (any part of a segment).
// Picture set 0 rises (dark to bright), set 1 falls; the hold pictures are
// flat, dark in set 0 and bright in set 1, so that neighbouring stretches meet.
#pragma once

#include <windows.h>

#include <cstdint>

constexpr int kCurveSwatchImages = 10;
constexpr int kCurveSwatchWidth = 256;
constexpr int kCurveSwatchHeight = 8;

// Curve types of the keyframe controller.
enum : int { kRampLinear = 0, kRampHold = 1, kRampSlow = 2, kRampFast = 3, kRampSmooth = 4 };

struct KeyframeCurveSet {
  BITMAPINFOHEADER* images[kCurveSwatchImages] = {};
};

// S_OK, or the failed allocation (everything made so far freed).
HRESULT KeyframeCurves_Build(KeyframeCurveSet* set);
void KeyframeCurves_Free(KeyframeCurveSet* set);
// The grey level of image `image` at pixel k (0 … 255), as built.
int KeyframeCurves_Level(const KeyframeCurveSet* set, int image, int k);
// Draws the part [from, to] (fractions of the whole segment) of the curve's
// rising or falling image into the rectangle; nothing for a type above 4 or an unbuilt set.
void KeyframeCurves_Draw(const KeyframeCurveSet* set, HDC dc, const RECT& rect, double from, double to, int curve,
                         BOOL falling);
// The program-wide set the frame builds at start-up.
KeyframeCurveSet* KeyframeCurves_Program();

class IKeyframeCurvePictures;
// Builds the program-wide set and hands it to the keyframe strips and lanes
// (S_OK, or the failed allocation with nothing installed); Uninstall takes
// it back and frees it.
HRESULT KeyframeCurves_InstallProgram();
void KeyframeCurves_UninstallProgram();
