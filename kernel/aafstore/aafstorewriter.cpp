/*
 * Builds an object tree in memory and turns it into the bytes of a compound file. Callers get
 * objects from the writer, fill them with chained property calls and hand the header object to a
 * save call. Nothing is checked or encoded as a file until then: Build hangs the header under a
 * temporary root, and Write walks down from there, giving each strongly referenced object its own
 * storage. The objects belong to the writer and refer to each other by plain pointers, so it must
 * outlive their use.
 */
#include "kernel/aafstore/aafstorewriter.h"

#include <cstdio>
#include <cstring>

#include "kernel/cfb/cfbwriter.h"

namespace {

// Appends the low `bytes` bytes of v, lowest first, whatever the machine's own order; higher bits
// are dropped. 0x1B01 in two bytes becomes 01 1B.
void Put(std::vector<uint8_t>* out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The name as 16-bit units with a zero unit at the end, which counts in the stored length: the
// four characters of "0002" give 10 bytes.
std::vector<uint8_t> NameBytes(const std::wstring& name) {
  std::vector<uint8_t> out;
  for (wchar_t c : name) Put(&out, static_cast<uint16_t>(c), 2);
  Put(&out, 0, 2);
  return out;
}

std::wstring Hex(uint32_t v, const wchar_t* format) {
  wchar_t text[16];
  swprintf(text, 16, format, v);
  return text;
}

const AafNewObject::Property* FindIn(const AafNewObject& o, uint16_t pid) {
  for (const auto& p : o.properties)
    if (p.pid == pid) return &p;
  return nullptr;
}

// Writes one object into a storage that already exists, recursing into the objects it owns.
// Entries and values are gathered apart because the stream holds the entry table first and then
// the values, in the same order. A value's place follows from the lengths before it, so both must
// grow together.
HRESULT Write(CfbWriter& file, uint32_t storage, const AafNewObject& object, int* streams) {
  file.SetClassId(storage, object.classId);
  std::vector<uint8_t> head{aaf::kLittleEndian, aaf::kStoreVersion};
  Put(&head, object.properties.size(), 2);
  std::vector<uint8_t> values;
  HRESULT hr = S_OK;
  for (const auto& p : object.properties) {
    // Plain data and single weak references match no branch below and are stored as they are. The
    // other forms replace this copy with the name of a storage or stream.
    std::vector<uint8_t> value = p.value;
    const std::wstring name = Hex(p.pid, L"%04x");
    if (p.form == aaf::kFormStrongRef) {
      uint32_t child = 0;
      value = NameBytes(name);
      if (FAILED(hr = file.AddStorage(storage, name, &child))) return hr;
      // Strong() stores exactly one pointer, so element 0 exists.
      if (FAILED(hr = Write(file, child, *p.objects[0], streams))) return hr;
    } else if (p.form == aaf::kFormStrongVector || p.form == aaf::kFormStrongSet) {
      const bool set = p.form == aaf::kFormStrongSet;
      value = NameBytes(name);
      std::vector<uint8_t> index;
      Put(&index, p.objects.size(), 4);
      // Elements take the keys 0 to n-1, so n is the next unused one.
      Put(&index, p.objects.size(), 4);  // first free key
      Put(&index, 0xFFFFFFFF, 4);        // last free key
      if (set) {
        Put(&index, p.keyPid, 2);
        Put(&index, p.keySize, 1);
      }
      for (size_t i = 0; i < p.objects.size(); ++i) {
        Put(&index, i, 4);
        if (set) {
          Put(&index, 1, 4);
          const AafNewObject::Property* key = FindIn(*p.objects[i], p.keyPid);
          // The element's key is copied from its own keyPid property, so that must be set before
          // saving. A missing or short key is filled with zeros to keep each index entry the same
          // length: 4 + 4 + 32 bytes for a 32-byte key.
          for (uint8_t k = 0; k < p.keySize; ++k) index.push_back(key && k < key->value.size() ? key->value[k] : 0);
        }
        uint32_t child = 0;
        // The number in braces is the index key in hex, which ties the entry to its storage:
        // element 10 of property 4403 is "4403{a}".
        if (FAILED(hr = file.AddStorage(storage, name + Hex(static_cast<uint32_t>(i), L"{%x}"), &child))) return hr;
        if (FAILED(hr = Write(file, child, *p.objects[i], streams))) return hr;
      }
      if (FAILED(hr = file.AddStream(storage, name + aaf::kIndexSuffix, std::move(index)))) return hr;
    } else if (p.form == aaf::kFormWeakVector || p.form == aaf::kFormWeakSet) {
      // The index: the count, the tag of the referenced property, the key's
      // property and size, then every key.
      if (p.keySize == 0 || p.keys.size() % p.keySize) return E_INVALIDARG;
      value = NameBytes(name);
      std::vector<uint8_t> index;
      Put(&index, p.keys.size() / p.keySize, 4);
      Put(&index, 0, 2);  // tag
      Put(&index, p.keyPid, 2);
      Put(&index, p.keySize, 1);
      index.insert(index.end(), p.keys.begin(), p.keys.end());
      if (FAILED(hr = file.AddStream(storage, name + aaf::kIndexSuffix, std::move(index)))) return hr;
    } else if (p.form == aaf::kFormStream) {
      // The counter is shared by the whole recursion, so stream names are unique across the file
      // and not just within one storage.
      const std::wstring streamName = L"stream" + Hex(static_cast<uint32_t>((*streams)++), L"%x");
      value = {aaf::kLittleEndian};
      const std::vector<uint8_t> n = NameBytes(streamName);
      value.insert(value.end(), n.begin(), n.end());
      if (FAILED(hr = file.AddStream(storage, streamName, p.value))) return hr;
    }
    // The entry holds the length in 16 bits; a longer value would be cut there and shift every
    // value after it. Stream contents are not bound by this, since only their name is stored here.
    if (value.size() > 0xFFFF) return E_INVALIDARG;
    Put(&head, p.pid, 2);
    Put(&head, p.form, 2);
    Put(&head, value.size(), 2);
    values.insert(values.end(), value.begin(), value.end());
  }
  head.insert(head.end(), values.begin(), values.end());
  return file.AddStream(storage, aaf::kPropertiesStream, std::move(head));
}

}  // namespace

AafNewObject& AafNewObject::Data(uint16_t pid, std::vector<uint8_t> bytes) {
  properties.push_back(Property{pid, aaf::kFormData, std::move(bytes), {}});
  return *this;
}
AafNewObject& AafNewObject::U8(uint16_t pid, uint8_t v) { return Data(pid, {v}); }
AafNewObject& AafNewObject::U16(uint16_t pid, uint16_t v) {
  std::vector<uint8_t> b;
  Put(&b, v, 2);
  return Data(pid, b);
}
AafNewObject& AafNewObject::U32(uint16_t pid, uint32_t v) {
  std::vector<uint8_t> b;
  Put(&b, v, 4);
  return Data(pid, b);
}
AafNewObject& AafNewObject::I64(uint16_t pid, int64_t v) {
  std::vector<uint8_t> b;
  Put(&b, static_cast<uint64_t>(v), 8);
  return Data(pid, b);
}
AafNewObject& AafNewObject::Rational(uint16_t pid, int32_t num, int32_t den) {
  std::vector<uint8_t> b;
  Put(&b, static_cast<uint32_t>(num), 4);
  Put(&b, static_cast<uint32_t>(den), 4);
  return Data(pid, b);
}
// Copies the GUID as it lies in memory, which on Windows puts its first three fields low byte
// first.
AafNewObject& AafNewObject::Auid(uint16_t pid, const GUID& id) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&id);
  return Data(pid, std::vector<uint8_t>(p, p + sizeof id));
}
AafNewObject& AafNewObject::String(uint16_t pid, const std::wstring& text) { return Data(pid, NameBytes(text)); }
// The value is a 5-byte header (tag, key property, key size) followed by the key, so a 16-byte key
// makes 21 bytes. The key is copied and may go away after the call.
AafNewObject& AafNewObject::Weak(uint16_t pid, uint16_t keyPid, const void* key, uint8_t keySize) {
  std::vector<uint8_t> b;
  Put(&b, 0, 2);  // tag
  Put(&b, keyPid, 2);
  Put(&b, keySize, 1);
  b.insert(b.end(), static_cast<const uint8_t*>(key), static_cast<const uint8_t*>(key) + keySize);
  properties.push_back(Property{pid, aaf::kFormWeakRef, std::move(b), {}});
  return *this;
}
AafNewObject& AafNewObject::Indirect(uint16_t pid, const GUID& type, std::vector<uint8_t> bytes) {
  std::vector<uint8_t> b{aaf::kLittleEndian};
  const uint8_t* t = reinterpret_cast<const uint8_t*>(&type);
  b.insert(b.end(), t, t + sizeof type);
  b.insert(b.end(), bytes.begin(), bytes.end());
  return Data(pid, b);
}
AafNewObject& AafNewObject::Stream(uint16_t pid, std::vector<uint8_t> bytes) {
  properties.push_back(Property{pid, aaf::kFormStream, std::move(bytes), {}});
  return *this;
}
AafNewObject& AafNewObject::Strong(uint16_t pid, AafNewObject* object) {
  properties.push_back(Property{pid, aaf::kFormStrongRef, {}, {object}});
  return *this;
}
AafNewObject& AafNewObject::Vector(uint16_t pid, std::vector<AafNewObject*> objects) {
  properties.push_back(Property{pid, aaf::kFormStrongVector, {}, std::move(objects)});
  return *this;
}
AafNewObject& AafNewObject::Set(uint16_t pid, std::vector<AafNewObject*> objects, uint16_t keyPid, uint8_t keySize) {
  properties.push_back(Property{pid, aaf::kFormStrongSet, {}, std::move(objects), keyPid, keySize});
  return *this;
}

AafNewObject& AafNewObject::WeakCollection(uint16_t pid, uint16_t form, uint16_t keyPid, uint8_t keySize,
                                           std::vector<uint8_t> keys) {
  Property p{pid, form, {}, {}, keyPid, keySize};
  p.keys = std::move(keys);
  properties.push_back(std::move(p));
  return *this;
}

AafNewObject::Property* AafNewObject::Find(uint16_t pid) {
  for (auto& p : properties)
    if (p.pid == pid) return &p;
  return nullptr;
}

bool AafNewObject::AddWeakKey(uint16_t pid, const void* key, uint8_t keySize) {
  Property* p = Find(pid);
  if (!p || (p->form != aaf::kFormWeakVector && p->form != aaf::kFormWeakSet) || p->keySize != keySize) return false;
  const uint8_t* k = static_cast<const uint8_t*>(key);
  // Steps a whole key at a time, so a match that straddles two keys does not count.
  for (size_t at = 0; at + keySize <= p->keys.size(); at += keySize)
    if (std::memcmp(p->keys.data() + at, k, keySize) == 0) return true;
  p->keys.insert(p->keys.end(), k, k + keySize);
  return true;
}

AafNewObject* AafStoreWriter::New(uint8_t classNumber) { return NewWithClass(aaf::ClassId(classNumber)); }

AafNewObject* AafStoreWriter::NewWithClass(const GUID& classId) {
  // Each object has its own allocation, so pointers handed out earlier stay valid when the vector
  // grows.
  objects_.push_back(std::make_unique<AafNewObject>());
  objects_.back()->classId = classId;
  return objects_.back().get();
}

namespace {

// The root exists only for this call and is not in objects_. Its single property makes the header
// a child storage of the file's root, and the stream numbering starts again at 0 for each save.
HRESULT Build(CfbWriter& file, AafNewObject* header, const GUID& rootClass) {
  AafNewObject root;
  root.classId = rootClass;
  root.Strong(aaf::kPidRootHeader, header);
  int streams = 0;
  return Write(file, CfbWriter::kRootId, root, &streams);
}

}  // namespace

HRESULT AafStoreWriter::Save(const wchar_t* path, AafNewObject* header, uint32_t sectorShift, const GUID& rootClass) const {
  if (!header) return E_POINTER;
  try {
    CfbWriter file(sectorShift);
    const HRESULT hr = Build(file, header, rootClass);
    if (FAILED(hr)) return hr;
    return file.SaveToFile(path);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT AafStoreWriter::SaveBytes(AafNewObject* header, std::vector<uint8_t>* bytes, uint32_t sectorShift,
                                  const GUID& rootClass) const {
  if (!header || !bytes) return E_POINTER;
  try {
    CfbWriter file(sectorShift);
    const HRESULT hr = Build(file, header, rootClass);
    if (FAILED(hr)) return hr;
    return file.Save(bytes);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}
