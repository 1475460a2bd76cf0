// AIFF and AIFC: big-endian PCM ('NONE', 'twos'), little-endian PCM ('sowt'),
// big-endian float ('fl32', 'fl64') and unsigned 8-bit ('raw '). Markers and
// regions come from our own marker chunk, which the metadata writer puts at
// the end of the form.
#include <cmath>

#include "kernel/fileio/formats/builtinformats.h"
#include "kernel/fileio/readers/mediafile.h"
#include "kernel/vocabulary/results.h"

namespace {

// AIFF fields are big-endian: FOURCCs compared as they read.
constexpr uint32_t Be4(char a, char b, char c, char d) {
  // The cast to uint8_t comes first so a character of 0x80 or above can't sign-extend over the
  // bytes beside it. 'FORM' packs to 0x464F524D, the value QzBe32 gives for those four bytes.
  return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) | uint8_t(d);
}
constexpr uint32_t kForm = Be4('F', 'O', 'R', 'M');
constexpr uint32_t kAiff = Be4('A', 'I', 'F', 'F');
constexpr uint32_t kAifc = Be4('A', 'I', 'F', 'C');
constexpr uint32_t kComm = Be4('C', 'O', 'M', 'M');
constexpr uint32_t kSsnd = Be4('S', 'S', 'N', 'D');
constexpr uint32_t kName = Be4('N', 'A', 'M', 'E');
constexpr uint32_t kNone = Be4('N', 'O', 'N', 'E');
constexpr uint32_t kTwos = Be4('t', 'w', 'o', 's');
constexpr uint32_t kSowt = Be4('s', 'o', 'w', 't');
constexpr uint32_t kFl32 = Be4('f', 'l', '3', '2');
constexpr uint32_t kFL32 = Be4('F', 'L', '3', '2');
constexpr uint32_t kFl64 = Be4('f', 'l', '6', '4');
constexpr uint32_t kFL64 = Be4('F', 'L', '6', '4');
constexpr uint32_t kRaw = Be4('r', 'a', 'w', ' ');
// Bounds the walk in ParseAiff, since a large file of empty chunks would otherwise cost one read
// for every eight bytes.
constexpr int kMaxChunks = 100000;
constexpr uint32_t kAiffFormatMaxRate = 1536000;

struct Common {
  int channels = 0;
  uint32_t frames = 0;
  int bits = 0;
  double rate = 0;
  // Plain AIFF has no compression field in COMM, so this default stands and the samples are taken
  // as big-endian PCM.
  uint32_t compression = kNone;
};

// Turns the COMM fields into a wave format and a sample coding. Values out of range are malformed,
// while a compression or width with no matching sample type answers QZ_E_NOCODEC.
HRESULT Describe(const Common& c, QzParsedAudio* audio) {
  if (c.channels <= 0 || c.channels > 64 || c.bits <= 0 || c.bits > 64) return QZ_E_MALFORMED;
  // Written as a negated range so that a NaN rate fails too, before lround sees it.
  if (!(c.rate >= 1.0 && c.rate <= kAiffFormatMaxRate)) return QZ_E_MALFORMED;
  const uint32_t rate = static_cast<uint32_t>(std::lround(c.rate));
  bool isFloat = false;
  QzSampleCoding coding = QzSampleCoding::kBigEndian;
  // Integer samples occupy whole bytes: 12 bits give (12 + 7) / 8 * 8 = 16, and 20 give 24. The
  // float cases below replace this with their fixed width.
  int container = (c.bits + 7) / 8 * 8;
  switch (c.compression) {
    case kNone:
    case kTwos: break;
    case kSowt: coding = QzSampleCoding::kAsStored; break;
    case kRaw: coding = QzSampleCoding::kAsStored; if (c.bits != 8) return QZ_E_NOCODEC; break;
    case kFl32:
    case kFL32: isFloat = true; container = 32; break;
    case kFl64:
    case kFL64: isFloat = true; container = 64; break;
    default: return QZ_E_NOCODEC;
  }
  // One-byte PCM is signed in AIFF whichever byte order the compression names; only 'raw ' holds
  // unsigned bytes.
  if (!isFloat && container == 8 && c.compression != kRaw) coding = QzSampleCoding::kSigned8;
  const QzSampleType type = QzSampleType_FromBits(isFloat, container);
  if (type == QZSAMPLE_NONE) return QZ_E_NOCODEC;
  audio->wave.Init(type, rate, static_cast<uint16_t>(c.channels));
  // Keeps the true depth beside the rounded container, such as 12 valid bits in 16.
  if (!isFloat) audio->wave.validBits = static_cast<uint16_t>(c.bits);
  audio->coding = container == 8 && coding == QzSampleCoding::kBigEndian ? QzSampleCoding::kAsStored : coding;
  return S_OK;
}

// Walks the chunks once, collecting COMM and SSND in whichever order they come, and builds the
// stream only afterwards. If either is repeated, the last one wins.
HRESULT ParseAiff(const QzFileAccess& file, QzParsedMedia* media) {
  uint8_t head[12];
  HRESULT hr = file.ReadAt(0, head, sizeof(head));
  if (FAILED(hr)) return hr;
  const uint32_t form = QzBe32(head + 8);
  if (QzBe32(head) != kForm || (form != kAiff && form != kAifc)) return QZ_E_NOREADER;
  Common common;
  bool haveCommon = false;
  int64_t dataOffset = -1, dataBytes = 0;
  int64_t at = 12;
  for (int chunks = 0; at + 8 <= file.Size() && chunks < kMaxChunks; ++chunks) {
    uint8_t ch[8];
    hr = file.ReadAt(at, ch, sizeof(ch));
    if (FAILED(hr)) return hr;
    const uint32_t id = QzBe32(ch);
    // Held in 64 bits, so a size near 4 GB neither turns negative nor overflows the offsets added
    // to it.
    const int64_t size = QzBe32(ch + 4);
    const int64_t body = at + 8;
    const int64_t left = file.Size() - body;
    if (id == kComm) {
      uint8_t comm[22] = {};
      if (size < 18 || size > left) return QZ_E_MALFORMED;
      // The first 18 bytes are channels (2), frames (4), bits (2) and the 80-bit rate (10). AIFC
      // adds the four-byte compression type, making 22.
      hr = file.ReadAt(body, comm, size >= 22 ? 22 : 18);
      if (FAILED(hr)) return hr;
      common.channels = QzBe16(comm);
      common.frames = QzBe32(comm + 2);
      common.bits = QzBe16(comm + 6);
      common.rate = QzBeExtended80(comm + 8);
      if (form == kAifc) {
        if (size < 22) return QZ_E_MALFORMED;
        common.compression = QzBe32(comm + 18);
      }
      haveCommon = true;
    } else if (id == kSsnd) {
      uint8_t ss[8];
      if (size < 8 || FAILED(file.ReadAt(body, ss, sizeof(ss)))) return QZ_E_MALFORMED;
      const int64_t skip = QzBe32(ss);
      // A chunk cut short by the end of the file keeps the sound that is there. The 8 bytes taken
      // off are SSND's own offset and block size fields.
      const int64_t stored = (size > left ? left : size) - 8;
      if (skip > stored) return QZ_E_MALFORMED;
      dataOffset = body + 8 + skip;
      dataBytes = stored - skip;
    } else if (QzParsed_TakeMetaChunk(file, QzLe32(ch), body, size > left ? left : size, media)) {
      // our own chunk (its id as its bytes read little-endian)
    } else if (id == kName && size > 0 && size <= left && size < 4096) {
      std::string name(static_cast<size_t>(size), '\0');
      // A name that can't be read is passed over, as the sound doesn't depend on it.
      if (SUCCEEDED(file.ReadAt(body, name.data(), static_cast<uint32_t>(size)))) {
        while (!name.empty() && name.back() == 0) name.pop_back();
        media->summary.emplace_back(QzFourCC('I', 'N', 'A', 'M'), std::wstring(name.begin(), name.end()));
      }
    }
    if (size > left) break;
    // Chunks start on even offsets, so a body of 5 bytes advances by 6.
    at = body + size + (size & 1);
  }
  if (!haveCommon || dataOffset < 0) return QZ_E_MALFORMED;
  QzParsedStream stream;
  stream.type = QZSTREAM_AUDIO;
  hr = Describe(common, &stream.audio);
  if (FAILED(hr)) return hr;
  // Needs the blockAlign that Describe has just set. With 1,000 frames of 16-bit stereo this is
  // 4,000 bytes, so 4,001 stored bytes are trimmed to 4,000, while a shorter chunk keeps its own
  // length.
  const int64_t declared = int64_t(common.frames) * stream.audio.wave.blockAlign;
  if (declared < dataBytes) dataBytes = declared;  // the sample frames COMM counts, no padding after them
  hr = QzParsed_AddSegment(&stream.audio, dataOffset, dataBytes);
  if (SUCCEEDED(hr)) hr = QzParsed_FinishAudio(&stream.audio);
  if (FAILED(hr)) return hr;
  media->formatName = form == kAifc ? L"AIFF-C (Apple)" : L"AIFF (Apple)";
  media->streams.push_back(std::move(stream));
  return S_OK;
}

// Makes the same test as the start of ParseAiff, from the 12 bytes of the form header alone.
int32_t ProbeAiff(const BYTE* head, uint32_t bytes, int64_t /*fileSize*/) {
  if (bytes < 12 || QzBe32(head) != kForm) return QZPROBE_NO;
  const uint32_t form = QzBe32(head + 8);
  return form == kAiff || form == kAifc ? QZPROBE_CERTAIN : QZPROBE_NO;
}

HRESULT CreateAiffReader(IQzReadFile** reader) { return QzMediaFile::Create(ParseAiff, reader); }

}  // namespace

const QzFileFormat kQzAiffFormat = {&CLSID_QzAiffFileClass, L"AIFF (Apple)", L".aif;.aiff;.aifc", ProbeAiff,
                                    CreateAiffReader, nullptr};
