// What the model asks of the persistence layer for the project's folder
// summary (undo records of kind 77): the summary built from the project's
// folder slots and the managed-folders flag, and applied back. The
// persistence layer implements it; start-up installs it.
#pragma once

#include <windows.h>

#include "kernel/fileio/qzsummary.h"

struct QZPROJECT;

struct IModelFolderSummary {
  // A new summary the caller destroys.
  virtual HRESULT Build(QZPROJECT* project, HQZSUMMARY* summary) = 0;
  virtual HRESULT Apply(QZPROJECT* project, HQZSUMMARY summary) = 0;

 protected:
  ~IModelFolderSummary() = default;
};

// Installs the implementation (null takes it back).
void ModelServices_SetFolderSummary(IModelFolderSummary* service);
IModelFolderSummary* ModelServices_GetFolderSummary();

// E_NOTIMPL without an implementation.
HRESULT ProjectFolders_BuildSummary(HQZSUMMARY* summary, QZPROJECT* project);
HRESULT ProjectFolders_ApplySummary(QZPROJECT* project, HQZSUMMARY summary);
