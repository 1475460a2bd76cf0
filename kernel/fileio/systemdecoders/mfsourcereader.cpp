#include "kernel/fileio/systemdecoders/mfsourcereader.h"

#include <mferror.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>
#include <string>

#include "kernel/fileio/systemdecoders/adtsaac.h"
#include "kernel/fileio/systemdecoders/comscope.h"
#include "kernel/fileio/systemdecoders/matroskaaac.h"
#include "kernel/fileio/systemdecoders/mfaaccursor.h"
#include "kernel/fileio/systemdecoders/mfaudiocursor.h"
#include "kernel/fileio/systemdecoders/mfcommon.h"
#include "kernel/fileio/systemdecoders/mfvideocursor.h"
#include "kernel/fileio/systemdecoders/mp3gapless.h"
#include "kernel/fileio/systemdecoders/mp4aac.h"
#include "kernel/fileio/systemdecoders/mp4pixelaspect.h"

namespace {

// Streams outside these bounds are not offered: a damaged header must not
// lead to a frame buffer of gigabytes or a rate that divides by zero.
constexpr UINT32 kMaxPictureSide = 16384;
constexpr UINT32 kMaxChannels = 32;
constexpr UINT32 kMaxSampleRate = 768000;
// Where the source names no frame rate.
constexpr UINT32 kDefaultRateNumerator = 25;
constexpr UINT32 kDefaultRateDenominator = 1;

class Lock {
 public:
  explicit Lock(CRITICAL_SECTION* section) : section_(section) { EnterCriticalSection(section_); }
  ~Lock() { LeaveCriticalSection(section_); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  CRITICAL_SECTION* section_;
};

// `work` run with the held lock let go, taken again after it (work that throws
// nothing).
template <typename Work>
void WithoutLock(CRITICAL_SECTION* section, Work work) {
  LeaveCriticalSection(section);
  work();
  EnterCriticalSection(section);
}

bool DescribeAudio(IMFMediaType* type, int64_t duration, QzDecodedStreamInfo* info) {
  UINT32 rate = MFGetAttributeUINT32(type, MF_MT_AUDIO_SAMPLES_PER_SECOND, 0);
  UINT32 channels = MFGetAttributeUINT32(type, MF_MT_AUDIO_NUM_CHANNELS, 0);
  if (rate == 0 || rate > kMaxSampleRate || channels == 0 || channels > kMaxChannels) return false;
  info->type = QZ_STREAMTYPE_AUDIO;
  info->sampleRate = rate;
  info->channels = static_cast<uint16_t>(channels);
  info->channelMask = MFGetAttributeUINT32(type, MF_MT_AUDIO_CHANNEL_MASK, 0);
  info->length = QzMf_ScaleRound(duration, rate, kQzUnitsPerSecond);
  return true;
}

// Whether an AVI file's first video stream is Motion JPEG by its stream header
// and format: the decoders here hand its pictures over as I420 (the native type
// names no JPEG) of the JPEG's full-range codes, without saying so.
bool AviVideoIsJpeg(const wchar_t* path) {
  constexpr DWORD kHeadBytes = 16384;
  const auto fourCC = [](const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; };
  const auto jpeg = [](uint32_t code) {
    for (const char* name : {"MJPG", "mjpg", "JPEG", "jpeg", "AVRn", "dmb1"})
      if (code == (uint32_t(uint8_t(name[0])) | uint32_t(uint8_t(name[1])) << 8 | uint32_t(uint8_t(name[2])) << 16 |
                   uint32_t(uint8_t(name[3])) << 24))
        return true;
    return false;
  };
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::string head(kHeadBytes, '\0');
  DWORD got = 0;
  if (!ReadFile(file, head.data(), kHeadBytes, &got, nullptr)) got = 0;
  CloseHandle(file);
  const auto* b = reinterpret_cast<const uint8_t*>(head.data());
  if (got < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "AVI ", 4) != 0) return false;
  // 'strh' then 'vids' and the handler; its 'strf' names the compression 16 bytes into the bitmap header.
  for (DWORD at = 12; at + 24 <= got; ++at) {
    if (std::memcmp(b + at, "strh", 4) != 0 || std::memcmp(b + at + 8, "vids", 4) != 0) continue;
    if (jpeg(fourCC(b + at + 12))) return true;
    for (DWORD f = at + 8; f + 28 <= got; ++f)
      if (std::memcmp(b + f, "strf", 4) == 0) return jpeg(fourCC(b + f + 24));
    return false;
  }
  return false;
}

bool DescribeVideo(IMFMediaType* type, int64_t duration, QzDecodedStreamInfo* info, bool jpeg,
                   QzYuvConversion* coding) {
  UINT32 width = 0, height = 0, numerator = 0, denominator = 0, aspectX = 0, aspectY = 0;
  if (FAILED(MFGetAttributeSize(type, MF_MT_FRAME_SIZE, &width, &height))) return false;
  if (width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide) return false;
  if (FAILED(MFGetAttributeRatio(type, MF_MT_FRAME_RATE, &numerator, &denominator)) || numerator == 0 ||
      denominator == 0) {
    numerator = kDefaultRateNumerator;
    denominator = kDefaultRateDenominator;
  }
  if (FAILED(MFGetAttributeRatio(type, MF_MT_PIXEL_ASPECT_RATIO, &aspectX, &aspectY)) || !aspectX || !aspectY) {
    aspectX = aspectY = 1;
  }
  info->type = QZ_STREAMTYPE_VIDEO;
  info->width = static_cast<int>(width);
  info->height = static_cast<int>(height);
  info->rateNumerator = numerator;
  info->rateDenominator = denominator;
  info->aspectX = aspectX;
  info->aspectY = aspectY;
  info->length = QzMf_ScaleRound(duration, numerator, static_cast<int64_t>(denominator) * kQzUnitsPerSecond);
  *coding = QzMf_StreamCoding(MFGetAttributeUINT32(type, MF_MT_YUV_MATRIX, MFVideoTransferMatrix_Unknown),
                              MFGetAttributeUINT32(type, MF_MT_VIDEO_NOMINAL_RANGE, MFNominalRange_Unknown),
                              jpeg || info->subtype == MFVideoFormat_MJPG);
  return true;
}

// A file of our own the reader decodes in place of the one opened, deleted with it.
struct DecodeFile {
  std::wstring path;
  DecodeFile() = default;
  DecodeFile(const DecodeFile&) = delete;
  DecodeFile& operator=(const DecodeFile&) = delete;
  ~DecodeFile() {
    if (!path.empty()) DeleteFileW(path.c_str());
  }
};

// An MP4 file's AAC track rewritten as ADTS in the temporary folder, which
// the system decoder decodes to its last frame (from the MP4 file it loses
// the last one); the edit's priming and length become the stream's lead and
// length. False when the file holds no such track or the copy fails.
bool AacTrackAsAdts(const wchar_t* path, const QzDecodedStreamInfo& info, DecodeFile* file, int64_t* lead,
                    int64_t* length, std::shared_ptr<const QzMp4AacTrack>* read) {
  static std::atomic<unsigned> counter{0};
  auto parsed = std::make_shared<QzMp4AacTrack>();
  QzMp4AacTrack& track = *parsed;
  if (!QzMp4_ReadAacTrack(path, &track) || track.sampleRate != info.sampleRate ||
      (track.channelConfig <= 2 && track.channelConfig != info.channels)) {
    return false;
  }
  wchar_t folder[MAX_PATH] = {};
  if (!GetTempPathW(MAX_PATH, folder)) return false;
  wchar_t name[MAX_PATH] = {};
  _snwprintf(name, MAX_PATH - 1, L"%lstavro-aac-%lu-%u.aac", folder, GetCurrentProcessId(), counter.fetch_add(1));
  if (FAILED(QzMp4_WriteAdts(path, track, name))) return false;
  file->path = name;
  constexpr int64_t kSamplesPerFrame = 1024;
  const int64_t decoded = int64_t(track.sizes.size()) * kSamplesPerFrame;
  *lead = std::min(track.leadingSamples, decoded);
  *length = track.lengthSamples >= 0 ? std::min(track.lengthSamples, decoded - *lead) : decoded - *lead;
  *read = std::move(parsed);
  return true;
}

// The coding frames of an ADTS (.aac) stream or of a Matroska file's AAC
// track, decoded in place by the AAC cursor: every decoded sample is the
// stream's (no priming is known). False when the file holds no such track
// of the format the decoder names.
bool UnprimedAacTrack(const wchar_t* path, const QzDecodedStreamInfo& info, int64_t* length,
                      std::shared_ptr<const QzMp4AacTrack>* read) {
  auto parsed = std::make_shared<QzMp4AacTrack>();
  if (!QzAdts_ReadAacTrack(path, parsed.get()) && !QzMatroska_ReadAacTrack(path, parsed.get())) return false;
  if (parsed->sampleRate != info.sampleRate || (parsed->channelConfig <= 2 && parsed->channelConfig != info.channels))
    return false;
  *length = int64_t(parsed->sizes.size()) * kQzAacFrameSamples;
  *read = std::move(parsed);
  return true;
}

}  // namespace

std::atomic<int64_t> g_prepared{0};
// The longest wait after each picture a decoder being made ready decodes.
constexpr int64_t kMostPaceMs = 100;
std::atomic<int64_t> g_preparedReady{0};
// Reads of video frames that had to seek a decoder of their own.
std::atomic<int64_t> g_readSeeks{0};

namespace {

// Whether a decoder is being played: its last read, among the stream's last
// reads, went on forward from the one before (a decoder a thumbnail read, or
// one just made ready, is not).
bool BeingPlayed(uint64_t streamReads, uint64_t lastRead, bool wentOn) {
  return wentOn && streamReads - lastRead <= kQzMovingCursorReads;
}

// A video read counted from its start to its end, its waits included: Close
// and Open wait for it, so that a read waiting for a decoder being made
// ready never wakes to a stream they cleared. Made and ended under the lock.
class CountedRead {
 public:
  CountedRead(int* reads, CONDITION_VARIABLE* ended) : reads_(reads), ended_(ended) { ++*reads_; }
  ~CountedRead() {
    --*reads_;
    WakeAllConditionVariable(ended_);
  }
  CountedRead(const CountedRead&) = delete;
  CountedRead& operator=(const CountedRead&) = delete;

 private:
  int* reads_;
  CONDITION_VARIABLE* ended_;
};

}  // namespace

// An audio cursor of a stream, one for each place of the stream being read
// (each event that plays it), with the read count at its last read and the
// positions that read covered.
struct QzMfSourceReader::AudioCursorEntry {
  std::unique_ptr<QzAudioStreamCursor> cursor;
  uint64_t lastRead = 0;
  int64_t from = 0;  // its last read's first sample frame and the one after its last
  int64_t to = 0;
};

// A video cursor of a stream, one for each place of the stream being read
// (each event that plays it), with the read count at its last read.
struct QzMfSourceReader::VideoCursorEntry {
  std::unique_ptr<QzMfVideoCursor> cursor;
  uint64_t lastRead = 0;
  bool prepared = false;  // made ready ahead, or kept for a place asked ahead, and not read yet
  int64_t preparedAt = -1;  // while prepared, the frame of that place
  int64_t lastFrame = -1;  // the frame of its last read
  bool played = false;     // its last read went on forward from the one before (a play)
  bool busy = false;       // a read decodes with it outside the lock (towards lastFrame)

  // What the cursor's own answers say, or, while a read holds it, the same
  // answers for where that read leaves it.
  int64_t ReachCost(int64_t frame) const {
    return busy ? cursor->ReachCostFrom(lastFrame, frame) : cursor->ReachCost(frame);
  }
  bool ReachesLater(int64_t frame, int64_t ahead, bool moving) const {
    return busy ? cursor->ReachesLaterFrom(lastFrame, frame, ahead, moving) : cursor->ReachesLater(frame, ahead, moving);
  }
};

struct QzMfSourceReader::Stream {
  DWORD readerStream = 0;
  DecodeFile decodeFile;  // when set, the stream is decoded from this file's first stream
  // An MP4 file's AAC track, read through the system's AAC decoder from the
  // frames the container lists (the decode file only where that decoder
  // does not take it).
  std::shared_ptr<const QzMp4AacTrack> aacTrack;
  bool aacRefused = false;
  // What the stream's source-reader cursors learn of its blocks, shared.
  std::shared_ptr<QzMfAudioIndex> audioIndex;
  QzDecodedStreamInfo info;
  QzYuvConversion coding;  // the stream's matrix and range, to the engine's levels
  HRESULT stalled = S_OK;  // once a decoder stalls, the stream answers so at once
  int64_t lead = 0;  // decoded samples before the stream's first
  std::vector<AudioCursorEntry> audios;
  uint64_t audioReads = 0;
  using VideoCursor = VideoCursorEntry;
  std::vector<VideoCursor> videos;
  uint64_t videoReads = 0;
  std::vector<PrepareJob*> preparing;  // the decoders being made ready (their threads own them)
};

struct QzMfSourceReader::PrepareJob {
  QzMfSourceReader* owner;
  Stream* stream;  // lives while the job does: Close and Open wait for it
  int64_t frame;
  std::wstring path;
  DWORD readerStream;
  QzDecodedStreamInfo info;
  QzYuvConversion coding;
  // The wait after each picture decoded (a frame period of the stream),
  // dropped to 0 once a read waits for the decoder.
  std::atomic<DWORD> paceMs{0};
};

int64_t QzMfSourceReader_PreparedCount() { return g_prepared.load(); }
int64_t QzMfSourceReader_PreparedReadyCount() { return g_preparedReady.load(); }
int64_t QzMfSourceReader_ReadSeekCount() { return g_readSeeks.load(); }

QzMfSourceReader::QzMfSourceReader() {
  InitializeCriticalSection(&lock_);
  InitializeConditionVariable(&prepared_);
}

QzMfSourceReader::~QzMfSourceReader() {
  Close();
  DeleteCriticalSection(&lock_);
}

HRESULT QzMfSourceReader::ListStreams(IMFSourceReader* reader, const wchar_t* path) {
  bool audioSeen = false, videoSeen = false;
  for (DWORD index = 0;; ++index) {
    ComPtr<IMFMediaType> type;
    const HRESULT hr = reader->GetNativeMediaType(index, 0, &type);
    if (hr == MF_E_INVALIDSTREAMNUMBER) return S_OK;
    if (hr == MF_E_NO_MORE_TYPES) continue;
    if (FAILED(hr)) return hr;
    GUID major = GUID_NULL;
    auto stream = std::make_unique<Stream>();
    stream->readerStream = index;
    type->GetGUID(MF_MT_MAJOR_TYPE, &major);
    type->GetGUID(MF_MT_SUBTYPE, &stream->info.subtype);
    bool usable = false;
    if (major == MFMediaType_Audio) usable = DescribeAudio(type.Get(), duration_, &stream->info);
    else if (major == MFMediaType_Video)
      usable = DescribeVideo(type.Get(), duration_, &stream->info, AviVideoIsJpeg(path), &stream->coding);
    // An MP4 file's own pixel aspect for its first video track: the system's
    // decoders under Wine name none and the stream would show square pixels.
    QzPixelAspect recorded;
    if (usable && major == MFMediaType_Video && !videoSeen && QzMp4_ReadPixelAspect(path, &recorded)) {
      stream->info.aspectX = recorded.x;
      stream->info.aspectY = recorded.y;
    }
    if (usable && major == MFMediaType_Video) videoSeen = true;
    QzMp3Gapless gapless;
    // Decoders may name the stream by the PCM they make of it: the file's own first frame tells.
    if (usable && major == MFMediaType_Audio && QzMp3_ReadGapless(path, &gapless)) {
      // The decoder delivers the encoder's priming and padding: the stream is the audio between.
      stream->lead = gapless.leadingSamples;
      stream->info.length = std::max<int64_t>(0, stream->info.length - gapless.leadingSamples - gapless.trailingSamples);
    } else if (usable && major == MFMediaType_Audio && !audioSeen) {
      // Decoders name the stream by the PCM they make: the file says whether it is an MP4 file's AAC track.
      int64_t lead = 0, length = 0;
      if (AacTrackAsAdts(path, stream->info, &stream->decodeFile, &lead, &length, &stream->aacTrack)) {
        stream->lead = lead;
        stream->info.length = length;
      } else if (UnprimedAacTrack(path, stream->info, &length, &stream->aacTrack)) {
        stream->info.length = length;
      }
    }
    if (usable && major == MFMediaType_Audio) audioSeen = true;
    if (usable) streams_.push_back(std::move(stream));
  }
}

HRESULT QzMfSourceReader::Open(const wchar_t* path) {
  if (!path || !*path) return E_INVALIDARG;
  QzComScope com;
  Lock lock(&lock_);
  WaitForPreparesLocked();
  streams_.clear();
  path_.clear();
  duration_ = 0;
  // A missing file is reported as such, not as a format the decoders do not know.
  if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return HRESULT_FROM_WIN32(GetLastError());
  HRESULT hr = QzMf_Startup();
  struct Opened {
    ComPtr<IMFSourceReader> reader;
    int64_t duration = 0;
  };
  std::shared_ptr<Opened> opened;
  try {
    opened = std::make_shared<Opened>();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (SUCCEEDED(hr)) {
    hr = QzMf_RunGuarded([opened, url = std::wstring(path)]() {
      // Through a byte stream, as QzMf_OpenSourceReader does.
      ComPtr<IMFByteStream> bytes;
      HRESULT hr = MFCreateFile(MF_ACCESSMODE_READ, MF_OPENMODE_FAIL_IF_NOT_EXIST, MF_FILEFLAGS_NONE, url.c_str(), &bytes);
      if (SUCCEEDED(hr)) hr = MFCreateSourceReaderFromByteStream(bytes.Get(), nullptr, &opened->reader);
      if (FAILED(hr)) return hr;
      PROPVARIANT value;
      PropVariantInit(&value);
      if (SUCCEEDED(opened->reader->GetPresentationAttribute(MF_SOURCE_READER_MEDIASOURCE, MF_PD_DURATION, &value)) &&
          value.vt == VT_UI8 && value.uhVal.QuadPart <= static_cast<ULONGLONG>(INT64_MAX)) {
        opened->duration = static_cast<int64_t>(value.uhVal.QuadPart);
      }
      PropVariantClear(&value);
      return S_OK;
    });
  }
  ComPtr<IMFSourceReader> reader;
  if (SUCCEEDED(hr)) {
    reader = opened->reader;
    duration_ = opened->duration;
    try {
      hr = ListStreams(reader.Get(), path);
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
  }
  if (SUCCEEDED(hr) && streams_.empty()) hr = MF_E_INVALIDMEDIATYPE;
  if (SUCCEEDED(hr)) {
    try {
      path_ = path;
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
  }
  if (FAILED(hr)) {
    streams_.clear();
    duration_ = 0;
  }
  return hr;
}

void QzMfSourceReader::Close() {
  QzComScope com;
  Lock lock(&lock_);
  WaitForPreparesLocked();
  streams_.clear();
  path_.clear();
  duration_ = 0;
}

bool QzMfSourceReader::IsOpen() const {
  Lock lock(&lock_);
  return !streams_.empty();
}

int64_t QzMfSourceReader::Duration() const {
  Lock lock(&lock_);
  return duration_;
}

int QzMfSourceReader::StreamCount() const {
  Lock lock(&lock_);
  return static_cast<int>(streams_.size());
}

HRESULT QzMfSourceReader::GetStreamInfo(int stream, QzDecodedStreamInfo* info) const {
  if (!info) return E_POINTER;
  Lock lock(&lock_);
  if (stream < 0 || stream >= static_cast<int>(streams_.size())) return E_INVALIDARG;
  *info = streams_[static_cast<size_t>(stream)]->info;
  return S_OK;
}

int QzMfSourceReader::FindStream(int type, int ordinal) const {
  Lock lock(&lock_);
  int seen = 0;
  for (size_t i = 0; i < streams_.size(); ++i) {
    if (streams_[i]->info.type != type) continue;
    if (seen++ == ordinal) return static_cast<int>(i);
  }
  return -1;
}

HRESULT QzMfSourceReader::ReadAudio(int stream, int64_t position, QzSampleLayout layout, void* buffer,
                                    int64_t frames, int64_t* framesRead) {
  if (framesRead) *framesRead = 0;
  QzComScope com;
  Lock lock(&lock_);
  if (stream < 0 || stream >= static_cast<int>(streams_.size())) return E_INVALIDARG;
  Stream& s = *streams_[static_cast<size_t>(stream)];
  if (s.info.type != QZ_STREAMTYPE_AUDIO) return E_INVALIDARG;
  try {
    if (FAILED(s.stalled)) return s.stalled;
    if (position < 0 || frames < 0 || (!buffer && frames > 0)) return E_INVALIDARG;
    if (position >= s.info.length || frames == 0) return S_FALSE;
    AudioCursorEntry* entry = nullptr;
    HRESULT hr = AudioCursorFor(s, position, &entry);
    if (FAILED(hr)) return hr;
    int64_t read = 0;
    hr = entry->cursor->Read(position, layout, buffer, frames, &read);
    if (framesRead) *framesRead = read;
    entry->from = position;
    entry->to = position + read;
    if (hr == QZ_E_DECODERSTALLED) s.stalled = hr;
    return hr;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

std::unique_ptr<QzAudioStreamCursor> QzMfSourceReader::MakeAudioCursor(Stream& s) const {
  if (s.aacTrack && !s.aacRefused) {
    auto aac = std::make_unique<QzMfAacCursor>(path_.c_str(), s.aacTrack, s.info, s.lead);
    if (SUCCEEDED(aac->Start())) return aac;
    s.aacRefused = true;  // the system's AAC decoder does not take it: the track as ADTS through the source reader
  }
  const bool own = !s.decodeFile.path.empty();
  if (!s.audioIndex) s.audioIndex = std::make_shared<QzMfAudioIndex>();
  return std::make_unique<QzMfAudioCursor>(own ? s.decodeFile.path.c_str() : path_.c_str(), own ? 0 : s.readerStream,
                                           s.info, s.lead, s.audioIndex);
}

HRESULT QzMfSourceReader::AudioCursorFor(Stream& s, int64_t position, AudioCursorEntry** chosen) {
  // The cursor whose last read ends nearest before the position, within
  // what it decodes forward rather than seek, or whose last read holds it:
  // the one reading that place of the stream.
  const int64_t reach = int64_t(s.info.sampleRate) * kQzAudioForwardSeconds;
  AudioCursorEntry* best = nullptr;
  int64_t bestCost = 0;
  for (AudioCursorEntry& a : s.audios) {
    if (position < a.from || position > a.to + reach) continue;
    const int64_t cost = std::max<int64_t>(0, position - a.to);
    if (!best || cost < bestCost) best = &a, bestCost = cost;
  }
  // A new place: a cursor of its own while there are fewer than the limit,
  // else the one read longest ago goes there.
  if (!best && static_cast<int>(s.audios.size()) < kQzAudioCursorLimit) {
    s.audios.push_back({MakeAudioCursor(s), 0, position, position});
    best = &s.audios.back();
  }
  if (!best) {
    for (AudioCursorEntry& a : s.audios)
      if (!best || a.lastRead < best->lastRead) best = &a;
  }
  best->lastRead = ++s.audioReads;
  QzAudioStreamCursor* cursor = best->cursor.get();
  // A place no longer read (an event the playback has passed) lets go of its decoder.
  s.audios.erase(std::remove_if(s.audios.begin(), s.audios.end(),
                                [&](const AudioCursorEntry& a) {
                                  return a.cursor.get() != cursor && s.audioReads - a.lastRead > kQzIdleCursorReads;
                                }),
                 s.audios.end());
  for (AudioCursorEntry& a : s.audios)
    if (a.cursor.get() == cursor) {
      *chosen = &a;
      return S_OK;
    }
  return E_UNEXPECTED;
}

QzMfSourceReader::VideoCursorEntry* QzMfSourceReader::CursorFor(Stream& s, int64_t frame) {
  // The cursor that reaches the frame with the fewest pictures decoded and
  // no seek: the one reading that place of the stream. One that a read
  // holds is waited for when it will stand nearest.
  Stream::VideoCursor* best = nullptr;
  int64_t bestCost = -1;
  for (Stream::VideoCursor& v : s.videos) {
    const int64_t cost = v.ReachCost(frame);
    if (cost >= 0 && (bestCost < 0 || cost < bestCost)) {
      best = &v;
      bestCost = cost;
    }
  }
  // A play going on to the next frame reads it with its own decoder, not
  // from a picture another place's decoder keeps: it would stand still over
  // the kept range and decode all of it at once on leaving it.
  if (best && !best->busy && best->cursor->KeepsAside(frame))
    for (Stream::VideoCursor& v : s.videos)
      if (&v != best && v.lastFrame >= 0 && frame == v.lastFrame + 1 && v.ReachCost(frame) >= 0) {
        best = &v;
        break;
      }
  if (best && best->busy) return nullptr;
  // A step back from where a place stands that was not playing forward (a
  // scrub going backwards) is that place: its decoder seeks, and keeps the
  // pictures on its way for the steps after.
  if (!best)
    for (Stream::VideoCursor& v : s.videos)
      if (!v.busy && !v.prepared && !v.played && v.lastFrame > frame && v.lastFrame - frame <= kQzStepBackFrames) {
        best = &v;
        break;
      }
  // A new place: a cursor of its own while there are fewer than the limit,
  // else the one read longest ago that no read holds seeks there.
  if (!best && static_cast<int>(s.videos.size()) < videoCursorLimit_) {
    s.videos.push_back({std::make_unique<QzMfVideoCursor>(path_.c_str(), s.readerStream, s.info, s.coding), 0});
    best = &s.videos.back();
    best->cursor->SetSamplesHeld(samplesHeld_);
  }
  if (!best) {
    for (Stream::VideoCursor& v : s.videos)
      if (!v.busy && (!best || v.lastRead < best->lastRead)) best = &v;
    if (!best) return nullptr;
  }
  best->lastRead = ++s.videoReads;
  // A decoder made ready for a place is read by the play reaching it: it
  // counts as played from that first read on.
  const bool madeReady = best->prepared;
  best->prepared = false;
  best->preparedAt = -1;
  if (frame != best->lastFrame)
    best->played = madeReady || (best->lastFrame >= 0 && frame > best->lastFrame &&
                                 frame - best->lastFrame <= ForwardFrames(s));
  best->lastFrame = frame;
  QzMfVideoCursor* chosen = best->cursor.get();
  // A place no longer read (an event the playback has passed) lets go of
  // its decoder and its pictures.
  s.videos.erase(std::remove_if(s.videos.begin(), s.videos.end(),
                                [&](const Stream::VideoCursor& v) {
                                  const uint64_t idle = v.prepared ? kQzIdlePreparedReads : kQzIdleCursorReads;
                                  return v.cursor.get() != chosen && !v.busy && s.videoReads - v.lastRead > idle;
                                }),
                 s.videos.end());
  for (Stream::VideoCursor& v : s.videos)
    if (v.cursor.get() == chosen) return &v;
  return nullptr;
}

HRESULT QzMfSourceReader::ReadVideoFrame(int stream, int64_t frame, uint8_t* bgra, size_t bytes, ptrdiff_t pitch,
                                         int shift) {
  QzComScope com;
  Lock lock(&lock_);
  if (stream < 0 || stream >= static_cast<int>(streams_.size())) return E_INVALIDARG;
  Stream& s = *streams_[static_cast<size_t>(stream)];
  if (s.info.type != QZ_STREAMTYPE_VIDEO) return E_INVALIDARG;
  const CountedRead counted(&reading_, &prepared_);
  try {
    if (FAILED(s.stalled)) return s.stalled;
    // A decoder being made ready near the frame is waited for (the wait lets
    // go of the lock) unless one reaches the frame already; so is a decoder
    // another read holds on its way there.
    VideoCursorEntry* entry = nullptr;
    for (;;) {
      PrepareJob* job = Reached(s, frame) ? nullptr : Preparing(s, frame);
      if (job) job->paceMs = 0;
      else if ((entry = CursorFor(s, frame)) != nullptr) break;
      SleepConditionVariableCS(&prepared_, &lock_, INFINITE);
      if (FAILED(s.stalled)) return s.stalled;
    }
    // Decoded outside the lock: the stream's other decoders go on at the same time.
    QzMfVideoCursor* cursor = entry->cursor.get();
    entry->busy = true;
    HRESULT hr = S_OK;
    bool seeked = false;
    QzMfVideoCursor::DecodedPicture picture;
    WithoutLock(&lock_, [&] {
      const int64_t seeks = QzMfVideoCursor_ThreadSeekCount();
      try {
        hr = cursor->ReadFrameOrHandOut(frame, bgra, bytes, pitch, shift, &picture);
      } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
      }
      seeked = QzMfVideoCursor_ThreadSeekCount() != seeks;
    });
    for (Stream::VideoCursor& v : s.videos)
      if (v.cursor.get() == cursor) v.busy = false;
    // The picture is converted with the decoder let go: the next read of the
    // stream decodes its frame meanwhile.
    if (picture.sample) {
      WakeAllConditionVariable(&prepared_);
      WithoutLock(&lock_, [&] {
        hr = QzMfVideoCursor::ConvertDecoded(picture, bgra);
        picture = QzMfVideoCursor::DecodedPicture{};
      });
    }
    if (seeked) g_readSeeks.fetch_add(1);
    if (hr == QZ_E_DECODERSTALLED) s.stalled = hr;
    return hr;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

void QzMfSourceReader::WaitForPreparesLocked() {
  while (preparing_ > 0 || reading_ > 0) SleepConditionVariableCS(&prepared_, &lock_, INFINITE);
}

void QzMfSourceReader::WaitForPreparedPlaces() {
  Lock lock(&lock_);
  WaitForPreparesLocked();
}

bool QzMfSourceReader::Reached(const Stream& s, int64_t frame) {
  for (const Stream::VideoCursor& v : s.videos)
    if (v.ReachCost(frame) >= 0) return true;
  return false;
}

QzMfSourceReader::PrepareJob* QzMfSourceReader::Preparing(const Stream& s, int64_t frame) {
  const int64_t limit = ForwardFrames(s);
  for (PrepareJob* job : s.preparing)
    if (frame >= job->frame && frame - job->frame <= limit) return job;
  return nullptr;
}

int64_t QzMfSourceReader::ForwardFrames(const Stream& s) {
  return QzMf_ScaleRound(1, s.info.rateNumerator, std::max<UINT32>(1, s.info.rateDenominator));
}

bool QzMfSourceReader::CloseIdleCursor(Stream& s) {
  auto idle = s.videos.end();
  for (auto v = s.videos.begin(); v != s.videos.end(); ++v) {
    if (v->busy || v->prepared || BeingPlayed(s.videoReads, v->lastRead, v->played)) continue;
    if (idle == s.videos.end() || v->lastRead < idle->lastRead) idle = v;
  }
  if (idle == s.videos.end()) return false;
  s.videos.erase(idle);
  return true;
}

HRESULT QzMfSourceReader::PrepareVideoPlace(int stream, int64_t frame, int64_t dueIn) {
  if (frame < 0) return E_INVALIDARG;
  Lock lock(&lock_);
  if (stream < 0 || stream >= static_cast<int>(streams_.size())) return E_INVALIDARG;
  Stream& s = *streams_[static_cast<size_t>(stream)];
  if (s.info.type != QZ_STREAMTYPE_VIDEO) return E_INVALIDARG;
  if (FAILED(s.stalled) || frame >= s.info.length) return S_FALSE;
  const int64_t ahead = QzMf_ScaleRound(std::max<int64_t>(0, dueIn), s.info.rateNumerator,
                                        int64_t(std::max<UINT32>(1, s.info.rateDenominator)) * kQzUnitsPerSecond);
  for (Stream::VideoCursor& v : s.videos) {
    // A decoder made ready for a place is played on from it when its event
    // starts, within `ahead` frames from now, as one being made ready is:
    // the frames its event shows after that place are asked for after it.
    if (v.prepared && v.preparedAt >= 0 && frame >= v.preparedAt && frame - v.preparedAt <= ahead + ForwardFrames(s))
      return S_FALSE;
    const bool moving = BeingPlayed(s.videoReads, v.lastRead, v.played);
    if (!v.ReachesLater(frame, ahead, moving)) continue;
    // A decoder standing idle before the place is kept for it as one made
    // ready is: closed for idleness first, it would leave the place's first
    // read to seek a decoder of its own on the reading thread.
    if (!moving && !v.busy) {
      v.prepared = true;
      v.preparedAt = frame;
      v.played = false;
      v.lastRead = s.videoReads;
    }
    return S_FALSE;
  }
  for (const PrepareJob* job : s.preparing)
    if (frame >= job->frame && frame - job->frame <= ahead + ForwardFrames(s)) return S_FALSE;
  if (static_cast<int>(s.videos.size() + s.preparing.size()) >= videoCursorLimit_ && !CloseIdleCursor(s))
    return S_FALSE;
  PrepareJob* job = nullptr;
  try {
    job = new PrepareJob{this, &s, frame, path_, s.readerStream, s.info, s.coding};
    job->paceMs = DWORD(std::clamp<int64_t>(
        QzMf_ScaleRound(1000, s.info.rateDenominator, std::max<UINT32>(1, s.info.rateNumerator)), 0, kMostPaceMs));
    s.preparing.push_back(job);
  } catch (const std::bad_alloc&) {
    delete job;
    return E_OUTOFMEMORY;
  }
  HANDLE thread = CreateThread(nullptr, 0, &QzMfSourceReader::PrepareThread, job, 0, nullptr);
  if (!thread) {
    const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
    s.preparing.pop_back();
    delete job;
    return hr;
  }
  CloseHandle(thread);
  ++preparing_;
  g_prepared.fetch_add(1);
  return S_OK;
}

DWORD WINAPI QzMfSourceReader::PrepareThread(void* argument) {
  auto* job = static_cast<PrepareJob*>(argument);
  QzComScope com;
  std::unique_ptr<QzMfVideoCursor> cursor;
  HRESULT hr = S_OK;
  try {
    cursor = std::make_unique<QzMfVideoCursor>(job->path.c_str(), job->readerStream, job->info, job->coding);
    cursor->SetPacing(&job->paceMs);
    // The frame decoded and converted: the cursor keeps its picture for the first read.
    std::vector<uint8_t> picture(QzBgraFrameBytes(job->info.width, job->info.height));
    hr = cursor->ReadFrame(job->frame, picture.data(), picture.size());
    cursor->SetPacing(nullptr);
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  job->owner->FinishPrepare(job, hr, std::move(cursor));
  return 0;
}

void QzMfSourceReader::FinishPrepare(PrepareJob* job, HRESULT hr, std::unique_ptr<QzMfVideoCursor> cursor) {
  std::unique_ptr<PrepareJob> owned(job);
  {
    Lock lock(&lock_);
    Stream& s = *job->stream;
    auto at = std::find(s.preparing.begin(), s.preparing.end(), job);
    if (at != s.preparing.end()) s.preparing.erase(at);
    if (hr == S_OK && cursor && (static_cast<int>(s.videos.size()) < videoCursorLimit_ || CloseIdleCursor(s))) {
      try {
        s.videos.push_back({std::move(cursor), s.videoReads, true, job->frame});
        g_preparedReady.fetch_add(1);
      } catch (const std::bad_alloc&) {
      }
    }
    --preparing_;
    WakeAllConditionVariable(&prepared_);
  }
  // A decoder not taken goes here, outside the lock; nothing of the reader is
  // touched from now on (a Close waiting for this job may have gone on).
  cursor.reset();
}

void QzMfSourceReader::SetVideoCursorLimit(int limit) {
  QzComScope com;
  Lock lock(&lock_);
  videoCursorLimit_ = std::max(1, limit);
  // The decoders past the limit go, last first, but not one a read holds.
  for (auto& stream : streams_)
    for (size_t i = stream->videos.size(); i-- > 0 && static_cast<int>(stream->videos.size()) > videoCursorLimit_;)
      if (!stream->videos[i].busy) stream->videos.erase(stream->videos.begin() + ptrdiff_t(i));
}

void QzMfSourceReader::SetDecoderSamplesHeld(bool held) {
  Lock lock(&lock_);
  samplesHeld_ = held;
}

int QzMfSourceReader::VideoCursorCount(int stream) const {
  Lock lock(&lock_);
  if (stream < 0 || stream >= static_cast<int>(streams_.size())) return 0;
  return static_cast<int>(streams_[static_cast<size_t>(stream)]->videos.size());
}
