// The event Properties sheet: the audio or the video event page, then the
// media pages of the active take's media. The audio page edits the take
// name, the switches (mute, lock, loop, invert phase, normalize with its
// gain) and the time stretch and pitch shift with their four methods; the
// video page the take name, the switches, the resampling, the playback rate
// and the undersample rate. The whole sheet is one undo step.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZEVENT;
struct MediaPageRecord;

enum : WORD {
  kAudioEventPageTemplate = 202,
  kVideoEventPageTemplate = 214,
};
// Event page items.
enum : WORD {
  kEventPageStretchMethod = 1213,
  kEventPageStretchMode = 1237,
  kEventPageTakeName = 1255,
  kEventPageRecalculate = 1267,
  kEventPageRate = 1529,
  kEventPageMaintainAspect = 1530,
  kEventPageUndersample = 1531,
  kEventPageRateSpin = 1302,
  kEventPageLockToStretch = 1386,
  kEventPagePreserveFormants = 1387,
  kEventPageInvertPhase = 1390,
  kEventPageLock = 1410,
  kEventPageLoop = 1418,
  kEventPageMute = 1423,
  kEventPageReduceFlicker = 1432,
  kEventPageNormalize = 1466,
  kEventPageGain = 1481,
  kEventPageGainLabel = 1489,
  kEventPageUndersampleSpin = 1791,
  kEventPageFrameRate = 1800,
  kEventPageLengthBefore = 1871,
  kEventPageNewLength = 1872,
  kEventPagePitch = 1873,
  kEventPageLengthBeforeLabel = 1874,
  kEventPageFormantShift = 1875,
  kEventPageNewLengthLabel = 1876,
  kEventPagePitchLabel = 1877,
  kEventPageAttributesLabel = 1878,
  kEventPageFormantLabel = 1879,
  kEventPageSmartResample = 44534,
  kEventPageForceResample = 44535,
  kEventPageDisableResample = 44536,
};
constexpr int kUndoOpEventProperties = 65;

// Stretch methods as the event stores them.
enum : int32_t { kStretchClassic = 0, kStretchLoopTempo = 1, kStretchElastic = 2, kStretchNone = 3 };

// E_INVALIDARG for a null event, E_UNEXPECTED for an event that is neither
// audio nor video or when a page cannot be made; else the undo calls' result.
HRESULT EventProperties_ShowDialog(HWND parent, QZEVENT* event);

// The audio page's stretch arithmetic (for tests): the playback rate of a
// new length, and of a pitch when locked to stretch (both held to 0.25..4).
double EventAudio_RateOfLength(int64_t lengthBefore, int64_t newLength);
double EventAudio_RateOfPitch(double semitones);
