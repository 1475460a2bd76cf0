// What the model asks of the audio engine's record inputs: taking and giving
// back an input of a kind (audio device port, bus, input bus, soft synth), the
// inputs' meter readings, whether the engine monitors inputs at all, and
// starting and stopping a track's input monitor. The audio engine implements
// it; start-up installs it.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZPROJECT;
struct QZTRACK;

struct IModelRecordInputs {
  // Takes one use of the input; nonzero when the input was acquired.
  virtual int Acquire(int kind, int index) = 0;
  // Releases one use; S_FALSE when the input was not held.
  virtual HRESULT Release(int kind, int index) = 0;
  // The recording input device's readings: 0 with a reading, 1 without.
  virtual HRESULT GetLevels(int device, float levels[2], int32_t values[2]) = 0;
  virtual HRESULT GetPeaks(int device, float peaks[2]) = 0;
  virtual BOOL IsMonitoringEnabled() = 0;
  // The track's input monitor (the track armed with its monitoring bit):
  // its input is heard through the track from now on, or no longer.
  virtual HRESULT StartTrackMonitor(QZPROJECT* project, QZTRACK* track) = 0;
  virtual HRESULT StopTrackMonitor(QZPROJECT* project, QZTRACK* track) = 0;
  // The track was disarmed or renamed: the file made ready for its next take
  // is closed (and, holding nothing, removed), so that the next take is made
  // ready anew, under the track's name then. S_FALSE when it had none, or
  // while a take records.
  virtual HRESULT ClosePendingTake(QZTRACK* track) = 0;

 protected:
  ~IModelRecordInputs() = default;
};

// Installs the implementation (null takes it back). Without one, the calls
// below give the quiet answer stated beside each.
void ModelServices_SetRecordInputs(IModelRecordInputs* service);
IModelRecordInputs* ModelServices_GetRecordInputs();

int AudioInput_Acquire(int kind, int index);                                  // 0, not acquired
HRESULT AudioInput_Release(int kind, int index);                              // S_FALSE, not held
HRESULT AudioInput_GetLevels(int device, float levels[2], int32_t values[2]);  // S_FALSE, no reading
HRESULT AudioInput_GetPeaks(int device, float peaks[2]);                      // S_FALSE, no reading
BOOL AudioEngine_IsInputMonitoringEnabled();                                  // FALSE
HRESULT AudioEngine_StartTrackInputMonitor(QZPROJECT* project, QZTRACK* track);  // S_FALSE
HRESULT AudioEngine_StopTrackInputMonitor(QZPROJECT* project, QZTRACK* track);   // S_FALSE
HRESULT AudioEngine_ClosePendingTake(QZTRACK* track);                          // S_FALSE
