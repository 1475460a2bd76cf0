/*
 * Hands out tree nodes from linked blocks, where a bitmap in each block tells which slots are
 * taken. MediaList_Init takes the sentinel from the same pool and must run before other nodes are
 * allocated, since their links start out pointing to it. Nodes go back one by one, but memory is
 * released only with the whole tree.
 */
#include "model/core/medialisttree.h"

#include <cstring>

#include "framework/appprefs.h"

MediaListNode* MediaList_AllocNode(MediaListTreeHead* tree) {
  if (!tree) return nullptr;
  auto take = [](MediaListNodeBlock* block) -> MediaListNode* {
    for (int word = 0; word < kMediaListNodesPerBlock / 32; ++word) {
      uint32_t bits = block->used[word];
      if (bits == 0xFFFFFFFFu) continue;
      int bit = 0;
      while (bits & (1u << bit)) ++bit;
      block->used[word] |= 1u << bit;
      // With the low five bits of word 2 set, bit 5 is free and the node is 2 * 32 + 5 = 69.
      return &block->nodes[word * 32 + bit];
    }
    return nullptr;
  };
  MediaListNode* node = tree->current ? take(tree->current) : nullptr;
  for (MediaListNodeBlock* block = tree->blocks; !node && block; block = block->next) {
    if (block == tree->current) continue;
    // The current block changes only when a slot was found, so the next allocation starts where
    // there was room.
    if ((node = take(block)) != nullptr) tree->current = block;
  }
  if (!node) {
    auto* block = static_cast<MediaListNodeBlock*>(App_AllocZeroed(sizeof(MediaListNodeBlock)));
    if (!block) return nullptr;
    block->next = tree->blocks;
    tree->blocks = block;
    tree->current = block;
    block->used[0] = 1;
    node = &block->nodes[0];
  }
  std::memset(node, 0, sizeof(*node));
  node->parent = node->left = node->right = tree->sentinel;
  return node;
}

void MediaList_FreeNode(MediaListTreeHead* tree, MediaListNode* node) {
  if (!tree || !node) return;
  for (MediaListNodeBlock* block = tree->blocks; block; block = block->next) {
    // The address tells which block owns the node; one that lies in no block of this tree is
    // ignored.
    if (node < block->nodes || node >= block->nodes + kMediaListNodesPerBlock) continue;
    int i = static_cast<int>(node - block->nodes);
    block->used[i / 32] &= ~(1u << (i % 32));
    return;
  }
}

HRESULT MediaList_Init(MediaListTreeHead* tree, void* owner) {
  if (!tree) return E_POINTER;
  tree->owner = owner;
  MediaListNode* sentinel = MediaList_AllocNode(tree);
  if (!sentinel) return E_OUTOFMEMORY;
  sentinel->parent = sentinel->left = sentinel->right = sentinel;
  sentinel->flags |= 0x2 | 0x1;
  tree->sentinel = sentinel;
  tree->root = sentinel;
  tree->initialised = 1;
  return S_OK;
}

void MediaList_DestroyTree(MediaListTreeHead* tree) {
  if (!tree) return;
  for (MediaListNodeBlock* block = tree->blocks; block;) {
    MediaListNodeBlock* next = block->next;
    App_FreeZeroed(block);
    block = next;
  }
  *tree = MediaListTreeHead{};
}
