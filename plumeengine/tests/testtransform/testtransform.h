// A small in-process transform filter for the tests: a COM server of our
// own (testtransform.dll) whose object keeps one setting, its strength, as
// its persistable state. As an effect it scales the colour of 32-bit BGRA
// pixels by strength / 100 (rounded, alpha kept); as a transition it mixes
// from and to by its progress. Strengths below 0 make it misbehave (see
// below). DllRegisterServer enters it under the classes
// root; the tests register it, make instances through COM and
// unregister it again.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

// {7A3C1E50-2B4D-4F6E-9A8B-1C2D3E4F5061}
constexpr CLSID CLSID_TestTransform = {0x7a3c1e50, 0x2b4d, 0x4f6e, {0x9a, 0x8b, 0x1c, 0x2d, 0x3e, 0x4f, 0x50, 0x61}};
// {7A3C1E51-2B4D-4F6E-9A8B-1C2D3E4F5061}: the object's setting.
constexpr IID IID_ITestTransformSetting = {0x7a3c1e51, 0x2b4d, 0x4f6e, {0x9a, 0x8b, 0x1c, 0x2d, 0x3e, 0x4f, 0x50, 0x61}};

struct ITestTransformSetting : public IUnknown {
  virtual int32_t STDMETHODCALLTYPE Strength() = 0;
  virtual void STDMETHODCALLTYPE SetStrength(int32_t strength) = 0;
  // The last output size, duration and option handed in.
  virtual SIZE STDMETHODCALLTYPE OutputSize() = 0;
  virtual int64_t STDMETHODCALLTYPE Duration() = 0;
  virtual LPARAM STDMETHODCALLTYPE Option() = 0;
  // The last time context (its duration and width) and video format (its
  // width) handed in.
  virtual int64_t STDMETHODCALLTYPE ContextDuration() = 0;
  virtual int32_t STDMETHODCALLTYPE ContextWidth() = 0;
  virtual int32_t STDMETHODCALLTYPE FormatWidth() = 0;
};

// Strengths that make the filter misbehave when it renders.
enum : int32_t {
  kTestTransformFails = -1,       // returns E_FAIL
  kTestTransformNoImage = -2,     // returns S_FALSE: no picture
  kTestTransformOutOfRange = -3,  // writes colours above their alpha
};
// Strengths that make the filter misbehave when it is told its output size,
// duration, option, time context or video format (it renders as at 0).
enum : int32_t {
  kTestTransformFaultsWhenTold = -4,  // writes through a null pointer
  kTestTransformThrowsWhenTold = -5,  // throws a C++ exception
};
// Strengths that make the filter misbehave in one of the calls its host
// makes on its state (it renders as at 0): when saved; when a state holding
// the strength is loaded; when it is started from its defaults (InitNew,
// given by the environment's strength); when its last reference goes.
enum : int32_t {
  kTestTransformFaultsWhenSaved = -6,
  kTestTransformThrowsWhenSaved = -7,
  kTestTransformFaultsWhenLoaded = -8,
  kTestTransformThrowsWhenLoaded = -9,
  kTestTransformFaultsWhenStarted = -10,
  kTestTransformThrowsWhenStarted = -11,
  kTestTransformFaultsWhenReleased = -12,
  kTestTransformThrowsWhenReleased = -13,
};

constexpr int32_t kTestTransformDefaultStrength = 50;
// The environment variable that, when set, gives new objects their strength
// instead of the default (for a program a test starts).
inline constexpr wchar_t kTestTransformStrengthVariable[] = L"TAVRO_TEST_TRANSFORM_STRENGTH";
// When set to a number N with the strength above, the process's first N
// objects started from their defaults start at the default strength and only
// those after them at the environment's (a program whose later start is to
// misbehave: a render's private copy after the filter a project read made).
inline constexpr wchar_t kTestTransformSoundStartsVariable[] = L"TAVRO_TEST_TRANSFORM_SOUND_STARTS";
// When set (to anything), new objects offer named settings of their own
// (IQzFilterNamedSettings): the table below, in its order.
inline constexpr wchar_t kTestTransformNamedSettingsVariable[] = L"TAVRO_TEST_TRANSFORM_NAMED_SETTINGS";
struct TestTransformNamedSetting {
  const wchar_t* name;
  int32_t strength;
};
inline constexpr TestTransformNamedSetting kTestTransformNamedSettings[] = {{L"Faint", 20}, {L"Full", 100}};
inline constexpr wchar_t kTestTransformDll[] = L"testtransform.dll";
// Exported: the objects of the server alive now.
using TestTransformLiveObjectsProc = LONG(WINAPI*)();
