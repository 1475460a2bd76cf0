// The metadata writers of our own formats (see kernel/fileio/qzmetawriter.h):
// the file is read chunk by chunk, copied beside itself with its marker
// chunks replaced, and the copy takes the file's place. WAV keeps the
// markers in its cue and label lists; AVI and AIFF in our own marker chunk
// (which other readers pass over).
#include "kernel/fileio/qzmetawriter.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "kernel/base/qzrefcounted.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/qzmarkerstream.h"
#include "kernel/fileio/qzrenderinterfaces.h"
#include "kernel/fileio/writers/wavemarkerchunks.h"
#include "kernel/fileio/writers/writerbase.h"
#include "kernel/vocabulary/results.h"

const IID IID_IQzWriteMeta = {0x6b1d2e40, 0x5c7a, 0x4e9b, {0x8f, 0x21, 0x3a, 0x4d, 0x5c, 0x6e, 0x7f, 0x80}};

namespace {

constexpr uint32_t FourCC(char a, char b, char c, char d) { return QzRenderFourCC(a, b, c, d); }
constexpr uint32_t kRiff = FourCC('R', 'I', 'F', 'F');
// The 64-bit forms of WAV: 32-bit size fields that are too small hold 0xFFFFFFFF, and the ds64
// chunk has the real sizes.
constexpr uint32_t kRf64 = FourCC('R', 'F', '6', '4');
constexpr uint32_t kBw64 = FourCC('B', 'W', '6', '4');
constexpr uint32_t kWave = FourCC('W', 'A', 'V', 'E');
constexpr uint32_t kAvi = FourCC('A', 'V', 'I', ' ');
constexpr uint32_t kAvix = FourCC('A', 'V', 'I', 'X');
constexpr uint32_t kFmt = FourCC('f', 'm', 't', ' ');
constexpr uint32_t kData = FourCC('d', 'a', 't', 'a');
constexpr uint32_t kDs64 = FourCC('d', 's', '6', '4');
constexpr uint32_t kList = FourCC('L', 'I', 'S', 'T');
constexpr uint32_t kAdtl = FourCC('a', 'd', 't', 'l');
constexpr uint32_t kCue = FourCC('c', 'u', 'e', ' ');
constexpr uint32_t kSampler = FourCC('s', 'm', 'p', 'l');
constexpr uint32_t kJunk = FourCC('J', 'U', 'N', 'K');
// AIFF's big-endian form header, as its bytes read little-endian.
constexpr uint32_t kForm = FourCC('F', 'O', 'R', 'M');
constexpr uint32_t kAiff = FourCC('A', 'I', 'F', 'F');
constexpr uint32_t kAifc = FourCC('A', 'I', 'F', 'C');
constexpr uint32_t kAiffChunkHeaderBytes = 8;
constexpr uint32_t kSizeInDs64 = 0xFFFFFFFFu;
// The largest form body that the 32-bit size field can state.
constexpr int64_t kMaxRiffBody = 0xFFFFFFFFll;
// The fixed part of a sampler chunk, with the loop count at offset 28; the loop records of 24
// bytes follow it.
constexpr uint32_t kSamplerHeaderBytes = 36;
constexpr uint32_t kSamplerLoopBytes = 24;
// A larger sampler chunk is not loaded for editing but copied as it stands.
constexpr int64_t kMaxSamplerBytes = 1 << 20;
// Bounds the walk over a file made up of countless tiny chunks.
constexpr int kMaxChunks = 100000;
constexpr DWORD kCopyBlockBytes = 1 << 20;
// Added to the full path, so the copy is in the same folder and can take the file's place by a
// rename.
constexpr wchar_t kMetadataWriterTemporarySuffix[] = L".qzsave";

// A zero error code would convert to S_OK, so it becomes E_FAIL and a failed call still reports
// failure.
HRESULT MetadataWriterLastError() {
  const DWORD e = GetLastError();
  return e ? HRESULT_FROM_WIN32(e) : E_FAIL;
}

// Copies the bytes, so the address need not be aligned; the result is right because the processor
// is little-endian.
uint32_t Le32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void PutBe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}
uint64_t Le64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// The file being rewritten, read at offsets.
class Source {
 public:
  ~Source() { Close(); }
  HRESULT Open(const wchar_t* path) {
    // Others may read the file but not write it while it is open, so the offsets and the size
    // taken below stay valid. If reading the size fails, the destructor closes the handle.
    file_ = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                        nullptr);
    if (file_ == INVALID_HANDLE_VALUE) return MetadataWriterLastError();
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file_, &size)) return MetadataWriterLastError();
    size_ = size.QuadPart;
    return S_OK;
  }
  void Close() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }
  int64_t Size() const { return size_; }
  HRESULT ReadAt(int64_t offset, void* buffer, DWORD bytes) const {
    if (offset < 0 || offset + bytes > size_) return QZ_E_SHORTREAD;
    // The offset goes with the call, split into two 32-bit halves, so reads do not depend on where
    // an earlier one left the file position.
    OVERLAPPED at{};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(uint64_t(offset) >> 32);
    DWORD read = 0;
    if (!ReadFile(file_, buffer, bytes, &read, &at)) return MetadataWriterLastError();
    return read == bytes ? S_OK : QZ_E_SHORTREAD;
  }
  // Copies [offset, offset + bytes) to the output.
  HRESULT CopyTo(QzOutFile& out, int64_t offset, int64_t bytes) const {
    std::vector<uint8_t> block;
    try {
      // Allocates no more than a short range needs; an empty range gets an empty buffer and
      // succeeds without a read.
      block.resize(size_t(std::min<int64_t>(bytes, kCopyBlockBytes)));
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    while (bytes > 0) {
      const DWORD n = DWORD(std::min<int64_t>(bytes, kCopyBlockBytes));
      HRESULT hr = ReadAt(offset, block.data(), n);
      if (SUCCEEDED(hr)) hr = out.Write(block.data(), n);
      if (FAILED(hr)) return hr;
      offset += n;
      bytes -= n;
    }
    return S_OK;
  }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  int64_t size_ = 0;
};

// One chunk as found in the source file. Its size and storedSize differ just for a data chunk
// whose length comes from ds64; a copy must write the stored one.
struct Chunk {
  uint32_t id = 0;
  uint32_t storedSize = 0;  // the 32-bit size field as it stands
  uint32_t listType = 0;    // LIST chunks: their type
  int64_t at = 0;           // offset of the chunk's header
  int64_t size = 0;         // body bytes (an RF64 data chunk: from ds64)
  int64_t Body() const { return at + 8; }
  // Chunks start at even offsets. A chunk at 100 with 5 body bytes has its body at 108 and ends at
  // 114, pad byte included.
  int64_t End() const { return Body() + size + (size & 1); }
};

// The top-level chunks of a RIFF form from `at` up to `end`. A chunk that runs
// past the end is a damaged or cut-off file, which we do not rewrite.
HRESULT WalkChunks(const Source& file, int64_t at, int64_t end, bool wide, std::vector<Chunk>* chunks) {
  // -1 until a ds64 chunk has been read, so ds64 has to come before the data chunk that relies on
  // it.
  int64_t dataSize64 = -1;
  // Fewer than 8 bytes left cannot hold a chunk header and end the walk without an error.
  for (int n = 0; at + 8 <= end; ++n) {
    if (n == kMaxChunks) return QZ_E_MALFORMED;
    uint8_t head[12];
    HRESULT hr = file.ReadAt(at, head, 8);
    if (FAILED(hr)) return hr;
    Chunk c;
    c.id = Le32(head);
    c.storedSize = Le32(head + 4);
    c.at = at;
    c.size = c.storedSize;
    if (c.id == kData && wide && c.storedSize == kSizeInDs64) {
      if (dataSize64 < 0) return QZ_E_MALFORMED;
      c.size = dataSize64;
    }
    // The pad byte is not counted, so a last chunk of odd length that lacks it is accepted.
    if (c.Body() + c.size > end) return QZ_E_MALFORMED;
    if (c.id == kDs64 && wide) {
      uint8_t ds[24];
      if (c.size < 24 || FAILED(file.ReadAt(c.Body(), ds, sizeof(ds)))) return QZ_E_MALFORMED;
      // The ds64 body starts with the 64-bit RIFF size; the data size follows at offset 8.
      dataSize64 = int64_t(Le64(ds + 8));
      if (dataSize64 < 0) return QZ_E_MALFORMED;
    }
    if (c.id == kList && c.size >= 4 && SUCCEEDED(file.ReadAt(c.Body(), head + 8, 4))) c.listType = Le32(head + 8);
    chunks->push_back(c);
    // The limit matters for a last chunk without its pad byte, whose End lies one past the form.
    at = std::min(c.End(), end);
  }
  return S_OK;
}

// Writes the size field as it was stored, so a data chunk sized by ds64 keeps its 0xFFFFFFFF. A
// missing pad byte is supplied.
HRESULT WriteChunkCopy(const Source& file, QzOutFile& out, const Chunk& c) {
  out.Write32(c.id);
  out.Write32(c.storedSize);
  HRESULT hr = file.CopyTo(out, c.Body(), c.size);
  if (SUCCEEDED(hr) && (c.size & 1)) hr = out.Pad(1);
  return SUCCEEDED(hr) ? out.Result() : hr;
}

// A sampler loop: its cue point id and its first and last sample frame.
struct Loop {
  uint32_t id;
  int64_t start, last;
  // Points into the loaded sampler chunk, which must stay unchanged while the loops are in use.
  const uint8_t* record;
};

// WAV: the cue point list and the associated-data list are replaced, our own
// marker chunk dropped (its markers are in the cue list now) and the sampler
// chunk keeps the loops that still match a region, under that region's cue id.
HRESULT RewriteWave(const Source& file, const std::vector<QzWriterMarker>& markers, QzOutFile& out) {
  uint8_t head[12];
  HRESULT hr = file.ReadAt(0, head, sizeof(head));
  if (FAILED(hr)) return hr;
  const uint32_t magic = Le32(head);
  const bool wide = magic == kRf64 || magic == kBw64;
  std::vector<Chunk> chunks;
  hr = WalkChunks(file, 12, file.Size(), wide, &chunks);
  if (FAILED(hr)) return hr;
  uint32_t rate = 0, blockAlign = 0;
  int64_t frames = -1;
  std::vector<uint8_t> sampler;
  // Gathers what the markers need before anything is written. The data chunk is measured in frames
  // of blockAlign bytes, so it counts once a fmt chunk has come before it; the first such data
  // chunk wins.
  for (const Chunk& c : chunks) {
    if (c.id == kFmt && c.size >= 16) {
      uint8_t f[16];
      hr = file.ReadAt(c.Body(), f, sizeof(f));
      if (FAILED(hr)) return hr;
      rate = Le32(f + 4);
      blockAlign = f[12] | uint32_t(f[13]) << 8;
    } else if (c.id == kData && frames < 0 && blockAlign) {
      frames = c.size / blockAlign;
    } else if (c.id == kSampler && sampler.empty() && c.size >= kSamplerHeaderBytes && c.size <= kMaxSamplerBytes) {
      sampler.resize(size_t(c.size));
      hr = file.ReadAt(c.Body(), sampler.data(), DWORD(c.size));
      if (FAILED(hr)) return hr;
    }
  }
  if (!rate || !blockAlign || frames < 0) return QZ_E_MALFORMED;

  // Loops that match a region keep their id; the other markers take free ids.
  std::vector<Loop> loops;
  if (!sampler.empty()) {
    // The stored loop count is not relied on alone: it is cut to the number of whole records the
    // chunk has room for.
    const uint64_t count = std::min<uint64_t>(Le32(sampler.data() + 28),
                                              (sampler.size() - kSamplerHeaderBytes) / kSamplerLoopBytes);
    for (uint64_t i = 0; i < count; ++i) {
      const uint8_t* l = sampler.data() + kSamplerHeaderBytes + i * kSamplerLoopBytes;
      loops.push_back({Le32(l), Le32(l + 8), Le32(l + 12), l});
    }
  }
  // Parallel to `markers`; zero means that no id has been given yet.
  std::vector<uint32_t> ids(markers.size(), 0);
  // Holds pointers into `loops`, which is complete by now and must not grow any more.
  std::vector<const Loop*> kept;
  for (const Loop& loop : loops) {
    for (size_t i = 0; i < markers.size(); ++i) {
      if (ids[i] || !markers[i].region) continue;
      const int64_t s = QzWave_TimeToFrames(markers[i].position, rate);
      const int64_t e = QzWave_TimeToFrames(markers[i].position + markers[i].length, rate);
      // A loop's last frame is inclusive while a region's end is not: a loop over 100 to 199
      // matches a region from 100 to 200. An id already kept is not used twice, because cue ids
      // must be unique.
      if (s == loop.start && e == loop.last + 1 &&
          std::none_of(kept.begin(), kept.end(), [&](const Loop* k) { return k->id == loop.id; })) {
        ids[i] = loop.id;
        kept.push_back(&loop);
        break;
      }
    }
  }
  uint32_t next = 1;
  for (uint32_t& id : ids) {
    if (id) continue;
    // Skips ids in use. With kept ids 1 and 3, the other markers get 2, 4, 5 and so on.
    while (std::find(ids.begin(), ids.end(), next) != ids.end() ||
           std::any_of(kept.begin(), kept.end(), [&](const Loop* k) { return k->id == next; }))
      ++next;
    id = next++;
  }

  out.Write32(magic);
  // A plain RIFF size is not known yet and is patched in at the end; the 64-bit forms keep the
  // marker value and have their ds64 patched instead.
  out.Write32(wide ? kSizeInDs64 : 0);
  out.Write32(kWave);
  int64_t ds64RiffSizeAt = -1;
  for (const Chunk& c : chunks) {
    // Lists of other types, such as INFO, are copied like any other chunk.
    if (c.id == kCue || c.id == kQzMarkerChunk || (c.id == kList && c.listType == kAdtl)) continue;
    // The output position of the ds64 body, past its 8-byte header. It is taken from the output
    // because dropped chunks can move what follows.
    if (c.id == kDs64 && wide) ds64RiffSizeAt = out.Tell() + 8;
    if (c.id == kSampler && !sampler.empty() && sampler.size() == size_t(c.size)) {
      // The header, the loops kept, then the sampler-specific bytes after the old loops.
      const size_t rest = kSamplerHeaderBytes + loops.size() * kSamplerLoopBytes;
      std::vector<uint8_t> body(sampler.begin(), sampler.begin() + kSamplerHeaderBytes);
      const uint32_t keptCount = uint32_t(kept.size());
      // Puts the new loop count into the copied header, so that it agrees with the records
      // appended next.
      std::memcpy(body.data() + 28, &keptCount, 4);
      for (const Loop* loop : kept) body.insert(body.end(), loop->record, loop->record + kSamplerLoopBytes);
      body.insert(body.end(), sampler.begin() + rest, sampler.end());
      out.Write32(kSampler);
      out.Write32(uint32_t(body.size()));
      out.Write(body.data(), body.size());
      if (body.size() & 1) out.Pad(1);
      continue;
    }
    hr = WriteChunkCopy(file, out, c);
    if (FAILED(hr)) return hr;
  }
  // The marker chunks go after the copied ones, using the same ids as the sampler loops, which is
  // what ties a loop to its region.
  const std::vector<uint8_t> markerChunks = QzWave_PackMarkerChunks(markers, ids, rate, frames);
  if (!markerChunks.empty()) out.Write(markerChunks.data(), markerChunks.size());
  // The RIFF size leaves out the magic and the size field itself.
  const int64_t riffBody = out.Tell() - 8;
  if (wide) {
    // Without a ds64 chunk a 64-bit form has nowhere to state its size.
    if (ds64RiffSizeAt < 0) return QZ_E_MALFORMED;
    out.Patch64(ds64RiffSizeAt, uint64_t(riffBody));
  } else {
    // The plain form is not converted to a 64-bit one when it outgrows the size field; the write
    // fails instead.
    if (riffBody > kMaxRiffBody) return QZ_E_WRITEFAILED;
    out.Patch32(4, uint32_t(riffBody));
  }
  return out.Result();
}

// AVI: our marker chunk goes at the end of the file's last RIFF form, so that
// no byte the indexes point at moves; earlier marker chunks become JUNK (a
// marker chunk that ends the last form is dropped).
HRESULT RewriteAvi(const Source& file, const std::vector<QzWriterMarker>& markers, QzOutFile& out) {
  struct Form {
    int64_t at, end;
  };
  std::vector<Form> forms;
  std::vector<Chunk> old;
  // Large AVI files are a chain of forms: the first must be 'AVI ' and the later ones 'AVIX'.
  // Whatever follows the chain ends the loop and is copied through as it is.
  for (int64_t at = 0; at + 12 <= file.Size();) {
    uint8_t head[12];
    HRESULT hr = file.ReadAt(at, head, sizeof(head));
    if (FAILED(hr)) return hr;
    if (Le32(head) != kRiff || Le32(head + 8) != (forms.empty() ? kAvi : kAvix)) break;
    const int64_t end = at + 8 + Le32(head + 4);
    if (end > file.Size()) return QZ_E_MALFORMED;
    std::vector<Chunk> chunks;
    hr = WalkChunks(file, at + 12, end, false, &chunks);
    if (FAILED(hr)) return hr;
    for (const Chunk& c : chunks)
      if (c.id == kQzMarkerChunk) old.push_back(c);
    forms.push_back({at, end});
    // A form of odd length is followed by a pad byte before the next one.
    at = end + (end & 1);
  }
  if (forms.empty()) return QZ_E_MALFORMED;
  const Form& last = forms.back();
  int64_t cut = last.end;  // where the new chunk goes; what follows is copied after it
  // If the last form ends at 5000 and an old marker chunk fills it from 4800, the cut is at 4800
  // and those 200 bytes are replaced, so repeated saves do not pile up chunks. The second test
  // keeps the cut inside the last form.
  if (!old.empty() && old.back().End() >= last.end && old.back().at > last.at) cut = old.back().at;
  std::vector<QzStoredMarker> stored;
  for (const QzWriterMarker& m : markers) stored.push_back({m.position, m.length, m.region, m.name});
  std::vector<uint8_t> chunk;
  // A form of odd length lacks its last chunk's pad byte: ours goes after it.
  if (!stored.empty() && ((cut - last.at) & 1)) chunk.push_back(0);
  if (!stored.empty()) {
    const std::vector<uint8_t> body = QzMetaChunk_PackMarkers(stored);
    const uint32_t id = kQzMarkerChunk, bytes = uint32_t(body.size());
    // Copies id and size from memory, which gives the little-endian order RIFF wants.
    chunk.insert(chunk.end(), reinterpret_cast<const uint8_t*>(&id), reinterpret_cast<const uint8_t*>(&id) + 4);
    chunk.insert(chunk.end(), reinterpret_cast<const uint8_t*>(&bytes), reinterpret_cast<const uint8_t*>(&bytes) + 4);
    chunk.insert(chunk.end(), body.begin(), body.end());
    if (body.size() & 1) chunk.push_back(0);
  }
  const int64_t formBody = (cut - last.at - 8) + int64_t(chunk.size());
  if (formBody > kMaxRiffBody) return QZ_E_WRITEFAILED;
  // The output is the source up to the cut, the new chunk, then what followed the last form. Up to
  // the cut, offsets are the same in both files.
  HRESULT hr = file.CopyTo(out, 0, cut);
  if (SUCCEEDED(hr) && !chunk.empty()) hr = out.Write(chunk.data(), chunk.size());
  // The length of the old marker chunk being replaced, or zero when the cut is at the form's end.
  const int64_t skipped = cut < last.end ? last.end - cut : 0;
  if (SUCCEEDED(hr)) hr = file.CopyTo(out, cut + skipped, file.Size() - cut - skipped);
  if (FAILED(hr)) return hr;
  // Changes the id alone and leaves size and body, so nothing moves and readers skip the chunk. A
  // chunk at the cut was not copied and must not be patched.
  for (const Chunk& c : old)
    if (c.at < cut) out.Patch32(c.at, kJunk);
  // Just the last form changes length, so the sizes of earlier forms stay as copied.
  out.Patch32(last.at + 4, uint32_t(formBody));
  return out.Result();
}

// AIFF and AIFF-C: every chunk is copied but our old marker chunks, and the
// new one ends the form (chunk sizes are big-endian; ids are compared as
// their bytes read little-endian).
HRESULT RewriteAiff(const Source& file, const std::vector<QzWriterMarker>& markers, QzOutFile& out) {
  uint8_t head[12];
  HRESULT hr = file.ReadAt(0, head, sizeof(head));
  if (FAILED(hr)) return hr;
  // A form size that claims more than the file holds is cut to the file. The walk stops here, so
  // bytes after the form are not carried over.
  const int64_t end = std::min<int64_t>(file.Size(), 8 + int64_t(Be32(head + 4)));
  // Carries the old form size for now; it is patched once the new length is known. A failure here
  // is caught by the loop condition.
  hr = out.Write(head, sizeof(head));
  bool sawCommon = false;
  for (int64_t at = 12, n = 0; SUCCEEDED(hr) && at + kAiffChunkHeaderBytes <= end; ++n) {
    if (n == kMaxChunks) return QZ_E_MALFORMED;
    uint8_t ch[kAiffChunkHeaderBytes];
    hr = file.ReadAt(at, ch, sizeof(ch));
    if (FAILED(hr)) return hr;
    const uint32_t id = Le32(ch);
    const int64_t size = Be32(ch + 4);
    const int64_t next = at + kAiffChunkHeaderBytes + size + (size & 1);
    // Tested without the pad byte, so a last chunk that lacks it still passes.
    if (at + int64_t(kAiffChunkHeaderBytes) + size > end) return QZ_E_MALFORMED;
    if (id == FourCC('C', 'O', 'M', 'M')) sawCommon = true;
    if (id != kQzMarkerChunk) {
      // Copies header, body and, where the file has it, the pad byte in one go.
      hr = file.CopyTo(out, at, std::min(next, end) - at);
      if (SUCCEEDED(hr) && next > end) hr = out.Pad(1);  // a last chunk without its pad byte gets one
    }
    at = next;
  }
  if (FAILED(hr)) return hr;
  // COMM describes the sound and is required in an AIFF, so a form without it is refused.
  if (!sawCommon) return QZ_E_MALFORMED;
  std::vector<QzStoredMarker> stored;
  for (const QzWriterMarker& m : markers) stored.push_back({m.position, m.length, m.region, m.name});
  if (!stored.empty()) {
    const std::vector<uint8_t> body = QzMetaChunk_PackMarkers(stored);
    uint8_t header[kAiffChunkHeaderBytes];
    const uint32_t id = kQzMarkerChunk;
    // The id is stored in its own byte order while the size after it is big-endian, so the two are
    // written in different ways.
    std::memcpy(header, &id, 4);
    PutBe32(header + 4, uint32_t(body.size()));
    hr = out.Write(header, sizeof(header));
    if (SUCCEEDED(hr)) hr = out.Write(body.data(), body.size());
    if (SUCCEEDED(hr) && (body.size() & 1)) hr = out.Pad(1);
    if (FAILED(hr)) return hr;
  }
  const int64_t formBody = out.Tell() - 8;
  if (formBody > kMaxRiffBody) return QZ_E_WRITEFAILED;
  uint8_t size[4];
  PutBe32(size, uint32_t(formBody));
  // Offset 4 is the form's size field, which stands right after the FORM id.
  out.PatchAt(4, size, sizeof(size));
  return out.Result();
}

enum class Kind { kNone, kWave, kAvi, kAiff };

Kind KindOfClass(REFGUID formatClass) {
  if (IsEqualGUID(formatClass, CLSID_QzWaveFileClass)) return Kind::kWave;
  if (IsEqualGUID(formatClass, CLSID_QzAviFileClass)) return Kind::kAvi;
  if (IsEqualGUID(formatClass, CLSID_QzAiffFileClass)) return Kind::kAiff;
  return Kind::kNone;
}

// Whether the file begins as the writer of the kind needs.
bool HeadFits(Kind kind, const wchar_t* path) {
  Source file;
  uint8_t head[12];
  if (!path || FAILED(file.Open(path)) || FAILED(file.ReadAt(0, head, sizeof(head)))) return false;
  const uint32_t magic = Le32(head), form = Le32(head + 8);
  if (kind == Kind::kWave) return (magic == kRiff || magic == kRf64 || magic == kBw64) && form == kWave;
  if (kind == Kind::kAiff) return magic == kForm && (form == kAiff || form == kAifc);
  return kind == Kind::kAvi && magic == kRiff && form == kAvi;
}

// Saves the markers of a metadata source into one file. SetMetadata must supply the source before
// Write; the object holds one reference to it until another replaces it or Close drops it.
class MetaWriter final : public QzComObject<IQzWriteMeta, IID_IQzWriteMeta> {
 public:
  MetaWriter(Kind kind, const wchar_t* path) : kind_(kind), path_(path) {}
  HRESULT STDMETHODCALLTYPE SetMetadata(IQzReadMeta* meta) override {
    // Takes the new reference before dropping the old one, so passing the object already held
    // cannot destroy it.
    if (meta) meta->AddRef();
    if (meta_) meta_->Release();
    meta_ = meta;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(uint32_t /*sampleRate*/) override {
    if (!meta_) return E_UNEXPECTED;
    const DWORD attributes = GetFileAttributesW(path_.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return MetadataWriterLastError();
    // Refused before a temporary file is made.
    if (attributes & FILE_ATTRIBUTE_READONLY) return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    // Read before the file is opened, so no handle is held while the source supplies its markers.
    const std::vector<QzWriterMarker> markers = QzWriter_ReadMarkers(meta_);
    const std::wstring temporary = path_ + kMetadataWriterTemporarySuffix;
    HRESULT hr;
    {
      // The block closes both files before the move below: Windows does not replace a file that is
      // still open without delete sharing.
      Source file;
      hr = file.Open(path_.c_str());
      QzOutFile out;
      if (SUCCEEDED(hr)) hr = out.Create(temporary);
      if (SUCCEEDED(hr))
        hr = kind_ == Kind::kWave   ? RewriteWave(file, markers, out)
             : kind_ == Kind::kAiff ? RewriteAiff(file, markers, out)
                                    : RewriteAvi(file, markers, out);
      // Closed by hand because its result counts too; an earlier error takes precedence over it.
      const HRESULT closed = out.Close();
      if (SUCCEEDED(hr)) hr = closed;
    }
    // The original stays as it was until this step, so a failure before it costs no data.
    // Write-through makes the call wait until the move has reached the disk.
    if (SUCCEEDED(hr) && !MoveFileExW(temporary.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      hr = MetadataWriterLastError();
    // Removes the partial copy after a failure in rewriting, closing or moving.
    if (FAILED(hr)) DeleteFileW(temporary.c_str());
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Close() override { return SetMetadata(nullptr); }

 private:
  ~MetaWriter() override { Close(); }
  Kind kind_;
  std::wstring path_;
  IQzReadMeta* meta_ = nullptr;
};

// The supplier of a marker list alone: its marker stream, nothing else.
class MarkerMeta final : public QzComObject<IQzReadMeta, IID_IQzReadMeta> {
 public:
  explicit MarkerMeta(IStream* stream) : stream_(stream) {}
  HRESULT STDMETHODCALLTYPE GetMarkerStream(IStream** stream) override {
    if (!stream) return E_POINTER;
    const LARGE_INTEGER start{};
    // A clone shares the data but has its own position, so callers do not disturb each other. It
    // starts where the original stands, which is behind the last record written, hence the rewind.
    HRESULT hr = stream_->Clone(stream);
    if (SUCCEEDED(hr)) hr = (*stream)->Seek(start, STREAM_SEEK_SET, nullptr);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE GetCommandStream(IStream** stream) override { return None(stream); }
  HRESULT STDMETHODCALLTYPE GetKeyframeStream(IStream** stream) override { return None(stream); }
  HRESULT STDMETHODCALLTYPE GetSummaryText(DWORD, wchar_t* buffer, int32_t capacity) override {
    // Leaves an empty string for callers that use the buffer without looking at the result.
    if (buffer && capacity > 0) buffer[0] = 0;
    return QZ_E_NOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE GetSummaryStream(IStream** stream) override { return None(stream); }

 private:
  ~MarkerMeta() override { stream_->Release(); }
  static HRESULT None(IStream** stream) {
    // Clears the pointer, so that a caller does not release a leftover value.
    if (stream) *stream = nullptr;
    return QZ_E_NOTFOUND;
  }
  IStream* stream_;
};

}  // namespace

uint32_t QzMetaWriter_FormatFlags(REFGUID formatClass) {
  return KindOfClass(formatClass) == Kind::kNone ? 0 : QZMETAFLAG_WRITES_MARKERS;
}

bool QzMetaWriter_TakesFile(REFGUID formatClass, const wchar_t* path) {
  const Kind kind = KindOfClass(formatClass);
  return kind != Kind::kNone && HeadFits(kind, path);
}

HRESULT QzMetaWriter_Create(REFGUID formatClass, const wchar_t* path, IQzWriteMeta** writer) {
  if (!writer) return E_POINTER;
  *writer = nullptr;
  if (!path || !*path) return E_INVALIDARG;
  const Kind kind = KindOfClass(formatClass);
  // A format class without a writer gives E_NOTIMPL; a known class whose file begins differently
  // gives QZ_E_UNKNOWNFORMAT.
  if (kind == Kind::kNone) return E_NOTIMPL;
  if (!HeadFits(kind, path)) return QZ_E_UNKNOWNFORMAT;
  *writer = new (std::nothrow) MetaWriter(kind, path);
  return *writer ? S_OK : E_OUTOFMEMORY;
}

HRESULT QzMarkerMeta_Create(const std::vector<QzStoredMarker>& markers, IQzReadMeta** meta) {
  if (!meta) return E_POINTER;
  *meta = nullptr;
  IStream* stream = nullptr;
  // TRUE makes the stream free its memory with its last reference, clones included.
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  if (FAILED(hr)) return hr;
  // States the number of records that follow, so the stream can be used only if all of them are
  // written.
  const QzMarkerStreamHeader header{kQzMarkerStreamHeaderBytes, kQzMarkerStreamVersion, uint32_t(markers.size())};
  hr = stream->Write(&header, sizeof(header), nullptr);
  for (const QzStoredMarker& m : markers) {
    if (FAILED(hr)) break;
    hr = QzMarkerStream_WriteRecord(stream, m.position, m.length, m.region, m.name.c_str(), uint32_t(m.name.size()));
  }
  if (SUCCEEDED(hr)) {
    *meta = new (std::nothrow) MarkerMeta(stream);
    // The new object now owns the stream, so this path must skip the release below; every later
    // path still holds the reference and gives it up.
    if (*meta) return S_OK;
    hr = E_OUTOFMEMORY;
  }
  stream->Release();
  return hr;
}
