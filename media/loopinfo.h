// Loop information of audio media (loop type, beats, tempo, root note), its
// defaults and checks, the memory copy of an audio stream and the texts
// shown for loops.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "kernel/fileio/qzwaveformat.h"
#include "media/mediasettings.h"

struct MediaStream;
struct IQzReadAudioStream;

// Loop flags.
enum : uint32_t {
  LOOPINFO_F_ONESHOT = 0x1,
  LOOPINFO_F_ROOTNOTE = 0x2,
  LOOPINFO_F_BEATMAPPED = 0x4,
  LOOPINFO_F_8 = 0x8,
  LOOPINFO_F_DERIVEBEATS = 0x10,
  LOOPINFO_F_TYPE3 = 0x20,
};

// Loop types.
enum : int {
  kLoopTypeLoop = 0,
  kLoopTypeOneShot = 1,
  kLoopTypeBeatMapped = 2,
  kLoopType3 = 3,
};

#pragma pack(push, 1)
// The 24-byte loop information record, as stored in the file.
struct QzLoopInfo {
  uint32_t flags;
  uint8_t rootNote;
  uint8_t reserved5[2];
  uint8_t flagByte;        // 0x80 in the default record
  uint32_t reserved8;
  uint32_t beats;
  uint16_t beatsPerMeasure;
  uint16_t beatUnit;
  float tempo;             // beats per minute
};
#pragma pack(pop)
static_assert(sizeof(QzLoopInfo) == 24, "stored record");

// The loop data of an audio stream: the record and the memory copy.
struct MediaLoopData {
  int32_t hasInfo;
  QzLoopInfo info;
  _qzwaveformat copyFormat;  // of the memory copy
  uint8_t* copy;             // frames plus the wrap tail, or null
  int64_t copyFrames;
};

// The copy's wrap tail: the first frames again behind the end.
constexpr int kLoopWrapFrames = 256;
constexpr int kLoopReadFrames = 8192;
constexpr uint8_t kLoopDefaultRootNote = 60;
constexpr uint8_t kLoopDefaultFlagByte = 0x80;

int LoopInfo_TypeOf(const QzLoopInfo& info);
// Beats per measure doubled until the tempo reaches 75 BPM; 0 without samples, rate or beats per measure.
uint32_t LoopInfo_BeatsForLength(const QzLoopInfo& info, int64_t samples, int32_t rate);
void LoopInfo_Validate(QzLoopInfo* info, int64_t samples, int32_t rate, BOOL markOneShot);
QzLoopInfo LoopInfo_Default();
// The tempo of an audio stream's loop data; 1 without loop data.
HRESULT LoopInfo_GetTempo(MediaStream* stream, double* tempo);
// The media's own tempo (beats per minute) from the stream's beat information,
// the file's loop record as checked by LoopInfo_Validate (copied to `info`
// when given): 0 for one-shots (flag 0x1, or 0x8 without 0x4), flag 0x20 or
// a length of 0; the stored tempo with flag 0x4; else the beats over the
// stream's length. S_FALSE (tempo 0) without beat information.
HRESULT MediaStream_GetLoopTempo(MediaStream* stream, double* tempo, QzLoopInfo* info = nullptr);
// The length an audio stream of `samples` at `rate` (lasting `length`, 100 ns)
// takes when it is dropped or added at the project's tempo: the length times
// the file's tempo over the project's, the file's tempo being a loop's beats
// over its duration or a one-shot's stored tempo. `info` is the file's loop
// record as LoopInfo_Validate leaves it, null without one; without it, for
// other loop kinds, a tempo of 0 or an empty stream the length is kept.
int64_t LoopInfo_TempoScaledLength(const QzLoopInfo* info, int64_t length, int64_t samples, int32_t rate,
                                   double projectTempo);
// The length a drop or add gives the stream: LoopInfo_TempoScaledLength of
// the file's loop record with `atProjectTempo` ("Import audio at project
// tempo"), else the stream's length.
int64_t MediaStream_GetDropLength(MediaStream* stream, double projectTempo, BOOL atProjectTempo);
// The note's name, with the octave (note / 12 + octaveBase - 5) when asked.
// Note 0 gives the text of none; notes from 128 the error text and E_FAIL.
HRESULT LoopInfo_RootNoteName(wchar_t* text, int capacity, int note, BOOL withOctave, BOOL flats);
// The octave base and the German names are g_mediaSettings.loopOctaveBase and .loopGermanNames.
// The loop text of the media's properties: the kind of loop, its beats or
// length, tempo and root note, then the stream's attributes.
HRESULT LoopInfo_DescribeText(MediaStream* stream, const QzLoopInfo& info, wchar_t* text, int capacity);
// The attributes shown for a stream: for an audio stream whose file carries
// loop information the loop text (the record validated first), else
// MediaStream_GetAttributesText.
constexpr int kLoopTextChars = 256;
std::wstring MediaStream_GetLoopAwareAttributesText(MediaStream* stream);

// Reads the whole stream into memory (16-bit PCM kept; deeper PCM becomes
// 32-bit float, anything else 16-bit PCM), with the wrap tail. The callback
// gets the fraction done and answers QZ_E_CANCELLED to stop.
typedef HRESULT (*LoopProgress)(void* context, double fraction);
HRESULT MediaStream_LoadIntoMemory(MediaStream* stream, IQzReadAudioStream* audio, LoopProgress progress,
                                   void* context);
HRESULT MediaStream_GetMemoryCopy(MediaStream* stream, IQzReadAudioStream* audio, MediaLoopData* loop,
                                  LoopProgress progress, void* context);
void MediaStream_FreeMemoryCopy(MediaStream* stream);
void MediaLoopData_Free(MediaLoopData* loop);
