/*
 * Turns the master mobs of an interchange file into sources, following references from mob to mob
 * until a media path or a tape name turns up. OpenFile has to succeed first, since it fills the id
 * maps that the later lookups go through. ReadMasterMobs then tries each single-slot master as
 * embedded audio, which is extracted to a file, and otherwise groups the master's slots by media
 * path. Both ways record the path of each slot and the channel count of each master under the
 * master's id, beside the list of sources. Walks along references are cut at a fixed depth.
 */
#include "interchange/aaf/aafreader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "interchange/aaf/aafessenceformat.h"
#include "interchange/aaf/aaftime.h"
#include "kernel/vocabulary/results.h"

namespace AAF {

namespace {

using aaf::Same;

// Chains of mobs and nested operations stay far below this in real files;
// a file that loops is cut here.
constexpr int kAafReaderMaxNesting = 32;
constexpr size_t kExtractPieceBytes = 2097152;
constexpr double kAafReaderFrameRateLimit = 99.0;
// Put before the master's name when no media path is known, as in "PseudoPath\Interview". Slots of
// one master without a path therefore share a path and fall together into one source.
constexpr wchar_t kAafReaderPseudoPath[] = L"PseudoPath\\";
constexpr wchar_t kAafReaderLogSuffix[] = L".import.log";

bool DataDef(const AafObject& o, GUID* id) { return o.WeakAuid(aaf::kPidComponentDataDef, id); }

// Files carry either the current or the legacy definition id, so each kind of data is tested
// against both.
bool IsPictureDef(const GUID& d) { return Same(d, aaf::kDataDefPicture) || Same(d, aaf::kDataDefLegacyPicture); }
bool IsSoundDef(const GUID& d) { return Same(d, aaf::kDataDefSound) || Same(d, aaf::kDataDefLegacySound); }
bool IsTimecodeDef(const GUID& d) { return Same(d, aaf::kDataDefTimecode) || Same(d, aaf::kDataDefLegacyTimecode); }

// A missing segment, or one without a data definition, counts as not picture; callers that need a
// real segment must check for it themselves.
bool IsPicture(const AafObject* segment) {
  GUID d{};
  return segment && DataDef(*segment, &d) && IsPictureDef(d);
}
bool IsSound(const AafObject* segment) {
  GUID d{};
  return segment && DataDef(*segment, &d) && IsSoundDef(d);
}

// A null object or an absent collection reads as an empty list, so callers can loop without
// checks. The empty list is static because a reference to it is returned. Test for empty before
// taking element 0.
const std::vector<AafObject*>& AafReaderItems(const AafObject* o, uint16_t pid) {
  static const std::vector<AafObject*> kNone;
  const std::vector<AafObject*>* list = o ? o->Collection(pid) : nullptr;
  return list ? *list : kNone;
}

bool ReadMobId(const AafObject& o, uint16_t pid, MobId* id) { return o.MobId(pid, id->data()); }

bool AafReaderIsZero(const MobId& id) {
  return std::all_of(id.begin(), id.end(), [](uint8_t b) { return b == 0; });
}

bool IsTimeline(const AafObject* slot) { return slot && slot->Is(aaf::kTimelineMobSlot); }

// One timecode segment in a slot is enough; slots without a segment are passed over.
bool HasTimecodeSlot(const AafObject& mob) {
  for (const AafObject* slot : AafReaderItems(&mob, aaf::kPidSlots)) {
    const AafObject* segment = slot->Strong(aaf::kPidSegment);
    if (segment && IsTimecodeSegment(*segment)) return true;
  }
  return false;
}

// A folder of that name does not count as the media file.
bool FileExists(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Looks at the first locator alone. The result is empty when there is no locator or the first has
// no URL string, and callers take empty as "no path known".
std::wstring FirstLocatorPath(const AafObject* descriptor) {
  const std::vector<AafObject*>& locators = AafReaderItems(descriptor, aaf::kPidLocators);
  if (locators.empty()) return {};
  std::wstring url;
  if (!locators[0]->String(aaf::kPidUrl, &url)) return {};
  return AafTime_UrlToPath(url);
}

// Converts to the system's ANSI code page in two calls, the first for the size. The length is
// passed explicitly, so no terminator is counted or written into the string; empty text gives an
// empty string.
std::string AafReaderNarrow(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// Bytes 16 to 23 are printed as one 32-bit and two 16-bit numbers in the machine's byte order, the
// rest byte by byte. memcpy reads them without relying on alignment. The text is 69 characters
// long, so it fits the buffer with its terminator.
std::wstring MobIdText(const MobId& id) {
  wchar_t text[80];
  uint32_t d1 = 0;
  uint16_t d2 = 0, d3 = 0;
  std::memcpy(&d1, id.data() + 16, 4);
  std::memcpy(&d2, id.data() + 20, 2);
  std::memcpy(&d3, id.data() + 22, 2);
  swprintf(text, 80,
           L"%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x-%02x-%02x-%02x-%02x-%08x%04x%04x%02x%02x%02x%02x%02x%02x%02x%02x",
           id[0], id[1], id[2], id[3], id[4], id[5], id[6], id[7], id[8], id[9], id[10], id[11], id[12], id[13], id[14],
           id[15], d1, d2, d3, id[24], id[25], id[26], id[27], id[28], id[29], id[30], id[31]);
  return text;
}

// Replaces an existing file and answers true only when every byte went out. Empty input makes an
// empty file and succeeds.
bool WriteWhole(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  DeleteFileW(path.c_str());
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  // In pieces of at most 2 MiB.
  for (size_t at = 0; ok && at < bytes.size(); at += kExtractPieceBytes) {
    // The last piece is what remains: 5,000,000 bytes go as two pieces of 2,097,152 and one of
    // 805,696. A short write counts as failure and ends the loop.
    const DWORD want = static_cast<DWORD>(std::min(kExtractPieceBytes, bytes.size() - at));
    DWORD wrote = 0;
    ok = WriteFile(file, bytes.data() + at, want, &wrote, nullptr) && wrote == want;
  }
  CloseHandle(file);
  return ok;
}

bool EffectIn(const GUID& id, std::initializer_list<GUID> set) {
  return std::any_of(set.begin(), set.end(), [&](const GUID& g) { return Same(g, id); });
}

}  // namespace

// A component of another class, such as a filler, also counts when its data definition says
// timecode.
bool IsTimecodeSegment(const AafObject& segment) {
  GUID d{};
  return segment.Is(aaf::kTimecode) || (DataDef(segment, &d) && IsTimecodeDef(d));
}

// Opens the log and settles logBase_, the stem for the log's name and for the names of extracted
// audio. If the file's own folder refuses the log, both move to the temporary folder. If no log
// can be opened at all, the import still runs and Log does nothing.
Importer::Importer(const wchar_t* path, const wchar_t* tempFolder) : path_(path ? path : L"") {
  const size_t slash = path_.find_last_of(L"\\/");
  const std::wstring folder = slash == std::wstring::npos ? std::wstring() : path_.substr(0, slash + 1);
  const std::wstring name = slash == std::wstring::npos ? path_ : path_.substr(slash + 1);
  // The log goes beside the file when its folder takes it.
  const std::wstring here = folder + name + kAafReaderLogSuffix;
  log_ = CreateFileW(here.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_RANDOM_ACCESS, nullptr);
  logBase_ = folder + name;
  if (log_ == INVALID_HANDLE_VALUE && tempFolder && tempFolder[0]) {
    std::wstring temp = tempFolder;
    if (temp.back() != L'\\') temp += L'\\';
    logBase_ = temp + name;
    log_ = CreateFileW((logBase_ + kAafReaderLogSuffix).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_RANDOM_ACCESS,
                       nullptr);
  }
}

Importer::~Importer() {
  if (log_ != INVALID_HANDLE_VALUE) CloseHandle(log_);
}

void Importer::Log(const std::wstring& text) {
  if (log_ == INVALID_HANDLE_VALUE) return;
  const std::string bytes = AafReaderNarrow(text);
  DWORD wrote = 0;
  WriteFile(log_, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
}

// Indexes mobs and essence data by mob id so that references can be followed by lookup. Must
// succeed before any other reading method is called. A mob without a readable id stays out of the
// map, though loops over the content still meet it.
HRESULT Importer::OpenFile() {
  HRESULT hr = store_.Open(path_.c_str());
  if (FAILED(hr)) return hr;
  const AafObject* content = store_.Header()->Strong(aaf::kPidContent);
  if (!content) return CFB_E_CORRUPT;
  for (const AafObject* mob : AafReaderItems(content, aaf::kPidMobs)) {
    MobId id{};
    // emplace keeps the first entry, so of two mobs with the same id the later one is never found
    // by reference.
    if (ReadMobId(*mob, aaf::kPidMobId, &id)) mobs_.emplace(id, mob);
  }
  for (const AafObject* data : AafReaderItems(content, aaf::kPidEssenceDataSet)) {
    MobId id{};
    if (ReadMobId(*data, aaf::kPidEssenceMobId, &id)) essence_.emplace(id, data);
  }
  return S_OK;
}

// Null means the file has no mob with that id. MasterToSources takes this as media without a known
// path, the chain walks as the end of the chain.
const AafObject* Importer::LookupMob(const MobId& id) const {
  const auto found = mobs_.find(id);
  return found == mobs_.end() ? nullptr : found->second;
}

// Takes the name from the file's own dictionary; an operation not defined there, or defined
// without a name, gives its id as text, so the result is never empty for want of a definition.
std::wstring Importer::OperationName(const GUID& id) const {
  const AafObject* dictionary = store_.Header()->Strong(aaf::kPidDictionary);
  for (const AafObject* def : AafReaderItems(dictionary, aaf::kPidOperationDefs)) {
    GUID have{};
    std::wstring name;
    if (def->Auid(aaf::kPidDefId, &have) && Same(have, id) && def->String(aaf::kPidDefName, &name)) return name;
  }
  wchar_t text[64];
  StringFromGUID2(id, text, 64);
  return text;
}

// Follows source clips down the chain of source mobs to the first descriptor that has locators.
// The starting mob's own descriptor is not looked at, since the caller has already tried it. A
// slot that is no plain source clip, or a reference that leads nowhere, ends the search with an
// empty path.
std::wstring Importer::FindLocatorBelow(const AafObject* mob, bool picture, int depth) const {
  for (; mob && depth < kAafReaderMaxNesting; ++depth) {
    const AafObject* next = nullptr;
    for (const AafObject* slot : AafReaderItems(mob, aaf::kPidSlots)) {
      const AafObject* segment = slot->Strong(aaf::kPidSegment);
      // Stays with the kind of data asked for: a mob may reference different files for picture and
      // for sound.
      if (!segment || IsPicture(segment) != picture) continue;
      MobId id{};
      if (!segment->Is(aaf::kSourceClip) || !ReadMobId(*segment, aaf::kPidSourceId, &id)) return {};
      next = LookupMob(id);
      break;
    }
    if (!next || !next->Is(aaf::kSourceMob)) return {};
    const AafObject* descriptor = next->Strong(aaf::kPidEssenceDescription);
    if (!descriptor) return {};
    // The first descriptor with locators decides, even if its first locator yields no path.
    if (!AafReaderItems(descriptor, aaf::kPidLocators).empty()) return FirstLocatorPath(descriptor);
    mob = next;
  }
  return {};
}

// Walks as FindLocatorBelow does, but through the first slot of each mob whatever its data, and
// stops at the mob whose descriptor is a tape's. The name is that mob's own; a chain that ends
// before a tape gives an empty name.
std::wstring Importer::TapeNameBelow(const AafObject* mob, int depth) const {
  for (; mob && depth < kAafReaderMaxNesting; ++depth) {
    const AafObject* next = nullptr;
    for (const AafObject* slot : AafReaderItems(mob, aaf::kPidSlots)) {
      const AafObject* segment = slot->Strong(aaf::kPidSegment);
      MobId id{};
      if (!segment || !segment->Is(aaf::kSourceClip) || !ReadMobId(*segment, aaf::kPidSourceId, &id)) return {};
      next = LookupMob(id);
      break;
    }
    if (!next || !next->Is(aaf::kSourceMob)) return {};
    const AafObject* descriptor = next->Strong(aaf::kPidEssenceDescription);
    if (!descriptor) return {};
    std::wstring name;
    if (descriptor->Is(aaf::kTapeDescriptor)) return next->String(aaf::kPidMobName, &name) ? name : std::wstring();
    mob = next;
  }
  return {};
}

// Each half of the reading covers 50 percent: with half 0, 3 of 10 done reports 15, and half 1
// would report 65. Returns true when the user has cancelled; without a callback it never does.
bool Importer::Step(int half, size_t done, size_t count) {
  if (progress && count) progress(jobContext, half * 50 + static_cast<int>(done * 50 / count));
  return cancelled && cancelled(jobContext);
}

// Asks for a cancel before each mob and returns at once, leaving the sources read so far in place.
// A master that fails to convert is skipped and the loop goes on; one without an id ends the loop
// with an error.
HRESULT Importer::ReadMasterMobs() {
  const AafObject* content = store_.Header()->Strong(aaf::kPidContent);
  const auto& mobs = AafReaderItems(content, aaf::kPidMobs);
  size_t done = 0;
  for (const AafObject* mob : mobs) {
    // Counts every mob, not just masters, so the progress matches the size of the list it is
    // measured against.
    if (Step(0, done++, mobs.size())) return QZ_E_CANCELLED;
    if (!mob->Is(aaf::kMasterMob)) continue;
    MobId id{};
    if (!ReadMobId(*mob, aaf::kPidMobId, &id)) return CFB_E_CORRUPT;
    // True means the source has already been added, so the ordinary reading must not run for this
    // master as well.
    if (AafReaderItems(mob, aaf::kPidSlots).size() == 1 && EmbeddedAudio(*mob, id)) continue;
    std::vector<Source*> made;
    int channels = 0;
    if (FAILED(MasterToSources(*mob, id, &made, &channels))) {
      // MasterToSources hands over plain pointers even when it fails part of the way, so they are
      // freed here; on success the list of sources takes ownership.
      for (Source* s : made) delete s;
      continue;
    }
    for (Source* s : made) sources.emplace_back(s);
    masterChannels_[id] = channels;
    // A master that led to no media still gets a source, with picture and two channels of sound
    // assumed, an all-zero mob id and no path.
    if (made.empty()) {
      auto placeholder = std::make_unique<Source>();
      placeholder->hasVideo = placeholder->hasAudio = true;
      placeholder->channels = 2;
      placeholder->mobIds.push_back(MobId{});
      mob->String(aaf::kPidMobName, &placeholder->name);
      sources.push_back(std::move(placeholder));
      masterChannels_[id] = 2;
    }
  }
  return S_OK;
}

// Makes one source per distinct media path among the master's timeline slots. A picture slot and
// two sound slots on the same file give one source with picture and 2 channels. The caller owns
// what is in `made`, whatever the result.
HRESULT Importer::MasterToSources(const AafObject& master, const MobId& masterId, std::vector<Source*>* made,
                                  int* channels) {
  std::wstring masterName;
  if (!master.String(aaf::kPidMobName, &masterName)) return CFB_E_CORRUPT;
  std::vector<std::wstring> fileNames;
  int counter = 0;
  for (const AafObject* slot : AafReaderItems(&master, aaf::kPidSlots)) {
    if (!IsTimeline(slot)) continue;
    Rational rate;
    uint32_t slotId = 0;
    int64_t length = 0;
    const AafObject* segment = slot->Strong(aaf::kPidSegment);
    if (!slot->Rational(aaf::kPidEditRate, &rate.num, &rate.den) || !slot->U32(aaf::kPidSlotId, &slotId) || !segment ||
        !segment->I64(aaf::kPidComponentLength, &length))
      return CFB_E_CORRUPT;
    const bool picture = IsPicture(segment);
    // The null arguments make this a pure search: no effects are collected on the way to the clip.
    const AafObject* clip = FindSourceClip(nullptr, segment, nullptr, nullptr, 0);
    if (!clip) return S_OK;  // the remaining slots are not read; no channels counted
    MobId ref{};
    ReadMobId(*clip, aaf::kPidSourceId, &ref);
    int64_t origin = 0;
    clip->I64(aaf::kPidStartTime, &origin);
    const AafObject* referenced = LookupMob(ref);
    std::wstring path;
    const AafObject* descriptor = nullptr;
    if (!referenced) {
      path = kAafReaderPseudoPath + masterName;
    } else {
      descriptor = referenced->Is(aaf::kSourceMob) ? referenced->Strong(aaf::kPidEssenceDescription) : nullptr;
      if (!descriptor) return CFB_E_CORRUPT;
      path = FirstLocatorPath(descriptor);
      // A path that is not on this machine is worth a look further down the chain. If nothing is
      // found there the missing path is kept, so the media can still be searched for by name.
      if (path.empty() || !FileExists(path)) {
        const std::wstring deeper = FindLocatorBelow(referenced, picture, 0);
        if (!deeper.empty()) path = deeper;
      }
      if (path.empty()) path = kAafReaderPseudoPath + masterName;
    }
    // Recorded before slots are merged, so a slot that shares its source with an earlier one has
    // its path on record too.
    slotPaths_[SlotKey{masterId, slotId}] = path;
    // A path seen before adds this slot to the source already made for it instead of making
    // another.
    if (std::find(fileNames.begin(), fileNames.end(), path) != fileNames.end()) {
      Source* source = nullptr;
      for (Source* s : *made)
        if (lstrcmpiW(s->path.c_str(), path.c_str()) == 0) source = s;
      if (source) {
        source->mobIds.push_back(ref);
        if (picture) {
          source->hasVideo = true;
        } else {
          // Each further sound slot on the same file is one more channel.
          ++counter;
          source->hasAudio = true;
          source->channels = counter;
        }
      }
      continue;
    }
    // A sound slot on a new file starts the count again: two mono files give two sources of 1
    // channel each, not one of 2.
    if (!picture) counter = 1;
    fileNames.push_back(path);
    auto source = std::make_unique<Source>();
    source->path = path;
    source->channels = counter;
    // The slot's own edit rate, so length and origin below are counted in its units; for a sound
    // slot these may be samples.
    source->frameRate = rate;
    source->cur.length = length;
    source->cur.origin = origin;
    // The timecode range comes from the first slot of the referenced mob: where its clip starts in
    // the material below, and how long the segment is. Without such a clip the start stays 0.
    if (referenced) {
      source->tapeName = TapeNameBelow(referenced, 0);
      const std::vector<AafObject*>& refSlots = AafReaderItems(referenced, aaf::kPidSlots);
      const AafObject* first = refSlots.empty() ? nullptr : refSlots[0]->Strong(aaf::kPidSegment);
      if (first) {
        const AafObject* firstClip = FindSourceClip(nullptr, first, nullptr, nullptr, 0);
        if (firstClip) firstClip->I64(aaf::kPidStartTime, &source->cur.tcStart);
        first->I64(aaf::kPidComponentLength, &source->cur.tcLength);
      }
    } else {
      source->cur.tcLength = length;
    }
    source->name = masterName;
    source->mobIds.push_back(ref);
    if (picture) {
      source->hasVideo = true;
      if (descriptor) {
        uint32_t width = 0, height = 0;
        if (descriptor->Is(aaf::kDigitalImageDescriptor) || descriptor->Is(aaf::kCDCIDescriptor) ||
            descriptor->Is(aaf::kRGBADescriptor)) {
          descriptor->U32(aaf::kPidDisplayHeight, &height);
          descriptor->U32(aaf::kPidDisplayWidth, &width);
          // Stored dimensions replace both values if either display dimension is missing, so the
          // two never come from different pairs by halves unless a stored one is absent.
          if (!width || !height) {
            descriptor->U32(aaf::kPidStoredHeight, &height);
            descriptor->U32(aaf::kPidStoredWidth, &width);
          }
          uint8_t layout = 0;
          // Frame layouts 1 and 3 double the height: 240 becomes 480. This precedes the range
          // check, so 40,000 doubled to 80,000 is rejected.
          if (descriptor->U8(aaf::kPidFrameLayout, &layout) && (layout == 1 || layout == 3)) height *= 2;
        }
        // Also reached by descriptors that are no image kind, whose dimensions are still 0; they
        // get 720 by 480.
        if (!width || !height || width > 65535 || height > 65535) width = 720, height = 480;
        source->width = static_cast<int>(width);
        source->height = static_cast<int>(height);
      }
    } else {
      source->hasAudio = true;
    }
    made->push_back(source.release());
  }
  *channels = counter;
  return S_OK;
}

// False means the master has no essence data of its own and is to be read in the ordinary way.
// Once essence data is found the answer is true and a source is added, even if the audio could not
// be extracted.
bool Importer::EmbeddedAudio(const AafObject& master, const MobId& masterId) {
  const AafObject* slot = nullptr;
  for (const AafObject* s : AafReaderItems(&master, aaf::kPidSlots))
    if (!IsPicture(s->Strong(aaf::kPidSegment))) {
      slot = s;
      break;
    }
  const AafObject* segment = slot ? slot->Strong(aaf::kPidSegment) : nullptr;
  if (!segment || !segment->Is(aaf::kSourceClip)) return false;
  MobId ref{};
  ReadMobId(*segment, aaf::kPidSourceId, &ref);
  const auto data = essence_.find(ref);
  if (data == essence_.end()) return false;
  // The format by the source mob's codec, else by its descriptor's kind.
  enum { kUnknown, kWave, kAifc } format = kUnknown;
  const AafObject* fileMob = LookupMob(ref);
  const AafObject* descriptor = fileMob && fileMob->Is(aaf::kSourceMob) ? fileMob->Strong(aaf::kPidEssenceDescription) : nullptr;
  if (descriptor) {
    GUID codec{};
    // A codec that is named decides alone; the descriptor's kind is consulted only when no codec
    // is given.
    if (descriptor->WeakAuid(aaf::kPidCodecDef, &codec)) {
      format = Same(codec, aaf::kCodecWAVE) ? kWave : Same(codec, aaf::kCodecAIFC) ? kAifc : kUnknown;
    } else {
      format = descriptor->Is(aaf::kAIFCDescriptor) ? kAifc : descriptor->Is(aaf::kWAVEDescriptor) ? kWave : kUnknown;
    }
  }
  auto source = std::make_unique<Source>();
  source->mobIds.push_back(ref);
  master.String(aaf::kPidMobName, &source->name);
  slot->Rational(aaf::kPidEditRate, &source->frameRate.num, &source->frameRate.den);
  source->hasAudio = true;
  segment->I64(aaf::kPidComponentLength, &source->cur.length);
  source->cur.tcLength = source->cur.length;
  // Defaults that hold until the extracted file's header has been read.
  source->channels = 2;
  source->audioRate = Rational{44100, 1};
  if (format == kUnknown) {
    Log(L"Cannot extract the embedded audio in SourceMob (MobName: \"" + source->name + L"\", MobID: " + MobIdText(ref) +
        L") because the audio codec is neither AIFC nor WAVE. Only WAVE and AIFC audio codecs are supported. "
        L"Placeholder footage was created for the embedded audio.\r\n\r\n");
  } else {
    std::vector<uint8_t> bytes;
    if (SUCCEEDED(store_.ReadStream(*data->second, aaf::kPidEssenceStream, &bytes)) && !bytes.empty()) {
      const wchar_t* extension = format == kAifc ? L".aif" : L".wav";
      // The running number keeps clips of the same name apart: "show.aaf" with a clip "Take 1"
      // gives "show.aaf.extracted.0.Take 1.wav".
      std::wstring path = logBase_ + L".extracted." + std::to_wstring(extractCount_);
      if (!source->name.empty()) {
        path += L"." + source->name;
        // A dot is always found, at the latest the one just put before the name. A name already
        // ending in .aif or .wav keeps that ending; another, such as "Take 1.5", gets the format's
        // extension added.
        const size_t dot = path.find_last_of(L'.');
        const std::wstring have = path.substr(dot);
        if (lstrcmpiW(have.c_str(), L".aif") != 0 && lstrcmpiW(have.c_str(), L".wav") != 0) path += extension;
      } else {
        path += extension;
      }
      source->path = path;
      if (WriteWhole(path, bytes)) {
        // Goes up only after a complete write, so a failed extraction leaves its number for the
        // next one.
        ++extractCount_;
        // The extracted file's own header gives its channels and rate; one
        // that does not read keeps the defaults.
        int channels = 0;
        Rational rate{};
        const HRESULT probed = format == kWave ? AAF_ReadWaveFormat(bytes.data(), bytes.size(), &channels, &rate)
                                               : AAF_ReadAiffFormat(bytes.data(), bytes.size(), &channels, &rate);
        if (SUCCEEDED(probed)) {
          source->channels = channels;
          source->audioRate = rate;
        }
      }
    }
  }
  uint32_t slotId = 0;
  slot->U32(aaf::kPidSlotId, &slotId);
  // Set after the header was read, so the master has the real channel count, and before the source
  // is moved away below.
  masterChannels_[masterId] = source->channels;
  slotPaths_[SlotKey{masterId, slotId}] = source->path;
  sources.push_back(std::move(source));
  return true;
}

// Goes down through sequences, essence groups and operation groups to the first source clip, or
// returns null. With a walk, a clip and a track given, the operation passed on the way is handed
// to ClipEffect; otherwise nothing is recorded.
const AafObject* Importer::FindSourceClip(Walk* w, const AafObject* segment, TrackItem* clip, const Track* track,
                                          int depth) {
  for (; segment && depth < kAafReaderMaxNesting; ++depth) {
    if (segment->Is(aaf::kSourceClip)) return segment;
    if (segment->Is(aaf::kSequence)) {
      const AafObject* next = nullptr;
      // Fillers and transitions before the first clip or operation are skipped; a sequence without
      // either ends the search.
      for (const AafObject* c : AafReaderItems(segment, aaf::kPidComponents))
        if (c->Is(aaf::kSourceClip) || c->Is(aaf::kOperationGroup)) {
          next = c;
          break;
        }
      segment = next;
      continue;
    }
    if (segment->Is(aaf::kEssenceGroup)) {
      // Of the alternative versions of the same material the first is taken.
      const std::vector<AafObject*>& choices = AafReaderItems(segment, aaf::kPidChoices);
      segment = choices.empty() ? nullptr : choices[0];
      continue;
    }
    if (segment->Is(aaf::kOperationGroup)) {
      const std::vector<AafObject*>& inputs = AafReaderItems(segment, aaf::kPidInputSegments);
      const AafObject* found = nullptr;
      for (size_t i = 0; i < inputs.size() && !found; ++i) {
        // Inputs are tried in order, and a sequence counts only as the last input and only if it
        // begins with a source clip. Inputs of a filler and then a sequence starting with clip A
        // give A; an operation nested directly as an input is not entered.
        if (inputs[i]->Is(aaf::kSourceClip)) found = inputs[i];
        else if (i + 1 == inputs.size() && inputs[i]->Is(aaf::kSequence)) {
          const std::vector<AafObject*>& parts = AafReaderItems(inputs[i], aaf::kPidComponents);
          if (!parts.empty() && parts[0]->Is(aaf::kSourceClip)) found = parts[0];
        }
      }
      if (found && clip && w && track) ClipEffect(*w, *segment, clip, *track);
      return found;
    }
    return nullptr;
  }
  return nullptr;
}

}  // namespace AAF
