// The media pool's view of the bin tree: a tree of nodes mirroring the
// project's bins, with the pseudo-bin of all media and search results.
// The bin tree pane shows it; the media list shows the media of the
// selected node. No project lock: only the pool window uses the nodes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/services/mediabins.h"

struct QZPROJECT;
struct QZMEDIA;

enum BinNodeKind : int32_t {
  kBinNodeTop = 0,      // never shown; parent of the shown nodes
  kBinNodeAllMedia = 1,
  kBinNodeBin = 2,
  kBinNodeBinsRoot = 3,
  kBinNodeMediaRef = 4, // never shown in the tree
  kBinNodeSearch = 5,
};

struct MediaBinNode {
  wchar_t name[260];
  int32_t kind;
  MediaBinEntry* data;  // the bin (2, 3) or the reference (4)
  MediaBinNode* parent;
  std::vector<MediaBinNode*> children;
};

// Builds the whole view tree of the project: the top node, the all-media
// node, then the bins root with every bin and reference below it (left out
// when the project has no root bin). Null when memory runs out.
MediaBinNode* BinNode_BuildTree(QZPROJECT* project);
// Frees the search results' detached references and every node.
void BinNode_DestroyTree(QZPROJECT* project, MediaBinNode* top);
// The bin of a node of kind 2 or 3, else null.
MediaBinEntry* BinNode_GetBin(const MediaBinNode* node);
// The bins root (kind 3) of the node's tree, or null.
MediaBinNode* BinNode_FindBinsRoot(MediaBinNode* node);
// The direct reference node of the media id, or null.
MediaBinNode* BinNode_FindMediaRefNode(const MediaBinNode* node, uint32_t mediaId);
// What the media list shows for the node: *all is set for the all-media node
// (every media); else the media ids of its direct references (empty: none).
void BinNode_CollectMediaIds(const MediaBinNode* node, bool* all, std::vector<uint32_t>* ids);
// Makes a bin with a unique name under the node's bin ("name", "name (1)",
// ...; without a name the default new-bin name) and its node.
HRESULT BinNode_CreateUniqueBin(QZPROJECT* project, MediaBinNode* parent, const wchar_t* name, MediaBinNode** node);
// Adds a reference to the media to the node's bin (kinds 2, 3) when it holds
// none yet; S_FALSE when nothing was added.
HRESULT BinNode_AddMediaId(QZPROJECT* project, MediaBinNode* node, uint32_t mediaId);
// Deletes the node's references to the media (last to first); S_FALSE when
// it held none.
HRESULT BinNode_RemoveMediaId(QZPROJECT* project, MediaBinNode* node, uint32_t mediaId);
// Deletes the node: a bin with everything below it, a reference, or the
// results of a search. S_FALSE for the kinds that cannot go.
HRESULT BinNode_Delete(QZPROJECT* project, MediaBinNode* node);
// A search-results node appended to the top node, named by the search text,
// with a detached reference for each media.
MediaBinNode* BinNode_BuildSearchResults(QZPROJECT* project, MediaBinNode* top, const std::vector<uint32_t>& mediaIds,
                                         const wchar_t* text);
// Makes a bin of the default name under the bins root holding the media of
// the search results; its node, or null.
MediaBinNode* BinNode_SaveSearchAsBin(QZPROJECT* project, MediaBinNode* search);
// Moves the bin of the node under the target's bin (not into itself or below
// it); the bin keeps its name, or takes "name (n)" when the target has one.
HRESULT BinNode_MoveBin(QZPROJECT* project, MediaBinNode* node, MediaBinNode* target);
