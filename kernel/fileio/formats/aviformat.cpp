// AVI files, OpenDML (AVIX) extensions included: uncompressed RGB video (24
// and 32 bits), DV video of type 1 (interleaved 'iavs') and type 2 ('vids'
// with separate audio), PCM and float audio. Frames are found by walking the
// 'movi' lists of every RIFF, so files past 1 GB and files with a damaged
// index read alike.
#include <cstring>

#include "kernel/fileio/dvcodecservice.h"
#include "kernel/fileio/formats/builtinformats.h"
#include "kernel/fileio/formats/dvaudiostreams.h"
#include "kernel/fileio/formats/dvframes.h"
#include "kernel/fileio/readers/mediafile.h"
#include "kernel/fileio/readers/riffinfo.h"
#include "kernel/vocabulary/results.h"

namespace {

constexpr uint32_t kRiff = QzFourCC('R', 'I', 'F', 'F');
constexpr uint32_t kAvi = QzFourCC('A', 'V', 'I', ' ');
constexpr uint32_t kAvix = QzFourCC('A', 'V', 'I', 'X');
constexpr uint32_t kList = QzFourCC('L', 'I', 'S', 'T');
constexpr uint32_t kHdrl = QzFourCC('h', 'd', 'r', 'l');
constexpr uint32_t kStrl = QzFourCC('s', 't', 'r', 'l');
constexpr uint32_t kStrh = QzFourCC('s', 't', 'r', 'h');
constexpr uint32_t kStrf = QzFourCC('s', 't', 'r', 'f');
constexpr uint32_t kMovi = QzFourCC('m', 'o', 'v', 'i');
constexpr uint32_t kRec = QzFourCC('r', 'e', 'c', ' ');
constexpr uint32_t kInfo = QzFourCC('I', 'N', 'F', 'O');
constexpr uint32_t kVids = QzFourCC('v', 'i', 'd', 's');
constexpr uint32_t kAuds = QzFourCC('a', 'u', 'd', 's');
constexpr uint32_t kIavs = QzFourCC('i', 'a', 'v', 's');
constexpr int kMaxAviStreams = 100;  // two digits in chunk ids
constexpr int64_t kMaxChunks = 200'000'000;
constexpr uint32_t kMaxFormatBytes = 1024;

bool IsDVFourCC(uint32_t c) {
  static const uint32_t kCodes[] = {QzFourCC('d', 'v', 's', 'd'), QzFourCC('D', 'V', 'S', 'D'),
                                    QzFourCC('d', 'v', '2', '5'), QzFourCC('D', 'V', '2', '5'),
                                    QzFourCC('c', 'd', 'v', 'c'), QzFourCC('C', 'D', 'V', 'C')};
  for (uint32_t k : kCodes)
    if (c == k) return true;
  return false;
}

// What the header says of one AVI stream; `target` is its place among the
// streams the reader offers, -1 for a stream it leaves out.
struct AviStream {
  uint32_t type = 0;  // 'iavs' frames carry their sound inside
  int target = -1;
};

struct Parse {
  const QzFileAccess& file;
  QzParsedMedia* media;
  std::vector<AviStream> avi;
  HRESULT skipped = S_OK;  // why a stream was left out
};

HRESULT ReadStrl(Parse& p, int64_t at, int64_t end) {
  uint8_t strh[56] = {};
  bool haveHeader = false;
  std::vector<uint8_t> strf;
  while (at + 8 <= end) {
    uint8_t ch[8];
    HRESULT hr = p.file.ReadAt(at, ch, sizeof(ch));
    if (FAILED(hr)) return hr;
    const uint32_t id = QzLe32(ch);
    const int64_t size = QzLe32(ch + 4);
    if (size > end - at - 8) return QZ_E_MALFORMED;
    if (id == kStrh) {
      if (size < 36) return QZ_E_MALFORMED;
      hr = p.file.ReadAt(at + 8, strh, size < 56 ? uint32_t(size) : 56);
      if (FAILED(hr)) return hr;
      haveHeader = true;
    } else if (id == kStrf) {
      const uint32_t n = size > kMaxFormatBytes ? kMaxFormatBytes : uint32_t(size);
      strf.assign(n, 0);
      hr = p.file.ReadAt(at + 8, strf.data(), n);
      if (FAILED(hr)) return hr;
    }
    at += 8 + size + (size & 1);
  }
  if (!haveHeader || p.avi.size() >= size_t(kMaxAviStreams)) return QZ_E_MALFORMED;
  AviStream s;
  s.type = QzLe32(strh);
  const uint32_t handler = QzLe32(strh + 4);
  const uint32_t scale = QzLe32(strh + 20), rate = QzLe32(strh + 24);
  QzParsedStream stream;
  if (s.type == kVids || s.type == kIavs) {
    stream.type = QZSTREAM_VIDEO;
    BITMAPINFOHEADER h{};
    if (strf.size() >= sizeof(h)) std::memcpy(&h, strf.data(), sizeof(h));
    const bool dv = s.type == kIavs || IsDVFourCC(h.biCompression) || IsDVFourCC(handler);
    if (dv) {
      QzDV_DescribeVideo(false, &stream.video);  // the system comes from the first frame
    } else if (strf.size() >= sizeof(h) && h.biCompression == BI_RGB && (h.biBitCount == 24 || h.biBitCount == 32)) {
      stream.video.native = h;
      stream.video.topDown = h.biHeight < 0;
    } else {
      p.skipped = QZ_E_NOCODEC;
      p.avi.push_back(s);
      return S_OK;
    }
    if (scale == 0 || rate == 0) return QZ_E_MALFORMED;
    stream.video.frameRate = double(rate) / double(scale);
  } else if (s.type == kAuds) {
    stream.type = QZSTREAM_AUDIO;
    if (strf.size() < 16) return QZ_E_MALFORMED;
    WAVEFORMATEXTENSIBLE format{};
    std::memcpy(&format, strf.data(), strf.size() < sizeof(format) ? strf.size() : sizeof(format));
    if (strf.size() < sizeof(WAVEFORMATEX)) format.Format.cbSize = 0;
    if (format.Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE && strf.size() < sizeof(WAVEFORMATEXTENSIBLE))
      return QZ_E_MALFORMED;
    if (FAILED(stream.audio.wave.InitAsWfx(&format.Format, uint32_t(strf.size())))) return QZ_E_MALFORMED;
    if (stream.audio.wave.sampleType == QZSAMPLE_NONE) {
      p.skipped = QZ_E_NOCODEC;
      p.avi.push_back(s);
      return S_OK;
    }
  } else {
    p.avi.push_back(s);  // text and other streams are not read
    return S_OK;
  }
  s.target = static_cast<int>(p.media->streams.size());
  p.avi.push_back(s);
  p.media->streams.push_back(std::move(stream));
  return S_OK;
}

HRESULT ReadHdrl(Parse& p, int64_t at, int64_t end) {
  while (at + 8 <= end) {
    uint8_t ch[12];
    HRESULT hr = p.file.ReadAt(at, ch, 8);
    if (FAILED(hr)) return hr;
    const int64_t size = QzLe32(ch + 4);
    if (size > end - at - 8) return QZ_E_MALFORMED;
    if (QzLe32(ch) == kList && size >= 4) {
      hr = p.file.ReadAt(at + 8, ch + 8, 4);
      if (FAILED(hr)) return hr;
      if (QzLe32(ch + 8) == kStrl) {
        hr = ReadStrl(p, at + 12, at + 8 + size);
        if (FAILED(hr)) return hr;
      }
    }
    at += 8 + size + (size & 1);
  }
  return S_OK;
}

// Stream number of a data chunk id ("00dc", "01wb"); -1 for other chunks.
int ChunkStream(uint32_t id) {
  const int a = int(id & 0xFF) - '0', b = int((id >> 8) & 0xFF) - '0';
  if (a < 0 || a > 9 || b < 0 || b > 9) return -1;
  return a * 10 + b;
}

// Walks a 'movi' list; stops quietly at a chunk the file cuts off.
HRESULT ReadMovi(Parse& p, int64_t at, int64_t end, int64_t* chunks) {
  if (end > p.file.Size()) end = p.file.Size();
  while (at + 8 <= end) {
    if (++*chunks > kMaxChunks) return QZ_E_MALFORMED;
    uint8_t ch[12];
    HRESULT hr = p.file.ReadAt(at, ch, 8);
    if (FAILED(hr)) return hr;
    const uint32_t id = QzLe32(ch);
    const int64_t size = QzLe32(ch + 4);
    if (size > end - at - 8) return S_OK;
    if (id == kList && size >= 4) {
      hr = p.file.ReadAt(at + 8, ch + 8, 4);
      if (FAILED(hr)) return hr;
      if (QzLe32(ch + 8) == kRec) {
        at += 12;  // the chunks of a 'rec ' list follow as if at this level
        continue;
      }
    }
    const int n = ChunkStream(id);
    if (n >= 0 && n < int(p.avi.size()) && p.avi[n].target >= 0) {
      QzParsedStream& s = p.media->streams[p.avi[n].target];
      if (s.type == QZSTREAM_VIDEO) {
        if (s.video.frames.size() >= size_t(kQzMaxFrames)) return QZ_E_MALFORMED;
        s.video.frames.push_back({at + 8, static_cast<uint32_t>(size)});
      } else {
        hr = QzParsed_AddSegment(&s.audio, at + 8, size);
        if (FAILED(hr)) return hr;
      }
    }
    at += 8 + size + (size & 1);
  }
  return S_OK;
}

// The DV system of the stream's first stored frame; the frames must all be whole.
HRESULT FinishDV(const QzFileAccess& file, QzParsedVideo* video) {
  const QzVideoFrameRef* first = nullptr;
  for (const QzVideoFrameRef& f : video->frames)
    if (f.size) {
      first = &f;
      break;
    }
  if (!first || first->size < kQzDVProbeBytes) return QZ_E_MALFORMED;
  uint8_t head[kQzDVProbeBytes];
  HRESULT hr = file.ReadAt(first->offset, head, sizeof(head));
  if (FAILED(hr)) return hr;
  bool is625 = false;
  if (!QzDV_LooksLikeFrame(head, sizeof(head), &is625)) return QZ_E_MALFORMED;
  const double rate = video->frameRate;
  QzDV_DescribeVideo(is625, video);
  video->fieldWord = QzDV_FieldWord(head, sizeof(head));
  if (rate > 0) video->frameRate = rate;
  const uint32_t bytes = is625 ? kQzDVFrameBytes625 : kQzDVFrameBytes525;
  for (QzVideoFrameRef& f : video->frames)
    if (f.size && f.size != bytes) return QZ_E_MALFORMED;
  return S_OK;
}

HRESULT ParseAvi(const QzFileAccess& file, QzParsedMedia* media) {
  uint8_t head[12];
  HRESULT hr = file.ReadAt(0, head, sizeof(head));
  if (FAILED(hr)) return hr;
  if (QzLe32(head) != kRiff || QzLe32(head + 8) != kAvi) return QZ_E_NOREADER;
  Parse p{file, media, {}, S_OK};
  bool haveHeader = false, haveMovi = false;
  int64_t chunks = 0;
  int64_t riff = 0;
  while (riff + 12 <= file.Size()) {
    hr = file.ReadAt(riff, head, sizeof(head));
    if (FAILED(hr)) return hr;
    if (QzLe32(head) != kRiff) break;
    const uint32_t form = QzLe32(head + 8);
    if (riff > 0 && form != kAvix) break;
    int64_t end = riff + 8 + QzLe32(head + 4);
    if (end > file.Size()) end = file.Size();
    for (int64_t at = riff + 12; at + 8 <= end;) {
      uint8_t ch[12];
      hr = file.ReadAt(at, ch, 8);
      if (FAILED(hr)) return hr;
      const int64_t size = QzLe32(ch + 4);
      const int64_t bodyEnd = at + 8 + size;
      if (QzLe32(ch) == kList && size >= 4) {
        hr = file.ReadAt(at + 8, ch + 8, 4);
        if (FAILED(hr)) return hr;
        const uint32_t type = QzLe32(ch + 8);
        if (type == kHdrl && !haveHeader) {
          if (bodyEnd > end) return QZ_E_MALFORMED;
          hr = ReadHdrl(p, at + 12, bodyEnd);
          if (FAILED(hr)) return hr;
          haveHeader = true;
        } else if (type == kMovi && haveHeader) {
          hr = ReadMovi(p, at + 12, bodyEnd, &chunks);
          if (FAILED(hr)) return hr;
          haveMovi = true;
        } else if (type == kInfo && bodyEnd <= end) {
          QzRiff_ReadInfoList(file, at + 12, size - 4, media);
        }
      } else if (bodyEnd <= end) {
        QzParsed_TakeMetaChunk(file, QzLe32(ch), at + 8, size, media);
      }
      if (bodyEnd > end) break;
      at = bodyEnd + (size & 1);
    }
    riff = end + ((end - riff) & 1);
  }
  if (!haveHeader || !haveMovi) return QZ_E_MALFORMED;
  // Streams without any data are left out; the rest must hold together.
  std::vector<QzParsedStream> kept;
  for (QzParsedStream& s : media->streams) {
    if (s.type == QZSTREAM_VIDEO) {
      if (s.video.frames.empty()) continue;
      if (s.video.coding == QzVideoCoding::kDV) {
        hr = FinishDV(file, &s.video);
        if (FAILED(hr)) return hr;
      }
      hr = QzParsed_FinishVideo(file, &s.video);
      if (FAILED(hr)) return hr;
      if (s.video.coding == QzVideoCoding::kRgb) {
        const BITMAPINFOHEADER& h = s.video.native;
        const uint32_t need = QzFrameStride(h.biBitCount, h.biWidth) * uint32_t(h.biHeight < 0 ? -h.biHeight : h.biHeight);
        for (const QzVideoFrameRef& f : s.video.frames)
          if (f.size && f.size < need) return QZ_E_MALFORMED;
      }
    } else {
      if (s.audio.totalBytes == 0) continue;
      hr = QzParsed_FinishAudio(&s.audio);
      if (FAILED(hr)) return hr;
      if (s.audio.totalBytes == 0) continue;
    }
    kept.push_back(std::move(s));
  }
  media->streams.swap(kept);
  if (media->streams.empty()) return FAILED(p.skipped) ? p.skipped : QZ_E_MALFORMED;
  // Interleaved DV (type 1) has no audio stream of its own: its sound is in
  // the frames. So is the sound of DV video in a file that keeps no audio
  // stream beside it.
  bool haveAudio = false, interleaved = false;
  for (const QzParsedStream& s : media->streams) haveAudio |= s.type == QZSTREAM_AUDIO;
  for (const AviStream& s : p.avi) interleaved |= s.type == kIavs && s.target >= 0;
  for (size_t i = 0; (interleaved || !haveAudio) && i < media->streams.size(); ++i) {
    if (media->streams[i].type != QZSTREAM_VIDEO || media->streams[i].video.coding != QzVideoCoding::kDV) continue;
    const QzParsedVideo video = media->streams[i].video;  // the list grows below
    hr = QzDV_AddAudioStreams(file, video, media);
    if (FAILED(hr)) return hr;
    break;
  }
  media->formatName = L"Video for Windows (AVI)";
  return S_OK;
}

// Whether a video stream the header's first bytes describe has a coding we do
// not decode (the reader would leave that stream out).
bool HeadNamesForeignVideo(const BYTE* head, uint32_t bytes) {
  constexpr uint32_t kStrhType = 8, kStrhHandler = 12, kStrfBitCount = 8 + 14, kStrfCompression = 8 + 16;
  for (uint32_t at = 12; at + kStrhHandler + 4 <= bytes; ++at) {
    if (QzLe32(head + at) != kStrh || QzLe32(head + at + kStrhType) != kVids) continue;
    const uint32_t handler = QzLe32(head + at + kStrhHandler);
    for (uint32_t f = at + 8; f + kStrfCompression + 4 <= bytes; ++f) {
      if (QzLe32(head + f) != kStrf) continue;
      const uint32_t compression = QzLe32(head + f + kStrfCompression);
      const uint16_t bits = QzLe16(head + f + kStrfBitCount);
      const bool ours = IsDVFourCC(handler) || IsDVFourCC(compression) ||
                        (compression == BI_RGB && (bits == 24 || bits == 32));
      if (!ours) return true;
      break;
    }
  }
  return false;
}

int32_t ProbeAvi(const BYTE* head, uint32_t bytes, int64_t /*fileSize*/) {
  if (bytes < 12 || QzLe32(head) != kRiff || QzLe32(head + 8) != kAvi) return QZPROBE_NO;
  // Video we cannot decode goes to a plug-in that can; ours stays behind it.
  return HeadNamesForeignVideo(head, bytes) ? QZPROBE_FALLBACK : QZPROBE_CERTAIN;
}

HRESULT CreateAviReader(IQzReadFile** reader) { return QzMediaFile::Create(ParseAvi, reader); }

}  // namespace

const QzFileFormat kQzAviFormat = {&CLSID_QzAviFileClass, L"Video for Windows (AVI)", L".avi", ProbeAvi,
                                   CreateAviReader, nullptr};
