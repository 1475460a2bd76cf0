/*
 * Reads an AAF file, a compound file whose storages are objects, into a tree of AafObject. Open
 * and OpenBytes start Load at the root storage; Load parses the storage's property stream and
 * recurses, directly for a single strong reference and through LoadCollection for vectors and
 * sets. objects_ owns the objects and the links between them are plain pointers, so none outlives
 * the next open. Stream contents stay in the container until ReadStream asks for them. The typed
 * getters decode property bytes on demand, and AafStore_IsAAFFile probes a path without loading
 * it.
 */
#include "kernel/aafstore/aafstore.h"

#include <cstdio>
#include <cstring>

#include "kernel/cfb/cfbformat.h"

namespace {

// Nesting of real files stays far below this.
constexpr int kMaxDepth = 100;

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The top byte is widened to unsigned before the shift, since a value of 0x80 or more would not
// fit a signed int.
uint32_t Get32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// A UTF-16 name with its terminating zero, as strong references and streams store it.
bool Name(const uint8_t* p, size_t bytes, std::wstring* out) {
  // The zero must be the last unit: a zero earlier, no zero at all or an odd size is refused. Two
  // zero bytes alone pass as an empty name.
  out->clear();
  if (bytes < 2 || bytes % 2) return false;
  for (size_t i = 0; i + 2 <= bytes; i += 2) {
    const wchar_t c = static_cast<wchar_t>(Get16(p + i));
    if (c == 0) return i + 2 == bytes;
    out->push_back(c);
  }
  return false;
}

}  // namespace

// A linear search in stored order, so the first of two properties with the same id wins.
const AafProperty* AafObject::Find(uint16_t pid) const {
  for (const AafProperty& p : properties)
    if (p.pid == pid) return &p;
  return nullptr;
}

namespace {
// Common gate of the plain getters: the property must exist, be stored as data and hold at least
// the bytes asked for. A longer value passes, and its leading bytes are used.
const std::vector<uint8_t>* Data(const AafObject& o, uint16_t pid, size_t bytes) {
  const AafProperty* p = o.Find(pid);
  return p && p->form == aaf::kFormData && p->value.size() >= bytes ? &p->value : nullptr;
}
}  // namespace

// Like the other fixed-size getters, it leaves the output untouched when it returns false, so a
// caller may preset a default.
bool AafObject::U8(uint16_t pid, uint8_t* out) const {
  const auto* v = Data(*this, pid, 1);
  if (v) *out = (*v)[0];
  return v;
}
bool AafObject::U16(uint16_t pid, uint16_t* out) const {
  const auto* v = Data(*this, pid, 2);
  if (v) *out = Get16(v->data());
  return v;
}
bool AafObject::U32(uint16_t pid, uint32_t* out) const {
  const auto* v = Data(*this, pid, 4);
  if (v) *out = Get32(v->data());
  return v;
}
bool AafObject::I64(uint16_t pid, int64_t* out) const {
  const auto* v = Data(*this, pid, 8);
  // The low half comes first: 01 00 00 00 01 00 00 00 gives 2^32 + 1. Both halves are unsigned, so
  // a high bit in the low one does not spread upwards.
  if (v) *out = static_cast<int64_t>(Get32(v->data()) | (static_cast<uint64_t>(Get32(v->data() + 4)) << 32));
  return v;
}
// Numerator in the first four bytes, denominator in the next four. A zero denominator is passed
// on, so callers must check before dividing.
bool AafObject::Rational(uint16_t pid, int32_t* num, int32_t* den) const {
  const auto* v = Data(*this, pid, 8);
  if (!v) return false;
  *num = static_cast<int32_t>(Get32(v->data()));
  *den = static_cast<int32_t>(Get32(v->data() + 4));
  return true;
}
bool AafObject::Auid(uint16_t pid, GUID* out) const {
  const auto* v = Data(*this, pid, sizeof(GUID));
  if (v) std::memcpy(out, v->data(), sizeof(GUID));
  return v;
}
bool AafObject::MobId(uint16_t pid, uint8_t out[32]) const {
  const auto* v = Data(*this, pid, 32);
  if (v) std::memcpy(out, v->data(), 32);
  return v;
}
// More lenient than Name: the text ends at the first zero or at the end of the value, an odd last
// byte is ignored, and an empty value is an empty string, not a failure.
bool AafObject::String(uint16_t pid, std::wstring* out) const {
  out->clear();
  const auto* v = Data(*this, pid, 0);
  if (!v) return false;
  for (size_t i = 0; i + 2 <= v->size(); i += 2) {
    const wchar_t c = static_cast<wchar_t>(Get16(v->data() + i));
    if (c == 0) break;
    out->push_back(c);
  }
  return true;
}
bool AafObject::WeakKey(uint16_t pid, std::vector<uint8_t>* key) const {
  const AafProperty* p = Find(pid);
  // tag (16 bits), key property id (16 bits), key size (8 bits), key.
  if (!p || p->form != aaf::kFormWeakRef || p->value.size() < 5) return false;
  const size_t size = p->value[4];
  // The size byte comes from the file, so it is checked against the value: a 16-byte key needs at
  // least 5 + 16 = 21 bytes.
  if (p->value.size() < 5 + size) return false;
  key->assign(p->value.begin() + 5, p->value.begin() + 5 + static_cast<std::ptrdiff_t>(size));
  return true;
}
bool AafObject::WeakAuid(uint16_t pid, GUID* out) const {
  std::vector<uint8_t> key;
  if (!WeakKey(pid, &key) || key.size() != sizeof(GUID)) return false;
  std::memcpy(out, key.data(), sizeof(GUID));
  return true;
}
// Hands back the raw bytes after the header, still undecoded; only little-endian values are taken.
// A value that is all header gives an empty result.
bool AafObject::Indirect(uint16_t pid, std::vector<uint8_t>* out) const {
  const auto* v = Data(*this, pid, aaf::kIndirectHeaderBytes);
  if (!v || (*v)[0] != aaf::kLittleEndian) return false;
  out->assign(v->begin() + aaf::kIndirectHeaderBytes, v->end());
  return true;
}
AafObject* AafObject::Strong(uint16_t pid) const {
  const AafProperty* p = Find(pid);
  return p && p->form == aaf::kFormStrongRef && p->objects.size() == 1 ? p->objects[0] : nullptr;
}
// Null means no such collection, or a property of another form; an empty collection is a vector
// with no elements.
const std::vector<AafObject*>* AafObject::Collection(uint16_t pid) const {
  const AafProperty* p = Find(pid);
  return p && (p->form == aaf::kFormStrongVector || p->form == aaf::kFormStrongSet) ? &p->objects : nullptr;
}

HRESULT AafStore::Open(const wchar_t* path) {
  std::vector<uint8_t> none;
  HRESULT hr = file_.OpenFile(path);
  if (FAILED(hr)) return hr;
  // The empty vector tells OpenBytes that the container is already loaded, so it goes straight to
  // parsing.
  return OpenBytes(std::move(none));
}

HRESULT AafStore::OpenBytes(std::vector<uint8_t> bytes) {
  // Frees the former tree, so object pointers kept from an earlier open are invalid from here on.
  objects_.clear();
  header_ = nullptr;
  if (!bytes.empty()) {
    const HRESULT hr = file_.Open(std::move(bytes));
    if (FAILED(hr)) return hr;
  }
  const CfbEntry* root = file_.Entry(CfbReader::kRootId);
  // The root storage's class id marks the container as AAF; other compound files are refused
  // before any object is built.
  if (!root || !aaf::Same(root->classId, aaf::kFileSignature)) return CFB_E_CORRUPT;
  try {
    // One flag for each directory entry, so a storage id indexes it directly.
    loaded_.assign(file_.EntryCount(), false);
    AafObject* rootObject = nullptr;
    HRESULT hr = Load(CfbReader::kRootId, 0, &rootObject);
    if (FAILED(hr)) return hr;
    header_ = rootObject->Strong(aaf::kPidRootHeader);
    // The root object is only a holder: the file is usable when its header property leads to an
    // object of the header class.
    if (!header_ || !header_->Is(aaf::kHeader)) return CFB_E_CORRUPT;
  } catch (const std::bad_alloc&) {
    // header_ is still null at this point, so dropping the half-built objects leaves no pointer
    // into them.
    objects_.clear();
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT AafStore::Load(uint32_t storage, int depth, AafObject** out) {
  // A storage may be loaded only once, so a reference back to a parent or to a shared child counts
  // as corrupt and the result is a real tree. The root is depth 0, so depth 100 is the last one
  // accepted.
  if (depth > kMaxDepth || storage >= loaded_.size() || loaded_[storage]) return CFB_E_CORRUPT;
  loaded_[storage] = true;
  const CfbEntry* entry = file_.Entry(storage);
  if (entry->type != cfb::kStorage && entry->type != cfb::kRoot) return CFB_E_CORRUPT;
  // The vector holds pointers to the objects, so this one stays put while recursive loads append
  // more.
  objects_.push_back(std::make_unique<AafObject>());
  AafObject* object = objects_.back().get();
  object->classId = entry->classId;
  uint32_t streamId = 0;
  HRESULT hr = file_.FindChild(storage, aaf::kPropertiesStream, &streamId);
  if (FAILED(hr)) return CFB_E_CORRUPT;
  std::vector<uint8_t> stream;
  hr = file_.ReadStream(streamId, &stream);
  if (FAILED(hr)) return hr;
  if (stream.size() < 4 || stream[0] != aaf::kLittleEndian) return CFB_E_CORRUPT;
  const size_t count = Get16(stream.data() + 2);
  // Stream layout: four bytes of head, six for each property, then the values back to back. With 3
  // properties the values start at 4 + 3 * 6 = 22.
  size_t value = 4 + count * 6;
  if (value > stream.size()) return CFB_E_CORRUPT;
  object->properties.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = stream.data() + 4 + i * 6;
    AafProperty& property = object->properties[i];
    property.pid = Get16(p);
    property.form = Get16(p + 2);
    const size_t length = Get16(p + 4);
    // value never passes the stream's end, so the subtraction cannot wrap. Each length is checked
    // before its bytes are touched.
    if (length > stream.size() - value) return CFB_E_CORRUPT;
    const uint8_t* bytes = stream.data() + value;
    value += length;
    std::wstring name;
    switch (property.form) {
      case aaf::kFormStrongRef: {
        uint32_t child = 0;
        AafObject* target = nullptr;
        if (!Name(bytes, length, &name) || FAILED(file_.FindChild(storage, name.c_str(), &child))) return CFB_E_CORRUPT;
        hr = Load(child, depth + 1, &target);
        if (FAILED(hr)) return hr;
        property.objects.push_back(target);
        break;
      }
      case aaf::kFormStrongVector:
      case aaf::kFormStrongSet:
        if (!Name(bytes, length, &name)) return CFB_E_CORRUPT;
        hr = LoadCollection(storage, name, property.form == aaf::kFormStrongSet, depth + 1, &property.objects);
        if (FAILED(hr)) return hr;
        break;
      case aaf::kFormStream:
        // Byte order, then the stream's name.
        if (length < 1 || !Name(bytes + 1, length - 1, &name) || FAILED(file_.FindChild(storage, name.c_str(), &property.streamEntry)))
          return CFB_E_CORRUPT;
        // Only the entry's id is kept, and checking its type now means a name that leads to a
        // storage fails at load and not at the first read.
        if (file_.Entry(property.streamEntry)->type != cfb::kStream) return CFB_E_CORRUPT;
        break;
      // Plain data, weak references and forms not known here are kept as raw bytes; the getters
      // check the form before they use them.
      default:
        property.value.assign(bytes, bytes + length);
        break;
    }
  }
  *out = object;
  return S_OK;
}

HRESULT AafStore::LoadCollection(uint32_t storage, const std::wstring& name, bool set, int depth,
                                 std::vector<AafObject*>* out) {
  uint32_t indexId = 0;
  // The index is a stream beside the elements, named after the collection with a suffix.
  if (FAILED(file_.FindChild(storage, (name + aaf::kIndexSuffix).c_str(), &indexId))) return CFB_E_CORRUPT;
  std::vector<uint8_t> index;
  HRESULT hr = file_.ReadStream(indexId, &index);
  if (FAILED(hr)) return hr;
  // Count, first free key, last free key; a set adds its key's property id and size.
  const size_t head = set ? 15 : 12;
  if (index.size() < head) return CFB_E_CORRUPT;
  const uint64_t count = Get32(index.data());
  const size_t keySize = set ? index[14] : 0;
  const size_t entryBytes = set ? 8 + keySize : 4;
  // Dividing avoids an overflow and bounds the reserve below by the stream's real size. A set with
  // 16-byte keys has 24-byte entries, so a 63-byte index holds at most (63 - 15) / 24 = 2.
  if (count > (index.size() - head) / entryBytes) return CFB_E_CORRUPT;
  out->reserve(static_cast<size_t>(count));
  for (size_t i = 0; i < count; ++i) {
    const uint32_t key = Get32(index.data() + head + i * entryBytes);
    wchar_t suffix[16];
    // Elements are named by their key in lower-case hex without padding: key 26 of "Name" is
    // "Name{1a}".
    swprintf(suffix, 16, L"{%x}", key);
    uint32_t element = 0;
    AafObject* object = nullptr;
    if (FAILED(file_.FindChild(storage, (name + suffix).c_str(), &element))) return CFB_E_CORRUPT;
    // The depth was already raised by the caller, so elements count one level below their owner,
    // as a single reference does.
    hr = Load(element, depth, &object);
    if (FAILED(hr)) return hr;
    out->push_back(object);
  }
  return S_OK;
}

HRESULT AafStore::ReadStream(const AafObject& object, uint16_t pid, std::vector<uint8_t>* bytes) const {
  const AafProperty* p = object.Find(pid);
  if (!p || p->form != aaf::kFormStream) return CFB_E_NOTFOUND;
  return file_.ReadStream(p->streamEntry, bytes);
}

bool AafStore_IsAAFFile(const wchar_t* path) {
  if (!path || !path[0]) return false;
  // Sharing for writing lets the probe open a file that another program still has open for
  // writing.
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  uint8_t header[cfb::kHeaderBytes] = {};
  uint8_t root[cfb::kEntryBytes] = {};
  DWORD got = 0;
  bool is = ReadFile(file, header, sizeof header, &got, nullptr) && got == sizeof header &&
            std::memcmp(header, cfb::kSignature, sizeof cfb::kSignature) == 0;
  if (is) {
    const uint32_t shift = Get16(header + cfb::kOffSectorShift);
    const uint32_t firstDir = Get32(header + cfb::kOffFirstDirSector);
    is = (shift == cfb::kShift512 || shift == cfb::kShift4096) && firstDir <= cfb::kMaxRegularSector;
    // Sector 0 follows the header's own sector, hence the + 1: with a shift of 9, directory sector
    // 1 starts at 2 << 9 = 1024. The root is the first entry there, so one read is enough.
    LARGE_INTEGER at{};
    at.QuadPart = (static_cast<LONGLONG>(firstDir) + 1) << shift;
    is = is && SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ReadFile(file, root, sizeof root, &got, nullptr) &&
         got == sizeof root && root[cfb::kEntType] == cfb::kRoot;
    GUID id{};
    std::memcpy(&id, root + cfb::kEntClassId, sizeof id);
    is = is && aaf::Same(id, aaf::kFileSignature);
  }
  CloseHandle(file);
  return is;
}
