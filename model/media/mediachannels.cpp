/*
 * Works out how an audio stream is divided into timeline events. MediaStream_GetChannelGroups
 * first compares the stream's channels with the output's, and a stream that fits becomes one
 * group. Otherwise the reader and the preferences decide between a plain stereo pair and the
 * native format's speaker mask, which is then used up step by step as the channels are walked.
 */
#include "model/media/mediachannels.h"

#include <new>

#include "framework/appprefs.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "media/mediarecord.h"
#include "media/mediastreamopen.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/speakerlayout.h"

namespace {

// Readers whose audio streams are delivered as one unit.
constexpr GUID kUnsplittableReaders[] = {
    {0x0630addf, 0x740a, 0x4373, {0x83, 0xdb, 0x73, 0x1a, 0xe1, 0x04, 0x0c, 0xcf}},
    {0x81515d90, 0x43c4, 0x4175, {0xaf, 0x32, 0x6a, 0xc5, 0xf4, 0x98, 0x64, 0xa9}},
};
constexpr uint32_t kStereoMask = 0x3;

}  // namespace

uint32_t MediaStream_GetChannelMask(MediaStream* stream) {
  if (!stream || stream->type != kMediaStreamAudio) return 0;
  IQzReadAudioStream* audio = nullptr;
  if (FAILED(MediaStream_GetAudioStream(stream, &audio)) || !audio) return 0;
  _QZFILESTREAMFORMATINFOv2 format{};
  format.size = QZFILESTREAMFORMATINFO_SIZE;
  // The kernel's format record keeps an extensible format's speaker mask and
  // folds its tag into the sub-format's.
  const uint32_t mask = SUCCEEDED(audio->GetNativeFormat(&format)) ? format.format.wave.channelMask : 0;
  audio->Release();
  return mask;
}

BOOL MediaStream_IsSplittable(const MediaStream* stream) {
  if (g_appPrefs.editing.splitAnyAudioFormat) return TRUE;
  const QZMEDIA* media = stream ? stream->media : nullptr;
  if (!media || !media->reader) return TRUE;
  for (const GUID& reader : kUnsplittableReaders)
    if (IsEqualGUID(media->readerClassId, reader)) return FALSE;
  return TRUE;
}

BOOL MediaStream_HasMoreChannelsThanOutput(QZPROJECT* project, const MediaStream* stream) {
  if (!stream || stream->type != kMediaStreamAudio) return FALSE;
  // Splitting into mono counts the output as one channel, so a stereo stream (2 > 1) has too many.
  // Without a project, or with a count of 0, the output counts as two.
  const int output = g_appPrefs.editing.splitStereoIntoMono
                         ? 1
                         : static_cast<int>(project ? Project_GetOutputChannelCount(project) : 2);
  return stream->channels > (output > 0 ? output : 2) ? TRUE : FALSE;
}

HRESULT MediaStream_GetChannelGroups(QZPROJECT* project, MediaStream* stream, std::vector<AudioChannelGroup>* groups) {
  if (!stream || !groups) return E_POINTER;
  groups->clear();
  try {
    if (!MediaStream_HasMoreChannelsThanOutput(project, stream)) {
      groups->push_back(AudioChannelGroup{0, 0, 0.0f, 0.0f, 0});
      return S_OK;
    }
    int channels = stream->channels;
    uint32_t mask = MediaStream_GetChannelMask(stream);
    // The mask is replaced too, so a two-channel stream whose format names no speakers still gets
    // left and right. A six-channel stream that cannot be split is cut to its first two channels.
    if (!MediaStream_IsSplittable(stream) || (g_appPrefs.editing.splitStereoIntoMono && channels == 2)) {
      channels = 2;
      mask = kStereoMask;
    }
    // Carried from call to call along with the mask, so both must outlive the loop.
    int speaker = 0;
    for (int channel = 0; channel < channels;) {
      SpeakerPosition position{};
      uint32_t taken = SpeakerLayout_NextChannel(&mask, &speaker, &position);
      // With 3 channels and pairs of two, the first round takes channels 0 and 1; the second asks
      // for 2 with 1 left, and is cut to one.
      if (taken > static_cast<uint32_t>(channels - channel)) {
        // The stream ends before the pair's right channel: the left speaker alone.
        SpeakerLayout_Init(&position, speaker);
        taken = 1;
      }
      if (taken == 0) {
        // Channels beyond the speakers the format names: one each, without a pan.
        groups->push_back(AudioChannelGroup{static_cast<uint16_t>(channel), 1, 0.0f, 0.0f, 0});
        ++channel;
        continue;
      }
      groups->push_back(AudioChannelGroup{static_cast<uint16_t>(channel), static_cast<uint16_t>(taken), position.x,
                                          position.y, static_cast<int32_t>(position.mask)});
      channel += static_cast<int>(taken);
    }
  } catch (const std::bad_alloc&) {
    // Groups added before memory ran out are dropped, so the caller never gets part of a stream.
    groups->clear();
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
