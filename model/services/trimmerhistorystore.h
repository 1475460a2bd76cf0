// What the project file asks of the trimmer: the stored records of a
// project's trimmer history (each entry's media path, streams, view and
// selection), newest first, and the history made again from them when the
// file is read. The preview implements it; start-up installs it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

struct QZPROJECT;

using TrimmerHistoryRecords = std::vector<std::vector<uint8_t>>;

struct IModelTrimmerHistoryStore {
  virtual HRESULT Pack(QZPROJECT* project, TrimmerHistoryRecords* records) = 0;
  // Records that do not hold together are skipped.
  virtual HRESULT Unpack(QZPROJECT* project, const TrimmerHistoryRecords& records) = 0;

 protected:
  ~IModelTrimmerHistoryStore() = default;
};

// Installs the implementation (null takes it back). Without one, the calls
// below give the quiet answer stated beside each.
void ModelServices_SetTrimmerHistoryStore(IModelTrimmerHistoryStore* service);
IModelTrimmerHistoryStore* ModelServices_GetTrimmerHistoryStore();

// S_FALSE and no records without a store.
HRESULT TrimmerHistory_Pack(QZPROJECT* project, TrimmerHistoryRecords* records);
// S_FALSE without a store (the records are dropped).
HRESULT TrimmerHistory_Unpack(QZPROJECT* project, const TrimmerHistoryRecords& records);
