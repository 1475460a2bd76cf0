/*
 * Drops a media stream from the mixdown and the preview first, engine or not, then from the
 * current engine's disk reader.
 */
#include "audio/engine/streamrelease.h"

#include "audio/engine/graph/diskreader.h"
#include "audio/engine/engine.h"
#include "audio/engine/enginemixdown.h"
#include "audio/engine/mediapreview.h"

void AudioEngine_ReleaseMediaStream(IQzReadAudioStream* stream) {
  EngineMixdown_FlushStream(stream);
  MediaPreview_ReleaseStream(stream);
  CQZAudio5Engine* engine = AudioEngine_Current();
  if (!engine) return;
  engine->HoldReader();
  // Without a reader the purge is skipped, but the hold is still given back.
  if (DiskReader* reader = engine->GetDiskReader()) DiskReader_Purge(reader, stream);
  engine->ReleaseReader();
}

IMediaStreamRelease* AudioEngine_StreamRelease() {
  // Made on the first call and shared by every caller, who must not delete it.
  static struct EngineStreamRelease final : IMediaStreamRelease {
    void ReleaseReader(IQzReadAudioStream* audio) override { AudioEngine_ReleaseMediaStream(audio); }
  } release;
  return &release;
}
