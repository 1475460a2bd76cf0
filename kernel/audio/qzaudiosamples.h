// Sample types of the engine's interleaved audio and the routines that copy,
// convert, mix and rearrange frames of them. Counts are frames unless a name
// says samples (frames x channels).
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>

#include "kernel/fileio/qzwaveformat.h"

// Sample types are QzSampleType (kernel/fileio/qzwaveformat.h); QZSAMPLE_PCM24IN32
// converts as full-scale 32-bit samples.

// The sample type of a PCM or IEEE-float format (WAVE_FORMAT_EXTENSIBLE with
// either subtype included); QZSAMPLE_NONE for any other.
QzSampleType QzAudio_GetSampleType(const WAVEFORMATEX* format);
// Bytes of one sample of the type; 0 for QZSAMPLE_NONE or an unknown type.
uint32_t QzAudio_SampleBytes(QzSampleType type);

// Converts `samples` samples from the source type to the destination type,
// multiplying by `gain` (1.0 converts only). Integers go to floats as value /
// 2^(bits-1); floats go to integers rounded to nearest and saturated.
using QzAudioCopyFunction = void (*)(void* destination, const void* source, uint32_t samples, float gain);
// The routine for the pair of types, or null when either type is unknown.
QzAudioCopyFunction QzAudio_GetCopyFunction2(QzSampleType destinationType, QzSampleType sourceType);
// Frames x channels samples through the pair's routine; E_INVALIDARG for an unknown type or a null buffer.
HRESULT QzAudio_Copy(void* destination, QzSampleType destinationType, const void* source, QzSampleType sourceType,
                     uint32_t frames, uint32_t channels, float gain);

// Writes silence of the type.
void QzAudio_FillSilence(void* destination, QzSampleType type, uint32_t frames, uint32_t channels);
// destination += gain x source, 32-bit float samples.
void QzAudio_Mix(float* destination, const float* source, uint32_t frames, uint32_t channels, float gain);
// destination channel d += gain x source channel s, for frames of possibly different widths.
void QzAudio_MixChannels(float* destination, uint32_t destinationChannels, uint32_t destinationChannel,
                         const float* source, uint32_t sourceChannels, uint32_t sourceChannel, uint32_t frames,
                         float gain);

// Planar <-> interleaved, any sample type (moves bytes).
void QzAudio_Deinterleave(void* const* planes, const void* interleaved, QzSampleType type, uint32_t frames,
                          uint32_t channels);
void QzAudio_Interleave(void* interleaved, const void* const* planes, QzSampleType type, uint32_t frames,
                        uint32_t channels);

// Channel rearrangement; `destination` may equal `source` where the shape allows (noted).
// One channel of a wider frame into a mono buffer (in place allowed).
void QzAudio_ExtractChannel(void* destination, const void* source, QzSampleType type, uint32_t frames,
                            uint32_t channels, uint32_t channel);
// Channels `first` and `first + 1` into a stereo buffer (in place allowed).
void QzAudio_ExtractChannelPair(void* destination, const void* source, QzSampleType type, uint32_t frames,
                                uint32_t channels, uint32_t first);
// In place: channel `to` takes the samples of channel `from`.
void QzAudio_CopyChannelToChannel(void* buffer, QzSampleType type, uint32_t frames, uint32_t channels,
                                  uint32_t from, uint32_t to);
// In place: the channel becomes silent.
void QzAudio_MuteChannel(void* buffer, QzSampleType type, uint32_t frames, uint32_t channels, uint32_t channel);
// Every channel takes the average of all channels (in place allowed).
void QzAudio_MonoChannel(void* destination, const void* source, QzSampleType type, uint32_t frames,
                         uint32_t channels);
// The average of all source channels into a mono buffer (in place allowed).
void QzAudio_ChannelChangeAvg(void* destination, const void* source, QzSampleType type, uint32_t frames,
                              uint32_t sourceChannels);
// Stereo left and right exchanged, in place or into another buffer.
void QzAudio_SwapStereoChannels(void* buffer, QzSampleType type, uint32_t frames);
void QzAudio_CopySwapStereoChannels(void* destination, const void* source, QzSampleType type, uint32_t frames);
// Channel `channel` of the source into every channel of an equally wide destination.
void QzAudio_CopyChannelToAll(void* destination, const void* source, QzSampleType type, uint32_t frames,
                              uint32_t channels, uint32_t channel);
// Channel `channel` of a `sourceChannels` wide source into every channel of an
// `outputChannels` wide destination; in place when the buffer is sized for the output.
void QzAudio_CopyChannelToMultiMono(void* destination, const void* source, QzSampleType type, uint32_t frames,
                                    uint32_t sourceChannels, uint32_t channel, uint32_t outputChannels);
// Frames in reverse order (in place allowed).
void QzAudio_Reverse(void* destination, const void* source, QzSampleType type, uint32_t frames, uint32_t channels);
