// Writing sound into DV frames: 16-bit audio of both areas in one call, silent
// frames, and a stateful writer of up to four channels in 16- or 12-bit form.
#pragma once
#include <windows.h>
#include <mmsystem.h>

#include <cstdint>

// One area's input to DVAudio_WriteFrame16.
struct DVAudioFrameInput {
  uint32_t rate;
  const int16_t* samples;
  uint32_t available;
  int32_t requested;       // samples for the frame, 0 = as available
  int32_t stride;          // bytes between samples
  uint32_t aauxSource;
  uint32_t aauxControl;
  uint32_t flags;          // DVAUDIO_IN_*
  uint32_t sourceWritten;  // results
  uint32_t controlWritten;
  int32_t samplesWritten;
};
constexpr uint32_t DVAUDIO_IN_SOURCE = 0x1;        // use the given AAUX SOURCE
constexpr uint32_t DVAUDIO_IN_CONTROL = 0x2;       // use the given AAUX SOURCE CONTROL
constexpr uint32_t DVAUDIO_IN_SPLITSTEREO = 0x4;   // one stereo stream over both areas

HRESULT DVAudio_WriteFrame16(DVAudioFrameInput* first, DVAudioFrameInput* second, uint8_t* frame, uint32_t frameSize);
HRESULT DVAudio_WriteSilentFrame(uint8_t* frame, uint32_t frameLow, uint32_t frameHigh, uint32_t rate,
                                 uint32_t minimum, uint32_t sequencesPerArea, uint32_t source1, uint32_t control1,
                                 uint32_t source2, uint32_t control2);

struct DVAudioWriter {
  uint32_t started;
  const int32_t* table;    // samples per frame over the cycle
  int32_t cycle;
  int32_t index;
  uint32_t flags;          // DVAUDIOWRITER_*
  uint32_t minimum;
  uint32_t maximum;
  uint32_t sequences;      // per area, 5 or 6
  uint32_t rate;
  int32_t channels;
  int32_t capacity;
  uint32_t reserved;
  int32_t constant;
  uint32_t source1, control1, source2, control2;
  int32_t streams;
  uint32_t layout[4];
};
constexpr uint32_t DVAUDIOWRITER_12BIT = 0x1;
constexpr uint32_t DVAUDIOWRITER_UNLOCK = 0x4;      // clear the locked bit at the first frame
constexpr uint32_t DVAUDIOWRITER_UNLOCKED = 0x8;    // done; set beforehand, refuses 44.1 kHz
constexpr uint32_t DVAUDIOWRITE_PAD = 0x20;         // WriteFrame: pad a short frame with silence
constexpr uint32_t DVAUDIOMODE_12BIT = 0x1;

struct DVAudioWriterStream {
  uint32_t stream;
  const int16_t* samples;   // interleaved for stereo streams
  int32_t available;        // sample frames
  int32_t written;          // results
  int32_t padded;
  uint32_t reserved;
};
struct DVAudioWriterStreams {
  int32_t count;            // 1 or 2 in 16-bit mode, one per stream in 12-bit mode
  DVAudioWriterStream entry[4];
};

// videoFormat: the DV video's BITMAPINFOHEADER ("dvsd", 720 x 480 or 720 x 576).
HRESULT DVAudioWriter_Create(const BITMAPINFOHEADER* videoFormat, uint32_t flags, DVAudioWriter** out);
int DVAudioWriter_CanAdd(const DVAudioWriter* writer, const WAVEFORMATEX* wave, uint32_t mode);  // 0 = can
HRESULT DVAudioWriter_AddStream(DVAudioWriter* writer, const WAVEFORMATEX* wave, uint32_t mode, int* index);
HRESULT DVAudioWriter_SamplesInNext(const DVAudioWriter* writer, int n, int* total);
HRESULT DVAudioWriter_SamplesFrom(const DVAudioWriter* writer, uint64_t frame, int n, int* total);
HRESULT DVAudioWriter_WriteFrame(DVAudioWriter* writer, uint32_t flags, uint8_t* frame, DVAudioWriterStreams* streams);
void DVAudioWriter_Advance(DVAudioWriter* writer, int n);
uint32_t DVAudioWriter_MaxSamples(const DVAudioWriter* writer);
int DVAudioWriter_Free(DVAudioWriter* writer);  // 1 for null
