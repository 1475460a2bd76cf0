// Small pieces of the project model: the typed pointer list, the node pool of
// a media list's tree, the project record's final destructor, the default
// folder, the disc image path and the whole-stream test of copy-and-trim.
#pragma once

#include <windows.h>
#include <cstdint>

#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/results.h"

struct QZPROJECT;
struct MediaStream;

// A list of pointers with its count and first item cached after every change.
struct QZPTRLIST {
  int32_t count;
  void** items;   // null while the count is 0
  tQZLIST* list;  // pointer-sized items
};

// count -1: to the end. Nothing happens without a list or for an empty range.
void PtrList_RemoveRange(QZPTRLIST* list, int index, int count);
// Inserts n copies of the pointer at the index; E_INVALIDARG past the count.
HRESULT PtrList_InsertCopies(QZPTRLIST* list, void* item, int index, int n);
void* PtrList_Get(const QZPTRLIST* list, int index);
void PtrList_Free(QZPTRLIST* list);

// The ordered tree of a media list: a sentinel, the root and a pool of node blocks.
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

// Destroys the record's embedded members; frees the record when freeRecord is set.
void Project_DeleteRecord(QZPROJECT* project, BOOL freeRecord);

HRESULT App_GetDefaultFolder(wchar_t* dst, int size, QZPROJECT* project, BOOL create);

constexpr int QZFOLDER_DISC_IMAGE = 17;
constexpr UINT IDS_DISC_IMAGE_EXTENSION = 18370;
HRESULT Project_GetDefaultDiscImageName(wchar_t* dst, int size, const QZPROJECT* project);
HRESULT Project_GetDiscImageName(wchar_t* dst, int size, const QZPROJECT* project, BOOL create);
HRESULT Project_GetDiscImagePath(wchar_t* dst, int size, QZPROJECT* project, BOOL create);
HRESULT Project_SetDiscImagePath(const wchar_t* path, QZPROJECT* project, int flag);

BOOL MediaStream_CopyWholeCallback(MediaStream* stream);
