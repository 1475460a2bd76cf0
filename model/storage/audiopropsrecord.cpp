/*
 * Turns the live audio properties block into a stored record and back. A record is a version word,
 * a byte count and a fixed-size form; the undo form adds a tail of bus records, bus ids and
 * pending records. Persist builds the tail apart and then writes the whole, while Load checks and
 * reads the whole before it changes the live block. The tail comes back as streams that the block
 * owns, not as live buses. ResetForMachine works on the block alone and fits its device and ports
 * to this machine's preferences.
 */
#include "model/storage/audiopropsrecord.h"

#include <cstring>

#include "framework/appprefs.h"
#include "kernel/vocabulary/results.h"
#include "model/core/project.h"
#include "model/mixer/channellist.h"
#include "model/storage/mixerbusrecord.h"
#include "model/storage/recordstreamio.h"

namespace {

constexpr int32_t kMaxSoftSynths = 128;
constexpr int32_t kOutputsStereo = 2;
constexpr int32_t kOutputsSurround = 6;
// More bus records or bus ids than any mixer holds mean a damaged block.
constexpr uint32_t kMaxStoredBuses = 4096;

bool InRange(int32_t n, int32_t most) { return n >= 0 && n <= most; }

// Takes the pointer by reference and nulls it, so null is accepted and a second call on the same
// pointer does nothing.
void AudioPropsRecordRelease(IStream*& stream) {
  if (stream) stream->Release();
  stream = nullptr;
}

// The rest of the undo form: the bus records (with their graphs), the bus
// ids, the pending records.
HRESULT PersistBusBlock(const QZAUDIOPROPS* props, IStream* s, const QZPROJECT* project) {
  tQZLIST* buses = Project_GetBusList(project);
  // The count stands ahead of the records but is known only after them, because null list entries
  // are skipped: a list of 5 with one null stores 4. A zero holds its place until then.
  uint64_t countAt = 0;
  HRESULT hr = RecordStream_Position(s, &countAt);
  if (SUCCEEDED(hr)) hr = RecordStream_PutU32(s, 0);
  uint32_t count = 0;
  for (int32_t i = 0; SUCCEEDED(hr) && buses && i < buses->count; ++i) {
    MixerChannel* bus = *QzList_Item<MixerChannel*>(buses, i);
    if (!bus) continue;
    MixerBusRecord record;
    hr = record.FromListedBus(props, bus);
    // A channel the step removes comes back with its plug-ins.
    record.graphsInUndoForm = TRUE;
    if (SUCCEEDED(hr)) hr = record.Persist(s, FALSE, project);
    if (SUCCEEDED(hr)) ++count;
  }
  // Kept so that writing can go on behind the records once the count is filled in; without the
  // seek back, the bus ids would overwrite the first record.
  uint64_t end = 0;
  if (SUCCEEDED(hr)) hr = RecordStream_Position(s, &end);
  if (SUCCEEDED(hr)) hr = RecordStream_SeekTo(s, countAt);
  if (SUCCEEDED(hr)) hr = RecordStream_PutU32(s, count);
  if (SUCCEEDED(hr)) hr = RecordStream_SeekTo(s, end);
  if (SUCCEEDED(hr)) hr = AudioProperties_PersistBusIds(project, s);
  if (SUCCEEDED(hr)) hr = RecordStream_PutBlock(s, props->pendingBusRecords);
  return hr;
}

}  // namespace

void AudioProperties_ToForm(const QZAUDIOPROPS* p, AudioPropsForm* f) {
  // The form goes to the stream as raw bytes, so whatever is not assigned below must be zero
  // rather than leftover stack contents.
  std::memset(f, 0, sizeof *f);
  f->blockSize = kAudioPropsBlockSize;
  f->masterBusMode = p->masterBusMode;
  f->outputChannelCount = p->outputChannelCount;
  f->deviceWord = p->mixerDriverModel;
  std::memcpy(f->folder, p->mixerDriverModelName, sizeof f->folder);
  // The copy above takes the whole array as it is; this makes sure the stored name ends within its
  // 260 characters.
  f->folder[259] = 0;
  f->furtherWords[0] = p->midiDriverType;
  f->furtherWords[1] = static_cast<int32_t>(p->reserved);
  f->busCount = p->busCount;
  f->fxSendCount = p->fxSendCount;
  f->softSynthCount = p->softSynthCount;
  std::memcpy(f->masterOutputs, p->masterOutputs, sizeof f->masterOutputs);
  std::memcpy(f->busOutputs, p->busOutputs, sizeof f->busOutputs);
  std::memcpy(f->fxSendOutputs, p->fxSendOutputs, sizeof f->fxSendOutputs);
  std::memcpy(f->softSynthOutputs, p->softSynthOutputs, sizeof f->softSynthOutputs);
  f->masterAssignment = p->videoBusOutput;
  f->formatTag = p->formatTag;
  f->sampleRate = p->sampleRate;
  f->bitDepth = p->bitDepth;
  f->routingWord = p->renderOption;
  f->inputBusCount = p->inputBusCount;
  std::memcpy(f->inputBusOutputs, p->inputBusOutputs, sizeof f->inputBusOutputs);
  std::memcpy(f->inputBusInputPorts, p->inputBusInputPorts, sizeof f->inputBusInputPorts);
}

// Tests come before the first assignment, so a refused form leaves `p` untouched. The stream
// pointers of `p` are not part of the form and keep their values.
HRESULT AudioProperties_FromForm(const AudioPropsForm& f, QZAUDIOPROPS* p) {
  if (f.masterBusMode != kMasterModeStereo && f.masterBusMode != kMasterModeSurround) return QZ_E_MALFORMED;
  if (f.outputChannelCount != kOutputsStereo && f.outputChannelCount != kOutputsSurround) return QZ_E_MALFORMED;
  // Zero and the maximum itself are both accepted. The tag is stored in 32 bits but kept in 16, so
  // without its test 0x10001 would quietly become 1.
  if (!InRange(f.busCount, kMaxBuses) || !InRange(f.fxSendCount, kMaxFxSends) ||
      !InRange(f.softSynthCount, kMaxSoftSynths) || !InRange(f.inputBusCount, kMaxInputBuses) ||
      f.formatTag > 0xFFFF)
    return QZ_E_MALFORMED;
  p->masterBusMode = f.masterBusMode;
  p->outputChannelCount = f.outputChannelCount;
  p->mixerDriverModel = f.deviceWord;
  std::memcpy(p->mixerDriverModelName, f.folder, sizeof p->mixerDriverModelName);
  p->mixerDriverModelName[259] = 0;
  p->midiDriverType = f.furtherWords[0];
  p->reserved = static_cast<uint32_t>(f.furtherWords[1]);
  p->busCount = f.busCount;
  p->fxSendCount = f.fxSendCount;
  p->softSynthCount = f.softSynthCount;
  std::memcpy(p->masterOutputs, f.masterOutputs, sizeof p->masterOutputs);
  std::memcpy(p->busOutputs, f.busOutputs, sizeof p->busOutputs);
  std::memcpy(p->fxSendOutputs, f.fxSendOutputs, sizeof p->fxSendOutputs);
  std::memcpy(p->softSynthOutputs, f.softSynthOutputs, sizeof p->softSynthOutputs);
  p->videoBusOutput = f.masterAssignment;
  p->formatTag = static_cast<uint16_t>(f.formatTag);
  p->sampleRate = f.sampleRate;
  p->bitDepth = f.bitDepth;
  p->renderOption = f.routingWord;
  p->inputBusCount = f.inputBusCount;
  std::memcpy(p->inputBusOutputs, f.inputBusOutputs, sizeof p->inputBusOutputs);
  std::memcpy(p->inputBusInputPorts, f.inputBusInputPorts, sizeof p->inputBusInputPorts);
  return S_OK;
}

// Writes at the stream's current position. A failure while the tail is being built leaves the
// target stream unwritten; a later one can leave part of a record behind.
HRESULT AudioProperties_Persist(const QZAUDIOPROPS* props, IStream* stream, BOOL withBuses,
                                const QZPROJECT* project) {
  if (!props || !stream) return E_INVALIDARG;
  if (withBuses && !project) return E_INVALIDARG;
  AudioPropsForm form;
  AudioProperties_ToForm(props, &form);
  IStream* rest = nullptr;
  HRESULT hr = S_OK;
  uint64_t restLength = 0;
  if (withBuses) {
    // The byte count goes out ahead of the tail, so the tail is built in a stream of its own to
    // learn its length first.
    hr = RecordStream_New(&rest);
    if (SUCCEEDED(hr)) hr = PersistBusBlock(props, rest, project);
    if (SUCCEEDED(hr)) hr = RecordStream_Length(rest, &restLength);
    // The byte count has 32 bits and covers form and tail together. A larger sum would wrap to a
    // small number, and Load would then look for the record's end in the wrong place.
    if (SUCCEEDED(hr) && restLength > 0xFFFFFFFFull - kAudioPropsBlockSize) hr = E_OUTOFMEMORY;
  }
  const uint32_t version = kAudioPropsVersion | (withBuses ? kAudioPropsUndoForm : 0);
  if (SUCCEEDED(hr)) hr = RecordStream_PutU32(stream, version);
  // Counts what follows this word: the version and the count itself, 8 bytes, are not included.
  // Load adds them back.
  if (SUCCEEDED(hr)) hr = RecordStream_PutU32(stream, static_cast<uint32_t>(kAudioPropsBlockSize + restLength));
  if (SUCCEEDED(hr)) hr = RecordStream_Put(stream, &form, sizeof form);
  if (SUCCEEDED(hr) && rest) hr = RecordStream_Copy(rest, stream, restLength);
  AudioPropsRecordRelease(rest);
  return hr;
}

// Copies the bus records into a fresh stream, rewound to its start, which the caller must release.
// On failure `*records` is null once the arguments have passed, and the source stream stays where
// reading stopped.
HRESULT AudioProperties_ReadBusBlock(IStream* stream, IStream** records) {
  if (!stream || !records) return E_INVALIDARG;
  *records = nullptr;
  uint32_t count = 0;
  HRESULT hr = RecordStream_ReadExact(stream, &count, sizeof count);
  if (FAILED(hr)) return hr;
  if (count > kMaxStoredBuses) return QZ_E_MALFORMED;
  IStream* made = nullptr;
  hr = RecordStream_New(&made);
  if (SUCCEEDED(hr)) hr = RecordStream_PutU32(made, count);
  for (uint32_t i = 0; SUCCEEDED(hr) && i < count; ++i) {
    MixerBusRecord record;
    // Loading a record also moves the source to the next one; no length for the whole block is
    // read here, just the count.
    hr = record.Load(stream, FALSE);
    if (SUCCEEDED(hr)) hr = record.Persist(made, FALSE, nullptr);
  }
  if (SUCCEEDED(hr)) hr = RecordStream_SeekTo(made, 0);
  if (FAILED(hr)) {
    AudioPropsRecordRelease(made);
    return hr;
  }
  *records = made;
  return S_OK;
}

HRESULT AudioProperties_PersistBusIds(const QZPROJECT* project, IStream* stream) {
  if (!project || !stream) return E_INVALIDARG;
  // The cast is there because the writer takes a non-const project.
  return Project_WriteBusTrackOrder(const_cast<QZPROJECT*>(project), stream);
}

namespace {

// Copies the count and its 32-bit ids without looking at the ids: a count of 3 gives a stream of
// 16 bytes. The caller owns the result.
HRESULT ReadBusIds(IStream* stream, IStream** out) {
  *out = nullptr;
  uint32_t count = 0;
  HRESULT hr = RecordStream_ReadExact(stream, &count, sizeof count);
  if (FAILED(hr)) return hr;
  if (count > kMaxStoredBuses) return QZ_E_MALFORMED;
  IStream* made = nullptr;
  hr = RecordStream_New(&made);
  if (SUCCEEDED(hr)) hr = RecordStream_PutU32(made, count);
  if (SUCCEEDED(hr)) hr = RecordStream_Copy(stream, made, static_cast<uint64_t>(count) * sizeof(int32_t));
  if (SUCCEEDED(hr)) hr = RecordStream_SeekTo(made, 0);
  if (FAILED(hr)) {
    AudioPropsRecordRelease(made);
    return hr;
  }
  *out = made;
  return S_OK;
}

}  // namespace

HRESULT AudioProperties_LoadBusIds(IStream* stream, QZAUDIOPROPS* props) {
  if (!stream || !props) return E_INVALIDARG;
  IStream* ids = nullptr;
  // Read in full before the old stream is released, so a failure leaves the block with the ids it
  // had.
  HRESULT hr = ReadBusIds(stream, &ids);
  if (FAILED(hr)) return hr;
  AudioPropsRecordRelease(props->savedBusTrackOrderStream);
  props->savedBusTrackOrderStream = ids;
  return S_OK;
}

// Reads one record at the stream's position. `props` must already hold valid values, since they
// fill in for what a short form lacks. It changes only after the whole record has been read; on
// success the stream stands right behind the record.
HRESULT AudioProperties_Load(IStream* stream, BOOL withBuses, QZAUDIOPROPS* props) {
  if (!stream || !props) return E_INVALIDARG;
  uint64_t start = 0;
  HRESULT hr = RecordStream_Position(stream, &start);
  uint32_t words[2] = {};
  if (SUCCEEDED(hr)) hr = RecordStream_ReadExact(stream, words, sizeof words);
  if (FAILED(hr)) return hr;
  const uint32_t version = words[0];
  const uint32_t bytes = words[1];
  if ((version & ~kAudioPropsUndoForm) != kAudioPropsVersion) {
    // Put back to the record's start, so the caller can try the same bytes another way. The other
    // failures do not restore the position.
    RecordStream_SeekTo(stream, start);
    return QZ_E_MIXERRECORDVERSION;
  }
  // The block begins with its own size; a shorter one keeps the words it lacks.
  uint32_t blockSize = 0;
  if (bytes < sizeof blockSize) return QZ_E_SHORTRECORD;
  hr = RecordStream_ReadExact(stream, &blockSize, sizeof blockSize);
  if (FAILED(hr)) return hr;
  if (blockSize < sizeof blockSize || blockSize > bytes) return QZ_E_MALFORMED;
  AudioPropsForm form;
  // Filled from the current block first, then overwritten from byte 4 on as far as the stored form
  // reaches: a 100-byte form replaces bytes 4 to 99 and leaves the rest as it was.
  AudioProperties_ToForm(props, &form);
  const uint32_t kept = blockSize < kAudioPropsBlockSize ? blockSize : kAudioPropsBlockSize;
  hr = RecordStream_ReadExact(stream, reinterpret_cast<uint8_t*>(&form) + sizeof blockSize, kept - sizeof blockSize);
  // A longer form is read as far as it is known here, and its extra bytes are skipped so that the
  // tail is read from its true start.
  if (SUCCEEDED(hr) && blockSize > kept) hr = RecordStream_SeekTo(stream, start + 8 + blockSize);
  if (FAILED(hr)) return hr;
  // A working copy that shares the stream pointers of `props`. Copying it back later therefore
  // changes no ownership, and the old streams are released one by one after that.
  QZAUDIOPROPS loaded = *props;
  hr = AudioProperties_FromForm(form, &loaded);
  if (FAILED(hr)) return hr;

  IStream* records = nullptr;
  IStream* ids = nullptr;
  IStream* pending = nullptr;
  // The flag alone is not enough: the byte count must also reach past the form. When the caller
  // does not ask for buses, a tail that is there gets skipped by the seek to the record's end.
  const bool busesFollow = (version & kAudioPropsUndoForm) && bytes > blockSize;
  if (withBuses && busesFollow) {
    hr = AudioProperties_ReadBusBlock(stream, &records);
    if (SUCCEEDED(hr)) hr = ReadBusIds(stream, &ids);
    if (SUCCEEDED(hr)) hr = RecordStream_ReadBlock(stream, kRecordMaxStreamBlock, &pending);
    uint64_t at = 0;
    if (SUCCEEDED(hr)) hr = RecordStream_Position(stream, &at);
    if (SUCCEEDED(hr) && at > start + 8 + bytes) hr = QZ_E_MALFORMED;  // read past the record
  }
  // Whatever is left of the record is passed over.
  if (SUCCEEDED(hr)) hr = RecordStream_SeekTo(stream, start + 8 + bytes);
  if (FAILED(hr)) {
    AudioPropsRecordRelease(records);
    AudioPropsRecordRelease(ids);
    AudioPropsRecordRelease(pending);
    return hr;
  }
  *props = loaded;
  // From here on nothing can fail. Each stream read replaces the one the block owned, which is
  // released first; a stream that was not read leaves the block's own in place.
  if (records) {
    AudioPropsRecordRelease(props->savedMixerStream);
    props->savedMixerStream = records;
  }
  if (ids) {
    AudioPropsRecordRelease(props->savedBusTrackOrderStream);
    props->savedBusTrackOrderStream = ids;
  }
  if (pending) {
    AudioPropsRecordRelease(props->pendingBusRecords);
    props->pendingBusRecords = pending;
  }
  return S_OK;
}

// Returns S_FALSE and keeps the stored ports when driver model and name both match the
// preferences; the names are compared with regard to case. Otherwise the ports belong to another
// device, so the defaults replace them and S_OK is returned.
HRESULT AudioProperties_ResetForMachine(QZAUDIOPROPS* props) {
  if (!props) return E_INVALIDARG;
  const AppPrefs& prefs = g_appPrefs;
  if (props->mixerDriverModel == prefs.mixerDriverModel &&
      wcsncmp(props->mixerDriverModelName, prefs.mixerDriverModelName, 260) == 0)
    return S_FALSE;
  props->mixerDriverModel = prefs.mixerDriverModel;
  lstrcpynW(props->mixerDriverModelName, prefs.mixerDriverModelName, ARRAYSIZE(props->mixerDriverModelName));
  props->masterOutputs[0] = prefs.defaultMasterPort;
  props->masterOutputs[1] = prefs.defaultCenterLfePort;
  props->masterOutputs[2] = prefs.defaultRearSurroundPort;
  // Goes over the whole array, past `busCount` too. A word with the bus flag names another bus
  // rather than a device port, so it stays valid on the new device and is kept.
  for (uint32_t& word : props->busOutputs)
    if (!(word & kMixerRouteToBus)) word = static_cast<uint32_t>(prefs.defaultMasterPort);
  props->videoBusOutput = prefs.defaultMasterPort;
  return S_OK;
}
