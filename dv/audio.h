// DV audio: per-frame sample counts, the sample shuffle, 16- and 12-bit extraction,
// the AAUX SOURCE packs and stream descriptions.
#pragma once

#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>

#include <cstdint>

constexpr WORD DV_AUDIO_FORMAT_TAG = 0xFFCA;
constexpr uint32_t DV_AAUX_LAYOUT_MASK = 0x700EF00;
constexpr uint32_t DV_AAUX_DEFAULT_SOURCE = 0xC0C01F40;
constexpr uint32_t DV_AAUX_DEFAULT_CONTROL = 0xFFA0FF3F;

// Layout words.
constexpr WORD DV_LAYOUT_FIRST_AREA = 0x400;
constexpr WORD DV_LAYOUT_SECOND_AREA = 0x800;
constexpr WORD DV_LAYOUT_PAIR_FIRST = 0x100;
constexpr WORD DV_LAYOUT_PAIR_SECOND = 0x200;
constexpr WORD DV_LAYOUT_SPLIT_STEREO = 0xC00;

#pragma pack(push, 1)
// A WAVEFORMATEX with a 16-byte extension describing one DV audio stream. 34 bytes.
struct DVAudioFormat {
  WAVEFORMATEX wfx;  // tag 0xFFCA, cbSize 16
  WORD layout;
  DWORD aauxSource1;
  DWORD aauxSource2;
  WORD minSamples;
  WORD maxSamples;
  WORD sequencesPerArea;
};
#pragma pack(pop)
static_assert(sizeof(DVAudioFormat) == 34);

HRESULT DVAudio_SamplesPerFrame(int rate, DWORD frameLow, DWORD frameHigh, bool is625, int* count,
                                uint64_t* firstSample);
// Minimum, maximum and writer constant of a rate; false for an unknown rate.
bool DVAudio_FrameLimits(int rate, bool is625, int* minSamples, int* maxSamples, int* constant);

// Extractors: exactly sampleCount samples (stereo: sample frames), invalid samples repaired.
// area points at the first sequence of the area (the frame for the first area).
void DVAudio_Extract16Mono(const uint8_t* area, bool is625, short* out, int sampleCount);
void DVAudio_Extract16Stereo(const uint8_t* frame, bool is625, short* out, int sampleCount);
void DVAudio_Extract12First(const uint8_t* area, bool is625, short* out, int sampleCount);
void DVAudio_Extract12Second(const uint8_t* area, bool is625, short* out, int sampleCount);
void DVAudio_Extract12Pair(const uint8_t* area, bool is625, short* out, int sampleCount);

// Range extraction through a table of the area's audio block addresses (9 per sequence).
HRESULT DVAudio_ExtractRange16(const uint8_t* const* blocks, bool is625, int outStep, int firstSample, int count,
                               short* out, int* samples, int* bytes);
HRESULT DVAudio_ExtractRange12(const uint8_t* const* blocks, bool is625, int layout, int firstSample, int count,
                               short* out, int* samples, int* bytes);

void DVAudio_RepairInvalid(short* samples, int step, int count);
short DVAudio_Expand12(int code);
int DVAudio_Compress12(short sample);
uint32_t DVAudio_Pack12Pair(int a, int b);

// Where sample n of an area stands: sequence in the area, audio block and index in the block.
void DVAudio_SamplePlace(bool is625, int n, int* sequence, int* block, int* index);

int DVAudio_ChannelsInArea(uint32_t aauxSource);
int DVAudio_StreamCount(uint32_t first, uint32_t second);
HRESULT DVAudio_DescribeStream(uint32_t first, uint32_t second, int stream, DVAudioFormat* out, int size,
                               int* written);
HRESULT DVAudio_ReadAauxSources(const uint8_t* frame, uint32_t* first, uint32_t* second);
// Over the audio blocks of one sequence (9 addresses) with the parity of its number.
HRESULT DVAudio_FindAauxSource(const uint8_t* const* blocks, bool evenSequence, uint32_t* out);
// Within one sequence.
HRESULT DVAudio_FindAauxSourceInSequence(const uint8_t* sequence, bool evenSequence, uint32_t* out);
// Over a table of sequences, the parity starting from firstIndex.
HRESULT DVAudio_FindAauxSourceInSequences(const uint8_t* const* sequences, int count, int firstIndex, uint32_t* out);
// Over area 0 or 1 of a frame.
HRESULT DVAudio_FindAauxSourceInArea(const uint8_t* frame, bool is625, int area, uint32_t* out);

inline const uint8_t* DVAudio_Sequence(const uint8_t* frame, int n) { return frame + 12000 * n; }
const uint8_t* DVAudio_SequenceBlocks(const uint8_t* frame, int sequences, const uint8_t** table);
