/*
 * Keeps the user's render templates in one program-wide list and mirrors it in the metric store,
 * one binary value per template. Blocks read from the store must pass the same check as templates
 * being saved, which measures them against the built-in class table, before they join the list.
 * The list is reached under g_lock; saving and deleting change it first and then write it out
 * whole. The second half keeps a caller-owned memory of recently used template names, newest
 * first, stored as one packed block. That memory takes no lock, so its callers must keep their
 * calls apart.
 */
#include "kernel/fileio/writers/templatestore.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>
#include <mutex>
#include <new>

#include "kernel/base/qzlog.h"
#include "kernel/fileio/writers/renderformat.h"
#include "kernel/vocabulary/results.h"

namespace {

constexpr uint32_t kTemplateVersionByteMax = 2;
constexpr uint32_t kMaxChannels = 8;
constexpr uint32_t kMinSampleRate = 8000, kMaxSampleRate = 192000;
constexpr int32_t kMaxFrameSide = 8192;
constexpr double kMaxFrameRate = 300.0;
constexpr double kMinPixelAspect = 0.1, kMaxPixelAspect = 10.0;
constexpr int32_t kMaxQuality = 100;
constexpr uint32_t kMaxContainer = QZCONTAINER_JPEG;
// Bounds the loops over stored ids, both when loading and when removing leftovers.
constexpr int kMaxStoredTemplates = 1000;
constexpr uint32_t kMemoryMagic = 0x554D5254;  // "TRMU"
constexpr uint32_t kMaxMemoryEntries = 1000;

// The custom templates of every class, program-wide.
std::mutex g_lock;
// The list is made at its first use, and its entries free themselves through QzFio_FreeTemplate.
// Callers hold g_lock for as long as they use the reference or anything in it.
std::vector<std::unique_ptr<QZTEMPLATE, void (*)(QZTEMPLATE*)>>& Custom() {
  static std::vector<std::unique_ptr<QZTEMPLATE, void (*)(QZTEMPLATE*)>> list;
  return list;
}

// Looks no further than the array, so it can judge text from a stored block before wcscmp or
// another function that runs to the terminator touches it.
bool Terminated(const wchar_t* text, size_t capacity) { return wmemchr(text, L'\0', capacity) != nullptr; }

// Null for a class no built-in row has. QzFio_CheckTemplate refuses such a template, which is why
// code that runs after the check uses the result untested.
const QzRenderFormat* FormatOf(const GUID& classId) {
  int32_t count = 0;
  const QzRenderFormat* const* all = QzRenderFormat_BuiltIn(&count);
  for (int32_t i = 0; i < count; ++i)
    if (all[i]->classId && IsEqualGUID(*all[i]->classId, classId)) return all[i];
  return nullptr;
}

bool IsBuiltInName(const QzRenderFormat* format, const wchar_t* name) {
  int32_t count = 0;
  const QZTEMPLATE* const* all = format->templates(&count);
  for (int32_t i = 0; i < count; ++i)
    if (wcscmp(all[i]->name, name) == 0) return true;
  return false;
}

// The sub-formats of an extensible wave format the writers write.
constexpr GUID kSubtypePcm = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr GUID kSubtypeFloat = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr uint16_t kExtensibleExtraBytes = 22;

// An extensible format's own words: its extension is there, its sub-format
// is one the writers write, its valid bits fit the sample size.
bool ExtensibleOk(const QZTEMPLATE& t) {
  // Formats with another tag pass here untested. Loading and saving look at them in AudioFormatOk,
  // while QzFio_IsWritableCoding leaves them be.
  WAVEFORMATEX w{};
  std::memcpy(&w, t.audioFormat, sizeof(w));
  if (w.wFormatTag != WAVE_FORMAT_EXTENSIBLE) return true;
  // The extension has to hold at least the 22 bytes of WAVEFORMATEXTENSIBLE and, with the 18
  // before it, fit the template's array.
  if (w.cbSize < kExtensibleExtraBytes || w.cbSize + sizeof(WAVEFORMATEX) > kQzTemplateAudioFormatBytes) return false;
  WAVEFORMATEXTENSIBLE x{};
  std::memcpy(&x, t.audioFormat, sizeof(x));
  if (!IsEqualGUID(x.SubFormat, kSubtypeFloat) && !IsEqualGUID(x.SubFormat, kSubtypePcm)) return false;
  // Valid bits may be fewer than the container's, such as 24 in 32, but neither 0 nor more.
  return x.Samples.wValidBitsPerSample != 0 && x.Samples.wValidBitsPerSample <= w.wBitsPerSample;
}

// Accepts PCM, float and extensible formats whose numbers agree with each other; the bytes are
// copied out into real structures before their fields are read.
bool AudioFormatOk(const QZTEMPLATE& t) {
  WAVEFORMATEX w{};
  std::memcpy(&w, t.audioFormat, sizeof(w));
  const bool extensible = w.wFormatTag == WAVE_FORMAT_EXTENSIBLE;
  if (w.wFormatTag != WAVE_FORMAT_PCM && w.wFormatTag != WAVE_FORMAT_IEEE_FLOAT && !extensible) return false;
  // The writers copy the format with its extension into the file's header:
  // an extension longer than the template holds would take bytes past it.
  if (w.wFormatTag != WAVE_FORMAT_PCM && w.cbSize + sizeof(WAVEFORMATEX) > kQzTemplateAudioFormatBytes) return false;
  bool isFloat = w.wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
  const uint16_t bits = w.wBitsPerSample;
  if (extensible) {
    // The sub-format says what the samples are.
    if (!ExtensibleOk(t)) return false;
    WAVEFORMATEXTENSIBLE x{};
    std::memcpy(&x, t.audioFormat, sizeof(x));
    isFloat = IsEqualGUID(x.SubFormat, kSubtypeFloat);
  }
  if (w.nChannels < 1 || w.nChannels > kMaxChannels) return false;
  if (w.nSamplesPerSec < kMinSampleRate || w.nSamplesPerSec > kMaxSampleRate) return false;
  // Float samples are 32 or 64 bits, integer ones 8, 16, 24 or 32.
  if (isFloat ? bits != 32 && bits != 64 : bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  // The derived fields must match the basic ones: 2 channels of 16 bits make blocks of 4 bytes,
  // and 48,000 of those make 192,000 bytes a second.
  return w.nBlockAlign == w.nChannels * bits / 8 && w.nAvgBytesPerSec == w.nSamplesPerSec * w.nBlockAlign;
}

// What the class's writer writes is what its own templates hold: the video
// coding (compression with its bit count, and for DV the frame size the
// coder makes) together with the container, and the containers of its files.
bool CodingOfTheClass(const QzRenderFormat* format, const QZTEMPLATE& t, bool dvFrameSize) {
  int32_t count = 0;
  const QZTEMPLATE* const* all = format->templates(&count);
  // Without video there is no coding to match, so that half starts out true and the container
  // alone decides.
  bool container = false, coding = !t.videoStreams;
  for (int32_t i = 0; i < count; ++i) {
    const QZTEMPLATE& b = *all[i];
    if (b.container != t.container) continue;
    container = true;
    // Only templates of the same container get this far, so a coding the class writes in one
    // container does not count for another.
    if (!t.videoStreams || !b.videoStreams || b.compression != t.compression || b.bitCount != t.bitCount) continue;
    // The DV frame size matters only where the caller asks: stored templates are held to it, while
    // a template on its way to a writer is not.
    if (dvFrameSize && t.compression == QzFourCC_DVSD && (b.width != t.width || b.height != t.height)) continue;
    coding = true;
  }
  return container && coding;
}

void LogDropped(int id, const QZTEMPLATE* t, HRESULT why) {
  wchar_t name[kQzTemplateNameChars] = L"";
  // The name is logged only if it ends inside its array, as the block may be damaged. `t` is null
  // when too few bytes were read to hold a template.
  if (t && Terminated(t->name, kQzTemplateNameChars)) lstrcpynW(name, t->name, kQzTemplateNameChars);
  QzFio_TemplateStoreLog().Write(kQzLogWarning, L"Custom render template %d \"%ls\" left out (0x%08lX): %ls", id,
                                 name, static_cast<unsigned long>(why),
                                 why == QZ_E_TEMPLATEDAMAGED ? L"a writer cannot write it" : L"its name is taken");
}

bool VideoOk(const QZTEMPLATE& t) {
  const tQZVIDEOEXTENSION& e = t.videoExtension;
  if (t.width < 1 || t.width > kMaxFrameSide || t.height < 1 || t.height > kMaxFrameSide) return false;
  // Written as a negated range so that a value that is not a number fails, as in the pixel aspect
  // test below, where 0 is allowed too.
  if (!(e.frameRate >= 0.0 && e.frameRate <= kMaxFrameRate)) return false;  // 0: the project's
  if (!(e.pixelAspect == 0.0 || (e.pixelAspect >= kMinPixelAspect && e.pixelAspect <= kMaxPixelAspect))) return false;
  if (e.fieldWord < QZFIELDWORD_PROGRESSIVE || e.fieldWord > QZFIELDWORD_LOWER_FIRST) return false;
  return t.quality >= 0 && t.quality <= kMaxQuality;
}

// Writes the custom list to the store's sub-key; under the lock.
HRESULT WriteLocked(HQZMETRIC store) {
  // Without a store the templates live in memory only, and that counts as success.
  if (!store) return S_OK;
  HQZMETRIC key = nullptr;
  HRESULT hr = QzMetric_OpenSubKey(store, kCustomTemplatesKey, &key);
  if (FAILED(hr)) return hr;
  const auto& list = Custom();
  int id = 0;
  // A template's id is its place in the list, so the ids run from 0 without a gap, which the
  // loader needs because it stops at the first missing one.
  for (; SUCCEEDED(hr) && id < int(list.size()); ++id) hr = QzSetMetricBinary(key, id, list[size_t(id)].get(), sizeof(QZTEMPLATE));
  // Removes what a longer list left behind: after going from 5 templates to 3, ids 0 to 2 are
  // rewritten and 3 and 4 deleted. Otherwise the old ones would come back at the next load.
  for (; SUCCEEDED(hr) && id < kMaxStoredTemplates && QzDoesMetricExist(key, id); ++id) hr = QzDeleteMetric(key, id);
  QzMetric_Close(key);
  return hr;
}

// The caller must already hold g_lock. Taking it here would lock a std::mutex twice on one thread.
// Names are compared exactly, case included.
int FindLocked(const GUID& classId, const wchar_t* name) {
  const auto& list = Custom();
  for (size_t i = 0; i < list.size(); ++i)
    if (IsEqualGUID(list[i]->classId, classId) && wcscmp(list[i]->name, name) == 0) return int(i);
  return -1;
}

}  // namespace

// Decides whether a block of bytes may be used as a template. Cheap structural tests come first,
// and each later test leans on them: the size before the copy, the class before its kinds, the
// terminators before the text.
HRESULT QzFio_CheckTemplate(const void* block, size_t bytes) {
  if (!block) return E_POINTER;
  QZTEMPLATE t{};
  if (bytes != sizeof(QZTEMPLATE)) return QZ_E_TEMPLATEDAMAGED;
  std::memcpy(&t, block, sizeof(t));
  // The top byte is the version proper: 0x02000000 gives 2, the highest taken; the lower bytes are
  // not looked at.
  const uint32_t version = t.version >> 24;
  if (t.size != sizeof(QZTEMPLATE) || version < 1 || version > kTemplateVersionByteMax) return QZ_E_TEMPLATEDAMAGED;
  const QzRenderFormat* format = FormatOf(t.classId);
  if (!format) return QZ_E_TEMPLATEDAMAGED;
  if (!Terminated(t.name, kQzTemplateNameChars) || !t.name[0] ||
      !Terminated(t.description, kQzTemplateDescriptionChars) || !Terminated(t.extension, kQzTemplateExtensionChars))
    return QZ_E_TEMPLATEDAMAGED;
  // One stream of each sort at most, and at least one in all.
  if (t.audioStreams > 1 || t.videoStreams > 1 || (!t.audioStreams && !t.videoStreams)) return QZ_E_TEMPLATEDAMAGED;
  if (t.audioStreams && (!(format->kinds & QZRENDER_KIND_AUDIO) || !AudioFormatOk(t))) return QZ_E_TEMPLATEDAMAGED;
  if (t.videoStreams && (!(format->kinds & QZRENDER_KIND_VIDEO) || !VideoOk(t))) return QZ_E_TEMPLATEDAMAGED;
  if (t.container > kMaxContainer) return QZ_E_TEMPLATEDAMAGED;
  if (!CodingOfTheClass(format, t, true)) return QZ_E_TEMPLATEDAMAGED;
  return S_OK;
}

// Looser than QzFio_CheckTemplate, because it also judges templates built from a project: it looks
// at the container, the coding and an extensible audio format, not at names, frame sizes or rates.
bool QzFio_IsWritableCoding(const QzRenderFormat* format, const QZTEMPLATE* t) {
  if (!format || !t) return false;
  // The project's own frame size in a DV template is the DV writer's to refuse as it writes.
  return CodingOfTheClass(format, *t, false) && (!t->audioStreams || ExtensibleOk(*t));
}

CLog& QzFio_TemplateStoreLog() {
  static CLog log;
  return log;
}

// Replaces the list with the store's. A damaged or doubled entry is logged and left out while the
// rest still load, so QZ_E_TEMPLATEDAMAGED can come with a usable list. The store itself is not
// changed.
HRESULT QzFio_LoadCustomTemplates(HQZMETRIC store) {
  std::lock_guard<std::mutex> hold(g_lock);
  Custom().clear();
  if (!store) return S_OK;
  HQZMETRIC key = nullptr;
  HRESULT hr = QzMetric_OpenSubKey(store, kCustomTemplatesKey, &key);
  if (FAILED(hr)) return hr;
  HRESULT result = S_OK;
  // One byte more than a template: a longer block shows as the wrong size.
  std::vector<uint8_t> block(sizeof(QZTEMPLATE) + 1);
  for (int id = 0; id < kMaxStoredTemplates && QzDoesMetricExist(key, id); ++id) {
    // The call writes the stored length over this, so it is set to the full buffer again for each
    // id.
    DWORD bytes = DWORD(block.size());
    hr = QzGetMetricBinary(key, id, block.data(), &bytes);
    if (SUCCEEDED(hr)) hr = QzFio_CheckTemplate(block.data(), bytes);
    const auto* read = reinterpret_cast<const QZTEMPLATE*>(block.data());
    if (FAILED(hr)) {
      LogDropped(id, bytes >= sizeof(QZTEMPLATE) ? read : nullptr, QZ_E_TEMPLATEDAMAGED);
      result = QZ_E_TEMPLATEDAMAGED;
      continue;
    }
    // Names must be unique within a class, built-in ones included, because templates are looked up
    // by name. FormatOf cannot give null here, since the block has passed the check.
    if (FindLocked(read->classId, read->name) >= 0 || IsBuiltInName(FormatOf(read->classId), read->name)) {
      LogDropped(id, read, S_FALSE);
      result = QZ_E_TEMPLATEDAMAGED;  // a second one of the name: the first stays
      continue;
    }
    QZTEMPLATE* copy = QzFio_CopyTemplate(read);
    if (!copy) {
      result = E_OUTOFMEMORY;
      break;
    }
    // If the list cannot grow, the copy has no owner yet and is freed by hand.
    try {
      Custom().emplace_back(copy, &QzFio_FreeTemplate);
    } catch (const std::bad_alloc&) {
      QzFio_FreeTemplate(copy);
      result = E_OUTOFMEMORY;
      break;
    }
  }
  QzMetric_Close(key);
  return result;
}

// Adds the template, or replaces the custom one of the same class and name, and writes the list
// out. The caller keeps its own block; the list holds a copy.
HRESULT QzFio_SaveCustomTemplate(HQZMETRIC store, const QZTEMPLATE* format) {
  if (!format) return E_POINTER;
  if (!format->name[0]) return E_INVALIDARG;
  // A wrong size word is passed on as 0 bytes, which the check refuses before it copies the block.
  HRESULT hr = QzFio_CheckTemplate(format, format->size == sizeof(QZTEMPLATE) ? sizeof(QZTEMPLATE) : 0);
  if (FAILED(hr)) return hr;
  // A custom template under a built-in name would stay hidden from a search by name, which meets
  // the built-in one first.
  if (IsBuiltInName(FormatOf(format->classId), format->name)) return E_INVALIDARG;
  QZTEMPLATE* copy = QzFio_CopyTemplate(format);
  if (!copy) return E_OUTOFMEMORY;
  std::lock_guard<std::mutex> hold(g_lock);
  // A replaced template keeps its place, so the indexes of the others do not move.
  const int at = FindLocked(format->classId, format->name);
  try {
    if (at >= 0)
      Custom()[size_t(at)].reset(copy);
    else
      Custom().emplace_back(copy, &QzFio_FreeTemplate);
  } catch (const std::bad_alloc&) {
    QzFio_FreeTemplate(copy);
    return E_OUTOFMEMORY;
  }
  // The list has already changed at this point: a failure says that the store was not fully
  // written, not that the template was turned down.
  return WriteLocked(store);
}

HRESULT QzFio_DeleteCustomTemplate(HQZMETRIC store, const GUID& classId, const wchar_t* name) {
  if (!name) return E_POINTER;
  std::lock_guard<std::mutex> hold(g_lock);
  const int at = FindLocked(classId, name);
  // A name that is not there is no error; S_FALSE tells it apart, and the store is not rewritten.
  if (at < 0) return S_FALSE;
  // Later templates of the class move down one index, so counts and indexes taken before are
  // stale.
  Custom().erase(Custom().begin() + at);
  return WriteLocked(store);
}

int32_t QzFio_CountCustomTemplates(const GUID& classId) {
  std::lock_guard<std::mutex> hold(g_lock);
  int32_t n = 0;
  for (const auto& t : Custom())
    if (IsEqualGUID(t->classId, classId)) ++n;
  return n;
}

// The index counts only this class's templates, in list order. The copy is made under the lock, so
// another thread cannot delete the template meanwhile; null means an index past the end or no
// memory.
QZTEMPLATE* QzFio_CopyCustomTemplate(const GUID& classId, int32_t index) {
  std::lock_guard<std::mutex> hold(g_lock);
  for (const auto& t : Custom()) {
    if (!IsEqualGUID(t->classId, classId)) continue;
    if (index-- == 0) return QzFio_CopyTemplate(t.get());
  }
  return nullptr;
}

bool QzFio_IsBuiltInTemplateName(const GUID& classId, const wchar_t* name) {
  const QzRenderFormat* format = FormatOf(classId);
  return format && name && IsBuiltInName(format, name);
}

// Goes by class and name alone, so a template changed since it was saved still counts as custom.
bool QzFio_IsCustomTemplate(const QZTEMPLATE* format) {
  if (!format) return false;
  std::lock_guard<std::mutex> hold(g_lock);
  return FindLocked(format->classId, format->name) >= 0;
}

// Creates the memory once; S_FALSE means it was there already and the store was not read. It is
// handed out before the stored block is parsed, so a damaged block gives QZ_E_TEMPLATEDAMAGED
// along with an empty memory that can be used.
HRESULT FioTemplateMRU_InitIfNot(QzTemplateMemory** memory, HQZMETRIC store, int id, int32_t maxEntries) {
  if (!memory) return E_POINTER;
  if (*memory) return S_FALSE;
  auto* made = new (std::nothrow) QzTemplateMemory;
  if (!made) return E_OUTOFMEMORY;
  made->maxEntries = std::max<int32_t>(1, maxEntries);
  *memory = made;
  if (!store || !QzDoesMetricExist(store, id)) return S_OK;
  std::vector<uint8_t> data(64 * 1024);
  DWORD bytes = DWORD(data.size());
  if (FAILED(QzGetMetricBinary(store, id, data.data(), &bytes))) return QZ_E_TEMPLATEDAMAGED;
  size_t at = 0;
  // Reads the next n bytes and moves on, or returns false and stays put when fewer are left.
  auto take = [&](void* out, size_t n) {
    if (at + n > bytes) return false;
    std::memcpy(out, data.data() + at, n);
    at += n;
    return true;
  };
  uint32_t magic = 0, count = 0;
  bool ok = take(&magic, 4) && take(&count, 4) && magic == kMemoryMagic && count <= kMaxMemoryEntries;
  std::vector<QzTemplateMemory::Entry> entries;
  for (uint32_t i = 0; ok && i < count; ++i) {
    QzTemplateMemory::Entry e{};
    uint16_t chars = 0;
    // An entry is the slot, the class id, a 16-bit length and the characters without a terminator.
    // The length is tested before it sizes the string.
    ok = take(&e.slot, 4) && take(&e.classId, sizeof(GUID)) && take(&chars, 2) && chars < kQzTemplateNameChars;
    if (!ok) break;
    e.name.resize(chars);
    // A zero inside the name would cut it short for readers of c_str(), so it counts as damage.
    ok = take(e.name.data(), size_t(chars) * sizeof(wchar_t)) && e.name.find(L'\0') == std::wstring::npos;
    if (ok) entries.push_back(std::move(e));
  }
  // Bytes left over are damage as well, and one bad entry discards them all: nothing reaches the
  // memory until the whole block has parsed.
  if (!ok || at != bytes) return QZ_E_TEMPLATEDAMAGED;
  // The newest entries come first, so a smaller limit than before cuts off the oldest.
  if (int32_t(entries.size()) > made->maxEntries) entries.resize(size_t(made->maxEntries));
  made->entries = std::move(entries);
  return S_OK;
}

// The text belongs to the memory and is valid until its entry is replaced or dropped or the memory
// is freed; copy it to keep it longer.
const wchar_t* FioTemplateMRU_GetMRUTemplate(const QzTemplateMemory* memory, int32_t slot, const GUID& classId) {
  if (!memory) return nullptr;
  for (const auto& e : memory->entries)
    if (e.slot == slot && IsEqualGUID(e.classId, classId)) return e.name.c_str();
  return nullptr;
}

HRESULT FioTemplateMRU_SetMRUTemplate(QzTemplateMemory* memory, int32_t slot, const GUID& classId,
                                      const wchar_t* name) {
  if (!memory || !name) return E_POINTER;
  // The same limit is applied when a block is read back, where a longer name would spoil the whole
  // block.
  if (wcslen(name) >= size_t(kQzTemplateNameChars)) return E_INVALIDARG;
  auto& list = memory->entries;
  // The old entry for this slot and class goes before the new one is put in front, so each pair
  // appears once and the list stays in order of last use.
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const auto& e) { return e.slot == slot && IsEqualGUID(e.classId, classId); }),
             list.end());
  try {
    list.insert(list.begin(), QzTemplateMemory::Entry{slot, classId, name});
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (int32_t(list.size()) > memory->maxEntries) list.resize(size_t(memory->maxEntries));
  return S_OK;
}

// Packs the fields in exactly the order FioTemplateMRU_InitIfNot takes them, so the two must
// change together. An empty memory still writes the 8 bytes of magic and count.
HRESULT FioTemplateMRU_Save(const QzTemplateMemory* memory, HQZMETRIC store, int id) {
  if (!memory || !store) return E_POINTER;
  std::vector<uint8_t> data;
  auto put = [&](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    data.insert(data.end(), b, b + n);
  };
  try {
    const uint32_t magic = kMemoryMagic, count = uint32_t(memory->entries.size());
    put(&magic, 4);
    put(&count, 4);
    for (const auto& e : memory->entries) {
      const uint16_t chars = uint16_t(e.name.size());
      put(&e.slot, 4);
      put(&e.classId, sizeof(GUID));
      put(&chars, 2);
      put(e.name.data(), e.name.size() * sizeof(wchar_t));
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return QzSetMetricBinary(store, id, data.data(), DWORD(data.size()));
}

// Sets the pointer to null after freeing, so a second call does nothing and
// FioTemplateMRU_InitIfNot can build a new memory there.
void FioTemplateMRU_Free(QzTemplateMemory** memory) {
  if (!memory) return;
  delete *memory;
  *memory = nullptr;
}
