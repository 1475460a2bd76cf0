/*
 * Tracks whether a medium's stream of type 2 still needs its background open, queues that open at
 * most once at a time, and passes a mode to the audio streams. The openPending flag links the
 * parts: QueueOpenJob raises it, OpenAudioJob lowers it, and NeedsAudioOpen answers false in
 * between.
 */
#include "media/mediaaudioopen.h"

#include "kernel/base/qzjobqueue.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "kernel/vocabulary/results.h"
#include "media/medialist.h"
#include "media/mediarecord.h"

const IID IID_IQzAudioStreamOptions = {0x6c3a1e52, 0x0b7d, 0x4f61, {0x9e, 0x0a, 0x3d, 0x5c, 0x2b, 0x7a, 0x9f, 0x14}};

namespace {

// The job: the media is looked up by id, so a record freed meanwhile is skipped.
void OpenAudioJob(void* context) {
  const auto id = static_cast<int32_t>(reinterpret_cast<intptr_t>(context));
  QZMEDIA* media = nullptr;
  if (FAILED(MediaList_GetGlobal()->FindById(id, &media)) || !media) return;
  // audioOpened is set before openPending is cleared. In the other order NeedsAudioOpen could find
  // both at 0 and ask for a second job.
  if (MediaStream* stream = media->FindStream(2)) stream->audioOpened = 1;
  InterlockedExchange(&media->openPending, 0);
}

}  // namespace

bool QZMEDIA::NeedsAudioOpen() const {
  const MediaStream* stream = FindStream(2);
  return stream && !stream->audioOpened && !(stream->flags & 0x1) && !openPending;
}

HRESULT QZMEDIA::QueueOpenJob() {
  if (!FindStream(2)) return S_FALSE;
  // The exchange lets one caller turn 0 into 1, so two threads asking together post one job.
  if (InterlockedCompareExchange(&openPending, 1, 0) != 0) return S_FALSE;  // queued already
  HRESULT hr = QzJobQueue_Post(IDS_JOB_OPEN_AUDIO, OpenAudioJob, reinterpret_cast<void*>(static_cast<intptr_t>(id)));
  if (FAILED(hr)) InterlockedExchange(&openPending, 0);
  return hr;
}

HRESULT QZMEDIA::SetAudioStreamsOption(int mode) {
  IQzAudioStreamOptions* options = nullptr;
  if (reader) reader->QueryInterface(IID_IQzAudioStreamOptions, reinterpret_cast<void**>(&options));
  for (int i = 0; i < streamCount; ++i) {
    MediaStream& stream = streams[i];
    if (stream.type != kMediaStreamAudio) continue;
    stream.audioOption = mode;
    // The mode is stored even when the reader lacks the interface; audioOptionTaken then stays 0.
    stream.audioOptionTaken = options && options->SetStreamOption(stream.index, mode) == S_OK ? 1 : 0;
  }
  if (options) options->Release();
  // A nested project's audio: its proxy is brought up to date (with a
  // non-zero mode its failed render may be asked for again).
  MediaStream* first = FindStream(kMediaStreamAudio);
  IQzNestedAudioProxy* proxy = nullptr;
  if (!first || !first->streamInterface ||
      FAILED(first->streamInterface->QueryInterface(IID_IQzNestedAudioProxy, reinterpret_cast<void**>(&proxy))))
    return QZ_S_NOPROXYINTERFACE;
  const HRESULT answer = proxy->UpdateProxy(mode != 0);
  proxy->Release();
  // Answer 0 clears both flags, 1 marks the stream as not opened, and other answers leave the
  // flags alone.
  if (answer == 0) first->flags &= ~(MEDIASTREAM_F_NOTOPENED | MEDIASTREAM_F_OPENFAILED);
  if (answer == 1) first->flags |= MEDIASTREAM_F_NOTOPENED;
  return answer;
}
