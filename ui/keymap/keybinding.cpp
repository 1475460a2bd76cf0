/*
 * Keeps binding lists sorted by KeyBinding_Compare and does every lookup and edit on that order.
 * KeyList_SortedPosition finds a binding's place, KeyMap_IsSameKeyAt tells whether the entry there
 * is the same key, and the callers then overwrite, delete or insert. A key is either a single-key
 * binding or the start of chords, so inserting the single key deletes its chords. An insertion
 * anywhere but at the sorted position would break the binary searches.
 */
#include "ui/keymap/keybinding.h"

namespace {

constexpr int kInitialCapacity = 32;
constexpr int kGrowth = 32;

// A single key (0) counts as the highest second key, which puts it behind all chords on that key.
int SecondKeyOrder(uint16_t second) { return second == 0 ? 0xFFFF : second; }

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

int CompareItems(void*, const void* a, const void* b) {
  return KeyBinding_Compare(*static_cast<const KeyBinding*>(a), *static_cast<const KeyBinding*>(b));
}

HRESULT InsertAt(tQZLIST* list, int position, const KeyBinding& binding) {
  return QzList_InsertList(list, position, &binding, 1);
}

// The chords on the key of a single-key binding just inserted at position:
// the entries before it with the same key and effective modifiers.
void DeleteChordsBefore(tQZLIST* list, int position, const KeyBinding& binding) {
  const uint16_t modifiers = KeyBinding_EffectiveModifiers(binding.flags);
  int first = position;
  while (first > 0) {
    // Looking backwards is enough because chords sort before their single key. With chords at 4
    // and 5 and the new binding at 6, first ends at 4 and two entries go.
    const KeyBinding* prev = KeyList_At(list, first - 1);
    if (prev->key != binding.key || KeyBinding_EffectiveModifiers(prev->flags) != modifiers) break;
    --first;
  }
  if (first < position) QzList_DeleteList(list, first, position - first, 0);
}

}  // namespace

// Compares the raw modifier bits, not the effective ones: Shift (2), Ctrl (4), Ctrl+Shift (6), Alt
// (8).
int KeyBinding_Compare(const KeyBinding& a, const KeyBinding& b) {
  if (a.key != b.key) return Sign(a.key - b.key);
  const int ma = a.flags & FHK_MODIFIERS, mb = b.flags & FHK_MODIFIERS;
  if (ma != mb) return Sign(ma - mb);
  return Sign(SecondKeyOrder(a.secondKey) - SecondKeyOrder(b.secondKey));
}

HRESULT KeyList_Create(tQZLIST** list) {
  return QzList_CreateExZ(list, sizeof(KeyBinding), kInitialCapacity, kGrowth, 0, nullptr, nullptr, nullptr);
}

// Lower bound by binary search; a null or empty list gives 0, and a binding behind all entries
// gives the count.
int KeyList_SortedPosition(const tQZLIST* list, const KeyBinding& binding) {
  int low = 0, high = KeyList_Count(list);
  while (low < high) {
    const int mid = (low + high) / 2;
    if (KeyBinding_Compare(*KeyList_At(list, mid), binding) < 0)
      low = mid + 1;
    else
      high = mid;
  }
  return low;
}

HRESULT KeyMap_CreateDefaultList(const KeyBinding* defaults, tQZLIST** list) {
  if (!list) return E_POINTER;
  *list = nullptr;
  tQZLIST* made = nullptr;
  HRESULT hr = KeyList_Create(&made);
  if (FAILED(hr)) return hr;
  // Each row is placed by search, so a factory table need not be sorted. The loop also stops at
  // the first failed insertion.
  for (const KeyBinding* row = defaults; row && row->key != kKeyTableEnd && SUCCEEDED(hr); ++row)
    hr = InsertAt(made, KeyList_SortedPosition(made, *row), *row);
  if (FAILED(hr)) {
    QzList_Destroy(made);
    return hr;
  }
  *list = made;
  return S_OK;
}

HRESULT KeyMap_CopyList(const tQZLIST* source, tQZLIST** copy) {
  if (!copy) return E_POINTER;
  *copy = nullptr;
  tQZLIST* made = nullptr;
  HRESULT hr = KeyList_Create(&made);
  // The source is sorted already, so its items go over in one block.
  if (SUCCEEDED(hr) && KeyList_Count(source) > 0) hr = QzList_InsertList(made, -1, source->items, source->count);
  if (FAILED(hr)) {
    QzList_Destroy(made);
    return hr;
  }
  *copy = made;
  return S_OK;
}

// The result points into the list, so it is not to be kept across an edit of that list.
const KeyBinding* KeyMap_FindBinding(const tQZLIST* list, UINT key, UINT secondKey, UINT modifiers) {
  const int count = KeyList_Count(list);
  if (!count) return nullptr;
  modifiers &= FHK_MODIFIERS;
  auto matches = [&](const KeyBinding& e) {
    if (e.key != key) return false;
    // Shifting the uses bits right by 4 lines them up with the modifier bits. An entry with Ctrl
    // and FHK_USES_SHIFT (0x24) pressed with Ctrl+Shift (6) leaves 6 & ~2 = 4, which matches.
    if ((e.flags & FHK_MODIFIERS) != (modifiers & ~(e.flags >> 4) & FHK_MODIFIERS)) return false;
    // Without a second key a chord matches too, so a caller can see that the key begins one.
    return secondKey == 0 || e.secondKey == secondKey;
  };
  // Entries of the key sit together in sort order; bindings that read a
  // modifier themselves match under more than one modifier word, so the
  // matching entry is the first of the key's run that matches.
  int low = 0, high = count;
  while (low < high) {
    const int mid = (low + high) / 2;
    if (KeyList_At(list, mid)->key < key)
      low = mid + 1;
    else
      high = mid;
  }
  for (int i = low; i < count && KeyList_At(list, i)->key == key; ++i)
    if (matches(*KeyList_At(list, i))) return KeyList_At(list, i);
  return nullptr;
}

// Expects the position from KeyList_SortedPosition; the count itself is a valid answer there and
// gives false.
bool KeyMap_IsSameKeyAt(const tQZLIST* list, int position, const KeyBinding& binding) {
  if (position < 0 || position >= KeyList_Count(list)) return false;
  const KeyBinding& e = *KeyList_At(list, position);
  // A new chord lands right at the single-key entry when no later chord lies between, and counts
  // as the same key, so the chord takes its place.
  return e.key == binding.key && KeyBinding_EffectiveModifiers(e.flags) == KeyBinding_EffectiveModifiers(binding.flags) &&
         (e.secondKey == 0 || e.secondKey == binding.secondKey);
}

// Entries are applied in turn; after a failure the ones before it stay applied.
HRESULT KeyMap_ApplyOverrides(tQZLIST* list, const KeyBinding* read, int count) {
  if (!list || (!read && count > 0)) return E_INVALIDARG;
  for (int i = 0; i < count; ++i) {
    const KeyBinding& b = read[i];
    if (b.key == kKeyTableEnd) continue;
    const int position = KeyList_SortedPosition(list, b);
    if (KeyMap_IsSameKeyAt(list, position, b)) {
      if (b.command)
        *KeyList_At(list, position) = b;
      else
        QzList_DeleteList(list, position, 1, 0);
    } else if (b.command) {
      HRESULT hr = InsertAt(list, position, b);
      if (FAILED(hr)) return hr;
      // Comes after the insertion, so a failed one leaves the chords in place.
      if (b.secondKey == 0) DeleteChordsBefore(list, position, b);
    }
  }
  return S_OK;
}

HRESULT KeyMap_SetBinding(const KeyBinding& binding, tQZLIST** slot, const tQZLIST* liveList, BOOL remove) {
  if (!slot) return E_INVALIDARG;
  // Only the first edit copies; later ones find a list of their own in the slot. The caller then
  // owns that list and has to destroy it or hand it on.
  if (!*slot || *slot == liveList) {
    tQZLIST* copy = nullptr;
    HRESULT hr = KeyMap_CopyList(liveList, &copy);
    if (FAILED(hr)) return hr;
    *slot = copy;
  }
  tQZLIST* list = *slot;
  const int position = KeyList_SortedPosition(list, binding);
  const bool same = KeyMap_IsSameKeyAt(list, position, binding);
  if (same && remove) return QzList_DeleteList(list, position, 1, 0);
  if (same) {
    *KeyList_At(list, position) = binding;
    return S_OK;
  }
  // Removing a key that is not bound succeeds, though the slot may have become a copy by then.
  if (remove) return S_OK;
  HRESULT hr = InsertAt(list, position, binding);
  if (SUCCEEDED(hr) && binding.secondKey == 0) DeleteChordsBefore(list, position, binding);
  return hr;
}
