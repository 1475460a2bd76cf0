// A media stream's reader goes away (its media is closed, reopened or given a
// proxy): nothing of the engine may read it or hand out its data any more.
#pragma once

#include "kernel/fileio/qzreadinterfaces.h"
#include "media/mediastreamopen.h"

// The render in hand lets go of the stream (its read-ahead drops the
// stream's blocks in order with what it was sent, then the render is let go:
// its plan holds the old reader, and the next block builds it again), the
// media preview's and the event stream's chains let go of it (their next
// read builds them again), and the engine's disk reader drops the stream's
// blocks (a block still held by a reader stays readable for it but is never
// found again). Null: every stream. Returns once none of them is in use. The
// media code calls it as a stream's reader is released (MediaStream_Close).
void AudioEngine_ReleaseMediaStream(IQzReadAudioStream* stream);
// The same as the media code's stream release (MediaStream_InstallRelease).
IMediaStreamRelease* AudioEngine_StreamRelease();
