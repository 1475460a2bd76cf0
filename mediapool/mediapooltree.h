// The bin edits of the bin tree pane, each one undo step that records the
// project's bins.
#pragma once

#include <windows.h>

#include <functional>

struct MediaPoolWindow;
struct MediaBinNode;

// Runs the edit inside one undo step recording the bins; rolled back when it fails.
HRESULT MediaPoolTree_EditBins(MediaPoolWindow* pool, const std::function<HRESULT()>& edit);
// A new bin under the selected bin (else the bins root), selected, its name
// edited when asked.
HRESULT MediaPoolTree_NewBin(MediaPoolWindow* pool, bool editName);
// Deletes the selected bin with everything below it, or the selected search results.
HRESULT MediaPoolTree_DeleteSelected(MediaPoolWindow* pool);
// Turns the selected search results into a bin under the bins root, selected;
// the results node goes. No undo step: the project counts one change.
HRESULT MediaPoolTree_SaveSearchAsBin(MediaPoolWindow* pool);
// Starts editing the selected bin's name; S_FALSE for any other node.
HRESULT MediaPoolTree_RenameSelected(MediaPoolWindow* pool);
// Renames the bin of the node; QZ_E_BINEXISTS when a sibling has the name.
HRESULT MediaPoolTree_Rename(MediaPoolWindow* pool, MediaBinNode* node, const wchar_t* name);
// Moves the bin of the node into the target's bin.
HRESULT MediaPoolTree_MoveBin(MediaPoolWindow* pool, MediaBinNode* node, MediaBinNode* target);
// Selects the node that shows every media of the project.
void MediaPoolTree_SelectAllMedia(MediaPoolWindow* pool);
