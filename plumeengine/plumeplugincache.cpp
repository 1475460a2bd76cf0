#include "plumeengine/plumeplugincache.h"

#include <cstring>

#include "kernel/fileio/qzwholefile.h"
#include "plumeengine/plumeofxmodule.h"
#include "plumeengine/plumeplugin.h"

namespace {

constexpr uint32_t kFnvOffset = 2166136261u;
constexpr uint32_t kFnvPrime = 16777619u;
constexpr uint32_t kMaxTextBytes = 65536;
constexpr uint32_t kMaxModules = 100000;
constexpr uint32_t kMaxRecords = 4096;
constexpr int kUpliftSlots = 10;

uint32_t Checksum(const uint8_t* data, size_t bytes) {
  uint32_t hash = kFnvOffset;
  for (size_t i = 0; i < bytes; ++i) hash = (hash ^ data[i]) * kFnvPrime;
  return hash;
}

// Reads the image from the front; every read checks what is left.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Word(uint32_t* value) {
    if (size_ - at_ < 4) return false;
    memcpy(value, data_ + at_, 4);
    at_ += 4;
    return true;
  }
  bool Bytes(void* out, size_t bytes) {
    if (size_ - at_ < bytes) return false;
    memcpy(out, data_ + at_, bytes);
    at_ += bytes;
    return true;
  }
  // A counted text: its byte count includes the terminator; 0 is no text.
  bool Text(std::wstring* text) {
    uint32_t bytes = 0;
    if (!Word(&bytes)) return false;
    text->clear();
    if (bytes == 0) return true;
    if (bytes > kMaxTextBytes || bytes % 2 != 0 || size_ - at_ < bytes) return false;
    const size_t chars = bytes / 2;
    text->resize(chars);
    memcpy(text->data(), data_ + at_, bytes);
    at_ += bytes;
    if ((*text)[chars - 1] != L'\0') return false;
    text->resize(chars - 1);
    return text->find(L'\0') == std::wstring::npos;
  }
  size_t At() const { return at_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

void PutWord(std::vector<uint8_t>* out, uint32_t value) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
  out->insert(out->end(), bytes, bytes + 4);
}

void PutText(std::vector<uint8_t>* out, const wchar_t* text) {
  if (text == nullptr || *text == L'\0') {
    PutWord(out, 0);
    return;
  }
  const uint32_t bytes = static_cast<uint32_t>((wcslen(text) + 1) * sizeof(wchar_t));
  PutWord(out, bytes);
  const uint8_t* data = reinterpret_cast<const uint8_t*>(text);
  out->insert(out->end(), data, data + bytes);
}

}  // namespace

bool PlumeCache_FileStamp(const wchar_t* path, uint64_t* size, uint32_t* dos_time) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (path == nullptr || !GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return false;
  *size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  WORD date = 0, time = 0;
  if (!FileTimeToDosDateTime(&data.ftLastWriteTime, &date, &time)) return false;
  *dos_time = (static_cast<uint32_t>(date) << 16) | time;
  return true;
}

bool CPlumePlugInCache::Parse(const std::vector<uint8_t>& bytes) {
  modules_.clear();
  if (bytes.size() < 12) return false;
  uint32_t stored = 0;
  memcpy(&stored, bytes.data() + bytes.size() - 4, 4);
  if (Checksum(bytes.data(), bytes.size() - 4) != stored) return false;
  Reader in(bytes.data(), bytes.size() - 4);
  uint32_t version = 0, count = 0;
  if (!in.Word(&version) || !in.Word(&count) || version != kPlumeCacheVersion || count > kMaxModules) return false;
  std::vector<PlumeCacheModule> modules;
  for (uint32_t m = 0; m < count; ++m) {
    PlumeCacheModule module;
    uint32_t low = 0, high = 0, records = 0;
    if (!in.Word(&low) || !in.Word(&high) || !in.Word(&module.dos_time) || !in.Word(&records) || records > kMaxRecords ||
        !in.Text(&module.path) || module.path.empty()) {
      return false;
    }
    module.size = (static_cast<uint64_t>(high) << 32) | low;
    for (uint32_t r = 0; r < records; ++r) {
      PlumeCacheRecord record;
      uint8_t raw[kPlumeCacheRecordBytes];
      if (!in.Bytes(raw, sizeof(raw))) return false;
      uint32_t words[6];
      memcpy(words, raw, sizeof(words));
      record.context = static_cast<int32_t>(words[0]);
      record.version_major = words[1];
      record.version_minor = words[2];
      record.pixel_depths = words[3];
      record.capabilities = words[4];
      record.thread_safety = static_cast<int32_t>(words[5]);
      memcpy(record.uplift, raw + 24, sizeof(record.uplift));
      memcpy(&record.uplift_count, raw + 184, 4);
      memcpy(&record.entry_index, raw + 188, 4);
      if (record.context < kPlumeContextMultiple || record.context > kPlumeContextPaint || record.uplift_count < 0 ||
          record.uplift_count > kUpliftSlots || record.entry_index < 0 || record.thread_safety < kPlumeRenderUnsafe ||
          record.thread_safety > kPlumeRenderFullySafe) {
        return false;
      }
      if (!in.Text(&record.identifier) || !in.Text(&record.label) || !in.Text(&record.grouping) ||
          !in.Text(&record.description) || record.identifier.empty()) {
        return false;
      }
      module.records.push_back(std::move(record));
    }
    modules.push_back(std::move(module));
  }
  if (in.At() != bytes.size() - 4) return false;
  modules_ = std::move(modules);
  return true;
}

HRESULT CPlumePlugInCache::Read(const wchar_t* path) {
  modules_.clear();
  HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_RANDOM_ACCESS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return S_FALSE;
  LARGE_INTEGER size = {};
  std::vector<uint8_t> bytes;
  bool read = GetFileSizeEx(file, &size) && size.QuadPart < (64 << 20);
  if (read) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    read = bytes.empty() || (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) && got == bytes.size());
  }
  CloseHandle(file);
  return read && Parse(bytes) ? S_OK : S_FALSE;
}

const PlumeCacheModule* CPlumePlugInCache::FindValid(const wchar_t* module_path) const {
  uint64_t size = 0;
  uint32_t dos_time = 0;
  if (!PlumeCache_FileStamp(module_path, &size, &dos_time)) return nullptr;
  for (const PlumeCacheModule& module : modules_) {
    if (module.path == module_path && module.size == size && module.dos_time == dos_time) return &module;
  }
  return nullptr;
}

std::vector<uint8_t> CPlumePlugInCache::Image(const std::vector<CPlumePlugIn*>& descriptors) {
  std::vector<PlumeCacheModule> modules;
  for (const CPlumePlugIn* d : descriptors) {
    const std::wstring path = d->GetModulePath();
    if (path.empty()) continue;
    PlumeCacheModule* module = nullptr;
    for (PlumeCacheModule& m : modules) {
      if (m.path == path) module = &m;
    }
    if (module == nullptr) {
      modules.push_back({});
      module = &modules.back();
      module->path = path;
      PlumeCache_FileStamp(path.c_str(), &module->size, &module->dos_time);
    }
    PlumeCacheRecord record;
    record.context = d->context;
    d->GetVersion(&record.version_major, &record.version_minor);
    record.pixel_depths = d->supported_pixel_depths;
    record.capabilities = d->capabilities;
    record.thread_safety = d->render_thread_safety;
    record.uplift_count = d->uplift_count < 0 ? 0 : (d->uplift_count > kUpliftSlots ? kUpliftSlots : d->uplift_count);
    memcpy(record.uplift, d->uplift_guids, sizeof(GUID) * static_cast<size_t>(record.uplift_count));
    record.entry_index = d->binding != nullptr ? d->binding->index : 0;
    const wchar_t* texts[] = {d->GetIdentifier(), d->GetName(), d->GetGrouping(), d->GetDescription()};
    std::wstring* fields[] = {&record.identifier, &record.label, &record.grouping, &record.description};
    for (int i = 0; i < 4; ++i) fields[i]->assign(texts[i] != nullptr ? texts[i] : L"");
    module->records.push_back(std::move(record));
  }
  return ImageOf(modules);
}

std::vector<uint8_t> CPlumePlugInCache::ImageOf(const std::vector<PlumeCacheModule>& modules) {
  std::vector<uint8_t> out;
  PutWord(&out, kPlumeCacheVersion);
  PutWord(&out, static_cast<uint32_t>(modules.size()));
  for (const PlumeCacheModule& m : modules) {
    PutWord(&out, static_cast<uint32_t>(m.size));
    PutWord(&out, static_cast<uint32_t>(m.size >> 32));
    PutWord(&out, m.dos_time);
    PutWord(&out, static_cast<uint32_t>(m.records.size()));
    PutText(&out, m.path.c_str());
    for (const PlumeCacheRecord& r : m.records) {
      uint8_t raw[kPlumeCacheRecordBytes] = {};
      const uint32_t words[6] = {static_cast<uint32_t>(r.context), r.version_major, r.version_minor, r.pixel_depths,
                                 r.capabilities, static_cast<uint32_t>(r.thread_safety)};
      memcpy(raw, words, sizeof(words));
      const int32_t count = r.uplift_count < 0 ? 0 : (r.uplift_count > kUpliftSlots ? kUpliftSlots : r.uplift_count);
      memcpy(raw + 24, r.uplift, sizeof(GUID) * static_cast<size_t>(count));
      memcpy(raw + 184, &count, 4);
      memcpy(raw + 188, &r.entry_index, 4);
      out.insert(out.end(), raw, raw + sizeof(raw));
      PutText(&out, r.identifier.c_str());
      PutText(&out, r.label.c_str());
      PutText(&out, r.grouping.c_str());
      PutText(&out, r.description.c_str());
    }
  }
  PutWord(&out, Checksum(out.data(), out.size()));
  return out;
}

HRESULT CPlumePlugInCache::Write(const wchar_t* path, const std::vector<uint8_t>& image) {
  // The cache that was there stays until the new one is written whole.
  QzWholeFile file;
  const HRESULT made = file.Create(path);
  if (FAILED(made)) return made;
  return SUCCEEDED(file.Write(image.data(), image.size())) && SUCCEEDED(file.Keep()) ? S_OK : E_FAIL;
}
