/*
 * Converts history entries to byte records and back, and offers this to the model as a store
 * service. Packing first brings the shown entry's view up to date and then writes the list in
 * order; unpacking builds a complete new list and only then exchanges it for the project's old
 * one. The pack and unpack functions must name the same fields in the same order with the same
 * widths, since a record carries no field names.
 */
#include "preview/trimmer/trimmerhistorystore.h"

#include <cstring>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "model/core/projectaccessors.h"
#include "preview/trimmer/trimmerhistory.h"
#include "preview/trimmer/trimmerpane.h"

namespace {

constexpr uint32_t kRecordVersion = 1;
// The unpacker reads this many selections, while the packer writes the whole history array, so the
// two sizes must stay equal.
constexpr uint32_t kSelectionHistory = 5;

class Packer {
 public:
  // The value's type sets the stored width, so changing a field's type changes the record's
  // layout.
  template <typename T>
  void Put(T value) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof(T));
  }
  void PutText(const wchar_t* text, int capacity) {
    const uint32_t n = uint32_t(wcsnlen(text, size_t(capacity)));
    Put(n);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
    bytes.insert(bytes.end(), p, p + n * sizeof(wchar_t));
  }
  std::vector<uint8_t> bytes;
};

// Reads forward through a buffer it does not own, which must outlive it. A read that does not fit
// returns false.
class Unpacker {
 public:
  Unpacker(const uint8_t* data, size_t bytes) : data_(data), left_(bytes) {}
  template <typename T>
  bool Get(T* value) {
    if (left_ < sizeof(T)) return false;
    std::memcpy(value, data_, sizeof(T));
    data_ += sizeof(T);
    left_ -= sizeof(T);
    return true;
  }
  bool GetText(wchar_t* text, int capacity) {
    uint32_t n = 0;
    // The count must be below the capacity so that the terminator still fits. Testing that first
    // also keeps the byte product small before it is compared with what is left.
    if (!Get(&n) || n >= uint32_t(capacity) || left_ < n * sizeof(wchar_t)) return false;
    std::memcpy(text, data_, n * sizeof(wchar_t));
    text[n] = 0;
    data_ += n * sizeof(wchar_t);
    left_ -= n * sizeof(wchar_t);
    return true;
  }

 private:
  const uint8_t* data_;
  size_t left_;
};

struct Store final : IModelTrimmerHistoryStore {
  HRESULT Pack(QZPROJECT* project, TrimmerHistoryRecords* records) override {
    if (!records) return E_POINTER;
    records->clear();
    tQZLIST* list = Project_GetTrimmerHistory(project);
    if (!list) return S_OK;
    // The entry shown now keeps the view it has (the strip is the GUI thread's).
    TrimmerPane* pane = Trimmer_GetPane();
    const bool gui = !App_GuiThreadId || GetCurrentThreadId() == App_GuiThreadId;
    // The pane's view is taken only on its own thread and only for the current project. This comes
    // before the lock below, as TrimmerHistory_Find locks the list for itself.
    if (gui && pane && pane->area.media && project == App_CurrentProject)
      if (TrimmerHistoryEntry* shown = TrimmerHistory_Find(project, pane->area.media->path))
        Trimmer_StoreViewState(pane, shown);
    QzList_Lock(list);
    for (int i = 0; i < list->count; ++i)
      records->push_back(TrimmerHistory_PackEntry(**QzList_Item<TrimmerHistoryEntry*>(list, i)));
    QzList_Unlock(list);
    return S_OK;
  }
  // On the reader's thread: the list is the project's own, the combo is
  // filled when the project becomes current.
  HRESULT Unpack(QZPROJECT* project, const TrimmerHistoryRecords& records) override {
    if (!project) return E_POINTER;
    tQZLIST* list = nullptr;
    HRESULT hr = TrimmerHistory_CreateList(&list);
    if (FAILED(hr)) return hr;
    for (const std::vector<uint8_t>& record : records) {
      TrimmerHistoryEntry entry{};
      // A record that cannot be read is skipped and the others still load.
      if (!TrimmerHistory_UnpackEntry(record.data(), record.size(), &entry)) continue;
      void* item = nullptr;
      // Appending keeps the stored order, so the first record stays the newest entry.
      hr = QzList_AllocAndInsertItem(list, list->count, sizeof(TrimmerHistoryEntry), &item);
      if (FAILED(hr) || !item) break;
      *static_cast<TrimmerHistoryEntry*>(item) = entry;
    }
    // Also reached when an insertion failed: the project then gets the entries read so far, and a
    // failure code is still returned. The list held before is destroyed with its entries.
    TrimmerHistory_DestroyList(Project_SetTrimmerHistory(project, list));
    return FAILED(hr) ? hr : S_OK;
  }
};

}  // namespace

// The fixed fields and the two text counts take 180 bytes. A path of 10 characters and a name of 5
// add 30, so the count written at the front is 210.
std::vector<uint8_t> TrimmerHistory_PackEntry(const TrimmerHistoryEntry& entry) {
  Packer p;
  p.Put(uint32_t(0));  // the byte count, set below
  p.Put(kRecordVersion);
  const TrimmerViewState& v = entry.view;
  for (int64_t value : {v.cursor, v.selectionLength, v.visibleStart, v.visibleDuration, v.loopStart, v.loopLength})
    p.Put(value);
  p.Put(v.videoStream);
  p.Put(v.audioStream);
  p.Put(v.firstChannel);
  p.Put(v.channelCount);
  p.Put(v.streamMode);
  for (const TrackViewSelection& s : v.history) {
    p.Put(s.cursor);
    p.Put(s.length);
  }
  for (int32_t value : {v.historyRead, v.historyCount, v.historyArmed, v.historyWrite}) p.Put(value);
  // The record holds no markers, so a note that they changed would mean nothing after loading.
  p.Put(uint32_t(entry.flags & ~kTrimmerEntryMarkersChanged));
  p.PutText(entry.path, kTrimmerPathChars);
  p.PutText(entry.displayName, kTrimmerPathChars);
  const uint32_t size = uint32_t(p.bytes.size());
  std::memcpy(p.bytes.data(), &size, sizeof(size));
  return p.bytes;
}

bool TrimmerHistory_UnpackEntry(const uint8_t* data, size_t bytes, TrimmerHistoryEntry* out) {
  if (!data || !out) return false;
  Unpacker u(data, bytes);
  uint32_t size = 0, version = 0;
  if (!u.Get(&size) || !u.Get(&version) || size > bytes || version != kRecordVersion) return false;
  u = Unpacker(data + 8, size - 8);
  TrimmerHistoryEntry e{};
  TrimmerViewState& v = e.view;
  bool ok = true;
  // Once one read fails, ok stays false and the remaining reads are skipped.
  for (int64_t* value : {&v.cursor, &v.selectionLength, &v.visibleStart, &v.visibleDuration, &v.loopStart, &v.loopLength})
    ok = ok && u.Get(value);
  ok = ok && u.Get(&v.videoStream) && u.Get(&v.audioStream) && u.Get(&v.firstChannel) && u.Get(&v.channelCount) &&
       u.Get(&v.streamMode);
  for (uint32_t i = 0; i < kSelectionHistory; ++i) ok = ok && u.Get(&v.history[i].cursor) && u.Get(&v.history[i].length);
  for (int32_t* value : {&v.historyRead, &v.historyCount, &v.historyArmed, &v.historyWrite}) ok = ok && u.Get(value);
  ok = ok && u.Get(&e.flags) && u.GetText(e.path, kTrimmerPathChars) && u.GetText(e.displayName, kTrimmerPathChars);
  // Entries are looked up by path, so one without a path would be of no use.
  if (!ok || !e.path[0]) return false;
  // The ring's values index its five selections.
  for (int32_t value : {v.historyRead, v.historyCount, v.historyWrite})
    if (value < 0 || value > int32_t(kSelectionHistory)) return false;
  *out = e;
  return true;
}

IModelTrimmerHistoryStore* Trimmer_HistoryStoreService() {
  static Store store;
  return &store;
}

