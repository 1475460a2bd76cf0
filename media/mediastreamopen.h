// Opening and closing the reader's interfaces of one media stream.
#pragma once

#include <windows.h>

#include "kernel/fileio/qzreadinterfaces.h"
#include "media/mediarecord.h"

// Opens the stream of the reader at the record's stream index with the format
// record; on failure `messageId` names the message and the stream keeps
// MEDIASTREAM_F_OPENFAILED.
HRESULT MediaStream_Open(MediaStream* stream, QZMEDIA* owner, IQzReadFile* reader,
                         const _QZFILESTREAMFORMATINFOv2* format, UINT* messageId);
// Releases the typed interface, the stream interface and the side reader. An
// audio stream's reader is first handed to the installed stream release, so
// that the audio engine lets go of whatever it reads of it.
void MediaStream_Close(MediaStream* stream);
// What lets go of an audio stream's reader about to be released (the audio
// engine's stream release, installed at start-up).
struct IMediaStreamRelease {
  virtual void ReleaseReader(IQzReadAudioStream* audio) = 0;

 protected:
  ~IMediaStreamRelease() = default;
};
// Installs it (null takes it back) and returns the one it replaces; without
// one there is nothing to tell.
IMediaStreamRelease* MediaStream_InstallRelease(IMediaStreamRelease* release);
// The stream interface with a reference, opened from the owner's reader when none is held.
HRESULT MediaStream_GetInterface(MediaStream* stream, IQzReadStream** out);
// The typed interfaces with a reference; QZ_E_WRONGSTREAMTYPE for a stream of another type.
HRESULT MediaStream_GetAudioStream(MediaStream* stream, IQzReadAudioStream** out);
HRESULT MediaStream_GetVideoStream(MediaStream* stream, IQzReadVideoStream** out);
HRESULT MediaStream_GetTextStream(MediaStream* stream, IQzReadTextStream** out);
// The time-code format of a frame rate (only when *format is -1 on entry).
void TimeCodeFormat_FromFrameRate(int32_t* format, double frameRate);
