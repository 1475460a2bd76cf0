// The peak library: peak objects that build, keep and answer the waveform
// peaks (minimum and maximum per block of sample frames) of one audio
// stream, and the ".qzk" peak file they keep beside the media.
//
// Peak file (little-endian): a 64-byte header, then for every block of
// kQzPeakFramesPerBlock frames one entry per channel of two signed 16-bit
// values, the block's minimum and then its maximum. The last entry may
// cover a partial block.
//   +0 "QZPK", +4 version 1, +8 header size 64, +12 MS-DOS date and time of
//   the source (local), +16 bits per value 16, +20 channels, +24 frames per
//   block, +28 frames of the source (64-bit), +36 MS-DOS date and time of the
//   source (UTC), +40 zero.
// A peak file is valid for its source while channels, frames and the UTC
// stamp of the source's last write agree.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

#include "kernel/fileio/qzwaveformat.h"
#include "kernel/vocabulary/results.h"

constexpr uint32_t kQzPeakMagic = 0x4B505A51;  // "QZPK"
constexpr uint32_t kQzPeakVersion = 1;
constexpr uint32_t kQzPeakHeaderBytes = 64;
constexpr uint32_t kQzPeakBitsPerValue = 16;
constexpr uint32_t kQzPeakFramesPerBlock = 512;
constexpr uint32_t kQzPeakMaxChannels = 32;
constexpr int16_t kQzPeakEmptyMin = 32767;   // the record of a pixel without samples
constexpr int16_t kQzPeakEmptyMax = -32768;

#pragma pack(push, 4)
struct QzPeakFileHeader {
  uint32_t magic;
  uint32_t version;
  uint32_t headerBytes;
  uint32_t dosTimeLocal;
  uint32_t bitsPerValue;
  uint32_t channels;
  uint32_t framesPerBlock;
  uint64_t frames;
  uint32_t dosTimeUtc;
  uint8_t zero[24];
};
#pragma pack(pop)
static_assert(sizeof(QzPeakFileHeader) == kQzPeakHeaderBytes, "stored record");

// The audio a peak object reads: the program supplies one per build.
class CQzAudioPeakStreamReader {
 public:
  virtual ~CQzAudioPeakStreamReader() = default;
  virtual HRESULT Reserved1() { return S_OK; }
  // Reads up to `capacity` frames from `first` in the reader's format; *read
  // 0 at the end.
  virtual HRESULT Read(int64_t first, int32_t frames, void* destination, int32_t capacity, int32_t* read) = 0;
  virtual HRESULT Reserved3() { return E_NOTIMPL; }
  virtual HRESULT Close() = 0;
  virtual const _qzwaveformat* Format() = 0;
  // The stream's position among the media's audio streams, -1 with one.
  virtual int32_t StreamIndex() = 0;
  virtual int64_t Length() = 0;
  // The path of the source file whose size and date the peak file records.
  virtual HRESULT SourcePath(wchar_t* buffer, int32_t capacity) = 0;
  virtual HRESULT Reserved9(DWORD) { return E_NOTIMPL; }
};

// What a build reports: Start and Progress answer 0 to stop the build, 1 to go on.
class CQzPeakBuildProgress {
 public:
  virtual ~CQzPeakBuildProgress() = default;
  virtual int Start(int64_t total) = 0;
  virtual int Progress(int64_t done) = 0;
  virtual void End(HRESULT result) = 0;
};

// {36AB925F-079A-11D2-8F84-0000B4529B0E}
struct IQzAudioPeak : public IUnknown {
  // 3: S_OK once peaks can be asked for (complete, or being built).
  virtual HRESULT STDMETHODCALLTYPE IsReady() = 0;
  // 4: the peak file's path.
  virtual HRESULT STDMETHODCALLTYPE GetPeakFilePath(wchar_t* buffer, int32_t capacity) = 0;
  // 5: builds the peaks (from the peak file when it is valid and `rebuild` is
  // clear); QZ_E_CANCELLED when the progress stopped it.
  virtual HRESULT STDMETHODCALLTYPE Build(BOOL rebuild, CQzPeakBuildProgress* progress) = 0;
  // 6: S_OK when every block's peaks are known, S_FALSE otherwise.
  virtual HRESULT STDMETHODCALLTYPE IsComplete() = 0;
  // 7: forgets the peaks: the next build starts from the beginning.
  virtual HRESULT STDMETHODCALLTYPE Restart() = 0;
  // 8: closes and destroys the reader and frees the peaks (the object stays a shell).
  virtual HRESULT STDMETHODCALLTYPE DetachData() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetChannels(int32_t* channels) = 0;       // 9
  virtual HRESULT STDMETHODCALLTYPE GetFrames(int64_t* frames) = 0;           // 10
  virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
  // 13: `pixels` records over `count` frames from `first`; each record holds
  // per channel the minimum and then the maximum. *filled pixels were filled.
  virtual HRESULT STDMETHODCALLTYPE GetPeaks(int64_t first, int64_t count, int16_t* records, int32_t pixels,
                                             int32_t* filled) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved16() = 0;
  // 17: as 13 with the frame step of a pixel from 100-ns units per pixel.
  virtual HRESULT STDMETHODCALLTYPE GetPeaksScaled(int64_t first, int64_t count, int16_t* records, int32_t pixels,
                                                   DWORD word1, DWORD word2, double unitsPerPixel,
                                                   int32_t* filled) = 0;
  // 18: writes the peaks to the peak file when they are complete and not stored yet.
  virtual HRESULT STDMETHODCALLTYPE Commit() = 0;
};
extern const IID IID_IQzAudioPeak;

// A peak object over the reader, which it owns from now on (also on failure).
// `baseName` names the peak file: its extension is replaced by ".qzk".
// `peakSetting` 0 keeps the peak file beside the media, 1 keeps peaks in
// memory only; `peakFolder` (may be empty) is the second place for the file
// when the media's folder cannot be written. E_INVALIDARG for an empty base
// name or a format without channels.
HRESULT QzAudioPeak_CreateInstance(CQzAudioPeakStreamReader* reader, const wchar_t* baseName, int32_t peakSetting,
                                   const wchar_t* peakFolder, IQzAudioPeak** peak);

// The peak file path of a base name: its extension replaced by ".qzk"
// (appended when it has none). E_INVALIDARG when it does not fit.
HRESULT QzAudioPeak_PeakFilePath(const wchar_t* baseName, wchar_t* buffer, int32_t capacity);

// The MS-DOS stamps of a file's last write: S_OK, or the translated Win32 error.
HRESULT QzAudioPeak_SourceStamp(const wchar_t* path, uint32_t* dosLocal, uint32_t* dosUtc);

// Reads and checks a peak file against its source: S_OK valid with the
// entries in `entries` (channels x blocks x 2 values); S_FALSE stale (another
// source stamp, channel count or length); QZ_E_MALFORMED damaged or not a
// peak file; the translated Win32 error when it cannot be read.
HRESULT QzAudioPeak_ReadFile(const wchar_t* path, uint32_t channels, uint64_t frames, uint32_t dosUtc,
                             int16_t** entries, uint64_t* entryCount);

// Writes a peak file for a source of `channels` and `frames` with the given
// stamps and `entryCount` values (channels x blocks x 2, all blocks or the
// whole ones only). A failed write leaves no file behind.
HRESULT QzAudioPeak_WriteFile(const wchar_t* path, uint32_t channels, uint64_t frames, uint32_t dosLocal,
                              uint32_t dosUtc, const int16_t* entries, uint64_t entryCount);

// Min/max of `frames` interleaved frames of the sample type into running
// minimum and maximum per channel (16-bit scale).
void QzAudioPeak_MinMax(const void* samples, QzSampleType type, uint32_t frames, uint32_t channels, int16_t* minimum,
                        int16_t* maximum);

// The min/max routine of one source sample type: QzAudioPeak_MinMax with the
// type fixed, chosen once for a stream rather than per call.
using QzAudioPeakMinMaxFunction = void (*)(const void* samples, uint32_t frames, uint32_t channels, int16_t* minimum,
                                           int16_t* maximum);
// `kind` is the accumulators' sample type: QZSAMPLE_PCM16 (16-bit peaks) is
// the one there is. Null for another kind or a source type without a routine.
QzAudioPeakMinMaxFunction QzAudioPeak_GetMinMaxFunction(int32_t kind, QzSampleType source);
// Empties the running minimum and maximum of `channels` channels (kQzPeakEmptyMin / kQzPeakEmptyMax).
void QzAudioPeak_InitMinMaxArray(int16_t* minimum, int16_t* maximum, uint32_t channels);
