/*
 * Presents a parsed media container as a reader object with streams, formats, texts and metadata.
 * Open runs the parser given to Create over access_ and keeps its result in media_, which the
 * queries then read under the lock. OpenStream makes stream objects on demand and remembers them
 * in streams_ until Forget clears the slot. Metadata is mostly copied under the lock, written to a
 * memory stream outside it and passed on by HandOutFromStart. Readers that need a file handle
 * share a counted duplicate, which can outlast Close.
 */
#include "kernel/fileio/readers/mediafile.h"

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <new>

#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/qzmarkerstream.h"
#include "kernel/fileio/qzmetachunks.h"
#include "kernel/fileio/qzprojectlinkriff.h"
#include "kernel/fileio/readers/mediastreams.h"
#include "kernel/vocabulary/results.h"

namespace {

constexpr double kHundredNsPerSecond = 10000000.0;
constexpr double kFrameTimeTolerance = 0.499999985;

// The caller's size must be exactly 8 bytes. The value is copied bytewise, so the buffer need not
// be aligned.
HRESULT Put64(void* buffer, int32_t bytes, int64_t value) {
  if (!buffer) return E_POINTER;
  if (bytes != static_cast<int32_t>(sizeof(int64_t))) return E_INVALIDARG;
  std::memcpy(buffer, &value, sizeof(value));
  return S_OK;
}

// Hands out the memory stream the reader wrote, from its start; after a
// failure (`hr`) on the way the stream goes and the failure is the answer.
HRESULT HandOutFromStart(IStream* out, HRESULT hr, IStream** stream);

// A marker stream of markers kept with their times.
HRESULT TimedMarkerStream(const std::vector<QzStoredMarker>& markers, IStream** stream) {
  // These markers carry times already, so position and length are written as they stand, unlike
  // the frame-based ones in GetMarkerStream.
  IStream* out = nullptr;
  // TRUE ties the memory to the stream, so the last Release frees it.
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &out);
  if (SUCCEEDED(hr)) {
    const QzMarkerStreamHeader header{kQzMarkerStreamHeaderBytes, kQzMarkerStreamVersion,
                                      static_cast<uint32_t>(markers.size())};
    hr = out->Write(&header, sizeof(header), nullptr);
  }
  for (size_t i = 0; SUCCEEDED(hr) && i < markers.size(); ++i)
    hr = QzMarkerStream_WriteRecord(out, markers[i].position, markers[i].length, markers[i].region,
                                    markers[i].name.c_str(), static_cast<uint32_t>(markers[i].name.size()));
  return HandOutFromStart(out, hr, stream);
}

// The common last step of the stream getters. `out` may be null when its creation failed. On
// failure *stream is not touched and keeps the null its callers put there.
HRESULT HandOutFromStart(IStream* out, HRESULT hr, IStream** stream) {
  if (SUCCEEDED(hr)) {
    const LARGE_INTEGER start{};
    // Writing left the position at the end, where a reader would find nothing.
    hr = out->Seek(start, STREAM_SEEK_SET, nullptr);
  }
  if (FAILED(hr)) {
    if (out) out->Release();
    return hr;
  }
  *stream = out;
  return S_OK;
}

const wchar_t* ChannelWord(int channels) {
  switch (channels) {
    case 1: return L"Mono";
    case 2: return L"Stereo";
    default: return L"Channels";
  }
}

}  // namespace

// Makes the object without touching a file; the parser is what fits it to a container format, and
// it runs later, in Open.
HRESULT QzMediaFile::Create(QzContainerParser parser, IQzReadFile** reader) {
  if (!reader) return E_POINTER;
  *reader = nullptr;
  if (!parser) return E_INVALIDARG;
  QzMediaFile* file = new (std::nothrow) QzMediaFile(parser);
  if (!file) return E_OUTOFMEMORY;
  *reader = file;
  return S_OK;
}

QzMediaFile::QzMediaFile(QzContainerParser parser) : parser_(parser) {}

// access_ closes its own handle when it is destroyed, so the duplicates in lent_ are all that is
// left to close.
QzMediaFile::~QzMediaFile() {
  // Every reader gave its handle back before the last reference went.
  for (const LentHandle& h : lent_) CloseHandle(h.handle);
}

// One duplicate serves all readers of the open file; it is made at the first request, and `reads`
// counts how many hold it. Each successful call needs one TakeBackHandle.
HANDLE QzMediaFile::LendHandle() {
  if (!access_.IsOpen()) return INVALID_HANDLE_VALUE;
  if (!lendable_) {
    HANDLE own = INVALID_HANDLE_VALUE;
    // A duplicate lets Close shut the file's own handle while a read goes on with the lent one.
    if (!DuplicateHandle(GetCurrentProcess(), access_.Handle(), GetCurrentProcess(), &own, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
      return INVALID_HANDLE_VALUE;
    try {
      // The current handle belongs at the front: while lendable_ is set, entry 0 is the one to
      // lend, and those behind it are retired handles still in use.
      lent_.insert(lent_.begin(), LentHandle{own, 0});
    } catch (const std::bad_alloc&) {
      // Without an entry in lent_ nothing would close the duplicate later.
      CloseHandle(own);
      return INVALID_HANDLE_VALUE;
    }
    lendable_ = true;
  }
  ++lent_.front().reads;
  return lent_.front().handle;
}

// Returns false for a handle that is not in the list, so the caller can tell that it was not lent
// here.
bool QzMediaFile::TakeBackHandle(HANDLE handle) {
  for (size_t i = 0; i < lent_.size(); ++i) {
    if (lent_[i].handle != handle) continue;
    // The current handle stays open at zero reads, ready for the next lend; a retired one closes
    // with its last return. After two lends and a Close, the first return leaves it open and the
    // second closes it.
    if (--lent_[i].reads <= 0 && !(i == 0 && lendable_)) {
      CloseHandle(handle);
      lent_.erase(lent_.begin() + std::ptrdiff_t(i));
    }
    return true;
  }
  return false;
}

// The file closes: its lent handle is lent no more, and closes now unless a
// read still holds it.
void QzMediaFile::RetireLentHandle() {
  if (!lendable_) return;
  lendable_ = false;
  // With reads outstanding the entry stays, no longer lendable, and TakeBackHandle finishes the
  // work.
  if (lent_.front().reads <= 0) {
    CloseHandle(lent_.front().handle);
    lent_.erase(lent_.begin());
  }
}

// The optional interfaces are offered just when the file has data for them, so asking for the
// project link may load it. No reference is added here.
void* QzMediaFile::QueryMoreInterface(REFIID iid) {
  if (iid == IID_IQzReadProjectLinkMeta) {
    Lock();
    const bool has = LoadLinkLocked();
    Unlock();
    return has ? static_cast<IQzReadProjectLinkMeta*>(this) : nullptr;
  }
  return iid == IID_IQzReadLoopMeta && HasLoopInfo() ? static_cast<IQzReadLoopMeta*>(this) : nullptr;
}

// Loads the link once and remembers the outcome in linkState_: 0 for not tried, 1 for loaded, -1
// for none. The caller must hold the lock.
bool QzMediaFile::LoadLinkLocked() {
  if (linkState_ == 0) {
    // Set ahead of the attempt, so a failure is remembered and not repeated. A link inside the
    // file that cannot be unpacked also ends here; the side file is tried only when the file has
    // no link.
    linkState_ = -1;
    // The file's own link first, else the side file of a format without room for one.
    const std::wstring beside = PathLocked() + kQzProjectLinkSuffix;
    if (!media_.projectLink.empty())
      linkState_ = QzMetaChunk_UnpackProjectLink(media_.projectLink.data(), media_.projectLink.size(), &link_) ? 1 : -1;
    else if (!PathLocked().empty() && GetFileAttributesW(beside.c_str()) != INVALID_FILE_ATTRIBUTES &&
             SUCCEEDED(link_.Init()) && SUCCEEDED(ProjectLinkRiff_LoadInfoFromFile(beside.c_str(), &link_)))
      linkState_ = 1;
  }
  return linkState_ == 1;
}

// The shared body of the project link getters below, which differ just in the item they name.
HRESULT QzMediaFile::LinkItemStream(int item, IStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  Lock();
  HRESULT hr = LoadLinkLocked() ? S_OK : QZ_E_NOTFOUND;
  IStream* out = nullptr;
  if (SUCCEEDED(hr)) hr = CreateStreamOnHGlobal(nullptr, TRUE, &out);
  // Written under the lock, because it reads the shared link_ and not a copy.
  if (SUCCEEDED(hr)) hr = ProjectLink_WriteItemToStream(&link_, item, out);
  Unlock();
  // S_FALSE counts as success for SUCCEEDED and would hand out the stream; as a failure code it
  // makes HandOutFromStart release it.
  if (hr == S_FALSE) hr = QZ_E_NOTFOUND;
  return HandOutFromStart(out, hr, stream);
}

HRESULT QzMediaFile::GetProjectPathStream(IStream** s) { return LinkItemStream(PROJECTLINK_PROJECT_PATH, s); }
HRESULT QzMediaFile::GetCommandLineStream(IStream** s) { return LinkItemStream(PROJECTLINK_COMMAND_LINE, s); }
HRESULT QzMediaFile::GetRendererGuidStream(IStream** s) { return LinkItemStream(PROJECTLINK_RENDERER_GUID, s); }
HRESULT QzMediaFile::GetTemplateNameStream(IStream** s) { return LinkItemStream(PROJECTLINK_TEMPLATE_NAME, s); }
HRESULT QzMediaFile::GetTemplateDataStream(IStream** s) { return LinkItemStream(PROJECTLINK_TEMPLATE_DATA, s); }
HRESULT QzMediaFile::GetAppTemplateDataStream(IStream** s) {
  return LinkItemStream(PROJECTLINK_APP_TEMPLATE_DATA, s);
}
HRESULT QzMediaFile::GetProjectDataStream(IStream** s) { return LinkItemStream(PROJECTLINK_PROJECT_DATA, s); }
HRESULT QzMediaFile::GetCreatorAppInfoStream(IStream** s) { return LinkItemStream(PROJECTLINK_CREATOR_APP_INFO, s); }
HRESULT QzMediaFile::GetCreatorAppWindowClassNameStream(IStream** s) {
  return LinkItemStream(PROJECTLINK_CREATOR_APP_WINDOW_CLASS, s);
}

// The line is put together under the lock and copied to the caller after it is released. A kind
// that is not handled gives E_NOTIMPL and leaves the caller's buffer alone.
HRESULT QzMediaFile::GetStreamText(wchar_t* buffer, int32_t capacity, int32_t stream, int32_t kind) {
  Lock();
  HRESULT hr = CheckIndex(stream);
  std::wstring text;
  if (SUCCEEDED(hr)) {
    const QzParsedStream& s = media_.streams[stream];
    wchar_t line[160] = L"";
    if (s.type == QZSTREAM_AUDIO) {
      // The format name uses the stored bits and the attributes the valid ones, so 24 valid bits
      // kept in 32 read as "PCM 32-bit" and "24 Bit". A 48000 Hz stereo stream with 16 valid bits
      // gives "48000 Hz, 16 Bit, Stereo".
      const _qzwaveformat& w = s.audio.wave;
      const bool isFloat = w.formatTag == WAVE_FORMAT_IEEE_FLOAT;
      const bool inDV = s.audio.coding == QzSampleCoding::kDVFrames;
      const unsigned dvBits = s.audio.dv.layout == QzDVAudioLayout::kStereo16 ? 16 : 12;
      if (kind == QZTEXT_FORMAT_NAME && inDV)
        swprintf(line, 160, L"DV Audio %u-bit", dvBits);
      else if (kind == QZTEXT_FORMAT_NAME)
        swprintf(line, 160, isFloat ? L"IEEE Float %u-bit" : L"PCM %u-bit", unsigned(w.bitsPerSample));
      else if (kind == QZTEXT_ATTRIBUTES)
        swprintf(line, 160, L"%u Hz, %u Bit, %ls", unsigned(w.sampleRate), unsigned(w.validBits),
                 w.channels <= 2 ? ChannelWord(w.channels) : L"Multichannel");
      else if (kind == QZTEXT_NUMBER)
        swprintf(line, 160, L"%u", unsigned(w.channels));
      else
        hr = E_NOTIMPL;
    } else {
      const QzParsedVideo& v = s.video;
      // A negative height marks top-down rows in a bitmap header; the text shows the size without
      // the sign.
      const long height = v.native.biHeight < 0 ? -v.native.biHeight : v.native.biHeight;
      // The DV text has no placeholder, so the bit count passed along with it is ignored.
      if (kind == QZTEXT_FORMAT_NAME)
        swprintf(line, 160, v.coding == QzVideoCoding::kDV ? L"DV" : L"Uncompressed RGB %u-bit",
                 unsigned(v.native.biBitCount));
      else if (kind == QZTEXT_ATTRIBUTES)
        swprintf(line, 160, L"%ldx%ldx%u, %.3f fps", long(v.native.biWidth), height,
                 unsigned(v.coding == QzVideoCoding::kDV ? 24 : v.native.biBitCount), v.frameRate);
      else if (kind == QZTEXT_NUMBER)
        swprintf(line, 160, L"%.6f", v.frameRate);
      else
        hr = E_NOTIMPL;
    }
    text = line;
  }
  Unlock();
  return SUCCEEDED(hr) ? CopyText(text, buffer, capacity) : hr;
}

HRESULT QzMediaFile::GetFileInfo(void* buffer, int32_t bytes, int32_t id) {
  if (id != QZFILEINFO_BIT_RATE) return E_NOTIMPL;
  int64_t length = 0;
  HRESULT hr = GetLength(&length);
  if (FAILED(hr)) return hr;
  Lock();
  const int64_t size = access_.Size();
  Unlock();
  // The value is bytes per second, with the length in units of 100 ns: 1764000 bytes over
  // 100000000 units (10 seconds) give 176400. A length of zero gives 0 instead of a division by
  // it.
  const int64_t perSecond = length > 0 ? static_cast<int64_t>(size * kHundredNsPerSecond / double(length)) : 0;
  return Put64(buffer, bytes, perSecond);
}

HRESULT QzMediaFile::GetStreamInfo(void* buffer, int32_t bytes, int32_t stream, int32_t id) {
  Lock();
  HRESULT hr = CheckIndex(stream);
  int64_t value = 0;
  if (SUCCEEDED(hr)) {
    const QzParsedStream& s = media_.streams[stream];
    if (s.type == QZSTREAM_AUDIO) {
      const QzParsedAudio& a = s.audio;
      if (id == QZSTREAMINFO_DATA_OFFSET)
        value = a.segments.empty() ? 0 : a.segments.front().fileOffset;
      else if (id == QZSTREAMINFO_DATA_SIZE)
        value = a.totalBytes;
      else if (id == QZSTREAMINFO_BYTES_PER_SEC)
        value = int64_t(a.wave.sampleRate) * a.wave.blockAlign;
      else
        hr = E_NOTIMPL;
    } else {
      const QzParsedVideo& v = s.video;
      // The total counts frame data alone, not what the container puts between frames. The rate is
      // the mean frame size times the frame rate: 300 frames of 36000000 bytes in all at 30 a
      // second give 120000 * 30 = 3600000.
      int64_t total = 0;
      for (const QzVideoFrameRef& f : v.frames) total += f.size;
      if (id == QZSTREAMINFO_DATA_OFFSET)
        value = v.frames.front().offset;
      else if (id == QZSTREAMINFO_DATA_SIZE)
        value = total;
      else if (id == QZSTREAMINFO_BYTES_PER_SEC)
        value = static_cast<int64_t>(double(total) / double(v.frames.size()) * v.frameRate);
      else
        hr = E_NOTIMPL;
    }
  }
  Unlock();
  return SUCCEEDED(hr) ? Put64(buffer, bytes, value) : hr;
}

// Stream objects already handed out stay in streams_. Once access_ is closed, Stream answers null
// for them.
HRESULT QzMediaFile::Close() {
  Lock();
  // Retiring first keeps a handle that a read still holds; a later Open then gets a fresh
  // duplicate at its first lend.
  RetireLentHandle();
  access_.Close();
  media_ = QzParsedMedia();
  Unlock();
  return S_OK;
}

// Opening a file that is already open succeeds and changes nothing.
HRESULT QzMediaFile::Open(DWORD /*flags*/, DWORD /*word*/) {
  Lock();
  HRESULT hr = S_OK;
  if (!access_.IsOpen()) {
    if (PathLocked().empty())
      hr = E_UNEXPECTED;
    else
      hr = access_.Open(PathLocked().c_str());
    if (SUCCEEDED(hr)) {
      // Parsed into a local and moved over at the end, so a failed parse does not leave half a
      // result in media_.
      QzParsedMedia parsed;
      try {
        // The exception is caught here because it would otherwise leave the method with the lock
        // still held.
        hr = parser_(access_, &parsed);
      } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
      }
      if (SUCCEEDED(hr) && (parsed.streams.empty() || parsed.streams.size() > size_t(kQzMaxStreams)))
        hr = QZ_E_MALFORMED;
      // The slot table grows but does not shrink, so stream objects from an earlier Open keep
      // their slots and are found again by index.
      if (SUCCEEDED(hr) && streams_.size() < parsed.streams.size()) {
        try {
          streams_.resize(parsed.streams.size(), nullptr);
        } catch (const std::bad_alloc&) {
          hr = E_OUTOFMEMORY;
        }
      }
      if (SUCCEEDED(hr))
        media_ = std::move(parsed);
      else
        access_.Close();
    }
  }
  Unlock();
  return hr;
}

// The index counts within the type and is turned into the file's own index first. Opening the same
// stream twice gives the same object with one more reference.
HRESULT QzMediaFile::OpenStream(IQzReadStream** stream, int32_t type, int32_t index, DWORD /*reserved*/,
                                const _QZFILESTREAMFORMATINFOv2* requested) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  int32_t fileIndex = 0;
  HRESULT hr = FileIndexOf(type, index, &fileIndex);
  if (FAILED(hr)) return hr;
  Lock();
  hr = CheckIndex(fileIndex);
  // An absent or empty request accepts the stream as it is. Otherwise the type must match, and
  // audio must also have the same samples; a video request's header is not compared here.
  if (SUCCEEDED(hr) && requested && !QzFio_IsEmptyRequest(requested)) {
    _QZFILESTREAMFORMATINFOv2 own{};
    FillFormat(fileIndex, &own);
    if (requested->type != own.type) hr = E_INVALIDARG;
    else if (own.type == QZSTREAM_AUDIO && !own.format.wave.SameSamples(requested->format.wave)) hr = QZ_E_NOCODEC;
  }
  if (SUCCEEDED(hr)) {
    // The slot takes no reference of its own: the first one goes to the caller. Forget therefore
    // has to clear the slot when the stream object goes away.
    QzMediaStreamBase*& slot = streams_[fileIndex];
    if (slot) {
      *stream = slot->Face();
      (*stream)->AddRef();
    } else {
      QzMediaStreamBase* made = nullptr;
      hr = media_.streams[fileIndex].type == QZSTREAM_AUDIO ? QzAudioStream_Create(this, fileIndex, &made)
                                                            : QzVideoStream_Create(this, fileIndex, &made);
      if (SUCCEEDED(hr)) {
        slot = made;
        *stream = made->Face();
      }
    }
  }
  Unlock();
  return hr;
}

// S_OK means the proposal matches the stream's own format. S_FALSE means it did not, or was empty,
// and has been overwritten with that format.
HRESULT QzMediaFile::NegotiateStreamFormat(int32_t stream, DWORD /*reserved*/, _QZFILESTREAMFORMATINFOv2* proposal) {
  if (!proposal) return E_POINTER;
  Lock();
  HRESULT hr = CheckIndex(stream);
  if (SUCCEEDED(hr)) {
    _QZFILESTREAMFORMATINFOv2 own{};
    FillFormat(stream, &own);
    bool same;
    if (QzFio_IsEmptyRequest(proposal))
      same = false;
    else if (own.type == QZSTREAM_AUDIO)
      same = proposal->type == own.type && own.format.wave.SameSamples(proposal->format.wave);
    else
      same = proposal->type == own.type && std::memcmp(&own.format.header, &proposal->format.header,
                                                       sizeof(BITMAPINFOHEADER)) == 0;
    // Reached for video when a single byte of the bitmap header differs, as the headers are
    // compared whole.
    if (!same) *proposal = own;
    hr = same ? S_OK : S_FALSE;
  }
  Unlock();
  return hr;
}

HRESULT QzMediaFile::GetMarkerStream(IStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  Lock();
  // Copied so that the lock is not held while the stream is written.
  const auto markers = media_.markers;
  const auto timed = media_.timedMarkers;
  // Frame positions can be turned into times only with a sample rate, which is taken from the
  // first stream when that is audio; otherwise 0 stands for none.
  const uint32_t rate = !media_.streams.empty() && media_.streams[0].type == QZSTREAM_AUDIO
                            ? media_.streams[0].audio.wave.sampleRate : 0;
  Unlock();
  // Markers kept with times need no rate, so they are served first and work without audio too.
  if (!timed.empty()) return TimedMarkerStream(timed, stream);
  if (markers.empty() || rate == 0) return QZ_E_NOTFOUND;
  // Frames to units of 100 ns, rounded to nearest: at 44100 Hz, frame 22050 becomes 5000000 and
  // frame 1 becomes 227, from about 226.76.
  auto toTime = [rate](int64_t frames) { return static_cast<int64_t>((frames * 10000000.0) / rate + 0.5); };
  IStream* out = nullptr;
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &out);
  if (SUCCEEDED(hr)) {
    const QzMarkerStreamHeader header{kQzMarkerStreamHeaderBytes, kQzMarkerStreamVersion,
                                      static_cast<uint32_t>(markers.size())};
    hr = out->Write(&header, sizeof(header), nullptr);
  }
  for (size_t i = 0; SUCCEEDED(hr) && i < markers.size(); ++i) {
    const QzParsedMarker& m = markers[i];
    hr = QzMarkerStream_WriteRecord(out, toTime(m.position), m.region ? toTime(m.length) : 0, m.region,
                                    m.name.c_str(), static_cast<uint32_t>(m.name.size()));
  }
  return HandOutFromStart(out, hr, stream);
}

HRESULT QzMediaFile::GetCommandStream(IStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  Lock();
  const auto commands = media_.commands;
  Unlock();
  if (commands.empty()) return QZ_E_NOTFOUND;
  IStream* out = nullptr;
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &out);
  if (SUCCEEDED(hr)) {
    const QzMarkerStreamHeader header{kQzMarkerStreamHeaderBytes, kQzMarkerStreamVersion,
                                      static_cast<uint32_t>(commands.size())};
    hr = out->Write(&header, sizeof(header), nullptr);
  }
  // Each item: its fixed part (as a marker record's: size, position, length,
  // then the byte counts of the command and the parameter, terminators
  // included, 0 for an empty text), then both texts.
  for (size_t i = 0; SUCCEEDED(hr) && i < commands.size(); ++i) {
    const QzStoredCommand& c = commands[i];
    // An empty text counts 0 bytes and is not written at all. With the two-byte wchar_t of
    // Windows, "abc" counts (3 + 1) * 2 = 8.
    auto bytes = [](const std::wstring& t) { return t.empty() ? 0u : uint32_t((t.size() + 1) * sizeof(wchar_t)); };
    const uint32_t commandBytes = bytes(c.command), parameterBytes = bytes(c.parameter);
    const QzMarkerStreamRecord fixed{kQzMarkerRecordBytes, c.position, c.length, commandBytes, parameterBytes};
    // The byte counts go out ahead of the texts, since a reader needs them to find where each text
    // ends.
    hr = out->Write(&fixed, sizeof(fixed), nullptr);
    if (SUCCEEDED(hr) && commandBytes) hr = out->Write(c.command.c_str(), commandBytes, nullptr);
    if (SUCCEEDED(hr) && parameterBytes) hr = out->Write(c.parameter.c_str(), parameterBytes, nullptr);
  }
  return HandOutFromStart(out, hr, stream);
}

// The frame rate is one value for the whole set, and is repeated in each item.
HRESULT QzMediaFile::GetKeyframeStream(IStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  Lock();
  const QzStoredKeyframes keyframes = media_.keyframes;
  Unlock();
  if (keyframes.positions.empty()) return QZ_E_NOTFOUND;
  IStream* out = nullptr;
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &out);
  if (SUCCEEDED(hr)) {
    const QzMarkerStreamHeader header{kQzMarkerStreamHeaderBytes, kQzMarkerStreamVersion,
                                      static_cast<uint32_t>(keyframes.positions.size())};
    hr = out->Write(&header, sizeof(header), nullptr);
  }
  // Each item: its size (20), the position, the render's frame rate.
#pragma pack(push, 4)
  struct Item {
    // Packing to 4 keeps the item at 4 + 8 + 8 = 20 bytes; default alignment would pad after this
    // field and make it 24.
    uint32_t bytes;
    int64_t position;
    double frameRate;
  };
#pragma pack(pop)
  for (size_t i = 0; SUCCEEDED(hr) && i < keyframes.positions.size(); ++i) {
    const Item item{uint32_t(sizeof(Item)), keyframes.positions[i], keyframes.frameRate};
    hr = out->Write(&item, sizeof(item), nullptr);
  }
  return HandOutFromStart(out, hr, stream);
}

bool QzMediaFile::HasLoopInfo() {
  Lock();
  // Asks for an open file as well as the flag, so a closed one does not offer the loop interface.
  const bool has = access_.IsOpen() && media_.hasLoopInfo;
  Unlock();
  return has;
}

HRESULT QzMediaFile::GetLoopInfo(void* record, int32_t bytes) {
  if (!record) return E_POINTER;
  // A larger buffer is accepted, and just the record's own size is written to it.
  if (bytes < int32_t(sizeof(media_.loopInfo))) return E_INVALIDARG;
  Lock();
  const bool has = media_.hasLoopInfo;
  if (has) std::memcpy(record, media_.loopInfo, sizeof(media_.loopInfo));
  Unlock();
  return has ? S_OK : QZ_E_NOTFOUND;
}

HRESULT QzMediaFile::GetStretchStream(IStream** stream) {
  // No stretch data is offered for these files; the output is still cleared when there is one.
  if (stream) *stream = nullptr;
  return QZ_E_NOTFOUND;
}

const IID IID_IQzReadLoopMeta = {0xf0345341, 0xbaf2, 0x11d4, {0xb2, 0x6a, 0x00, 0xa0, 0xd2, 0x18, 0x83, 0x87}};

HRESULT QzMediaFile::GetSummaryText(DWORD key, wchar_t* buffer, int32_t capacity) {
  if (!buffer || capacity <= 0) return E_INVALIDARG;
  // Ended at once, so a key that is not found leaves an empty string.
  buffer[0] = 0;
  Lock();
  std::wstring found;
  bool has = false;
  for (const auto& item : media_.summary)
    if (item.first == key) {
      found = item.second;
      has = true;
      // The first entry for a key wins if the summary holds it more than once.
      break;
    }
  Unlock();
  return has ? CopyText(found, buffer, capacity) : QZ_E_NOTFOUND;
}

HRESULT QzMediaFile::GetSummaryStream(IStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  Lock();
  const auto summary = media_.summary;
  Unlock();
  if (summary.empty()) return QZ_E_NOTFOUND;
  IStream* out = nullptr;
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &out);
  // Each item: the key, the count of characters, the characters (no terminator).
  for (size_t i = 0; SUCCEEDED(hr) && i < summary.size(); ++i) {
    // There is no stream header here, unlike the marker and command streams. A text of four
    // characters is written as 8 bytes for the key and the count, then 8 bytes of characters.
    const DWORD head[2] = {summary[i].first, static_cast<DWORD>(summary[i].second.size())};
    hr = out->Write(head, sizeof(head), nullptr);
    if (SUCCEEDED(hr)) hr = out->Write(summary[i].second.data(), head[1] * sizeof(wchar_t), nullptr);
  }
  return HandOutFromStart(out, hr, stream);
}

// Takes no lock. The pointer leads into media_ and so holds until the next Close, or an Open that
// replaces the parse.
const QzParsedStream* QzMediaFile::Stream(int32_t index) const {
  if (!access_.IsOpen() || index < 0 || index >= int32_t(media_.streams.size())) return nullptr;
  return &media_.streams[index];
}

// After this, the next OpenStream for that index makes a new object. A stream that is in no slot
// changes nothing.
void QzMediaFile::Forget(QzMediaStreamBase* stream) {
  Lock();
  for (QzMediaStreamBase*& s : streams_)
    if (s == stream) s = nullptr;
  Unlock();
}

// Describes the stream as it is delivered. It neither checks the index nor takes the lock; the
// callers here do both first.
void QzMediaFile::FillFormat(int32_t index, _QZFILESTREAMFORMATINFOv2* record) const {
  const QzParsedStream& s = media_.streams[index];
  std::memset(record, 0, sizeof(*record));
  record->size = QZFILESTREAMFORMATINFO_SIZE;
  record->type = s.type;
  if (s.type == QZSTREAM_AUDIO) {
    // The length is in whole sample blocks, so spare bytes at the end are not counted: 1003 bytes
    // in blocks of 4 give 250.
    record->length = s.audio.totalBytes / s.audio.wave.blockAlign;
    record->extension.audio = s.audio.extension;
    record->format.wave = s.audio.wave;
  } else {
    const QzParsedVideo& v = s.video;
    record->length = static_cast<int64_t>(v.frames.size());
    tQZVIDEOEXTENSION& e = record->extension.video;
    e.size = sizeof(tQZVIDEOEXTENSION);
    e.reserved1 = -1;
    e.fieldWord = v.fieldWord;
    e.frameRate = v.frameRate;
    e.pixelAspect = v.pixelAspect;
    // DV is described as 32-bit pictures, while uncompressed video keeps the bit count it is
    // stored with.
    const QzDeliveredVideo delivered{false, v.coding == QzVideoCoding::kDV ? 32 : v.native.biBitCount};
    record->format.header = QzVideo_DeliveredHeader(v, delivered);
  }
}

int64_t QzMediaFile::StreamLength(int32_t index) const {
  const QzParsedStream& s = media_.streams[index];
  if (s.type == QZSTREAM_AUDIO) {
    const int64_t samples = s.audio.totalBytes / s.audio.wave.blockAlign;
    // Audio time is rounded to the nearest 100 ns unit by adding a half before the cast.
    return static_cast<int64_t>(double(samples) * kHundredNsPerSecond / s.audio.wave.sampleRate + 0.5);
  }
  const double t = double(s.video.frames.size()) * kHundredNsPerSecond / s.video.frameRate + 0.00001;
  // Taking off almost a half before rounding to nearest amounts to rounding down: two frames at 30
  // a second last 666666.67 units and give 666666. The small amount added above keeps a result
  // that falls just short of a whole number from losing a unit.
  return static_cast<int64_t>(std::nearbyint(t - kFrameTimeTolerance));
}

