/*
 * Adapts the model's marker stream and folder summary interfaces to the persistence functions that
 * do the work. Two static objects without data members serve each caller, so the accessors hand
 * out borrowed pointers, and each method returns its function's result unchanged.
 */
#include "persistence/markerstreamsmodelservice.h"

#include "persistence/markerpersist.h"
#include "persistence/projectfolders.h"

namespace {

class MarkerStreamsService final : public IModelMarkerStreams {
 public:
  HRESULT Persist(const _qzmarker* marker, IStream* stream) override {
    return Marker_PersistToStream(marker, stream, 0);
  }
  HRESULT Load(IStream* stream, tQZLIST* list, int index) override {
    // The interface has no parameter for numbering, so assignNumber is fixed to FALSE for markers
    // loaded this way.
    return Marker_CreateFromStream(stream, 0, list, index, FALSE);
  }
};

class FolderSummaryService final : public IModelFolderSummary {
 public:
  HRESULT Build(QZPROJECT* project, HQZSUMMARY* summary) override {
    return ProjectFolders_BuildFolderSummary(project, summary);
  }
  HRESULT Apply(QZPROJECT* project, HQZSUMMARY summary) override {
    return ProjectFolders_ApplyFolderSummary(project, summary);
  }
};

MarkerStreamsService g_markerStreams;
FolderSummaryService g_folderSummary;

}  // namespace

IModelMarkerStreams* MarkerStreams_ModelService() { return &g_markerStreams; }
IModelFolderSummary* FolderSummary_ModelService() { return &g_folderSummary; }
