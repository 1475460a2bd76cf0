// A map from wide-string keys compared without regard to letter case (the
// order of lstrcmpiW) to one pointer-sized value: a red-black search tree whose
// branches end in the map's nil node, which also is the end position. Keys are
// copied in and owned by the map. No locking: each owner guards its map.
#pragma once

#include <windows.h>

#include <cstdint>

struct NoCaseStringMapNode {
  wchar_t* key;
  uintptr_t value;
  uint32_t reserved;
  NoCaseStringMapNode* parent;
  NoCaseStringMapNode* left;
  NoCaseStringMapNode* right;
  uint8_t flags;  // kBlack, kNil
};

class NoCaseStringMap {
 public:
  typedef NoCaseStringMapNode* Iterator;
  static constexpr uint8_t kBlack = 1, kNil = 2;

  NoCaseStringMap() = default;
  ~NoCaseStringMap();
  NoCaseStringMap(const NoCaseStringMap&) = delete;
  NoCaseStringMap& operator=(const NoCaseStringMap&) = delete;

  // Sets the map up; until then every operation acts as on a map that does not exist.
  HRESULT Init();
  bool IsSetUp() const { return setUp_ != 0; }
  uint32_t Count() const { return count_; }

  // The node with an equal key, or the nil node (null when not set up).
  Iterator Find(const wchar_t* key) const;
  // E_FAIL when not set up, QZ_E_NOTFOUND when absent.
  HRESULT LookupNode(const wchar_t* key, Iterator* node) const;
  // The value is set to 0 first; E_FAIL when not set up, QZ_E_NOTFOUND when absent.
  HRESULT Lookup(const wchar_t* key, uintptr_t* value) const;
  // The smallest key, the nil node for an empty map, null when not set up.
  void Begin(Iterator* it) const;
  void End(Iterator* it) const;
  // Moves to the in-order successor; null and the nil node stay where they are.
  static Iterator& Next(Iterator& it);
  // Advances and returns the old position.
  static Iterator PostNext(Iterator& it);

  // S_OK for a new key, S_FALSE when an equal key's value was replaced;
  // E_INVALIDARG for a null key, E_FAIL when not set up, E_OUTOFMEMORY.
  HRESULT Insert(const wchar_t* key, uintptr_t value);
  // S_OK, or QZ_E_NOTFOUND when no key matches.
  HRESULT Remove(const wchar_t* key);
  void Clear();

  // For checks: 1 when the tree keeps every red-black rule and the key order.
  int IsValidTree() const;

 private:
  void RotateLeft(Iterator x);
  void RotateRight(Iterator x);
  void FixAfterInsert(Iterator z);
  void FixAfterRemove(Iterator x);
  void Transplant(Iterator u, Iterator v);
  void FreeSubtree(Iterator node);
  int BlackHeight(Iterator node, bool* ok) const;

  uint8_t setUp_ = 0;
  uint32_t count_ = 0;
  Iterator root_ = nullptr;
  Iterator nil_ = nullptr;
};
