// The ordered tree of a media list: a sentinel, the root and a pool of node
// blocks.
#pragma once

#include <windows.h>
#include <cstdint>

struct MediaListNode {
  MediaListNode* parent;
  MediaListNode* left;
  MediaListNode* right;
  uint32_t flags;  // 0x1 black, 0x2 sentinel
  void* key;
  void* value;
};
constexpr int kMediaListNodesPerBlock = 128;
struct MediaListNodeBlock {
  MediaListNodeBlock* next;
  uint32_t used[kMediaListNodesPerBlock / 32];  // bit i: node i taken
  MediaListNode nodes[kMediaListNodesPerBlock];
};
struct MediaListTreeHead {
  void* owner;
  MediaListNode* sentinel;
  MediaListNode* root;
  MediaListNodeBlock* blocks;   // newest first
  MediaListNodeBlock* current;  // the block of the last allocation
  int32_t initialised;
};

HRESULT MediaList_Init(MediaListTreeHead* tree, void* owner);
MediaListNode* MediaList_AllocNode(MediaListTreeHead* tree);
// Gives a node back to its block; the blocks stay until the tree is destroyed.
void MediaList_FreeNode(MediaListTreeHead* tree, MediaListNode* node);
void MediaList_DestroyTree(MediaListTreeHead* tree);
