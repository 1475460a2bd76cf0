/*
 * Keeps a tree of heap nodes in which each node owns a list of pointers to its children, and
 * offers the searches and edits on it. A node has no link to its parent, so code that needs one
 * takes the root and walks down to find it. Searches go depth first and give the first match;
 * edits add or drop list slots and don't copy subtrees. New nodes can draw ids from a counter in
 * one shared settings section, which has to be set before that. Whether a move is allowed and the
 * move itself are separate calls.
 */
#include "effectsui/plugintree/plugintreenode.h"

#include <cstdlib>
#include <cwchar>

#include "kernel/base/qzmetric.h"

namespace {

// Borrowed: only the pointer is kept, so the section has to outlive the adding of nodes that take
// an id.
QZMETRICKEY* g_settings = nullptr;

constexpr CLSID Id(unsigned long a, unsigned short b, unsigned short c, unsigned char d0, unsigned char d1,
                   unsigned char d2, unsigned char d3, unsigned char d4, unsigned char d5, unsigned char d6,
                   unsigned char d7) {
  return CLSID{a, b, c, {d0, d1, d2, d3, d4, d5, d6, d7}};
}

// Indexed by PlugInFolder, so the rows must stay in the order of that enum. The last column holds
// the node flags: 0xE is folder, fixed and accepting items (0x2 + 0x4 + 0x8), 0xF adds the video
// bit. Audio (0x8006) and Video (0x7) lack 0x8, so nothing can be moved straight into them.
const PlugInFolderInfo kFolders[kFolderCount] = {
    {16609, L"Audio", Id(0x5A800154, 0x82FB, 0x11D2, 0x95, 0xF1, 0x00, 0xC0, 0x4F, 0x8E, 0xDC, 0x2D), 0x8006},
    {16611, L"FX Packages", Id(0x0662DC1B, 0xC462, 0x46E1, 0x98, 0x88, 0x66, 0xB9, 0xF9, 0x62, 0x81, 0x52), 0xE},
    {16449, L"5.1 FX", Id(0x7248A041, 0xB9A8, 0x4064, 0x98, 0xCF, 0x5D, 0x0C, 0x5F, 0x7A, 0x6E, 0xF1), 0xE},
    {16499, L"VST", Id(0x82D2CE1D, 0xF0F9, 0x4E9F, 0x97, 0xD6, 0xD2, 0x03, 0x85, 0xA3, 0x9F, 0x2F), 0xE},
    {16612, L"Track Optimized", Id(0x07A4D183, 0x0454, 0x494F, 0x9F, 0x76, 0x74, 0xA1, 0x09, 0x19, 0x1C, 0x61), 0xE},
    {16453, L"Automatable", Id(0x4293E74E, 0x039F, 0x4F92, 0x89, 0xA8, 0x2A, 0x94, 0x14, 0xA2, 0x38, 0x60), 0xE},
    {16452, L"Other Makers", Id(0x3BE879D1, 0xF50D, 0x4971, 0xB6, 0x67, 0xBA, 0xA4, 0x0B, 0x87, 0x39, 0xC3), 0xE},
    {16451, L"Ulvo", Id(0xDD65FD9C, 0x96B5, 0x4F47, 0x9C, 0x73, 0x9B, 0x4A, 0xCC, 0xFD, 0x7C, 0x82), 0xE},
    {16450, L"All", Id(0x26BDC5E9, 0x96E0, 0x4B3E, 0xA5, 0x3D, 0xE6, 0x46, 0xF5, 0xC5, 0x67, 0x01), 0xE},
    {16613, L"Video", Id(0x5A800157, 0x82FB, 0x11D2, 0x95, 0xF1, 0x00, 0xC0, 0x4F, 0x8E, 0xDC, 0x2D), 0x7},
    {16614, L"FX", Id(0xA7C6ED03, 0x8337, 0x11D2, 0x95, 0xF2, 0x00, 0xC0, 0x4F, 0x8E, 0xDC, 0x2D), 0xF},
    {16615, L"Transitions", Id(0xA7C6ED04, 0x8337, 0x11D2, 0x95, 0xF2, 0x00, 0xC0, 0x4F, 0x8E, 0xDC, 0x2D), 0xF},
    {16617, L"Media Generators", Id(0xB95592DD, 0x8A2E, 0x11D2, 0x95, 0xF4, 0x00, 0xC0, 0x4F, 0x8E, 0xDC, 0x2D), 0xF},
    {1867, L"2:1 Transforms", Id(0x398C6A13, 0xE312, 0x4190, 0xA5, 0x35, 0x25, 0x4E, 0x2B, 0xAD, 0x5F, 0x4F), 0x7},
    {17441, L"Filter Packages", Id(0x4E28AB75, 0xA2C3, 0x48E7, 0x8C, 0x00, 0x5B, 0x4F, 0xA6, 0x6B, 0x02, 0xA0), 0xF},
    {17442, L"Transition Packages", Id(0x3FD293BD, 0x4C73, 0x42EC, 0x8E, 0x5D, 0x1E, 0xB8, 0xB6, 0x16, 0x4C, 0xF2), 0xF},
    {17443, L"Media Generator Packages", Id(0x764BD5A7, 0x1F01, 0x4576, 0x89, 0xB0, 0x81, 0x95, 0x7A, 0xC0, 0x78, 0xD1),
     0xF},
};

bool IsFolder(const PlugInTreeNode* n) { return (n->desc.flags & kPlugInNodeFolder) != 0; }

// Tests the node before its children, so a search started at a folder can return that folder
// itself.
template <typename Match>
PlugInTreeNode* FindFirst(PlugInTreeNode* node, const Match& match) {
  if (!node) return nullptr;
  if (match(node)) return node;
  // For a null node the count is -1 rather than 0; loops of this form run zero times for both.
  for (int i = 0, n = PlugInTreeNode_GetChildCount(node); i < n; ++i) {
    PlugInTreeNode* found = FindFirst(PlugInTreeNode_GetChild(node, i), match);
    if (found) return found;
  }
  return nullptr;
}

int IndexOfChild(const PlugInTreeNode* parent, const PlugInTreeNode* child) {
  for (int i = 0, n = PlugInTreeNode_GetChildCount(parent); i < n; ++i)
    if (PlugInTreeNode_GetChild(parent, i) == child) return i;
  return -1;
}

// Climbs from `of` to the root, with a fresh search from the root for each step. The root is
// compared too, and then the climb ends.
bool IsAncestorOrSelf(PlugInTreeNode* root, PlugInTreeNode* candidate, PlugInTreeNode* of) {
  for (PlugInTreeNode* p = of; p; p = p == root ? nullptr : PlugInTreeNode_FindParent(root, p))
    if (p == candidate) return true;
  return false;
}

}  // namespace

const PlugInFolderInfo& PlugInFolder_Info(PlugInFolder folder) {
  // An index out of range gives the Audio row, so the returned reference is valid for any
  // argument; PlugInTree_FindFolder answers null for the same index.
  return kFolders[folder >= 0 && folder < kFolderCount ? folder : 0];
}

void PlugInTree_SetSettingsKey(QZMETRICKEY* key) { g_settings = key; }
QZMETRICKEY* PlugInTree_SettingsKey() { return g_settings; }

HRESULT PlugInTreeNode_GetDescriptor(const PlugInTreeNode* node, PlugInNodeDesc* out) {
  if (!node || !out) return E_POINTER;
  *out = node->desc;
  return S_OK;
}

// Replaces the whole descriptor, flags and live pointer included; the node's id and children stay.
// To change one field, get the descriptor first, edit it and set it back.
HRESULT PlugInTreeNode_SetDescriptor(PlugInTreeNode* node, const PlugInNodeDesc* desc) {
  if (!node || !desc) return E_POINTER;
  node->desc = *desc;
  return S_OK;
}

int PlugInTreeNode_GetChildCount(const PlugInTreeNode* node) {
  if (!node) return -1;
  return node->children ? node->children->count : 0;
}

PlugInTreeNode* PlugInTreeNode_GetChild(const PlugInTreeNode* node, int index) {
  if (!node || !node->children || index < 0 || index >= node->children->count) return nullptr;
  // The list stores pointers, so the item's address is read once more to reach the node.
  return *QzList_Item<PlugInTreeNode*>(node->children, index);
}

HRESULT PlugInTreeNode_GetId(const PlugInTreeNode* node, int32_t* id) {
  if (!node || !id) return E_INVALIDARG;
  *id = node->id;
  return S_OK;
}

PlugInTreeNode* PlugInTreeNode_AddChild(PlugInTreeNode* parent, const PlugInNodeDesc* desc, BOOL takeId) {
  if (!parent || !desc) return nullptr;
  if (!parent->children && FAILED(QzList_CreateEx(&parent->children, sizeof(PlugInTreeNode*), 4, 4, 0))) return nullptr;
  // Zeroed memory gives a node without children and with id 0, which it keeps when takeId is
  // FALSE.
  auto* node = static_cast<PlugInTreeNode*>(calloc(1, sizeof(PlugInTreeNode)));
  if (!node) return nullptr;
  if (takeId) {
    int32_t next = kPlugInFirstNodeId;
    DWORD size = sizeof next;
    // A counter that is absent or of another size starts again at the first id: the first node
    // then gets 4096 and 4097 is stored for the next one.
    if (FAILED(QzGetMetricBinary(g_settings, kPlugInMetricNextId, &next, &size)) || size != sizeof next)
      next = kPlugInFirstNodeId;
    const int32_t after = next + 1;
    // The counter is moved on before the id is used. If that can't be stored no node is made,
    // since the next call would hand out the same id again.
    if (FAILED(QzSetMetricBinary(g_settings, kPlugInMetricNextId, &after, sizeof after))) {
      free(node);
      return nullptr;
    }
    node->id = next;
  }
  node->desc = *desc;
  if (FAILED(QzList_InsertList(parent->children, parent->children->count, &node, 1))) {
    free(node);
    return nullptr;
  }
  return node;
}

PlugInTreeNode* PlugInTreeNode_NewChild(PlugInTreeNode* parent, const PlugInNodeDesc* desc) {
  return PlugInTreeNode_AddChild(parent, desc, TRUE);
}

// Frees the whole subtree but leaves the parent's slot alone, so a node still in a tree has to go
// through PlugInTreeNode_Remove.
HRESULT PlugInTreeNode_Free(PlugInTreeNode* node) {
  if (!node) return E_POINTER;
  // Children go before the list, which holds the only pointers to them.
  for (int i = 0, n = PlugInTreeNode_GetChildCount(node); i < n; ++i) PlugInTreeNode_Free(PlugInTreeNode_GetChild(node, i));
  if (node->children) QzList_Destroy(node->children);
  free(node);
  return S_OK;
}

// When a class is listed under several folders this gives the first in tree order; pass a folder
// to look in that subtree alone.
PlugInTreeNode* PlugInTreeNode_FindByClassId(PlugInTreeNode* node, const CLSID& id) {
  return FindFirst(node, [&](PlugInTreeNode* n) { return IsEqualCLSID(n->desc.classId, id) != FALSE; });
}

PlugInTreeNode* PlugInTreeNode_FindByIdString(PlugInTreeNode* node, const wchar_t* idString) {
  if (!idString) return nullptr;
  return FindFirst(node, [&](PlugInTreeNode* n) { return wcscmp(n->desc.idString, idString) == 0; });
}

PlugInTreeNode* PlugInTreeNode_FindById(PlugInTreeNode* node, int32_t id) {
  return FindFirst(node, [&](PlugInTreeNode* n) { return n->id == id; });
}

PlugInTreeNode* PlugInTreeNode_FindByName(PlugInTreeNode* node, const wchar_t* name, BOOL ignoreCase) {
  // An empty name is refused, as it would otherwise match the first node without a name.
  if (!name || !*name) return nullptr;
  return FindFirst(node, [&](PlugInTreeNode* n) {
    return (ignoreCase ? _wcsicmp(n->desc.name, name) : wcscmp(n->desc.name, name)) == 0;
  });
}

// Looks at direct children only, unlike PlugInTreeNode_FindByName, which searches the whole
// subtree.
int PlugInTreeNode_HasChildNamed(const PlugInTreeNode* node, const PlugInTreeNode* folder) {
  if (!node || !folder) return 0;
  for (int i = 0, n = PlugInTreeNode_GetChildCount(folder); i < n; ++i)
    if (_wcsicmp(PlugInTreeNode_GetChild(folder, i)->desc.name, node->desc.name) == 0) return 1;
  return 0;
}

// Compares addresses and doesn't read `node`. The root has no parent, so asking for it gives null,
// as does a node from elsewhere.
PlugInTreeNode* PlugInTreeNode_FindParent(PlugInTreeNode* root, const PlugInTreeNode* node) {
  if (!root || !node) return nullptr;
  for (int i = 0, n = PlugInTreeNode_GetChildCount(root); i < n; ++i) {
    PlugInTreeNode* child = PlugInTreeNode_GetChild(root, i);
    if (child == node) return root;
    if (PlugInTreeNode* found = PlugInTreeNode_FindParent(child, node)) return found;
  }
  return nullptr;
}

HRESULT PlugInTreeNode_Remove(PlugInTreeNode* root, PlugInTreeNode* node) {
  if (!root || !node || node == root) return E_FAIL;
  PlugInTreeNode* parent = PlugInTreeNode_FindParent(root, node);
  const int at = parent ? IndexOfChild(parent, node) : -1;
  if (at < 0) return E_FAIL;
  // The slot goes first, so the tree never holds a pointer to freed memory. The caller's pointer,
  // and those to nodes below it, are dead afterwards.
  QzList_DeleteList(parent->children, at, 1, 0);
  PlugInTreeNode_Free(node);
  return S_OK;
}

// Moves the node with its subtree to the end of the folder and keeps its id. The rules are not
// tested here: ask PlugInTreeNode_CanMove first, above all so that a folder doesn't go below
// itself.
HRESULT PlugInTreeNode_Move(PlugInTreeNode* root, PlugInTreeNode* folder, PlugInTreeNode* node) {
  if (!root || !folder || !node || node == root) return E_FAIL;
  PlugInTreeNode* parent = PlugInTreeNode_FindParent(root, node);
  const int at = parent ? IndexOfChild(parent, node) : -1;
  if (at < 0) return E_FAIL;
  if (!folder->children && FAILED(QzList_CreateEx(&folder->children, sizeof(PlugInTreeNode*), 4, 4, 0))) return E_OUTOFMEMORY;
  // Inserted before the old slot is deleted, so a failure leaves the node where it was.
  HRESULT hr = QzList_InsertList(folder->children, folder->children->count, &node, 1);
  if (FAILED(hr)) return hr;
  // The parent's list may be the folder's own (a node moved into its own parent is refused earlier).
  const int from = IndexOfChild(parent, node);
  QzList_DeleteList(parent->children, from == at ? at : from, 1, 0);
  return S_OK;
}

// TRUE only when the node and everything below it are folders that are not fixed: an empty folder
// passes, one plug-in entry at any depth makes it FALSE.
BOOL PlugInTreeNode_IsRemovableFolder(const PlugInTreeNode* node) {
  if (!node || !IsFolder(node) || (node->desc.flags & kPlugInNodeFixed)) return FALSE;
  for (int i = 0, n = PlugInTreeNode_GetChildCount(node); i < n; ++i)
    if (!PlugInTreeNode_IsRemovableFolder(PlugInTreeNode_GetChild(node, i))) return FALSE;
  return TRUE;
}

HRESULT PlugInTreeNode_GetCategory(PlugInTreeNode* root, PlugInTreeNode* node, CLSID* id) {
  if (!root || !node || !id) return E_POINTER;
  *id = GUID{};
  // Climbs from the node itself to the nearest folder with a class id; folders with a zero id are
  // passed over, and plug-in entries too, whose class id is not a category. The root is not
  // considered, so the result can be zero with S_OK.
  for (PlugInTreeNode* p = node; p && p != root; p = PlugInTreeNode_FindParent(root, p)) {
    if (IsFolder(p) && !IsEqualGUID(p->desc.classId, GUID{})) {
      *id = p->desc.classId;
      return S_OK;
    }
  }
  return S_OK;
}

int PlugInTreeNode_CanMove(PlugInTreeNode* root, PlugInTreeNode* folder, PlugInTreeNode* node) {
  if (!root || !folder || !node) return 0;
  if (!(folder->desc.flags & kPlugInNodeAcceptsItems) || (node->desc.flags & kPlugInNodeFixed)) return 0;
  CLSID a{}, b{};
  PlugInTreeNode_GetCategory(root, folder, &a);
  PlugInTreeNode_GetCategory(root, node, &b);
  // Both must lie under the same identified folder: an entry below VST may go to a folder made
  // inside VST, but not to Automatable.
  if (!IsEqualGUID(a, b)) return 0;
  if (PlugInTreeNode_FindParent(root, node) == folder) return 0;
  // A folder can't go into itself or below itself, which would cut the subtree off from the root.
  if (IsAncestorOrSelf(root, node, folder)) return 0;
  return 1;
}

PlugInTreeNode* PlugInTree_FindFolder(PlugInTreeNode* tree, PlugInFolder folder) {
  if (folder < 0 || folder >= kFolderCount) return nullptr;
  PlugInTreeNode* node = PlugInTreeNode_FindByClassId(tree, kFolders[folder].id);
  // The search goes by class id alone, so an entry that is not a folder is turned down here.
  return node && IsFolder(node) ? node : nullptr;
}

// Null means either that the entry was there already or that adding failed; the caller can't tell
// which. A duplicate is found before an id is taken.
PlugInTreeNode* PlugInTree_AddUniqueByIdString(PlugInTreeNode* folder, BOOL merging, const PlugInNodeDesc* desc) {
  if (!folder || !desc) return nullptr;
  if (merging && PlugInTreeNode_FindByIdString(folder, desc->idString)) return nullptr;
  return PlugInTreeNode_NewChild(folder, desc);
}
