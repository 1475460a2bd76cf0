// What the model asks of the host mixer: its kernel mixer engine and channel
// set, the graph's live switch and driver choice, its MIDI ports, the engine
// hold, the re-application of record inputs and the mixdown routing. The
// audio engine's host mixer implements it; start-up installs it.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>

#include "kernel/midi/qzmidiports.h"
#include "kernel/mixer/qzmixerengine.h"

struct QZPROJECT;

struct IModelHostMixer {
  // The interface from the kernel mixer engine; E_NOINTERFACE without one.
  virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
  virtual BOOL IsMixerRunning() = 0;
  // Takes the mixer graph down (0) or brings it back (1).
  virtual HRESULT SetGraphLive(BOOL live, int32_t reserved1, int32_t reserved2) = 0;
  virtual HRESULT SetDriver(int32_t model, const wchar_t* name, int capacity) = 0;
  virtual int32_t CountSoftSynthsOfClass(const CLSID& id) = 0;
  virtual HRESULT SetPreviewLevel(double level) = 0;
  // The engine's channel set (no reference).
  virtual QzMixer* GetMixer() = 0;
  virtual int32_t CountMIDIOutPorts(BOOL all) = 0;
  virtual int32_t CountMIDIInPorts(BOOL all) = 0;
  // Port n without a reference; null out of range.
  virtual IQzMidiPort* GetMIDIOutPort(int32_t n) = 0;
  virtual IQzMidiPort* GetMIDIInPort(int32_t n) = 0;
  // True while the engine is held.
  virtual BOOL IsHeld() = 0;
  virtual HRESULT ReapplyInputsBegin() = 0;
  virtual HRESULT ReapplyInputsEnd() = 0;
  virtual HRESULT ResetPlayingState() = 0;
  virtual HRESULT BeginMixdownRouting(QZPROJECT* project, const WAVEFORMATEX* format, int64_t start, int64_t length,
                                      int32_t mask, BOOL restore) = 0;
  virtual HRESULT EndMixdownRouting(QZPROJECT* project, int32_t mask, BOOL restore) = 0;

 protected:
  ~IModelHostMixer() = default;
};

// Installs the implementation (null takes it back). Without one, the calls
// below give the quiet answer stated beside each.
void ModelServices_SetHostMixer(IModelHostMixer* service);
IModelHostMixer* ModelServices_GetHostMixer();

HRESULT HostMixer_QueryInterface(REFIID iid, void** out);  // E_NOINTERFACE (null out)
BOOL HostMixer_IsMixerRunning();                           // FALSE
HRESULT HostMixer_SetGraphLive(BOOL live, int32_t reserved1, int32_t reserved2);  // E_UNEXPECTED
HRESULT HostMixer_SetDriver(int32_t model, const wchar_t* name, int capacity);    // E_UNEXPECTED
int32_t HostMixer_CountSoftSynthsOfClass(const CLSID& id);                        // 0
HRESULT HostMixer_SetPreviewLevel(double level);                                  // S_FALSE
QzMixer* HostMixer_GetMixer();                                                    // null
int32_t HostMixer_CountMIDIOutPorts(BOOL all);                                    // 0
int32_t HostMixer_CountMIDIInPorts(BOOL all);                                     // 0
IQzMidiPort* HostMixer_GetMIDIOutPort(int32_t n);                                 // null
IQzMidiPort* HostMixer_GetMIDIInPort(int32_t n);                                  // null
BOOL HostMixer_IsHeld();                                                          // FALSE
HRESULT HostMixer_ReapplyInputsBegin();                                           // E_UNEXPECTED
HRESULT HostMixer_ReapplyInputsEnd();                                             // E_UNEXPECTED
HRESULT HostMixer_ResetPlayingState();                                            // S_FALSE
HRESULT HostMixer_BeginMixdownRouting(QZPROJECT* project, const WAVEFORMATEX* format, int64_t start, int64_t length,
                                      int32_t mask, BOOL restore);  // E_UNEXPECTED
HRESULT HostMixer_EndMixdownRouting(QZPROJECT* project, int32_t mask, BOOL restore);  // E_UNEXPECTED

// The host mixer's kernel mixer engine for the holder's lifetime (hr says why there is none).
struct HostMixerEngineRef {
  QzMixerEngine* engine = nullptr;
  HRESULT hr = HostMixer_QueryInterface(IID_IQzKernelMixer, reinterpret_cast<void**>(&engine));
  HostMixerEngineRef() = default;
  HostMixerEngineRef(const HostMixerEngineRef&) = delete;
  HostMixerEngineRef& operator=(const HostMixerEngineRef&) = delete;
  ~HostMixerEngineRef() {
    if (engine) engine->Release();
  }
};
