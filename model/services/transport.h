// What the model asks of the transport: whether it plays or records, where
// it stands, and holding it still for edits that must not run against a
// half-changed plug-in chain. The audio engine's transport implements it;
// start-up installs it.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZMEDIA;
struct QZPROJECT;

struct IModelTransport {
  // The transport position (64-bit time); the argument is reserved (0).
  virtual int64_t GetPosition(int reserved) = 0;
  // Timeline playback or recording runs.
  virtual BOOL IsPlaying() = 0;
  // Timeline or preview playback runs.
  virtual BOOL IsPlayingAny() = 0;
  // Audio recording runs or the MIDI engine records.
  virtual BOOL IsRecording() = 0;
  // Any activity at all: playing, recording, previewing, scrubbing, MIDI recording.
  virtual BOOL IsAnyActive() = 0;
  // The transport is set to follow an external sync master.
  virtual BOOL IsFollowingExternalSync() = 0;
  // A media preview plays.
  virtual BOOL IsPreviewPlaying() = 0;
  // Stops the media preview; timeline playback goes on.
  virtual void StopPreview() = 0;
  // Suspends the transport and adds one engine hold level.
  virtual HRESULT Suspend() = 0;
  // Releases one engine hold level and resumes the transport.
  virtual HRESULT ResumeHeld() = 0;
  // Stops timeline playback, leaving the edit cursor where it is; on the GUI
  // thread it returns once the engine has taken the stop up.
  virtual void StopPlayback() {}
  // Plays the media's audio stream `audioIndex` and video stream `videoIndex`
  // (-1: none of that kind) from its start as a preview started by `owner`.
  virtual HRESULT PlayMediaPreview(QZMEDIA* /*media*/, int32_t /*audioIndex*/, int32_t /*videoIndex*/,
                                   void* /*owner*/) {
    return E_NOTIMPL;
  }
  // Stops the preview when `owner` started it; S_FALSE otherwise.
  virtual HRESULT StopPreviewStartedBy(void* /*owner*/) { return S_FALSE; }
  // A render in real time writes what plays into a file (the track headers
  // show their arm buttons disabled and off meanwhile).
  virtual BOOL IsRealTimeRendering() { return FALSE; }
  // The project's length changed (100-ns units): a play to its end follows.
  virtual HRESULT OnProjectLengthChanged(QZPROJECT* /*project*/, int64_t /*oldLength*/, int64_t /*newLength*/) {
    return S_FALSE;
  }

 protected:
  ~IModelTransport() = default;
};

// Installs the implementation (null takes it back). Without one, the calls
// below give the quiet answer stated beside each.
void ModelServices_SetTransport(IModelTransport* service);
IModelTransport* ModelServices_GetTransport();

int64_t TransportClient_GetPosition(int reserved);  // 0
BOOL TransportClient_IsPlaying();                   // FALSE
BOOL TransportClient_IsPlayingAny();                // FALSE
BOOL TransportClient_IsRecording();                 // FALSE
BOOL TransportClient_IsAnyActive();                 // FALSE
BOOL TransportClient_IsFollowingExternalSync();     // FALSE
BOOL TransportClient_IsPreviewPlaying();            // FALSE
BOOL TransportClient_IsRealTimeRendering();         // FALSE
void TransportClient_StopPreview();                 // nothing
void TransportClient_StopPlayback();                // nothing
HRESULT TransportClient_PlayMediaPreview(QZMEDIA* media, int32_t audioIndex, int32_t videoIndex,
                                         void* owner);  // E_NOTIMPL
HRESULT TransportClient_StopPreviewStartedBy(void* owner);  // S_FALSE
HRESULT TransportClient_OnProjectLengthChanged(QZPROJECT* project, int64_t oldLength,
                                               int64_t newLength);  // S_FALSE
HRESULT TransportClient_Suspend();                  // S_FALSE, nothing suspended
HRESULT TransportClient_ResumeHeld();               // S_FALSE, nothing resumed
