// The sources of a plug-in list for the tests: a kernel filter table built
// from records, and a catalog of the host's own plug-ins given as rows.
#pragma once

#include <windows.h>

#include <cwchar>
#include <vector>

#include "kernel/base/qzlist.h"
#include "kernel/videofx/qzvideofilters.h"
#include "plumeengine/plumeplugincatalog.h"

namespace plume_test {

inline CLSID TestClsid(int n) {
  return {0x5e6f7a8b, 0x0002, 0x4c3d, {0x9e, 0x1f, 0, 0, 0, 0, 0, static_cast<unsigned char>(n)}};
}

// A filter table owning its list.
class FilterTable {
 public:
  FilterTable() { QzList_CreateEx(&list_, sizeof(QZVIDEOFILTERRECORD), -1, -1, 0x40000000); }
  ~FilterTable() { QzList_Destroy(list_); }
  FilterTable(const FilterTable&) = delete;
  FilterTable& operator=(const FilterTable&) = delete;
  void Add(const CLSID& clsid, int32_t kind, uint32_t flags, const wchar_t* name) {
    QZVIDEOFILTERRECORD record = {};
    record.clsid = clsid;
    record.kind = kind;
    record.flags = flags;
    wcsncpy(record.name, name, kQzVideoFilterNameChars - 1);
    QzList_InsertList(list_, list_->count, &record, 1);
  }
  const tQZLIST* Table() const { return list_; }

 private:
  tQZLIST* list_ = nullptr;
};

// One own plug-in in one context; the row's address is its plug-in object.
struct PlumeRow {
  const wchar_t* identifier;
  PlumeContext context;
  std::vector<GUID> uplift;
};

class PlumeCatalog final : public IPlumePlugInCatalog {
 public:
  explicit PlumeCatalog(std::vector<PlumeRow> rows) : rows_(std::move(rows)) {}
  int Count() const override { return static_cast<int>(rows_.size()) + nullSlots; }
  CPlumePlugIn* At(int index) const override {
    if (index >= static_cast<int>(rows_.size())) return nullptr;  // the null slots after the rows
    return reinterpret_cast<CPlumePlugIn*>(const_cast<PlumeRow*>(&rows_[static_cast<size_t>(index)]));
  }
  const wchar_t* Identifier(const CPlumePlugIn* p) const override { return Row(p)->identifier; }
  PlumeContext Context(const CPlumePlugIn* p) const override { return Row(p)->context; }
  bool DeclaresUpliftGuid(const CPlumePlugIn* p, REFGUID guid) const override {
    for (const GUID& g : Row(p)->uplift)
      if (IsEqualGUID(g, guid)) return true;
    return false;
  }
  int nullSlots = 0;

 private:
  static const PlumeRow* Row(const CPlumePlugIn* p) { return reinterpret_cast<const PlumeRow*>(p); }
  std::vector<PlumeRow> rows_;
};

}  // namespace plume_test
