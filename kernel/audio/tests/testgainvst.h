// "Tavro Test VST Gain": the project's own VST 2 effect, one parameter
// "Gain" (0 to 1 maps to a gain of 0 to 2; 0.5, unity, at the start) that
// multiplies every sample of its two channels. It has three programs, each
// its own name and gain value ("Unity" 0.5, "Loud" 1, "Quiet" 0.25 at the
// start); the gain set is the current program's. Its module
// (plumeengine/tests/plugins/testgainvst.cpp) is built into the tests' VST
// folder beside two modules that are no effect: one without an entry point
// and one whose entry point answers a record of another magic. With the
// environment variable TAVRO_TEST_VST_TIME_LOG naming a file, each block it
// processes asks the host for the time (musical position, tempo, bars, time
// signature) and adds a line to the file: "none" without an answer, else
// the sample position, sample rate, position in quarters, tempo, bar start
// (quarters), time signature's numerator and denominator and the flags.
// A fourth module beside them faults in its entry point (it writes through a
// null pointer), and an effect made while the environment variable
// TAVRO_TEST_VST_CRASH is set faults alike in every block it processes: the
// plug-ins that crash.
#pragma once

#include <cstdint>

namespace testgainvst {

inline const wchar_t kName[] = L"Tavro Test VST Gain";
inline const char kNameBytes[] = "Tavro Test VST Gain";
inline const char kVendorBytes[] = "Tavro";
inline const char kParamNameBytes[] = "Gain";
constexpr int32_t kUniqueId = 0x54766731;  // "Tvg1"
constexpr float kGainMaximum = 2.0f;
constexpr float kStartValue = 0.5f;
constexpr int32_t kPrograms = 3;
inline const char* const kProgramNames[kPrograms] = {"Unity", "Loud", "Quiet"};
constexpr float kProgramValues[kPrograms] = {kStartValue, 1.0f, 0.25f};
constexpr int32_t kChannels = 2;
// The folder below the build folder the modules are built into.
inline const wchar_t kFolderName[] = L"Test VST Plug-Ins";
inline const wchar_t kModuleName[] = L"tavrotestvstgain.dll";
inline const wchar_t kNoEntryModuleName[] = L"tavronotavst.dll";
inline const wchar_t kWrongMagicModuleName[] = L"tavrowrongmagicvst.dll";
inline const wchar_t kThrowingModuleName[] = L"tavrothrowingvst.dll";
inline const wchar_t kFaultingModuleName[] = L"tavrofaultingvst.dll";
inline const wchar_t kCrashVariable[] = L"TAVRO_TEST_VST_CRASH";
inline const wchar_t kTimeLogVariable[] = L"TAVRO_TEST_VST_TIME_LOG";
constexpr int32_t kTimeFieldsAsked = (1 << 9) | (1 << 10) | (1 << 11) | (1 << 13);

}  // namespace testgainvst
