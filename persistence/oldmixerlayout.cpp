/*
 * Converts mixer lists of older layouts into the current properties and bus record form.
 * Mixer_ReadOldList peeks at the first chunk: the oldest layout only resets the properties, while
 * the older one loads them, adapts them to this machine's preferences and converts the bus records
 * into a counted pending stream. The record loaders read through a byte budget, so a record that
 * stops early keeps defaults for the rest, while real stream errors still fail. The machine
 * comparison must come before the properties are reset, because the reset overwrites the device it
 * compares.
 */
#include "persistence/oldmixerlayout.h"

#include <cstring>

#include "framework/appprefs.h"
#include "model/core/project.h"
#include "model/mixer/audioproperties.h"
#include "model/storage/mixerbusrecord.h"
#include "model/storage/records/audiopropsrecords.h"
#include "model/storage/recordstreamio.h"
#include "persistence/chunkio.h"
#include "persistence/projectchunks.h"

namespace {

constexpr uint32_t kUnassigned = 0x80000000u;
constexpr uint32_t kOldKindBus = 3;
constexpr uint32_t kOldKindBusAlso = 4;
constexpr uint32_t kOldKindFxSend = 5;
constexpr uint32_t kOldKindVideoBus = 7;
constexpr int32_t kOutputsStereo = 2;
constexpr uint64_t kMaxOldGraph = 64u << 20;

// Reads items while a record's byte count lasts: an item that does not fit,
// or a stream that ends, ends the reading without error.
class Budget {
 public:
  // The stream is borrowed. The budget covers only the bytes after the record's own count, which
  // the caller has already read.
  Budget(IStream* s, uint64_t bytes) : s_(s), left_(bytes) {}
  // Two ways to stop: ended_ for data that ran out, which Result reports as success, and a failed
  // hr_ for a real stream error. Both are final, so later calls read nothing.
  bool Ended() const { return ended_ || FAILED(hr_); }
  HRESULT Result() const { return hr_; }
  bool Get(void* data, uint64_t size) {
    if (Ended()) return false;
    // An item is taken whole or not at all: with 3 bytes left, a 4-byte value ends the reading and
    // the 3 bytes stay unread.
    if (size > left_) return End();
    const HRESULT hr = RecordStream_ReadExact(s_, data, static_cast<ULONG>(size));
    if (hr == QZ_E_SHORTRECORD) return End();
    hr_ = hr;
    if (FAILED(hr_)) return false;
    left_ -= size;
    return true;
  }
  template <typename T>
  bool Value(T& value) {
    return Get(&value, sizeof value);
  }
  bool Skip(uint64_t size) {
    if (Ended()) return false;
    if (size > left_) return End();
    LARGE_INTEGER by;
    by.QuadPart = static_cast<LONGLONG>(size);
    hr_ = s_->Seek(by, STREAM_SEEK_CUR, nullptr);
    if (FAILED(hr_)) return false;
    left_ -= size;
    return true;
  }
  // A u32 character count and the UTF-16 characters, cut to the buffer.
  bool Text(wchar_t* text) {
    uint32_t chars = 0;
    if (!Value(chars)) return false;
    // One place is kept for the terminator. The characters that do not fit are skipped below, so
    // the next item starts at the right position.
    const uint32_t kept = chars < kMixerBusTextChars - 1 ? chars : kMixerBusTextChars - 1;
    if (!Get(text, uint64_t{kept} * sizeof(wchar_t))) return false;
    text[kept] = 0;
    return Skip(uint64_t{chars - kept} * sizeof(wchar_t));
  }
  // A u64 length and that many bytes into a new memory stream.
  bool Block(IStream** out) {
    uint64_t length = 0;
    if (!Value(length)) return false;
    // Checked before the stream is created, so a damaged length cannot cause a copy past the
    // record or above 64 MB.
    if (length > left_ || length > kMaxOldGraph) return End();
    // A zero length is a valid empty block: the reading goes on and the caller's pointer is left
    // as it was.
    if (!length) return true;
    HRESULT hr = RecordStream_New(out);
    if (SUCCEEDED(hr)) hr = RecordStream_Copy(s_, *out, length);
    if (SUCCEEDED(hr)) hr = RecordStream_SeekTo(*out, 0);
    if (FAILED(hr)) {
      if (*out) (*out)->Release();
      *out = nullptr;
      if (hr == QZ_E_SHORTRECORD) return End();
      hr_ = hr;
      return false;
    }
    left_ -= length;
    return true;
  }

 private:
  bool End() {
    ended_ = true;
    return false;
  }
  IStream* s_;
  uint64_t left_;
  bool ended_ = false;
  HRESULT hr_ = S_OK;
};

// Reads the version word; another version puts the position back.
HRESULT ReadVersion(IStream* stream, uint32_t wanted) {
  uint64_t start = 0;
  HRESULT hr = RecordStream_Position(stream, &start);
  uint32_t version = 0;
  if (SUCCEEDED(hr)) hr = RecordStream_ReadExact(stream, &version, sizeof version);
  if (FAILED(hr)) return hr;
  if (version != wanted) {
    // The caller gets the version error even if the seek back fails.
    RecordStream_SeekTo(stream, start);
    return QZ_E_MIXERRECORDVERSION;
  }
  return S_OK;
}

// The current kind of an older record's kind, flag and bus number; 0 for none.
int32_t TranslateKind(uint32_t kind, uint32_t flag, int32_t busNumber) {
  // Kind 3 covers both master and bus. Flag 0 or bus number 0 gives the master; kind 3 with flag 1
  // and number 2 gives a bus. Kind 4 with flag 0 gives 0, which the caller refuses as malformed.
  if (kind == kOldKindBus && (!flag || busNumber == 0)) return kMixerMaster;
  if (kind == kOldKindBus || kind == kOldKindBusAlso) return flag ? kMixerBus : 0;
  if (kind == kOldKindFxSend) return kMixerFxSend;
  if (kind == kOldKindVideoBus) return kMixerVideoBus;
  return 0;
}

}  // namespace

HRESULT OldAudioProperties_Load(IStream* stream, QZAUDIOPROPS* props) {
  if (!stream || !props) return E_INVALIDARG;
  HRESULT hr = ReadVersion(stream, kOldAudioPropsVersion);
  if (FAILED(hr)) return hr;
  uint32_t bytes = 0;
  hr = RecordStream_ReadExact(stream, &bytes, sizeof bytes);
  if (FAILED(hr)) return hr;
  OldAudioPropsForm form{};
  // The fixed part must be present in full; only the routing words after it may be missing.
  if (bytes < sizeof form) return QZ_E_SHORTRECORD;
  hr = RecordStream_ReadExact(stream, &form, sizeof form);
  if (FAILED(hr)) return hr;
  // Works on a copy, so a malformed or unreadable record leaves the caller's properties untouched.
  QZAUDIOPROPS p = *props;
  p.masterBusMode = form.masterBusMode == kMasterModeSurround ? kMasterModeSurround : kMasterModeStereo;
  p.outputChannelCount = kOutputsStereo;
  p.mixerDriverModel = form.deviceWord;
  std::memcpy(p.mixerDriverModelName, form.folder, sizeof p.mixerDriverModelName);
  // The stored name may fill all 260 characters without a terminator.
  p.mixerDriverModelName[259] = 0;
  p.midiDriverType = form.furtherWords[0];
  p.reserved = static_cast<uint32_t>(form.furtherWords[1]);
  // The stored count includes the master: 5 means 4 buses. Both counts are checked before use
  // because they bound the loops that fill the output arrays below.
  const int32_t buses = form.busCountWithMaster - 1;
  if (buses < 0 || buses > kMaxBuses || form.fxSendCount < 0 || form.fxSendCount > kMaxFxSends || form.formatTag > 0xFFFF)
    return QZ_E_MALFORMED;
  p.busCount = buses;
  p.fxSendCount = form.fxSendCount;
  p.formatTag = static_cast<uint16_t>(form.formatTag ? form.formatTag : WAVE_FORMAT_PCM);
  p.sampleRate = form.sampleRate;
  p.bitDepth = form.bitDepth;
  // The routing words, while the byte count lasts.
  Budget words(stream, bytes - sizeof form);
  uint32_t word = 0;
  if (words.Value(word)) p.masterOutputs[0] = static_cast<int32_t>(word);
  // The budget check comes after the index check, so no word is consumed beyond the bus count and
  // the next word belongs to the FX sends.
  for (int32_t i = 0; i < buses && words.Value(word); ++i) p.busOutputs[i] = word;
  for (int32_t i = 0; i < p.fxSendCount && words.Value(word); ++i) p.fxSendOutputs[i] = word;
  if (words.Value(word)) p.videoBusOutput = static_cast<int32_t>(word);
  if (FAILED(words.Result())) return words.Result();
  *props = p;
  return S_OK;
}

HRESULT OldBusRecord_Load(IStream* stream, MixerBusRecord* record) {
  if (!stream || !record) return E_INVALIDARG;
  HRESULT hr = ReadVersion(stream, kOldBusRecordVersion);
  if (FAILED(hr)) return hr;
  uint32_t bytes = 0;
  hr = RecordStream_ReadExact(stream, &bytes, sizeof bytes);
  if (hr == QZ_E_SHORTRECORD) return QZ_E_MALFORMED;  // not even a kind: no bus to convert
  if (FAILED(hr)) return hr;
  Budget in(stream, bytes);
  uint32_t kind = 0, flag = 0, output = 0;
  int32_t busNumber = -1;
  // Kind and flag are the only required items: without them the record cannot be given a current
  // kind.
  const bool head = in.Value(kind) && in.Value(flag);
  if (!head) return FAILED(in.Result()) ? in.Result() : QZ_E_MALFORMED;
  if (in.Value(output)) record->outputAssignment = output;
  // The chain stops at the first missing item, so the bus number stays -1 when a text before it is
  // cut off.
  in.Text(record->text1) && in.Text(record->text2) && in.Text(record->text3) && in.Value(busNumber);
  uint32_t skipped = 0;
  // A block with its own byte count that has no place in the current record; it is passed over to
  // reach the levels.
  if (in.Value(skipped)) in.Skip(skipped);
  // Read into locals first, so a read that breaks off halfway cannot leave mixed values in the
  // record's defaults.
  double levels[2], inputLevels[2];
  if (in.Value(levels)) std::memcpy(record->levels, levels, sizeof levels);
  if (in.Value(inputLevels)) std::memcpy(record->inputLevels, inputLevels, sizeof inputLevels);
  uint32_t switches[3];
  if (in.Value(switches)) std::memcpy(record->switches, switches, sizeof switches);
  int32_t presence = 0;
  if (in.Value(presence)) {
    record->graphPresence[0] = presence;
    in.Block(&record->graphs[0]);
  }
  // A record that merely ended early passes here; only stream errors fail.
  if (FAILED(in.Result())) return in.Result();
  const int32_t current = TranslateKind(kind, flag, busNumber);
  if (!current) return QZ_E_MALFORMED;
  record->kind = current;
  record->busNumber = busNumber < 0 ? 0 : busNumber;
  if (current == kMixerBus && record->busNumber < 1) record->busNumber = 1;  // buses count from 1
  // Buses get a zero-based index and FX sends keep their number: bus 3 becomes index 2, FX send 3
  // stays index 3. Master and video bus use 0.
  record->index = current == kMixerBus ? record->busNumber - 1 : current == kMixerFxSend ? record->busNumber : 0;
  if (record->index < 0) record->index = 0;
  // An FX send with the top bit set in its output word, negative when read as signed, falls back
  // to output 0.
  if (current == kMixerFxSend && static_cast<int32_t>(record->outputAssignment) < 0) record->outputAssignment = 0;
  // The older records named a bus in text 2; the name is text 4 now.
  if (current != kMixerVideoBus) {
    wcscpy(record->text4, record->text2);
    record->text2[0] = 0;
  } else {
    record->text2[0] = 0;
  }
  return S_OK;
}

void AudioProperties_ResetForOldLayout(QZAUDIOPROPS* props) {
  if (!props) return;
  const AppPrefs& prefs = g_appPrefs;
  if (props->mixerDriverModel != prefs.mixerDriverModel ||
      wcsncmp(props->mixerDriverModelName, prefs.mixerDriverModelName, 260) != 0) {
    props->mixerDriverModel = prefs.mixerDriverModel;
    lstrcpynW(props->mixerDriverModelName, prefs.mixerDriverModelName, ARRAYSIZE(props->mixerDriverModelName));
  }
  props->masterOutputs[0] = prefs.defaultMasterPort;
  props->masterOutputs[1] = prefs.defaultCenterLfePort;
  props->masterOutputs[2] = prefs.defaultRearSurroundPort;
  // The sign tells ports from other assignments: 0 or 3 becomes the default port, while 0x80000001
  // is negative as int32_t and stays.
  for (uint32_t& word : props->busOutputs)
    if (static_cast<int32_t>(word) >= 0) word = static_cast<uint32_t>(prefs.defaultMasterPort);
  props->videoBusOutput = prefs.defaultMasterPort;
}

void MixerBusRecord_ResetForMachine(MixerBusRecord* record) {
  if (!record) return;
  const AppPrefs& prefs = g_appPrefs;
  // The master and the video bus always take the default port, a bus only when its word is not
  // negative. An FX send keeps its output.
  if (record->kind == kMixerMaster) {
    record->outputAssignment = static_cast<uint32_t>(prefs.defaultMasterPort);
    record->recordWords[0] = static_cast<uint32_t>(prefs.defaultCenterLfePort);
    record->recordWords[1] = static_cast<uint32_t>(prefs.defaultRearSurroundPort);
  } else if (record->kind == kMixerVideoBus ||
             (record->kind == kMixerBus && static_cast<int32_t>(record->outputAssignment) >= 0)) {
    record->outputAssignment = static_cast<uint32_t>(prefs.defaultMasterPort);
  }
  // Pan defaults apply to each kind of record; panValues[2] is left as it was.
  record->panValues[0] = prefs.busPanDefault1;
  record->panValues[1] = prefs.busPanDefault2;
  record->panValues[3] = 1.0f;
  record->panValues[4] = 0.0f;
  record->panWords[0] = static_cast<uint32_t>(prefs.busSurroundMask);
  record->panWords[1] = static_cast<uint32_t>(prefs.defaultTrackPanType);
}

HRESULT OldMixerChunk_Read(IQzFileStream* stream, int64_t* chunkSize, HANDLE file, const GUID& guid, void* record) {
  if (!stream || !chunkSize || !record || *chunkSize < 0) return E_INVALIDARG;
  // Copied first, because chunkSize is also the output for the padded size.
  const int64_t size = *chunkSize;
  return ChunkIO_ReadChunk(file, stream, size, chunkSize, [&]() -> HRESULT {
    // The casts are unchecked: the caller must pass the object type that belongs to the GUID.
    if (guid == kChunkOlderAudioProps) return OldAudioProperties_Load(stream, static_cast<QZAUDIOPROPS*>(record));
    if (guid == kChunkOlderBusRecord) return OldBusRecord_Load(stream, static_cast<MixerBusRecord*>(record));
    return E_FAIL;
  });
}

HRESULT Mixer_ReadOldestProperties(HANDLE /*file*/, IProjectReadJob* job) {
  if (job && !job->CameFromOlderFileClass()) job->AddErrorDetail(QZ_S_MIXERSETTINGSLOST, kIdsMixerSettingsLost);
  // S_FALSE counts as success, so Mixer_ReadOldList passes it on instead of turning it into a
  // short record.
  return S_FALSE;
}

namespace {

// The bus records after the older properties, converted; null when one cannot be read.
IStream* ConvertOldBusRecords(HANDLE file, IQzFileStream* stream, ChunkIOListWalker* walker, bool otherMachine) {
  IStream* records = nullptr;
  HRESULT hr = RecordStream_New(&records);
  if (SUCCEEDED(hr)) hr = RecordStream_PutU32(records, 0);
  uint32_t count = 0;
  ChunkIOEntry entry;
  while (SUCCEEDED(hr)) {
    hr = walker->Next(&entry);
    if (hr == S_FALSE) {
      hr = S_OK;
      break;
    }
    if (FAILED(hr)) break;
    if (!entry.isList && entry.guid == kChunkOlderBusRecord) {
      MixerBusRecord record;
      // A fresh record with defaults for each chunk, so items missing from a short record never
      // come from the previous bus.
      record.Init();
      int64_t size = entry.size;
      hr = OldMixerChunk_Read(stream, &size, file, entry.guid, &record);
      // Must run before Persist, since the stored copy is what later becomes pending.
      if (SUCCEEDED(hr) && otherMachine) MixerBusRecord_ResetForMachine(&record);
      if (SUCCEEDED(hr)) hr = record.Persist(records, FALSE, nullptr);
      if (SUCCEEDED(hr)) ++count;
    }
    if (SUCCEEDED(hr)) hr = walker->Skip(entry);
  }
  if (SUCCEEDED(hr)) hr = RecordStream_SeekTo(records, 0);
  // Replaces the 0 written at the start with the number of records converted.
  if (SUCCEEDED(hr)) hr = RecordStream_PutU32(records, count);
  LARGE_INTEGER zero{};
  if (SUCCEEDED(hr)) hr = records->Seek(zero, STREAM_SEEK_END, nullptr);
  // One bad record drops all: if the third of five fails, the two already converted go with the
  // stream.
  if (FAILED(hr) && records) {
    records->Release();
    records = nullptr;
  }
  return records;
}

}  // namespace

HRESULT Mixer_ReadOlderLayout(HANDLE file, IProjectReadJob* /*job*/, IQzFileStream* stream, QZPROJECT* project,
                              int64_t listSize) {
  if (!file || !stream || !project || !project->audioProps) return E_INVALIDARG;
  ChunkIOListWalker walker(file, listSize, QZ_E_SHORTRECORD, QZ_E_SHORTRECORD);
  ChunkIOEntry first;
  if (walker.Next(&first) != S_OK) return QZ_E_SHORTRECORD;
  QZAUDIOPROPS* props = project->audioProps;
  // Runs before the GUID check, so a list refused below has already reset the properties.
  HRESULT hr = Project_InitAudioProperties(props);
  if (FAILED(hr)) return hr;
  if (first.isList || first.guid != kChunkOlderAudioProps) return QZ_E_SHORTRECORD;
  int64_t size = first.size;
  hr = OldMixerChunk_Read(stream, &size, file, first.guid, props);
  if (SUCCEEDED(hr)) hr = walker.Skip(first);
  // Version, size and stream errors all become one code here, whatever the loader returned.
  if (FAILED(hr)) return QZ_E_SHORTRECORD;
  // Taken before the reset below, which copies the preferences' driver model into the properties;
  // afterwards the two would always be equal.
  const bool otherMachine = props->mixerDriverModel != g_appPrefs.mixerDriverModel;
  AudioProperties_ResetForOldLayout(props);
  // A bus record that cannot be read leaves every bus at its defaults.
  IStream* records = ConvertOldBusRecords(file, stream, &walker, otherMachine);
  if (props->pendingBusRecords) props->pendingBusRecords->Release();
  // May be null. Then no records are pending, and a later save writes the live bus list.
  props->pendingBusRecords = records;
  return S_OK;
}

HRESULT Mixer_ReadOldList(HANDLE file, IProjectReadJob* job, IQzFileStream* stream, QZPROJECT* project,
                          int64_t listSize) {
  if (!file || !stream || !project || !project->audioProps) return E_INVALIDARG;
  int64_t start = 0;
  HRESULT hr = riff64_SaveLocation(file, &start);
  if (FAILED(hr)) return hr;
  GUID guid{};
  int64_t size = 0;
  // A list shorter than one header is refused without reading, so bytes after the list are not
  // taken for its first chunk.
  hr = listSize < kRiff64HeaderSize ? QZ_E_SHORTRECORD : riff64_ReadChunkHeader(file, &guid, &size);
  // The header was only peeked at; the older layout's walker reads it again from the start.
  if (SUCCEEDED(hr)) hr = riff64_RestoreLocation(file, start);
  if (SUCCEEDED(hr)) {
    if (guid == kChunkOldMixerProps) {
      hr = Project_InitAudioProperties(project->audioProps);
      if (SUCCEEDED(hr)) hr = Mixer_ReadOldestProperties(file, job);
    } else {
      hr = Mixer_ReadOlderLayout(file, job, stream, project, listSize);
    }
  }
  if (FAILED(hr)) {
    riff64_RestoreLocation(file, start);
    return QZ_E_SHORTRECORD;
  }
  return hr;
}
