// Writes stored objects as an interchange file over the compound-file
// writer: objects made in memory with their properties, strong references
// as child storages (collections with their index streams), weak references
// by key, data streams beside the properties. What the importer's tests
// write their files with; the export writes through it too.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/aafstore/aafids.h"

struct AafNewObject {
  struct Property {
    uint16_t pid;
    uint16_t form;
    std::vector<uint8_t> value;
    std::vector<AafNewObject*> objects;
    uint16_t keyPid = 0;  // sets: the property that keys the elements
    uint8_t keySize = 0;
    std::vector<uint8_t> keys;  // weak collections: the elements' keys, keySize bytes each
  };
  GUID classId{};
  std::vector<Property> properties;

  AafNewObject& Data(uint16_t pid, std::vector<uint8_t> bytes);
  AafNewObject& U8(uint16_t pid, uint8_t v);
  AafNewObject& U16(uint16_t pid, uint16_t v);
  AafNewObject& U32(uint16_t pid, uint32_t v);
  AafNewObject& I64(uint16_t pid, int64_t v);
  AafNewObject& Rational(uint16_t pid, int32_t num, int32_t den);
  AafNewObject& Auid(uint16_t pid, const GUID& id);
  AafNewObject& String(uint16_t pid, const std::wstring& text);
  AafNewObject& Weak(uint16_t pid, uint16_t keyPid, const void* key, uint8_t keySize);
  AafNewObject& Indirect(uint16_t pid, const GUID& type, std::vector<uint8_t> bytes);
  AafNewObject& Stream(uint16_t pid, std::vector<uint8_t> bytes);
  AafNewObject& Strong(uint16_t pid, AafNewObject* object);
  AafNewObject& Vector(uint16_t pid, std::vector<AafNewObject*> objects);
  AafNewObject& Set(uint16_t pid, std::vector<AafNewObject*> objects, uint16_t keyPid, uint8_t keySize);
  // A weak collection (kFormWeakVector or kFormWeakSet) of the objects whose
  // `keyPid` holds the keys given, keySize bytes each, in order; the
  // collection is written as the name of its index stream.
  AafNewObject& WeakCollection(uint16_t pid, uint16_t form, uint16_t keyPid, uint8_t keySize,
                               std::vector<uint8_t> keys = {});
  // Adds a key to the weak collection `pid` unless it holds it already;
  // false when the object has no such collection or the key's size differs.
  bool AddWeakKey(uint16_t pid, const void* key, uint8_t keySize);
  // The property `pid`, or null.
  Property* Find(uint16_t pid);
};

class AafStoreWriter {
 public:
  AafNewObject* New(uint8_t classNumber);
  AafNewObject* NewWithClass(const GUID& classId);
  // Writes the file with the header as the root's header object.
  // `rootClass` is the root storage's class id (the file signature unless a
  // test says otherwise).
  HRESULT Save(const wchar_t* path, AafNewObject* header, uint32_t sectorShift = 12,
               const GUID& rootClass = aaf::kFileSignature) const;
  // The same file's bytes, for a caller that writes them itself.
  HRESULT SaveBytes(AafNewObject* header, std::vector<uint8_t>* bytes, uint32_t sectorShift = 12,
                    const GUID& rootClass = aaf::kFileSignature) const;

 private:
  std::vector<std::unique_ptr<AafNewObject>> objects_;
};
