// The value scales a control surface sees: every continuous control is a
// float in 0..1 (a fader position, a pan unit, a meter position), and each
// model value (linear gains, pans of -1..1, peak levels, plug-in parameters)
// is converted to it and back here, together with the texts shown beside it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// The fader law's anchors (single precision, so that the segments meet):
// 0 dB sits at 7/9, -10 dB at 8/15, -30 dB at 3/10.
constexpr float kFaderUnityPosition = 7.0f / 9.0f;
constexpr float kFaderMinus10Position = 8.0f / 15.0f;
constexpr float kFaderMinus30Position = 3.0f / 10.0f;
// The range every caller gives: the floor, and the top of trim and automation volumes.
constexpr float kFaderFloorDb = -60.0f;
constexpr float kFaderTrimTopDb = 6.0f;
constexpr float kFaderAutomationTopDb = 12.0f;

// A linear gain as a fader position of the range lo..hi dB (offset o dB above 0 dB).
float Fader_GainToPosition(double gain, float lo, float hi, float offset = 0.0f);
// A fader position back to a linear gain; 7/9 gives exactly 1.
double Fader_PositionToGain(float position, float lo, float hi);
// 1 for 0 dB, 0 at or below the floor, else 10^(d/20).
double Surface_DbToGain(double db, double floor);
// A peak level as a meter position over floor..0 dB (floor < 0).
float Meter_LevelToPosition(double level, double floorDb);

// The model's pan -1..1 (left or front at -1) and the surface's 0..1.
float Pan_ToUnit(double pan);
double Pan_FromUnit(float unit);

// Pan types in the order a surface lists them.
constexpr int kSurfacePanTypeCount = 6;
// The surface index of a model pan type (6 when it has none).
int PanType_IndexOf(int modelType);
// The model pan type at a surface index (0 outside the list).
int PanType_AtIndex(int index);
// The pan type's name at a surface index, short or long; "Error" outside.
const wchar_t* PanType_Name(int index, bool longName);

// A float parameter shown on a surface: value, minimum and maximum scaled by
// the same decade factor, which is returned.
double ParamValue_DecadeScale(double* value, double* minimum, double* maximum);
// A surface value written back: divided by the factor the surface range shows
// (surface maximum over parameter maximum, or the minimums when the surface
// maximum is 0).
double ParamValue_FromSurface(double surfaceValue, double surfaceMinimum, double surfaceMaximum,
                              double parameterMinimum, double parameterMaximum);

// Tenths of a dB of a gain as the volume texts show them (floor -600).
int32_t Surface_GainToTenthsDb(double gain);
// A gain in tenths of a dB with one decimal ("-6.0"); the LFE level adds " dB".
std::wstring SurfaceText_Volume(double gain, bool withLabel = false);
// A bus or master pan position (-1..1) as "50 % L", "Center", "50 % R"; the
// front/back pan names front and back instead.
std::wstring SurfaceText_BusPan(double pan, bool frontBack);
// A MIDI volume (0..1) as its controller value.
std::wstring SurfaceText_MidiVolume(double value);
// A MIDI pan controller value (0..127, 64 the centre) as "3.125 % R",
// "Center", "100 % L"; the second form takes the model's 0..1.
std::wstring SurfaceText_MidiPanController(int controller);
std::wstring SurfaceText_MidiPan(double value);
// A plug-in float parameter: three decimals near 0, two below 10, else one.
std::wstring SurfaceText_FloatParam(double value);
// Input monitor state 0 off, 1 on, 2 auto.
const wchar_t* SurfaceText_InputMonitor(int state);
