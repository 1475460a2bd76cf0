/*
 * Keeps string keys in a red-black tree, where a lookup follows one path down from the root and a
 * change is followed by recolouring and rotations back up. Init must succeed first: it makes the
 * one nil node that stands for every empty branch, for the root's parent and for the end of an
 * iteration. Insert and Remove relink nodes and pass the changed place to their fix-up. Nodes and
 * key copies come from the C heap and belong to the map, so an iterator lasts until its own node
 * is removed or the map is cleared.
 */
#include "ui/nocasestringmap.h"

#include <cstdlib>
#include <cwchar>
#include <new>

#include "kernel/vocabulary/results.h"

namespace {

constexpr HRESULT kNotFound = QZ_E_NOTFOUND;

// Null counts as nil too, but the colour helpers below dereference their argument.
bool IsNil(const NoCaseStringMapNode* n) { return !n || (n->flags & NoCaseStringMap::kNil); }
bool IsBlack(const NoCaseStringMapNode* n) { return n->flags & NoCaseStringMap::kBlack; }
void SetBlack(NoCaseStringMapNode* n) { n->flags |= NoCaseStringMap::kBlack; }
void SetRed(NoCaseStringMapNode* n) { n->flags &= static_cast<uint8_t>(~NoCaseStringMap::kBlack); }

}  // namespace

NoCaseStringMap::~NoCaseStringMap() {
  Clear();
  // The nil node goes last because Clear needs it to recognise where branches end. On a map never
  // set up it is null, which free accepts.
  std::free(nil_);
}

HRESULT NoCaseStringMap::Init() {
  if (setUp_) return S_FALSE;
  nil_ = static_cast<Iterator>(std::calloc(1, sizeof(NoCaseStringMapNode)));
  if (!nil_) return E_OUTOFMEMORY;
  // Black, so that the fix-up after a removal can read the colour of an empty branch like that of
  // a real node.
  nil_->flags = kBlack | kNil;
  nil_->parent = nil_->left = nil_->right = nil_;
  root_ = nil_;
  setUp_ = 1;
  return S_OK;
}

NoCaseStringMap::Iterator NoCaseStringMap::Find(const wchar_t* key) const {
  if (!setUp_) return nullptr;
  if (!key) return nil_;
  Iterator node = root_;
  while (!IsNil(node)) {
    const int order = lstrcmpiW(key, node->key);
    if (order == 0) return node;
    node = order < 0 ? node->left : node->right;
  }
  return nil_;
}

HRESULT NoCaseStringMap::LookupNode(const wchar_t* key, Iterator* node) const {
  if (node) *node = nullptr;
  if (!setUp_) return E_FAIL;
  Iterator found = Find(key);
  if (IsNil(found)) return kNotFound;
  if (node) *node = found;
  return S_OK;
}

HRESULT NoCaseStringMap::Lookup(const wchar_t* key, uintptr_t* value) const {
  if (value) *value = 0;
  // Without this test the null that Find returns would pass for nil and be reported as not found.
  if (!setUp_) return E_FAIL;
  Iterator found = Find(key);
  if (IsNil(found)) return kNotFound;
  if (value) *value = found->value;
  return S_OK;
}

void NoCaseStringMap::Begin(Iterator* it) const {
  if (!it) return;
  if (!setUp_) {
    *it = nullptr;
    return;
  }
  Iterator node = root_;
  while (!IsNil(node) && !IsNil(node->left)) node = node->left;
  *it = node;
}

void NoCaseStringMap::End(Iterator* it) const {
  if (it) *it = setUp_ ? nil_ : nullptr;
}

// The successor is the leftmost node of the right subtree or, without one, the first ancestor
// reached from its left side. With b as root over a and c, a leads to b; from c the climb passes b
// and stops at the root's parent, the nil node, which is the end position.
NoCaseStringMap::Iterator& NoCaseStringMap::Next(Iterator& it) {
  if (IsNil(it)) return it;
  if (!IsNil(it->right)) {
    it = it->right;
    while (!IsNil(it->left)) it = it->left;
    return it;
  }
  Iterator child = it;
  Iterator parent = it->parent;
  while (!IsNil(parent) && child == parent->right) {
    child = parent;
    parent = parent->parent;
  }
  it = parent;
  return it;
}

// The old node may be removed once the iterator has moved on, since Remove relinks nodes and never
// moves a key from one to another.
NoCaseStringMap::Iterator NoCaseStringMap::PostNext(Iterator& it) {
  Iterator old = it;
  Next(it);
  return old;
}

void NoCaseStringMap::RotateLeft(Iterator x) {
  Iterator y = x->right;
  x->right = y->left;
  if (!IsNil(y->left)) y->left->parent = x;
  y->parent = x->parent;
  if (IsNil(x->parent)) root_ = y;
  else if (x == x->parent->left) x->parent->left = y;
  else x->parent->right = y;
  y->left = x;
  x->parent = y;
}

void NoCaseStringMap::RotateRight(Iterator x) {
  Iterator y = x->left;
  x->left = y->right;
  if (!IsNil(y->right)) y->right->parent = x;
  y->parent = x->parent;
  if (IsNil(x->parent)) root_ = y;
  else if (x == x->parent->right) x->parent->right = y;
  else x->parent->left = y;
  y->right = x;
  x->parent = y;
}

HRESULT NoCaseStringMap::Insert(const wchar_t* key, uintptr_t value) {
  if (!key) return E_INVALIDARG;
  if (!setUp_) return E_FAIL;
  Iterator parent = nil_;
  Iterator node = root_;
  int order = 0;
  while (!IsNil(node)) {
    order = lstrcmpiW(key, node->key);
    if (order == 0) {
      // Only the value changes; the key keeps its first spelling. Inserting "Ab" and then "AB"
      // leaves one node whose key reads "Ab".
      node->value = value;
      return S_FALSE;
    }
    parent = node;
    node = order < 0 ? node->left : node->right;
  }
  auto* fresh = static_cast<Iterator>(std::calloc(1, sizeof(NoCaseStringMapNode)));
  const size_t length = wcslen(key);
  wchar_t* copy = static_cast<wchar_t*>(std::malloc((length + 1) * sizeof(wchar_t)));
  // Both allocations are settled before anything is linked, so a failure leaves the tree as it
  // was.
  if (!fresh || !copy) {
    std::free(fresh);
    std::free(copy);
    return E_OUTOFMEMORY;
  }
  wmemcpy(copy, key, length + 1);
  fresh->key = copy;
  fresh->value = value;
  fresh->parent = parent;
  fresh->left = fresh->right = nil_;
  fresh->flags = 0;  // red
  if (IsNil(parent)) root_ = fresh;
  else if (order < 0) parent->left = fresh;
  else parent->right = fresh;
  FixAfterInsert(fresh);
  ++count_;
  return S_OK;
}

// Repairs a red node under a red parent. A red uncle allows recolouring, which moves the conflict
// two levels up; otherwise one or two rotations end it. The grandparent is a real node here,
// because a red parent can't be the root.
void NoCaseStringMap::FixAfterInsert(Iterator z) {
  while (!IsNil(z->parent) && !IsBlack(z->parent)) {
    Iterator grand = z->parent->parent;
    const bool leftSide = z->parent == grand->left;
    Iterator uncle = leftSide ? grand->right : grand->left;
    if (!IsNil(uncle) && !IsBlack(uncle)) {
      SetBlack(z->parent);
      SetBlack(uncle);
      SetRed(grand);
      z = grand;
      continue;
    }
    // An inner grandchild is first turned into an outer one, so that the rotation around the
    // grandparent below lifts the middle key to the top.
    if (leftSide && z == z->parent->right) {
      z = z->parent;
      RotateLeft(z);
    } else if (!leftSide && z == z->parent->left) {
      z = z->parent;
      RotateRight(z);
    }
    SetBlack(z->parent);
    SetRed(z->parent->parent);
    if (leftSide) RotateRight(z->parent->parent);
    else RotateLeft(z->parent->parent);
  }
  // Recolouring may have reddened the root, and the first node of an empty map arrives red.
  SetBlack(root_);
}

void NoCaseStringMap::Transplant(Iterator u, Iterator v) {
  if (IsNil(u->parent)) root_ = v;
  else if (u == u->parent->left) u->parent->left = v;
  else u->parent->right = v;
  v->parent = u->parent;  // the nil node's parent is set too, as the fix-up needs it
}

HRESULT NoCaseStringMap::Remove(const wchar_t* key) {
  if (!setUp_) return E_FAIL;
  Iterator z = Find(key);
  if (IsNil(z)) return kNotFound;
  // y is the node that leaves its place in the tree: z itself, or z's successor when z has two
  // children. x is what fills the gap, possibly the nil node.
  Iterator y = z;
  bool removedBlack = IsBlack(y);
  Iterator x;
  if (IsNil(z->left)) {
    x = z->right;
    Transplant(z, z->right);
  } else if (IsNil(z->right)) {
    x = z->left;
    Transplant(z, z->left);
  } else {
    y = z->right;
    while (!IsNil(y->left)) y = y->left;
    removedBlack = IsBlack(y);
    x = y->right;
    if (y->parent == z) {
      // Looks redundant for a real x, but when x is nil this gives it the parent from which the
      // fix-up starts.
      x->parent = y;
    } else {
      Transplant(y, y->right);
      y->right = z->right;
      y->right->parent = y;
    }
    Transplant(z, y);
    y->left = z->left;
    y->left->parent = y;
    // The successor takes over z's colour, so a black node can be missing only at the successor's
    // old place.
    y->flags = static_cast<uint8_t>((y->flags & ~kBlack) | (z->flags & kBlack));
  }
  if (removedBlack) FixAfterRemove(x);
  // The nil node's parent was borrowed for the fix-up and must not go on pointing into the tree.
  nil_->parent = nil_->left = nil_->right = nil_;
  std::free(z->key);
  std::free(z);
  --count_;
  return S_OK;
}

// The paths through x are one black node short. A red x simply turns black; otherwise the sibling
// w gives up a black level, or the shortage moves up to the parent.
void NoCaseStringMap::FixAfterRemove(Iterator x) {
  while (x != root_ && IsBlack(x)) {
    const bool leftSide = x == x->parent->left;
    Iterator w = leftSide ? x->parent->right : x->parent->left;
    // A red sibling is rotated above the parent first, so that the cases below start from a black
    // one.
    if (!IsBlack(w)) {
      SetBlack(w);
      SetRed(x->parent);
      if (leftSide) RotateLeft(x->parent);
      else RotateRight(x->parent);
      w = leftSide ? x->parent->right : x->parent->left;
    }
    Iterator nearChild = leftSide ? w->left : w->right;
    Iterator farChild = leftSide ? w->right : w->left;
    if (IsBlack(nearChild) && IsBlack(farChild)) {
      SetRed(w);
      x = x->parent;
      continue;
    }
    if (IsBlack(farChild)) {
      SetBlack(nearChild);
      SetRed(w);
      if (leftSide) RotateRight(w);
      else RotateLeft(w);
      w = leftSide ? x->parent->right : x->parent->left;
      farChild = leftSide ? w->right : w->left;
    }
    w->flags = static_cast<uint8_t>((w->flags & ~kBlack) | (x->parent->flags & kBlack));
    SetBlack(x->parent);
    SetBlack(farChild);
    if (leftSide) RotateLeft(x->parent);
    else RotateRight(x->parent);
    x = root_;
  }
  SetBlack(x);
}

void NoCaseStringMap::FreeSubtree(Iterator node) {
  while (!IsNil(node)) {
    // Recursing only to the right and looping to the left keeps the recursion within the height of
    // the tree.
    FreeSubtree(node->right);
    Iterator left = node->left;
    std::free(node->key);
    std::free(node);
    node = left;
  }
}

void NoCaseStringMap::Clear() {
  if (!setUp_) return;
  FreeSubtree(root_);
  root_ = nil_;
  count_ = 0;
}

// Returns the black nodes on a path down from this node, nil counted as one, and clears ok on any
// broken rule.
int NoCaseStringMap::BlackHeight(Iterator node, bool* ok) const {
  if (IsNil(node)) return 1;
  if (!IsBlack(node) && ((!IsNil(node->left) && !IsBlack(node->left)) || (!IsNil(node->right) && !IsBlack(node->right))))
    *ok = false;
  if (!IsNil(node->left) && (node->left->parent != node || lstrcmpiW(node->left->key, node->key) >= 0)) *ok = false;
  if (!IsNil(node->right) && (node->right->parent != node || lstrcmpiW(node->right->key, node->key) <= 0)) *ok = false;
  const int left = BlackHeight(node->left, ok), right = BlackHeight(node->right, ok);
  if (left != right) *ok = false;
  return left + (IsBlack(node) ? 1 : 0);
}

int NoCaseStringMap::IsValidTree() const {
  if (!setUp_) return 0;
  if (IsNil(root_)) return count_ == 0;
  bool ok = IsBlack(root_);
  BlackHeight(root_, &ok);
  uint32_t seen = 0;
  Iterator it;
  Begin(&it);
  Iterator previous = nullptr;
  for (; !IsNil(it); Next(it), ++seen) {
    // Comparing neighbours finds what the parent and child tests miss: with root m, left child c
    // and p to the right of c, each link looks right, yet the walk gives c, p, m.
    if (previous && lstrcmpiW(previous->key, it->key) >= 0) ok = false;
    previous = it;
  }
  return ok && seen == count_;
}
