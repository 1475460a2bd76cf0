/*
 * Writes a render as an AVI file in segments of about 1 GB. WriteFile checks the format, prepares
 * the streams and lays down headers whose sizes are still zero, then takes each frame through
 * FetchFrame, EncodeFrame (DV and Motion JPEG) and WriteFrameChunks, which adds the sound of the
 * frame's period. Pictures wait in numbered places shared by the threads, but one thread does the
 * fetching and writing. WriteChunk notes an index entry per chunk, EndSegment turns these into the
 * segment's indexes, and PatchHeaders comes last, since lengths, largest chunks and super indexes
 * are known only then.
 */
#include "kernel/fileio/writers/aviwriter.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "kernel/dib/qzvideoextension.h"
#include "kernel/dib/qzyuv.h"
#include "kernel/dib/qzvideolevels.h"
#include "kernel/fileio/dvcodecservice.h"
#include "kernel/fileio/formats/dvframes.h"
#include "kernel/fileio/writers/framesinflight.h"
#include "kernel/fileio/writers/jpegencoder.h"
#include "kernel/fileio/writers/renderformat.h"
#include "kernel/fileio/writers/writerbase.h"
#include "kernel/vocabulary/results.h"

namespace {

constexpr uint32_t F(char a, char b, char c, char d) { return QzRenderFourCC(a, b, c, d); }
constexpr uint32_t kAvihFlags = 0x10 | 0x100;  // has an index, interleaved
constexpr uint32_t kIdx1KeyFrame = 0x10;
constexpr uint32_t kNotKeyFrame = 0x80000000u;
// Tested before a frame is written, so a segment runs over by up to one frame with its sound. The
// distance to 4 GB leaves room for that in the 32-bit sizes and offsets.
constexpr int64_t kSegmentBytes = int64_t(1) << 30;
// One entry per segment. The room is reserved in the header before the number of segments is
// known: 24 + 16 x 256 = 4120 bytes a stream. At 1 GB a segment this reaches about 256 GB, and
// EndSegment fails on the segment after that.
constexpr int kSuperEntries = 256;
constexpr uint32_t kSuperIndexBytes = 24 + 16 * kSuperEntries;
constexpr uint32_t kDmlhBytes = 248;
// Nine 32-bit words for the frame and eight for each of two fields: 36 + 64 = 100 bytes.
constexpr uint32_t kVprpBytes = 9 * 4 + 2 * 8 * 4;
constexpr uint32_t kDV525Bytes = 120000, kDV625Bytes = 144000;
constexpr int kMaxBatch = 32;
// Places beyond the encoding threads' own for frames fetched while earlier
// ones still encode (each place holds a whole picture and its coding).
constexpr int kMaxPlacesAhead = 8;
constexpr size_t kMaxVideoStreams = 2;   // the two views of a stereoscopic file
// With two views this makes sixteen streams at most, so a stream number fits the two digits of a
// chunk id.
constexpr size_t kMaxAudioStreams = 14;  // a stream per bus and the master

// Bits per pixel of the uncompressed YUV layouts a file may hold (0 for
// another code): 4:2:2 in 8 and 10 bits, 4:2:0 in 8.
uint32_t YuvBits(DWORD code) {
  // A result other than 0 is also how WriteFile tells a YUV format from the rest.
  if (code == QZFOURCC_UYVY || code == QZFOURCC_YUY2) return 16;
  if (code == QZFOURCC_V210) return 20;
  if (code == QZFOURCC_I420) return 12;
  return 0;
}

#pragma pack(push, 2)
// Goes to the file as it lies in memory, like the stream header and the index entries, so the
// order and width of the fields are those of the format.
struct MainHeader {
  uint32_t microSecPerFrame, maxBytesPerSec, paddingGranularity, flags, totalFrames, initialFrames, streams,
      suggestedBufferSize, width, height, reserved[4];
};
struct StreamHeader {
  uint32_t type, handler, flags;
  uint16_t priority, language;
  uint32_t initialFrames, scale, rate, start, length, suggestedBufferSize;
  int32_t quality;
  uint32_t sampleSize;
  int16_t left, top, right, bottom;
};
#pragma pack(pop)
// Fourteen 32-bit words here; eleven of them and six 16-bit fields in the stream header: 44 + 12 =
// 56.
static_assert(sizeof(MainHeader) == 56 && sizeof(StreamHeader) == 56);

struct IndexEntry {
  uint32_t offset;  // from the segment's base to the chunk's data
  uint32_t size;    // bit 31 set for a frame that is not a key frame
};
// Points to one per-segment index. The offset counts from the start of the file, the size includes
// the 8-byte chunk header, and the duration is in frames for video, in samples per channel for
// sound.
struct SuperEntry {
  uint64_t offset;
  uint32_t size;
  uint32_t duration;
};

// The entries and segmentDuration belong to the open segment and are cleared by EndSegment; supers
// and largest build up over the whole file for PatchHeaders.
struct StreamState {
  uint32_t chunkId = 0;
  uint32_t indexId = 0;
  int64_t superIndexAt = 0;  // the 'indx' chunk's header in the file
  std::vector<IndexEntry> entries;
  std::vector<SuperEntry> supers;
  uint32_t segmentDuration = 0;
  uint32_t largest = 0;
};

// A row of the 'idx1' index, kept for the first segment alone and written out raw, 16 bytes each.
struct Legacy {
  uint32_t id, flags, offset, size;
};

// A rational for a display aspect that fits two 16-bit words.
void Aspect16(double value, uint16_t* numerator, uint16_t* denominator) {
  // Tries each denominator up to 4096 and keeps the closest fraction; a later one must be truly
  // closer, so 16/9 is not replaced by 32/18. For 1.7778 (16/9) it passes 2/1, 5/3 and 7/4 and
  // stops at 16/9. If no numerator falls within 1 to 65535 the result is 1/1.
  uint32_t bestN = 1, bestD = 1;
  double bestError = 1e9;
  for (uint32_t d = 1; d <= 4096; ++d) {
    const double n = std::floor(value * d + 0.5);
    if (n < 1 || n > 65535) continue;
    const double error = std::fabs(n / d - value);
    if (error < bestError - 1e-12) {
      bestError = error;
      bestN = uint32_t(n);
      bestD = d;
      if (error < 1e-9) break;
    }
  }
  *numerator = uint16_t(bestN);
  *denominator = uint16_t(bestD);
}

class AviWriter final : public QzRenderFileBase {
 public:
  explicit AviWriter(const QZTEMPLATE& format) : QzRenderFileBase(format) {}

 protected:
  HRESULT WriteFile(const std::wstring& path, IQzRenderProgress* progress) override;

 private:
  HRESULT WriteHeaders();
  HRESULT BeginSegment();
  HRESULT EndSegment();
  HRESULT WriteChunk(StreamState& s, const void* data, uint32_t bytes, bool key);
  HRESULT PatchHeaders();
  HRESULT FetchFrame(int64_t frame, int slot);
  void EncodeFrame(int slot);
  HRESULT FetchEncodeAndWrite(int places, int reportEvery, IQzRenderProgress* progress);
  HRESULT WriteFrameChunks(int64_t frame, int slot);
  HRESULT WriteAudioUpTo(int64_t sample);
  // Decides by address, so the state must be the element inside audio_s_ and not a copy of it.
  bool IsAudio(const StreamState& s) const { return &s >= audio_s_.data() && &s < audio_s_.data() + audio_s_.size(); }

  QzOutFile out_;
  bool dv_ = false, mjpeg_ = false;
  DWORD yuv_ = 0;  // an uncompressed YUV layout the frames come in, else 0
  uint32_t rateN_ = 25, rateD_ = 1;
  // Both lengths are those of the shortest stream of their kind. One samplesWritten_ serves all
  // the sound streams because they advance together.
  int64_t frames_ = 0, samples_ = 0, samplesWritten_ = 0;
  WAVEFORMATEX wave_{};
  bool hasAudio_ = false;
  // A state per stream: the views' pictures, then the audio streams.
  std::vector<StreamState> video_s_, audio_s_;
  // Where each stream header's data starts, for PatchHeaders to fill in.
  std::vector<int64_t> videoStrhAt_, audioStrhAt_;
  std::vector<Legacy> legacy_;
  // True until the first EndSegment; while it is, chunks also go into legacy_ and frames into
  // firstSegmentFrames_.
  bool firstSegment_ = true;
  // File positions of the 'RIFF' and of the movi 'LIST' that are open; the size field of each lies
  // 4 bytes further on.
  int64_t riffAt_ = 0, moviAt_ = 0;
  int64_t avihAt_ = 0, dmlhAt_ = 0;
  uint32_t firstSegmentFrames_ = 0;
  uint32_t frameBytes_ = 0;  // stored bytes of one uncompressed picture
  // The frames in flight, a place each: pictures as the stream delivered
  // them and what they encode to.
  std::vector<std::vector<uint8_t>> pictures_;
  // Indexed like pictures_; the entries stay empty for uncompressed formats, whose pictures are
  // written directly.
  std::vector<std::vector<uint8_t>> coded_;
  std::vector<HRESULT> codedResults_;
  // One DV encoder per thread, indexed by OpenMP thread number, so that no two threads use the
  // same one.
  std::vector<void*> encoders_;
  std::vector<uint8_t> audioBlock_;
};

HRESULT AviWriter::WriteHeaders() {
  out_.WriteFourCC(F('R', 'I', 'F', 'F'));
  // A placeholder, like the other zero sizes in this method; EndSegment patches this one.
  out_.Write32(0);
  out_.WriteFourCC(F('A', 'V', 'I', ' '));
  out_.WriteFourCC(F('L', 'I', 'S', 'T'));
  const int64_t hdrlAt = out_.Tell();
  out_.Write32(0);
  out_.WriteFourCC(F('h', 'd', 'r', 'l'));
  out_.WriteFourCC(F('a', 'v', 'i', 'h'));
  out_.Write32(sizeof(MainHeader));
  avihAt_ = out_.Tell();
  MainHeader main{};
  out_.Write(&main, sizeof(main));
  // Writes one stream's header list. The stream header stays zero and the super index is blank
  // space, both at remembered positions, because their contents depend on the whole render.
  auto strl = [&](StreamState& s, int64_t* strhAt, const void* format, uint32_t formatBytes, bool video) {
    out_.WriteFourCC(F('L', 'I', 'S', 'T'));
    const int64_t at = out_.Tell();
    out_.Write32(0);
    out_.WriteFourCC(F('s', 't', 'r', 'l'));
    out_.WriteFourCC(F('s', 't', 'r', 'h'));
    out_.Write32(sizeof(StreamHeader));
    *strhAt = out_.Tell();
    StreamHeader h{};
    out_.Write(&h, sizeof(h));
    out_.WriteFourCC(F('s', 't', 'r', 'f'));
    out_.Write32(formatBytes);
    out_.Write(format, formatBytes);
    // RIFF chunks start on even offsets; the pad byte is not counted in the chunk's size.
    if (formatBytes & 1) out_.Pad(1);
    s.superIndexAt = out_.Tell();
    out_.WriteFourCC(F('i', 'n', 'd', 'x'));
    out_.Write32(kSuperIndexBytes);
    out_.Pad(kSuperIndexBytes);
    if (video) {
      // Video properties: the display aspect and the fields of the frame. A
      // standard-definition frame is stored as the 4:3 or 16:9 it stands for.
      const uint32_t w = uint32_t(template_.width), hgt = uint32_t(template_.height);
      const double par = template_.videoExtension.pixelAspect > 0 ? template_.videoExtension.pixelAspect : 1.0;
      uint16_t an = 1, ad = 1;
      // A nominal 4:3 or 16:9 wins; otherwise the picture's own shape is used, e.g. 1440 x 1080
      // with pixels of 4/3 gives 1920/1080, stored as 16:9.
      if (!QzVideo_NominalDisplayAspect(w, hgt, par, &an, &ad)) Aspect16(double(w) * par / double(hgt), &an, &ad);
      const bool interlaced = template_.videoExtension.fieldWord != QZFIELDWORD_PROGRESSIVE;
      out_.WriteFourCC(F('v', 'p', 'r', 'p'));
      out_.Write32(kVprpBytes);
      // The rate is rounded to a whole number here (30000/1001 becomes 30), and the aspect is
      // packed with its numerator in the high word: 16:9 is 0x00100009.
      const uint32_t head[9] = {0, 0, uint32_t(std::lround(double(rateN_) / rateD_)), w, hgt,
                                uint32_t(an) << 16 | ad, w, hgt, interlaced ? 2u : 1u};
      out_.Write(head, sizeof(head));
      for (int f = 0; f < 2; ++f) {
        const uint32_t lines = interlaced ? hgt / 2 : hgt;
        const uint32_t field[8] = {lines, w, lines, w, 0, 0, 0, 0};
        out_.Write(field, sizeof(field));
      }
    }
    // The 4 bytes taken off are the size field itself, which a RIFF size leaves out.
    const uint32_t size = uint32_t(out_.Tell() - at - 4);
    out_.Patch32(at, size);
  };
  BITMAPINFOHEADER bih{};
  bih.biSize = sizeof(bih);
  bih.biWidth = template_.width;
  // A positive height says that RGB rows run from the bottom up, the order in which FetchFrame
  // stores them.
  bih.biHeight = template_.height;
  bih.biPlanes = 1;
  bih.biBitCount = yuv_ ? WORD(YuvBits(yuv_)) : 24;
  bih.biCompression = dv_ ? QzFourCC_DVSD : mjpeg_ ? QzFourCC_MJPG : yuv_ ? yuv_ : BI_RGB;
  bih.biSizeImage = dv_ ? (template_.height == 576 ? kDV625Bytes : kDV525Bytes) : frameBytes_;
  for (size_t v = 0; v < video_s_.size(); ++v) strl(video_s_[v], &videoStrhAt_[v], &bih, sizeof(bih), true);
  for (size_t a = 0; a < audio_s_.size(); ++a) {
    WAVEFORMATEX w = wave_;
    w.cbSize = 0;
    strl(audio_s_[a], &audioStrhAt_[a], &w, sizeof(WAVEFORMATEX), false);
  }
  out_.WriteFourCC(F('L', 'I', 'S', 'T'));
  out_.Write32(4 + 8 + kDmlhBytes);
  out_.WriteFourCC(F('o', 'd', 'm', 'l'));
  out_.WriteFourCC(F('d', 'm', 'l', 'h'));
  out_.Write32(kDmlhBytes);
  dmlhAt_ = out_.Tell();
  out_.Pad(kDmlhBytes);
  // The header list ends here; the summary and the other list chunks stand beside it, not in it.
  out_.Patch32(hdrlAt, uint32_t(out_.Tell() - hdrlAt - 4));
  // The summary as an INFO list.
  std::vector<std::pair<DWORD, std::string>> items;
  for (const QzWriterSummaryItem& s : QzWriter_ReadSummary(meta_)) {
    // An INFO item's id begins with 'I', which is the low byte of the key; other keys and empty
    // texts are passed over.
    if ((s.key & 0xFF) != 'I' || s.text.empty()) continue;
    const int n = WideCharToMultiByte(CP_UTF8, 0, s.text.c_str(), int(s.text.size()), nullptr, 0, nullptr, nullptr);
    std::string text(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, s.text.c_str(), int(s.text.size()), text.data(), n, nullptr, nullptr);
    items.emplace_back(s.key, std::move(text));
  }
  if (!items.empty()) {
    uint32_t bytes = 4;
    // Each item takes its 8-byte header and the text with its final zero, rounded up to even. Four
    // bytes of text give (4 + 2) & ~1 = 6, so 14 in all, matching the 5 bytes and one pad written
    // below.
    for (const auto& i : items) bytes += 8 + uint32_t((i.second.size() + 2) & ~size_t(1));
    out_.WriteFourCC(F('L', 'I', 'S', 'T'));
    out_.Write32(bytes);
    out_.WriteFourCC(F('I', 'N', 'F', 'O'));
    for (const auto& i : items) {
      const uint32_t n = uint32_t(i.second.size() + 1);
      out_.Write32(i.first);
      out_.Write32(n);
      out_.Write(i.second.c_str(), n);
      if (n & 1) out_.Pad(1);
    }
  }
  linkInFile_ = QzWriter_WriteListChunks(meta_, out_, true);
  riffAt_ = 0;
  out_.WriteFourCC(F('L', 'I', 'S', 'T'));
  // Points back at the 'LIST' just written, the base that both kinds of index offset are reckoned
  // from.
  moviAt_ = out_.Tell() - 4;
  out_.Write32(0);
  out_.WriteFourCC(F('m', 'o', 'v', 'i'));
  return out_.Result();
}

// Opens a further segment. It must follow EndSegment, which still needs the old riffAt_ and
// moviAt_ to patch the sizes.
HRESULT AviWriter::BeginSegment() {
  riffAt_ = out_.Tell();
  out_.WriteFourCC(F('R', 'I', 'F', 'F'));
  out_.Write32(0);
  out_.WriteFourCC(F('A', 'V', 'I', 'X'));
  out_.WriteFourCC(F('L', 'I', 'S', 'T'));
  moviAt_ = out_.Tell() - 4;
  out_.Write32(0);
  out_.WriteFourCC(F('m', 'o', 'v', 'i'));
  return out_.Result();
}

HRESULT AviWriter::WriteChunk(StreamState& s, const void* data, uint32_t bytes, bool key) {
  const int64_t at = out_.Tell();
  out_.WriteFourCC(s.chunkId);
  out_.Write32(bytes);
  out_.Write(data, bytes);
  if (bytes & 1) out_.Pad(1);
  // The two indexes count differently. The first chunk of a segment lies 12 bytes past moviAt_:
  // here its data is at 20, while the 'idx1' row below counts from the 'movi' word to the chunk's
  // header and gives 4.
  s.entries.push_back({uint32_t(at + 8 - moviAt_), bytes | (key ? 0 : kNotKeyFrame)});
  // A picture lasts one frame; sound lasts its bytes over the block size, so 7680 bytes of 16-bit
  // stereo count as 1920. The max guards the division against a zero block size.
  s.segmentDuration += IsAudio(s) ? bytes / std::max<uint32_t>(1, wave_.nBlockAlign) : 1;
  s.largest = std::max(s.largest, bytes);
  if (firstSegment_) {
    try {
      legacy_.push_back({s.chunkId, key ? kIdx1KeyFrame : 0u, uint32_t(at - (moviAt_ + 8)), bytes});
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  return out_.Result();
}

// Closes the open segment: an index per stream inside the movi list, then the list's size, then
// 'idx1' for the first segment, then the RIFF size. Each size is taken from the current end of the
// file, so this order decides what it covers.
HRESULT AviWriter::EndSegment() {
  std::vector<StreamState*> states;
  for (StreamState& v : video_s_) states.push_back(&v);
  for (StreamState& a : audio_s_) states.push_back(&a);
  for (StreamState* s : states) {
    // A stream without chunks in this segment gets no index and uses up no super entry.
    if (!s->chunkId || s->entries.empty()) continue;
    const int64_t at = out_.Tell();
    const uint32_t bytes = 24 + 8 * uint32_t(s->entries.size());
    out_.WriteFourCC(s->indexId);
    out_.Write32(bytes);
    // Two 32-bit words per entry, the offset and the size of IndexEntry.
    out_.Write16(2);
    uint8_t types[2] = {0, 1};  // sub-type 0, an index of chunks
    out_.Write(types, 2);
    out_.Write32(uint32_t(s->entries.size()));
    out_.WriteFourCC(s->chunkId);
    // The base that the entries' 32-bit offsets are added to; being 64 bits wide, it lets segments
    // lie beyond 4 GB.
    out_.Write64(uint64_t(moviAt_));
    out_.Write32(0);
    out_.Write(s->entries.data(), s->entries.size() * sizeof(IndexEntry));
    // The reserved super index is full. Stopping here also keeps the copy in PatchHeaders within
    // its buffer.
    if (s->supers.size() >= size_t(kSuperEntries)) return QZ_E_WRITEFAILED;
    s->supers.push_back({uint64_t(at), bytes + 8, s->segmentDuration});
    s->entries.clear();
    s->segmentDuration = 0;
  }
  out_.Patch32(moviAt_ + 4, uint32_t(out_.Tell() - moviAt_ - 8));
  if (firstSegment_) {
    out_.WriteFourCC(F('i', 'd', 'x', '1'));
    out_.Write32(uint32_t(legacy_.size() * sizeof(Legacy)));
    out_.Write(legacy_.data(), legacy_.size() * sizeof(Legacy));
    legacy_.clear();
    legacy_.shrink_to_fit();
  }
  out_.Patch32(riffAt_ + 4, uint32_t(out_.Tell() - riffAt_ - 8));
  firstSegment_ = false;
  return out_.Result();
}

HRESULT AviWriter::PatchHeaders() {
  uint32_t largest = 0;
  for (const StreamState& v : video_s_) largest = std::max(largest, v.largest);
  uint32_t audioLargest = 0;
  for (const StreamState& a : audio_s_) audioLargest = std::max(audioLargest, a.largest);
  MainHeader main{};
  // Rounded to whole microseconds: 40000 at 25 fps, 33367 at 30000/1001. The exact rate is in the
  // stream headers.
  main.microSecPerFrame = uint32_t(std::lround(1e6 * rateD_ / rateN_));
  main.flags = kAvihFlags;
  // The main header counts the first segment's frames only; the total goes into the 'dmlh' chunk
  // at the end.
  main.totalFrames = firstSegmentFrames_;
  main.streams = uint32_t(video_s_.size() + audio_s_.size());
  main.suggestedBufferSize = std::max(largest, audioLargest) + 8;
  main.width = uint32_t(template_.width);
  main.height = uint32_t(template_.height);
  // The sum is capped at 4e9 as a double, before the cast, so that it fits 32 bits.
  main.maxBytesPerSec = uint32_t(std::min<double>(
      4e9, double(largest) * video_s_.size() * rateN_ / rateD_ + double(wave_.nAvgBytesPerSec) * audio_s_.size()));
  out_.PatchAt(avihAt_, &main, sizeof(main));
  for (size_t i = 0; i < video_s_.size(); ++i) {
    StreamHeader v{};
    v.type = F('v', 'i', 'd', 's');
    v.handler = dv_ ? QzFourCC_DVSD : mjpeg_ ? QzFourCC_MJPG : 0;
    v.scale = rateD_;
    v.rate = rateN_;
    v.length = uint32_t(frames_);
    v.suggestedBufferSize = video_s_[i].largest;
    v.quality = -1;
    v.right = int16_t(template_.width);
    v.bottom = int16_t(template_.height);
    out_.PatchAt(videoStrhAt_[i], &v, sizeof(v));
  }
  for (size_t i = 0; i < audio_s_.size(); ++i) {
    StreamHeader a{};
    a.type = F('a', 'u', 'd', 's');
    // Rate over scale gives the samples per second: 192000 / 4 = 48000 for 16-bit stereo at 48
    // kHz. The length is therefore in samples per channel, not bytes.
    a.scale = wave_.nBlockAlign;
    a.rate = wave_.nAvgBytesPerSec;
    a.length = uint32_t(samplesWritten_);
    a.suggestedBufferSize = audio_s_[i].largest;
    a.quality = -1;
    a.sampleSize = wave_.nBlockAlign;
    out_.PatchAt(audioStrhAt_[i], &a, sizeof(a));
  }
  std::vector<StreamState*> states;
  for (StreamState& v : video_s_) states.push_back(&v);
  for (StreamState& a : audio_s_) states.push_back(&a);
  for (StreamState* s : states) {
    if (!s->chunkId) continue;
    // Starts as zeros, so the entries beyond the used ones stay blank.
    std::vector<uint8_t> indx(kSuperIndexBytes, 0);
    const uint16_t longs = 4;
    std::memcpy(&indx[0], &longs, 2);
    indx[2] = 0;
    indx[3] = 0;  // an index of indexes
    const uint32_t used = uint32_t(s->supers.size());
    std::memcpy(&indx[4], &used, 4);
    std::memcpy(&indx[8], &s->chunkId, 4);
    std::memcpy(&indx[24], s->supers.data(), s->supers.size() * sizeof(SuperEntry));
    // Skips the chunk's id and size, which WriteHeaders has already written.
    out_.PatchAt(s->superIndexAt + 8, indx.data(), indx.size());
  }
  const uint32_t total = uint32_t(frames_);
  out_.PatchAt(dmlhAt_, &total, 4);
  return out_.Result();
}

// Brings the sound streams up to the given sample, counted from the start of the render. A target
// already reached writes nothing, and one past the end is cut to samples_.
HRESULT AviWriter::WriteAudioUpTo(int64_t sample) {
  if (!hasAudio_) return S_OK;
  sample = std::min(sample, samples_);
  while (samplesWritten_ < sample) {
    // At most 48000 samples at a time, which bounds the buffer when a long tail is left after the
    // last picture.
    const int32_t n = int32_t(std::min<int64_t>(sample - samplesWritten_, 48000));
    audioBlock_.resize(size_t(n) * wave_.nBlockAlign);
    // Each stream's share of the span in turn.
    for (size_t a = 0; a < audio_.size(); ++a) {
      HRESULT hr = ReadAudio(audio_[a], samplesWritten_, audioBlock_.data(), n, wave_.nBlockAlign);
      if (SUCCEEDED(hr)) hr = WriteChunk(audio_s_[a], audioBlock_.data(), uint32_t(audioBlock_.size()), true);
      if (FAILED(hr)) return hr;
    }
    samplesWritten_ += n;
  }
  return S_OK;
}

// The frame's pictures of every view into the slot's places (slot x views
// + view; bottom-up rows of 24 bits).
HRESULT AviWriter::FetchFrame(int64_t frame, int slot) {
  const uint32_t row = yuv_ ? QzYUV_RowBytes(yuv_, template_.width) : QzWriter_Stride(24, template_.width);
  for (size_t v = 0; v < video_.size(); ++v) {
    std::vector<uint8_t>& picture = pictures_[size_t(slot) * video_.size() + v];
    // Rendered into the slot's place itself, else lent and copied there.
    HRESULT hr = ReadFrameInto(video_[v], frame, picture.data(), frameBytes_, row);
    if (FAILED(hr)) return hr;
    // S_FALSE means the picture was not rendered in place, so it is borrowed and copied while
    // locked.
    if (hr == S_FALSE) {
      const uint8_t* pixels = nullptr;
      int32_t stride = 0;
      void* handle = nullptr;
      hr = LockFrame(video_[v], frame, &pixels, &stride, &handle);
      if (FAILED(hr)) return hr;
      if (yuv_) {
        std::memcpy(picture.data(), pixels, frameBytes_);  // its planes as the stream laid them out
      } else {
        // Row by row, since the lent picture's stride may differ from the packed one here.
        for (int y = 0; y < template_.height; ++y)
          std::memcpy(picture.data() + size_t(row) * y, pixels + int64_t(stride) * y, row);
      }
      video_[v]->UnlockFrame(handle);
    }
    // Uncompressed RGB frames hold computer RGB (JPEG's are made so as they are
    // encoded); YUV frames hold studio-range luma and colour differences as made.
    if (!dv_ && !mjpeg_ && !yuv_) QzLevels_StudioToFull(picture.data(), row, template_.width, template_.height, 3);
  }
  return S_OK;
}

// Runs on any thread. The slot here is a picture's place (slot x views + view), and results go
// only to that place's entries, so no lock is taken. Errors are left in codedResults_ for the
// writing thread.
void AviWriter::EncodeFrame(int slot) {
  const int rows = template_.height;
  const int stride = int(QzWriter_Stride(24, template_.width));
  // The encoders read from the top down, so they get the last stored row and a negative stride:
  // for 720 x 576, 2160 x 575 = 1242000 bytes in.
  const uint8_t* top = pictures_[size_t(slot)].data() + size_t(stride) * (rows - 1);  // bottom-up rows
  if (dv_) {
    IQzDVCodecService* dv = QzFio_GetDVCodecService();
    const int bytes = int(rows == 576 ? kDV625Bytes : kDV525Bytes);
    void* encoder = encoders_[size_t(omp_get_thread_num())];
    coded_[size_t(slot)].resize(size_t(bytes));
    codedResults_[size_t(slot)] =
        dv->EncodeFrame(encoder, top, -stride, 24, rows, coded_[size_t(slot)].data(), uint32_t(bytes));
    // The frame names the field order the render's fields were made in.
    if (SUCCEEDED(codedResults_[size_t(slot)]))
      QzDV_StampFieldWord(coded_[size_t(slot)].data(), uint32_t(bytes), template_.videoExtension.fieldWord);
  } else {
    // DV holds the engine's studio RGB as it is; JPEG holds full-range YCbCr,
    // expanded as it is encoded.
    codedResults_[size_t(slot)] = QzJpeg_Encode(top, -stride, template_.width, rows, template_.quality,
                                                QzJpegLevels::kStudioRgb, &coded_[size_t(slot)]);
  }
}

// A frame's chunks at the file's end: its views' pictures (their codings for
// DV and Motion JPEG), then the sound of its period.
HRESULT AviWriter::WriteFrameChunks(int64_t frame, int slot) {
  HRESULT hr = S_OK;
  // Tested between frames, so the views of a frame and its sound stay in one segment. Uncompressed
  // 1080p at 25 fps takes about 6.2 MB a frame, so a segment holds about 173 frames.
  if (out_.Tell() - riffAt_ > kSegmentBytes) {
    hr = EndSegment();
    if (SUCCEEDED(hr)) hr = BeginSegment();
  }
  if (firstSegment_) ++firstSegmentFrames_;
  const bool coded = dv_ || mjpeg_;
  for (size_t v = 0; SUCCEEDED(hr) && v < video_.size(); ++v) {
    const size_t place = size_t(slot) * video_.size() + v;
    // An encoding error surfaces here, in the failing frame's turn, after the frames before it
    // have been written.
    if (coded && FAILED(codedResults_[place])) return codedResults_[place];
    const std::vector<uint8_t>& data = coded ? coded_[place] : pictures_[place];
    hr = WriteChunk(video_s_[v], data.data(), uint32_t(data.size()), true);
  }
  const int64_t next = frame + 1;
  // Worked out from the start of the file, so rounding does not add up. At 48 kHz and 30000/1001
  // fps the marks are 1602, 3203 and 4805, giving blocks of 1602, 1601 and 1602 samples, and five
  // frames make exactly 8008.
  const int64_t until = int64_t(std::floor(double(next) * wave_.nSamplesPerSec * rateD_ / rateN_ + 0.5));
  if (SUCCEEDED(hr)) hr = WriteAudioUpTo(until);
  return hr;
}

// The frames fetched in order on one thread while the others encode each one
// as soon as it is there, and written in order as their places are wanted
// again: the fetches go on into the next places while earlier frames still
// encode, with no wait for a whole batch's last encode, and the fetching
// thread encodes what is waiting while it waits. The file is the same
// whatever the threads: each frame is coded alone and written in its turn.
HRESULT AviWriter::FetchEncodeAndWrite(int places, int reportEvery, IQzRenderProgress* progress) {
  FramesInFlight inFlight;
  if (!inFlight.Init(places)) return E_OUTOFMEMORY;
  const int views = int(video_.size());
  const std::function<void(int64_t)> encode = [&](int64_t frame) {
    for (int v = 0; v < views; ++v) EncodeFrame(inFlight.Place(frame) * views + v);
  };
  // Used by thread 0 alone inside the parallel region; the other threads report through
  // codedResults_.
  HRESULT hr = S_OK;
#pragma omp parallel
  {
    if (omp_get_thread_num() != 0) {
      inFlight.EncodeUntilFinished(encode);
    } else {
      int64_t written = 0;
      // The oldest frame not yet written, once it is encoded.
      auto writeOldest = [&] {
        inFlight.WaitEncoded(written, encode);
        hr = WriteFrameChunks(written, inFlight.Place(written));
        ++written;
        // Progress is reported once per batch and again at the end; a failing Report stops the
        // render like a write error.
        if (SUCCEEDED(hr) && (written % reportEvery == 0 || written == frames_)) hr = Report(progress, uint64_t(written));
      };
      // With 16 places, frame 16 takes over the place of frame 0, so the loop below writes frame 0
      // before fetching it.
      for (int64_t f = 0; SUCCEEDED(hr) && f < frames_; ++f) {
        // The frame's place is free once the frame that held it is written.
        while (SUCCEEDED(hr) && written <= f - places) writeOldest();
        if (SUCCEEDED(hr)) hr = FetchFrame(f, inFlight.Place(f));
        if (SUCCEEDED(hr)) inFlight.Fetched(f);
        // The frames encoded meanwhile go to the file at once (the progress
        // reports follow the fetches closely).
        while (SUCCEEDED(hr) && written < f && inFlight.IsEncoded(written)) writeOldest();
      }
      while (SUCCEEDED(hr) && written < frames_) writeOldest();
      // Must be reached after an error too: the other threads stay in EncodeUntilFinished until it
      // is called, and the parallel region waits for them.
      inFlight.Finish();
    }
  }
  return hr;
}

// Everything that can be refused is checked before the file is created. After that no step returns
// early, so the file is closed and the encoders are destroyed on failure as well.
HRESULT AviWriter::WriteFile(const std::wstring& path, IQzRenderProgress* progress) {
  if (video_.empty() || video_.size() > kMaxVideoStreams || audio_.size() > kMaxAudioStreams) return E_UNEXPECTED;
  // At most one of the three is set; none of them means 24-bit RGB.
  dv_ = template_.compression == QzFourCC_DVSD;
  mjpeg_ = template_.compression == QzFourCC_MJPG;
  yuv_ = YuvBits(template_.compression) ? template_.compression : 0;
  if (!dv_ && !mjpeg_ && !yuv_ && (template_.compression != BI_RGB || template_.bitCount != 24))
    return QZ_E_UNKNOWNFORMAT;
  frameBytes_ = yuv_ ? QzYUV_FrameBytes(yuv_, template_.width, template_.height)
                     : QzWriter_Stride(24, template_.width) * uint32_t(template_.height);
  if (dv_ && (template_.width != 720 || (template_.height != 480 && template_.height != 576))) return E_INVALIDARG;
  IQzDVCodecService* dv = QzFio_GetDVCodecService();
  if (dv_ && !dv) return QZ_E_NOCODEC;
  QzAvi_FrameRateRational(template_.videoExtension.frameRate, &rateN_, &rateD_);
  HRESULT hr = S_OK;
  for (size_t v = 0; SUCCEEDED(hr) && v < video_.size(); ++v) {
    int64_t frames = 0;
    hr = yuv_ ? PrepareVideo(video_[v], YuvBits(yuv_), &frames, yuv_) : PrepareVideo(video_[v], 24, &frames);
    // The shortest view sets the length, so that each frame has a picture in every stream.
    frames_ = v == 0 ? frames : std::min(frames_, frames);
  }
  if (FAILED(hr)) return hr;
  hasAudio_ = !audio_.empty();
  if (hasAudio_) {
    wave_ = *QzFio_TemplateWaveFormat(&template_);
    if (wave_.wFormatTag != WAVE_FORMAT_PCM) return QZ_E_UNKNOWNFORMAT;
    for (size_t a = 0; SUCCEEDED(hr) && a < audio_.size(); ++a) {
      int64_t samples = 0;
      hr = PrepareAudio(audio_[a], wave_, &samples);
      samples_ = a == 0 ? samples : std::min(samples_, samples);
    }
    if (FAILED(hr)) return hr;
  }
  // Chunk ids "NNdc" ("NNdb" uncompressed) and "NNwb", index ids "ixNN", by stream number.
  auto numbered = [](uint32_t n, char c, char d) { return F(char('0' + n / 10), char('0' + n % 10), c, d); };
  try {
    video_s_.assign(video_.size(), StreamState{});
    audio_s_.assign(audio_.size(), StreamState{});
    videoStrhAt_.assign(video_.size(), 0);
    audioStrhAt_.assign(audio_.size(), 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  uint32_t number = 0;
  for (StreamState& v : video_s_) {
    // Video streams are numbered first: a file of one picture and one sound stream has 00dc or
    // 00db, then 01wb.
    v.chunkId = (dv_ || mjpeg_) ? numbered(number, 'd', 'c') : numbered(number, 'd', 'b');
    v.indexId = F('i', 'x', char('0' + number / 10), char('0' + number % 10));
    ++number;
  }
  for (StreamState& a : audio_s_) {
    a.chunkId = numbered(number, 'w', 'b');
    a.indexId = F('i', 'x', char('0' + number / 10), char('0' + number % 10));
    ++number;
  }
  // One frame per thread, up to 32, with as many again but no more than 8 to fetch ahead: 8
  // threads give 8 + 8 = 16 places, 32 give 40. Uncompressed frames are written as soon as they
  // are fetched and need one.
  const int batch = (dv_ || mjpeg_) ? std::min(kMaxBatch, std::max(1, omp_get_max_threads())) : 1;
  const int slots = (dv_ || mjpeg_) ? batch + std::min(batch, kMaxPlacesAhead) : 1;
  const size_t places = size_t(slots) * video_.size();
  try {
    pictures_.assign(places, std::vector<uint8_t>(frameBytes_));
    coded_.assign(places, {});
    codedResults_.assign(places, S_OK);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (dv_) {
    // Sized by the thread limit and not by the batch, because EncodeFrame indexes it by thread
    // number. If creating one fails, the rest stay null and are skipped in the clean-up.
    encoders_.assign(size_t(omp_get_max_threads()), nullptr);
    for (void*& e : encoders_)
      if (FAILED(hr = dv->CreateEncoder(&e))) break;
  }
  if (SUCCEEDED(hr)) hr = out_.Create(path);
  if (progress) progress->Begin(0, uint64_t(frames_));
  if (SUCCEEDED(hr)) hr = WriteHeaders();
  if (SUCCEEDED(hr) && (dv_ || mjpeg_)) {
    hr = FetchEncodeAndWrite(slots, batch, progress);
  } else {
    for (int64_t f = 0; SUCCEEDED(hr) && f < frames_; ++f) {
      hr = FetchFrame(f, 0);
      if (SUCCEEDED(hr)) hr = WriteFrameChunks(f, 0);
      if (SUCCEEDED(hr)) hr = Report(progress, uint64_t(f + 1));
    }
  }
  // Sound that outlasts the pictures follows the last frame.
  if (SUCCEEDED(hr)) hr = WriteAudioUpTo(samples_);
  // Comes before PatchHeaders, which copies the super entries that this call adds for the last
  // segment.
  if (SUCCEEDED(hr)) hr = EndSegment();
  if (SUCCEEDED(hr)) hr = PatchHeaders();
  const HRESULT closed = out_.Close();
  for (void* e : encoders_)
    if (e) dv->DestroyEncoder(e);
  encoders_.clear();
  // The first error wins; a failure that shows only on closing is still returned.
  return FAILED(hr) ? hr : closed;
}

}  // namespace

void QzAvi_FrameRateRational(double rate, uint32_t* numerator, uint32_t* denominator) {
  *numerator = 25;
  *denominator = 1;
  // Written as a negation so that NaN also ends here, with 25/1.
  if (!(rate > 0)) return;
  const double whole = std::floor(rate + 0.5);
  // A rate within a millionth of a whole number becomes that number over 1. 29.97 is 0.03 away
  // from 30 and goes on.
  if (std::fabs(whole - rate) <= 1e-6 * rate) {
    *numerator = uint32_t(whole);
    return;
  }
  // 29.97, 59.94 and 23.976 name the video rates of 1000/1001 of a whole rate:
  // written as that exact ratio (30000/1001), as players and peers expect.
  const double thousands = std::floor(rate * 1001.0 / 1000.0 + 0.5);
  // For 29.97, 29.97 x 1.001 rounds to 30, and 30000/1001 = 29.97003 lies within the tolerance.
  // That is looser than the others to let in rates given to two or three decimals.
  if (thousands > 0 && std::fabs(thousands * 1000.0 / 1001.0 - rate) <= 1e-4 * rate) {
    *numerator = uint32_t(thousands) * 1000u;
    *denominator = 1001;
    return;
  }
  // Takes the first denominator that reproduces the rate. 12.5 fails with 1 and 1001 and becomes
  // 12500/1000, which is not reduced.
  for (uint32_t d : {1u, 1001u, 1000u, 100u, 10000u}) {
    const double n = std::floor(rate * d + 0.5);
    if (std::fabs(n / d - rate) <= 1e-6 * rate) {
      *numerator = uint32_t(n);
      *denominator = d;
      return;
    }
  }
  *numerator = uint32_t(std::floor(rate * 10000 + 0.5));
  *denominator = 10000;
}

HRESULT QzAviWriter_Create(const QZTEMPLATE* format, IQzRenderFile** file) {
  *file = new (std::nothrow) AviWriter(*format);
  // The format was copied from a pointer that must not be null; the caller owns the new object.
  return *file ? S_OK : E_OUTOFMEMORY;
}
