// The small OpenFX suites, version 1: messages (to the plug-in's log, and in
// boxes while its parameter window is open), memory, progress (the host's
// own form takes a message id), the timeline, multithreading (the host runs
// a plug-in's threaded work on the calling thread) and the window-interact
// suite of a plug-in's own parameter window.
//
// The progress dialog and the main frame's busy state are not reached from
// here: progress is reported only while a parameter window is open, and no
// parameter window is built yet, so progress shows nothing.
#pragma once

#include "plumeengine/plumeofxapi.h"

inline constexpr int kPlumeMessageChars = 1023;
// The third change mask's bit that makes the effect views refresh.
inline constexpr unsigned kPlumeRefreshEffectViews = 0x10000;

const OfxMessageSuiteV1* PlumeOfx_MessageSuite();
const OfxMemorySuiteV1* PlumeOfx_MemorySuite();
const OfxProgressSuiteV1* PlumeOfx_ProgressSuite();
const OfxTavroProgressSuiteV1* PlumeOfx_TavroProgressSuite();
const OfxTimeLineSuiteV1* PlumeOfx_TimeLineSuite();
const OfxMultiThreadSuiteV1* PlumeOfx_MultiThreadSuite();
const OfxHWndInteractSuiteV1* PlumeOfx_HWndInteractSuite();
