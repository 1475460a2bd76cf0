// A host mixer for tests that notes each mixdown routing call (its mask,
// restore flag, range and format, and whether a watched file was on disk at
// the call) and answers as told; its other calls answer as the model's quiet
// host mixer does.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/services/hostmixer.h"

namespace rendertest {

struct RoutingCall {
  bool begin;
  int32_t mask;
  BOOL restore;
  int64_t start, length;
  DWORD rate;
  WORD channels, bits;
  bool fileThere;  // the pass's file on disk at the call
};

// The host mixer's mixdown routing as the render calls it; the rest quiet.
class RecordingHostMixer final : public IModelHostMixer {
 public:
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  BOOL IsMixerRunning() override { return FALSE; }
  HRESULT SetGraphLive(BOOL, int32_t, int32_t) override { return E_UNEXPECTED; }
  HRESULT SetDriver(int32_t, const wchar_t*, int) override { return E_UNEXPECTED; }
  int32_t CountSoftSynthsOfClass(const CLSID&) override { return 0; }
  HRESULT SetPreviewLevel(double) override { return S_FALSE; }
  QzMixer* GetMixer() override { return nullptr; }
  int32_t CountMIDIOutPorts(BOOL) override { return 0; }
  int32_t CountMIDIInPorts(BOOL) override { return 0; }
  IQzMidiPort* GetMIDIOutPort(int32_t) override { return nullptr; }
  IQzMidiPort* GetMIDIInPort(int32_t) override { return nullptr; }
  BOOL IsHeld() override { return FALSE; }
  HRESULT ReapplyInputsBegin() override { return E_UNEXPECTED; }
  HRESULT ReapplyInputsEnd() override { return E_UNEXPECTED; }
  HRESULT ResetPlayingState() override { return S_FALSE; }
  HRESULT BeginMixdownRouting(QZPROJECT* project, const WAVEFORMATEX* format, int64_t start, int64_t length,
                              int32_t mask, BOOL restore) override {
    EXPECT_EQ(project, expectedProject);
    calls.push_back({true, mask, restore, start, length, format->nSamplesPerSec, format->nChannels,
                     format->wBitsPerSample, FileThere()});
    return beginResult;
  }
  HRESULT EndMixdownRouting(QZPROJECT* project, int32_t mask, BOOL restore) override {
    EXPECT_EQ(project, expectedProject);
    calls.push_back({false, mask, restore, 0, 0, 0, 0, 0, FileThere()});
    return endResult;
  }

  bool FileThere() const { return !watched.empty() && GetFileAttributesW(watched.c_str()) != INVALID_FILE_ATTRIBUTES; }

  QZPROJECT* expectedProject = nullptr;
  std::wstring watched;  // the file whose presence each call notes
  HRESULT beginResult = S_OK, endResult = S_OK;
  std::vector<RoutingCall> calls;
};

}  // namespace rendertest
