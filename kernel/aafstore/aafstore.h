// The stored objects of an interchange file over the compound-file layer:
// each object is a storage whose class id names its class and whose
// "properties" stream lists its properties (id, stored form, value). Strong
// references name child storages (one object, or a collection with an index
// stream), weak references carry the key of the object they name, data
// streams name a stream beside the properties. The whole object tree under
// the header is read at open; every stream, name, index and length is
// checked against what the file holds, a storage is read once (a reference
// back up the tree is a damaged file) and nesting is bounded.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/aafstore/aafids.h"
#include "kernel/cfb/cfbreader.h"

struct AafObject;

struct AafProperty {
  uint16_t pid = 0;
  uint16_t form = 0;
  std::vector<uint8_t> value;        // the stored value (data forms)
  std::vector<AafObject*> objects;   // strong references, in index order
  uint32_t streamEntry = 0xFFFFFFFF;  // data streams: the stream's entry
};

struct AafObject {
  GUID classId{};
  std::vector<AafProperty> properties;

  const AafProperty* Find(uint16_t pid) const;
  bool Is(uint8_t classNumber) const { return aaf::Same(classId, aaf::ClassId(classNumber)); }
  // Typed reads of data properties: false when missing or too short.
  bool U8(uint16_t pid, uint8_t* out) const;
  bool U16(uint16_t pid, uint16_t* out) const;
  bool U32(uint16_t pid, uint32_t* out) const;
  bool I64(uint16_t pid, int64_t* out) const;
  bool Rational(uint16_t pid, int32_t* num, int32_t* den) const;
  bool Auid(uint16_t pid, GUID* out) const;
  bool MobId(uint16_t pid, uint8_t out[32]) const;
  bool String(uint16_t pid, std::wstring* out) const;
  // The key of a weak reference (a definition's AUID, a mob id).
  bool WeakKey(uint16_t pid, std::vector<uint8_t>* key) const;
  bool WeakAuid(uint16_t pid, GUID* out) const;
  // An indirect value without its type header.
  bool Indirect(uint16_t pid, std::vector<uint8_t>* out) const;
  AafObject* Strong(uint16_t pid) const;
  const std::vector<AafObject*>* Collection(uint16_t pid) const;
};

class AafStore {
 public:
  HRESULT Open(const wchar_t* path);
  HRESULT OpenBytes(std::vector<uint8_t> bytes);
  AafObject* Header() const { return header_; }
  // The bytes of an object's data stream.
  HRESULT ReadStream(const AafObject& object, uint16_t pid, std::vector<uint8_t>* bytes) const;

 private:
  HRESULT Load(uint32_t storage, int depth, AafObject** object);
  HRESULT LoadCollection(uint32_t storage, const std::wstring& name, bool set, int depth, std::vector<AafObject*>* out);

  CfbReader file_;
  std::vector<std::unique_ptr<AafObject>> objects_;
  std::vector<bool> loaded_;
  AafObject* header_ = nullptr;
};

// Whether the file is a compound file whose root carries the interchange
// file signature (reads the header and the root entry only). A missing or
// unreadable file is no interchange file.
bool AafStore_IsAAFFile(const wchar_t* path);
