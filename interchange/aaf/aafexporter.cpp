// The exporter's file, log and media mobs.
#include "interchange/aaf/aafexporter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kernel/cfb/cfbwriter.h"
#include "kernel/vocabulary/results.h"

namespace AAF {

// The two rows hold what differs between the output dialects. The leading flag marks the legacy
// row, and code in this file tests that flag rather than the row's index: it selects AIFC for
// sound descriptors, the 58-byte summary and the non-zero terminator. The strings are effect names
// and must match what the reading side looks up.
const Flavour kFlavours[2] = {
    {false, 100000000, L"Video Speed Control", L"Mono Audio Gain", L"Mono Audio Pan"},
    {true, 1073741824, L"Motion Control", L"Audio Gain", L"Audio Pan"},
};

namespace {

constexpr wchar_t kLogSuffix[] = L".export.log";
// Appended to the full target path, so the partial file sits in the target's own folder. The last
// step of CloseFile is then a rename within one volume, not a copy.
constexpr wchar_t kPartSuffix[] = L".exporting~";
constexpr int64_t kTapeLength = 12947040;
constexpr DWORD kWritePiece = 1u << 20;
constexpr size_t kEmbedPieceBytes = 2097152;
// A power of two: 1 << 12 gives sectors of 4096 bytes in the compound file.
constexpr uint8_t kSectorShift = 12;
constexpr uint16_t kByteOrderLittle = 0x4949;

// Descriptor kinds of file source mobs.
enum : int { kPictureCDCI = 1, kSoundAIFC = 2, kSoundWAVE = 3 };

// The terminating mob id of the legacy flavour (the other's is all zero).
constexpr uint8_t kLegacyTerminator[32] = {0x06, 0x0C, 0x2B, 0x34, 0x02, 0x05, 0x11, 0x01, 0x01, 0x04, 0x10,
                                           0x00, 0x13, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                           0x00, 0x00, 0x06, 0x0E, 0x2B, 0x34, 0x7F, 0x7F, 0x2A, 0x80};
// The 58-byte header of an empty uncompressed AIFC file (legacy summaries).
constexpr uint8_t kLegacyAifcSummary[58] = {
    'F', 'O', 'R', 'M', 0, 0, 0, 0x32, 'A', 'I', 'F', 'C', 'C', 'O', 'M', 'M', 0, 0, 0, 0x26,
    0, 0, 0, 0, 0, 0, 0, 16, 0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0, 'N', 'O',
    'N', 'E', 14, 'N', 'o', 't', ' ', 'C', 'o', 'm', 'p', 'r', 'e', 's', 's', 'e', 'd', 0};
constexpr uint8_t kTestSummary[5] = {'T', 'E', 'S', 'T', 0};

std::vector<uint8_t> AafExporterBytes(const void* p, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return std::vector<uint8_t>(b, b + n);
}

// Converts in two passes, the first with no buffer to learn the length. The result is in the
// system's ANSI code page, so characters outside it are replaced in the log. Empty text makes the
// first call return 0, which yields an empty string.
std::string Narrow(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// The result includes the dot. A dot that lies before the last separator belongs to a folder, so
// "C:\a.b\clip" gives an empty string while "C:\a.b\clip.wav" gives ".wav".
std::wstring Extension(const std::wstring& path) {
  const size_t dot = path.find_last_of(L'.');
  const size_t slash = path.find_last_of(L"\\/");
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return L"";
  return path.substr(dot);
}

// Reads a file of less than 2 GiB into memory. An empty file succeeds with an empty vector. On
// false the vector may hold a partly filled buffer and must not be used.
bool ReadWhole(const std::wstring& path, std::vector<uint8_t>* bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart >= 0 && size.QuadPart < (int64_t{1} << 31);
  if (ok) {
    // The allocation failure is caught here so that the handle is still closed below, and so that
    // an audio file too large for memory counts as unreadable. EmbedAudio's caller then references
    // it instead of ending the export.
    try {
      bytes->resize(static_cast<size_t>(size.QuadPart));
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  // A 5 MiB file is read as 2, 2 and 1 MiB. A read that succeeds with 0 bytes means the file
  // became shorter than the size taken above; treating it as a failure also keeps the loop from
  // running forever.
  for (size_t at = 0; ok && at < bytes->size();) {
    const DWORD want = static_cast<DWORD>(std::min(kEmbedPieceBytes, bytes->size() - at));
    DWORD got = 0;
    ok = ReadFile(file, bytes->data() + at, want, &got, nullptr) && got > 0;
    at += got;
  }
  CloseHandle(file);
  return ok;
}

// The four bytes between the two tags are the chunk size and are not checked. The size test must
// come first, since the second comparison reads up to byte 12.
bool IsWave(const std::vector<uint8_t>& b) {
  return b.size() >= 12 && std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(b.data() + 8, "WAVE", 4) == 0;
}
bool IsAiff(const std::vector<uint8_t>& b) {
  return b.size() >= 12 && std::memcmp(b.data(), "FORM", 4) == 0 &&
         (std::memcmp(b.data() + 8, "AIFF", 4) == 0 || std::memcmp(b.data() + 8, "AIFC", 4) == 0);
}

class FileOutput : public IExportOutput {
 public:
  bool Write(HANDLE file, const uint8_t* bytes, DWORD count, DWORD* written) override {
    return WriteFile(file, bytes, count, written, nullptr) != FALSE;
  }
};
// One shared instance is enough because the class has no state. It serves every exporter that was
// given no output of its own.
FileOutput g_fileOutput;

}  // namespace

std::wstring ExportLogPath(const wchar_t* path) { return std::wstring(path ? path : L"") + kLogSuffix; }

// partPath_ is built from path_, and members are initialised in the order the class declares them,
// so path_ must stay declared ahead of it. A caller's output is not owned and must outlive the
// exporter. The log from an earlier export to the same path is emptied here, and share mode 0
// keeps others from opening it until the destructor runs.
Exporter::Exporter(const wchar_t* path, const ExportSettings& settings, IExportOutput* output)
    : path_(path ? path : L""), partPath_(path_ + kPartSuffix), settings_(settings), output_(output ? output : &g_fileOutput) {
  log_ = CreateFileW(ExportLogPath(path_.c_str()).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_RANDOM_ACCESS,
                     nullptr);
  // This id is the base of the mob ids from NewMobId and is also written as the file's generation
  // id, so it must not change during an export.
  CoCreateGuid(&session_);
}

Exporter::~Exporter() {
  if (log_ != INVALID_HANDLE_VALUE) CloseHandle(log_);
}

// Logging is best effort: with no log file the text is dropped, and a failed write does not affect
// the export. Callers supply their own line ends.
void Exporter::Log(const std::wstring& text) {
  if (log_ == INVALID_HANDLE_VALUE) return;
  const std::string bytes = Narrow(text);
  DWORD wrote = 0;
  WriteFile(log_, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
}

// Times are in units of 100 ns. Taking almost one half off before rounding to nearest acts as a
// floor that forgives floating-point error of about 0.00001 frame. At 25 frames per second,
// 10000000 gives 25 exactly, which becomes 24.50001 and rounds to 25; a position of 24.99 becomes
// 24.49001 and gives 24.
int64_t Exporter::TimeToFrames(int64_t time) const {
  const double x = static_cast<double>(time) * 1e-7 * settings_.frameRate;
  return static_cast<int64_t>(std::nearbyint(x + 0.00001 - 0.499999985));
}

// Unlike frames, samples round to the nearest, with halves going up for times from zero on. At
// 48000 Hz, a time of 105 is 0.504 samples and gives 1, while 104 is 0.4992 and gives 0.
int64_t Exporter::TimeToSamples(int64_t time) const {
  return static_cast<int64_t>(static_cast<double>(time) * 1e-7 * settings_.sampleRate + 0.5);
}

// Creates nothing: it tests the target early, so that a locked file is reported before the project
// is converted. ExportMedia refuses to work until this has set open_. The target itself is not
// replaced until the end of CloseFile.
OpenResult Exporter::OpenFile() {
  // An existing file must be replaceable: not read-only and open nowhere else.
  const DWORD attributes = GetFileAttributesW(path_.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_READONLY) return OpenResult::kReadOnly;
    // DELETE is requested as well because the final move replaces this file, and share mode 0
    // makes the open fail if anyone else holds it. Errors other than denied access or a sharing
    // violation let the export go on; CloseFile reports what then fails.
    HANDLE probe = CreateFileW(path_.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) return OpenResult::kReadOnly;
    } else {
      CloseHandle(probe);
    }
  }
  open_ = true;
  return OpenResult::kOpened;
}

MobId Exporter::NewMobId() {
  // A SMPTE UMID: the universal label, length 0x13, instance 0, and a
  // material number unique to this export and this mob.
  MobId id{};
  const uint8_t label[12] = {0x06, 0x0A, 0x2B, 0x34, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x0F, 0x00};
  std::memcpy(id.data(), label, sizeof label);
  id[12] = 0x13;
  GUID material = session_;
  // The counter is raised before it is added, so the first mob already differs from the bare
  // session id. The sum wraps in 32 bits, which keeps ids distinct within one export. Bytes 13 to
  // 15 stay zero from the initialisation.
  material.Data1 += ++mobCounter_;
  std::memcpy(id.data() + 16, &material, sizeof material);
  return id;
}

// The data definition is a weak reference by id, not a contained object. It resolves because
// CloseFile puts the picture, sound and timecode definitions in the dictionary; a new kind of
// component needs its definition added there too. The length counts edit units of the slot that
// holds the component.
AafNewObject* Exporter::Component(uint8_t classNumber, bool sound, int64_t length) {
  const GUID& def = sound ? aaf::kDataDefLegacySound : aaf::kDataDefLegacyPicture;
  AafNewObject* o = NewObject(classNumber);
  o->Weak(aaf::kPidComponentDataDef, aaf::kPidDefId, &def, sizeof def).I64(aaf::kPidComponentLength, length);
  return o;
}

// An all-zero id, or the legacy terminator, in place of a mob id ends the chain of references. The
// start counts edit units of this clip's own slot.
AafNewObject* Exporter::SourceClip(bool sound, int64_t length, const MobId& ref, uint32_t slot, int64_t start) {
  AafNewObject* clip = Component(aaf::kSourceClip, sound, length);
  clip->Data(aaf::kPidSourceId, AafExporterBytes(ref.data(), ref.size())).U32(aaf::kPidSourceSlotId, slot).I64(aaf::kPidStartTime, start);
  return clip;
}

// Takes the slot id from the counter and then raises it, so building slots with one counter
// numbers them in call order. Source clips refer to these numbers, which makes the order of the
// calls part of the file's structure.
AafNewObject* Exporter::TimelineSlot(const Rational& rate, AafNewObject* segment, uint32_t* counter,
                                     const std::wstring& name, uint32_t physical) {
  AafNewObject* slot = NewObject(aaf::kTimelineMobSlot);
  slot->U32(aaf::kPidSlotId, (*counter)++)
      .String(aaf::kPidSlotName, name)
      .U32(aaf::kPidPhysicalTrackNumber, physical)
      .Rational(aaf::kPidEditRate, rate.num, rate.den)
      .I64(aaf::kPidOrigin, 0)
      .Strong(aaf::kPidSegment, segment);
  return slot;
}

AafNewObject* Exporter::TimecodeSlot(uint32_t* counter, const Rational& rate, int64_t length, bool drop) {
  AafNewObject* tc = NewObject(aaf::kTimecode);
  // The timecode rate is a whole number, rounded to nearest: 30000/1001 is 29.97 and becomes 30. A
  // zero denominator is read as 1 to avoid the division.
  const uint16_t fps = static_cast<uint16_t>(static_cast<double>(rate.num) / (rate.den ? rate.den : 1) + 0.5);
  tc->Weak(aaf::kPidComponentDataDef, aaf::kPidDefId, &aaf::kDataDefLegacyTimecode, sizeof(GUID))
      .I64(aaf::kPidComponentLength, length)
      .I64(aaf::kPidTimecodeStart, 0)
      .U16(aaf::kPidTimecodeFps, fps)
      .U8(aaf::kPidTimecodeDrop, drop ? 1 : 0);
  return TimelineSlot(rate, tc, counter, L"timecode", 1);
}

// A linear search that ignores case and returns the first match, or null if the path has no master
// yet. The result points into masters_, which WriteMasterMob appends to, so use it before the next
// media export.
const Exporter::MasterRecord* Exporter::FindMaster(const std::wstring& path) const {
  for (const MasterRecord& m : masters_)
    if (lstrcmpiW(m.path.c_str(), path.c_str()) == 0) return &m;
  return nullptr;
}

// Media with a picture is referenced even when embedding is on. The answer depends on
// settings_.embed, which WriteMasterMob switches off for its fallback, so it can change between
// two calls for one source.
bool Exporter::ShouldEmbed(const Source& source) const { return settings_.embed && source.hasAudio && !source.hasVideo; }

// Writes the chain from its far end: tape, then file mobs, then the master, because each refers to
// the id of the one before. File mobs append their ids to source.mobIds, picture first and then
// the channels in order. MasterSlot finds them by position, so the list must be empty on entry.
// Media to embed skips straight to the master, where its file mob is made.
HRESULT Exporter::ExportMedia(Source& source) {
  if (!open_) return E_UNEXPECTED;
  try {
    if (!ShouldEmbed(source)) {
      MobId tape{};
      const bool hasTape = !source.tapeName.empty();
      if (hasTape) {
        const HRESULT hr = WriteTapeMob(source, &tape);
        if (FAILED(hr)) return hr;
      }
      if (source.hasVideo) {
        const HRESULT hr = WriteFileSourceMob(kPictureCDCI, source, hasTape ? &tape : nullptr, 1);
        if (FAILED(hr)) return hr;
      }
      if (source.hasAudio) {
        // The descriptor is chosen from the extension without opening the media, so a reference
        // can be written for a file that cannot be read. The legacy flavour uses AIFC whatever the
        // extension.
        const std::wstring ext = Extension(source.path);
        const bool wave = _wcsicmp(ext.c_str(), L".wav") == 0 || _wcsicmp(ext.c_str(), L".avi") == 0 ||
                          _wcsicmp(ext.c_str(), L".mpg") == 0 || _wcsicmp(ext.c_str(), L".mp3") == 0;
        const int kind = settings_.flavour->legacy ? kSoundAIFC : wave ? kSoundWAVE : kSoundAIFC;
        for (int channel = 1; channel <= source.channels; ++channel) {
          const HRESULT hr = WriteFileSourceMob(kind, source, hasTape ? &tape : nullptr, channel);
          if (FAILED(hr)) return hr;
        }
      }
    }
    return WriteMasterMob(source);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// Slot order matters here: the picture takes slot 1 if there is one, the channels follow, and the
// timecode comes last. WriteFileSourceMob computes the same numbers for its references, so a slot
// inserted earlier would make them point to the wrong track.
HRESULT Exporter::WriteTapeMob(const Source& source, MobId* id) {
  *id = NewMobId();
  std::vector<AafNewObject*> slots;
  uint32_t counter = 1;
  const Rational& soundRate = settings_.frameBased ? source.frameRate : source.audioRate;
  if (source.hasVideo)
    slots.push_back(TimelineSlot(source.frameRate, Filler(false, kTapeLength), &counter, L"", 1));
  for (int c = 1; source.hasAudio && c <= source.channels; ++c) {
    const uint32_t physical = counter - 1;
    slots.push_back(TimelineSlot(soundRate, Filler(true, kTapeLength), &counter, L"", physical));
  }
  slots.push_back(TimecodeSlot(&counter, settings_.videoRate, kTapeLength, true));
  AafNewObject* mob = NewObject(aaf::kSourceMob);
  mob->Data(aaf::kPidMobId, AafExporterBytes(id->data(), id->size()))
      .String(aaf::kPidMobName, source.tapeName)
      .Vector(aaf::kPidSlots, slots)
      .Strong(aaf::kPidEssenceDescription, NewObject(aaf::kTapeDescriptor));
  mobs_.push_back(mob);
  return S_OK;
}

AafNewObject* Exporter::Descriptor(int kind, const Source& source, bool embedded) {
  // Indexed by the descriptor kind; kinds start at 1, so entry 0 is a placeholder. kNames below
  // uses the same order.
  static const uint8_t kClasses[] = {0, aaf::kCDCIDescriptor, aaf::kAIFCDescriptor, aaf::kWAVEDescriptor};
  AafNewObject* d = NewObject(kClasses[kind]);
  const Rational& rate = kind == kPictureCDCI ? source.frameRate : source.audioRate;
  d->Rational(aaf::kPidSampleRate, rate.num, rate.den);
  if (kind == kPictureCDCI) {
    const uint32_t h = static_cast<uint32_t>(source.height), w = static_cast<uint32_t>(source.width);
    d->U32(aaf::kPidStoredHeight, h).U32(aaf::kPidStoredWidth, w);
    d->U32(aaf::kPidSampledHeight, h).U32(aaf::kPidSampledWidth, w).U32(aaf::kPidSampledXOffset, 0).U32(aaf::kPidSampledYOffset, 0);
    d->U32(aaf::kPidDisplayHeight, h).U32(aaf::kPidDisplayWidth, w).U32(aaf::kPidDisplayXOffset, 0).U32(aaf::kPidDisplayYOffset, 0);
  } else if (kind == kSoundAIFC) {
    d->Data(aaf::kPidAifcSummary, settings_.flavour->legacy ? AafExporterBytes(kLegacyAifcSummary, sizeof kLegacyAifcSummary)
                                                            : AafExporterBytes(kTestSummary, sizeof kTestSummary));
  } else {
    d->Data(aaf::kPidWaveSummary, AafExporterBytes(kTestSummary, sizeof kTestSummary));
  }
  const GUID& container = embedded ? aaf::kContainerInFile : aaf::kContainerExternal;
  d->Weak(aaf::kPidContainerFormat, aaf::kPidDefId, &container, sizeof container);
  const GUID& codec = kind == kPictureCDCI ? aaf::kCodecCDCI : kind == kSoundAIFC ? aaf::kCodecAIFC : aaf::kCodecWAVE;
  const std::wstring key = L"codec" + std::to_wstring(kind);
  // The codec definition is made once per kind and shared by later descriptors, which refer to it
  // by id. It must also enter codecDefs_, since that list is what CloseFile writes to the
  // dictionary.
  if (!definitions_.count(key)) {
    static const wchar_t* const kNames[] = {L"", L"CDCI", L"AIFC", L"WAVE"};
    const GUID& data = kind == kPictureCDCI ? aaf::kDataDefLegacyPicture : aaf::kDataDefLegacySound;
    const GUID descriptorClass = aaf::ClassId(kClasses[kind]);
    AafNewObject* def = NewObject(aaf::kCodecDefinition);
    def->Auid(aaf::kPidDefId, codec)
        .String(aaf::kPidDefName, kNames[kind])
        .String(aaf::kPidDefDescription, kNames[kind])
        .Weak(aaf::kPidCodecFileDescriptorClass, aaf::kPidMetaDefId, &descriptorClass, sizeof descriptorClass)
        .WeakCollection(aaf::kPidCodecDataDefs, aaf::kFormWeakVector, aaf::kPidDefId, sizeof data,
                        AafExporterBytes(&data, sizeof data));
    definitions_[key] = def;
    codecDefs_.push_back(def);
  }
  d->Weak(aaf::kPidCodecDef, aaf::kPidDefId, &codec, sizeof codec);
  return d;
}

// Makes one file mob with a single slot, so stereo sound takes two calls and gives two mobs that
// name the same path. The slot refers to the tape if there is one, otherwise to the terminator.
HRESULT Exporter::WriteFileSourceMob(int kind, Source& source, const MobId* tape, int channel) {
  const bool picture = kind == kPictureCDCI;
  AafNewObject* descriptor = Descriptor(kind, source, false);
  AafNewObject* locator = NewObject(aaf::kNetworkLocator);
  locator->String(aaf::kPidUrl, source.path);
  descriptor->Vector(aaf::kPidLocators, {locator});
  const MobId id = NewMobId();
  source.mobIds.push_back(id);
  // With sound counted in frames, audio takes both its lengths and its slot rate from the video
  // side. The two must be chosen together, or a length in frames would be read as samples.
  const bool videoGroup = picture || settings_.frameBased;
  const TimingGroup& group = videoGroup ? source.video : source.audio;
  // source.cur is overwritten on each call, so after ExportMedia it describes the last file mob
  // written.
  source.cur.length = group.length;
  source.cur.tcLength = group.tcLength;
  descriptor->I64(aaf::kPidDescriptorLength, group.length);
  MobId ref{};
  uint32_t refSlot = 1;
  if (tape) {
    ref = *tape;
    // Matches the numbering of WriteTapeMob: with video, channel 2 is tape slot 3; without video
    // it is slot 2.
    refSlot = picture ? 1 : static_cast<uint32_t>(channel + (source.hasVideo ? 1 : 0));
  } else if (settings_.flavour->legacy) {
    std::memcpy(ref.data(), kLegacyTerminator, sizeof kLegacyTerminator);
  }
  uint32_t counter = 1;
  AafNewObject* slot = TimelineSlot(videoGroup ? source.frameRate : source.audioRate,
                                    SourceClip(!picture, group.length, ref, refSlot, group.tcStart), &counter, source.name,
                                    static_cast<uint32_t>(channel));
  AafNewObject* mob = NewObject(aaf::kSourceMob);
  mob->Data(aaf::kPidMobId, AafExporterBytes(id.data(), id.size()))
      .String(aaf::kPidMobName, source.name)
      .Vector(aaf::kPidSlots, {slot})
      .Strong(aaf::kPidEssenceDescription, descriptor);
  mobs_.push_back(mob);
  return S_OK;
}

// Position in mobIds and slot number both shift by one when there is video. With a picture and two
// channels the list is {picture, channel 1, channel 2}, so channel 2 is index 2 and slot 3.
// Returns null, leaving *slotId alone, if that file mob was not written. Otherwise *slotId ends
// one past the number used, as TimelineSlot raises it.
AafNewObject* Exporter::MasterSlot(const Source& source, bool audio, int channel, uint32_t* slotId) {
  const size_t index = audio ? static_cast<size_t>(channel - 1 + (source.hasVideo ? 1 : 0)) : 0;
  if (index >= source.mobIds.size()) return nullptr;
  const bool videoGroup = !audio || settings_.frameBased;
  const TimingGroup& group = videoGroup ? source.video : source.audio;
  *slotId = audio ? static_cast<uint32_t>(channel + (source.hasVideo ? 1 : 0)) : 1;
  return TimelineSlot(videoGroup ? source.frameRate : source.audioRate,
                      SourceClip(audio, group.length, source.mobIds[index], 1, 0), slotId, source.name,
                      static_cast<uint32_t>(audio ? channel : 1));
}

// Stores the entire media file, headers included, as an essence stream tied to the file mob by a
// shared mob id. Both refusals return before any mob is stored or mobIds is touched.
// WriteMasterMob depends on that when it falls back to a reference, since leftover ids would shift
// the positions MasterSlot uses.
HRESULT Exporter::EmbedAudio(Source& source, std::vector<AafNewObject*>* slots) {
  const std::wstring& subject = source.path.empty() ? source.name : source.path;
  std::vector<uint8_t> bytes;
  if (!ReadWhole(source.path, &bytes)) {
    Log(L"Cannot embed audio " + subject + L" because it cannot be opened.\r\n\r\n");
    return QZ_E_SHORTRECORD;
  }
  // The content decides here, not the extension, so a misnamed file is still recognised.
  const bool wave = IsWave(bytes);
  if (!wave && !IsAiff(bytes)) {
    Log(L"Cannot embed audio " + subject +
        L" because its audio codec is not supported. Only WAVE and AIFC audio codecs are supported.\r\n\r\n");
    return static_cast<HRESULT>(0x80120097);
  }
  const int kind = settings_.flavour->legacy || !wave ? kSoundAIFC : kSoundWAVE;
  const MobId id = NewMobId();
  AafNewObject* descriptor = Descriptor(kind, source, true);
  const TimingGroup& group = settings_.frameBased ? source.video : source.audio;
  const Rational& rate = settings_.frameBased ? source.frameRate : source.audioRate;
  descriptor->I64(aaf::kPidDescriptorLength, group.length);
  MobId terminator{};
  if (settings_.flavour->legacy) std::memcpy(terminator.data(), kLegacyTerminator, sizeof kLegacyTerminator);
  uint32_t counter = 1;
  AafNewObject* slot = TimelineSlot(rate, SourceClip(true, group.length, terminator, 1, group.tcStart), &counter, source.name, 1);
  AafNewObject* mob = NewObject(aaf::kSourceMob);
  mob->Data(aaf::kPidMobId, AafExporterBytes(id.data(), id.size()))
      .String(aaf::kPidMobName, source.name)
      .Vector(aaf::kPidSlots, {slot})
      .Strong(aaf::kPidEssenceDescription, descriptor);
  AafNewObject* data = NewObject(aaf::kEssenceData);
  // The buffer is moved into the stream, so bytes must not be read after this line.
  data->Data(aaf::kPidEssenceMobId, AafExporterBytes(id.data(), id.size())).Stream(aaf::kPidEssenceStream, std::move(bytes));
  mobs_.push_back(mob);
  essence_.push_back(data);
  // The master's one slot plays the embedded file whatever its channels.
  source.mobIds.clear();
  source.mobIds.push_back(id);
  const bool hadVideo = source.hasVideo;
  // With the flag down, MasterSlot computes index 0 and slot 1 for channel 1, which is the one id
  // just stored.
  source.hasVideo = false;
  uint32_t slotId = 0;
  AafNewObject* masterSlot = MasterSlot(source, true, 1, &slotId);
  source.hasVideo = hadVideo;
  if (masterSlot) slots->push_back(masterSlot);
  return S_OK;
}

HRESULT Exporter::WriteMasterMob(Source& source) {
  const MobId id = NewMobId();
  std::vector<AafNewObject*> slots;
  if (ShouldEmbed(source)) {
    const HRESULT embedded = EmbedAudio(source, &slots);
    if (FAILED(embedded)) {
      // The file is referenced instead.
      settings_.embed = false;
      const HRESULT hr = ExportMedia(source);
      settings_.embed = true;
      return hr;
    }
  } else {
    uint32_t slotId = 0;
    if (source.hasVideo) {
      if (AafNewObject* s = MasterSlot(source, false, 1, &slotId)) slots.push_back(s);
    }
    for (int c = 1; source.hasAudio && c <= source.channels; ++c)
      if (AafNewObject* s = MasterSlot(source, true, c, &slotId)) slots.push_back(s);
  }
  AafNewObject* mob = NewObject(aaf::kMasterMob);
  mob->Data(aaf::kPidMobId, AafExporterBytes(id.data(), id.size())).String(aaf::kPidMobName, source.name).Vector(aaf::kPidSlots, slots);
  mobs_.push_back(mob);
  // The record lets FindMaster map a media path to its master's id. It is added last, so a source
  // whose export failed has no entry.
  masters_.push_back(MasterRecord{source.path, id, source.hasVideo && !ShouldEmbed(source)});
  return S_OK;
}

// Builds the whole file in memory, writes it to the partial path and then moves it over the
// target. An existing target therefore stays as it was until the new file is complete. Media and
// compositions must be finished first, as the mob and definition lists are read here.
HRESULT Exporter::CloseFile() {
  if (!open_) return S_FALSE;
  // Cleared before any work, so a second call returns S_FALSE, even after a failure; a failed
  // close cannot simply be repeated.
  open_ = false;
  HRESULT hr = S_OK;
  std::vector<uint8_t> bytes;
  try {
    // The dictionary: data definitions, the definitions the mobs used.
    std::vector<AafNewObject*> dataDefs;
    const struct {
      const GUID* id;
      const wchar_t* name;
    } kDataDefs[] = {{&aaf::kDataDefLegacyPicture, L"Picture"},
                     {&aaf::kDataDefLegacySound, L"Sound"},
                     {&aaf::kDataDefLegacyTimecode, L"Timecode"}};
    for (const auto& d : kDataDefs) {
      AafNewObject* def = NewObject(aaf::kDataDefinition);
      def->Auid(aaf::kPidDefId, *d.id).String(aaf::kPidDefName, d.name).String(aaf::kPidDefDescription, d.name);
      dataDefs.push_back(def);
    }
    std::vector<AafNewObject*> containers;
    const struct {
      const GUID* id;
      const wchar_t* name;
    } kContainers[] = {{&aaf::kContainerExternal, L"External"}, {&aaf::kContainerInFile, L"AAF"}};
    for (const auto& c : kContainers) {
      AafNewObject* def = NewObject(aaf::kContainerDefinition);
      def->Auid(aaf::kPidDefId, *c.id).String(aaf::kPidDefName, c.name).String(aaf::kPidDefDescription, c.name);
      containers.push_back(def);
    }
    std::vector<AafNewObject*> interpolations;
    // The count comes first because indexing a missing key would insert a null definition and hand
    // it to the dictionary.
    if (definitions_.count(L"interpolation")) interpolations.push_back(definitions_[L"interpolation"]);
    AafNewObject* dictionary = NewObject(aaf::kDictionary);
    // The last two arguments name the property that identifies a member of the set and its size in
    // bytes: 16 for a definition's GUID, and 32 for the mob ids in the content storage below.
    dictionary->Set(aaf::kPidOperationDefs, operationDefs_, aaf::kPidDefId, 16)
        .Set(aaf::kPidParameterDefs, parameterDefs_, aaf::kPidDefId, 16)
        .Set(aaf::kPidDataDefs, dataDefs, aaf::kPidDefId, 16)
        .Set(aaf::kPidCodecDefs, codecDefs_, aaf::kPidDefId, 16)
        .Set(aaf::kPidContainerDefs, containers, aaf::kPidDefId, 16)
        .Set(aaf::kPidInterpolationDefs, interpolations, aaf::kPidDefId, 16);
    AafNewObject* content = NewObject(aaf::kContentStorage);
    content->Set(aaf::kPidMobs, mobs_, aaf::kPidMobId, 32).Set(aaf::kPidEssenceDataSet, essence_, aaf::kPidEssenceMobId, 32);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    SYSTEMTIME utc{};
    FileTimeToSystemTime(&now, &utc);
    // Date and time as the format stores them: year (16 bits), month, day, hour, minute, second, 1/250 s.
    std::vector<uint8_t> stamp = {static_cast<uint8_t>(utc.wYear), static_cast<uint8_t>(utc.wYear >> 8),
                                  static_cast<uint8_t>(utc.wMonth), static_cast<uint8_t>(utc.wDay),
                                  static_cast<uint8_t>(utc.wHour),  static_cast<uint8_t>(utc.wMinute),
                                  static_cast<uint8_t>(utc.wSecond), static_cast<uint8_t>(utc.wMilliseconds / 4)};
    const GUID noProduct{};
    AafNewObject* identification = NewObject(aaf::kIdentification);
    identification->String(aaf::kPidCompanyName, L"Ulvo")
        .String(aaf::kPidProductName, L"Tavro")
        .String(aaf::kPidProductVersionString, L"7.0")
        .Auid(aaf::kPidProductId, noProduct)
        .Data(aaf::kPidIdentDate, stamp)
        .Auid(aaf::kPidGenerationId, session_);
    AafNewObject* header = NewObject(aaf::kHeader);
    header->U16(aaf::kPidByteOrder, kByteOrderLittle)
        .Data(aaf::kPidLastModified, stamp)
        .Strong(aaf::kPidContent, content)
        .Strong(aaf::kPidDictionary, dictionary)
        .Data(aaf::kPidVersion, {1, 1})
        .Vector(aaf::kPidIdentifications, {identification})
        .U32(aaf::kPidObjectModelVersion, 1);
    hr = store_.SaveBytes(header, &bytes, kSectorShift);
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  if (FAILED(hr)) return hr;
  HANDLE file = CreateFileW(partPath_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    Log(L"Cannot create " + partPath_ + L".\r\n\r\n");
    return QZ_E_FILEMISSING;
  }
  size_t at = 0;
  while (SUCCEEDED(hr) && at < bytes.size()) {
    DWORD wrote = 0;
    // Writing in pieces of at most 1 MiB lets the failure message say how far the file got. 2.5
    // MiB goes out as 1, 1 and 0.5 MiB.
    const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - at, kWritePiece));
    // A short write is not an error, as the loop goes on from the new position. A write of 0 bytes
    // must be one, or the loop would never advance. The cap on the next line keeps an output that
    // reports too much from pushing the position past the end.
    if (!output_->Write(file, bytes.data() + at, want, &wrote) || wrote == 0) hr = QZ_E_WRITEFAILED;
    at += std::min<DWORD>(wrote, want);
  }
  // The handle is closed first whatever the result, because the partial file can be neither
  // deleted nor moved while it is open here. A failing close counts as a failed write but does not
  // hide an earlier error.
  if (!CloseHandle(file) && SUCCEEDED(hr)) hr = QZ_E_WRITEFAILED;
  if (FAILED(hr)) {
    DeleteFileW(partPath_.c_str());
    wchar_t text[512];
    swprintf(text, 512,
             L"Cannot write %ls: writing stopped after %llu of %llu bytes (the disk may be full). The file was not "
             L"written.\r\n\r\n",
             path_.c_str(), static_cast<unsigned long long>(at), static_cast<unsigned long long>(bytes.size()));
    Log(text);
    return hr;
  }
  if (!MoveFileExW(partPath_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    // Read before the delete, which may overwrite the thread's last error. The caller gets the
    // reason the move failed, while the log names the path.
    const DWORD error = GetLastError();
    DeleteFileW(partPath_.c_str());
    Log(L"Cannot replace " + path_ + L" with the exported file.\r\n\r\n");
    return HRESULT_FROM_WIN32(error);
  }
  return S_OK;
}

}  // namespace AAF
