#include "kernel/fileio/qzsummary.h"

#include <map>
#include <new>
#include <string>

struct _summarylisttag {
  std::map<DWORD, std::wstring> items;
};

HRESULT QzSummary_Create(HQZSUMMARY* summary) {
  if (!summary) return E_POINTER;
  *summary = new (std::nothrow) _summarylisttag();
  return *summary ? S_OK : E_OUTOFMEMORY;
}

void QzSummary_Destroy(HQZSUMMARY summary) { delete summary; }

HRESULT QzSummary_SetItem(HQZSUMMARY summary, DWORD code, const wchar_t* text) {
  if (!summary) return E_POINTER;
  try {
    if (!text || !*text)
      summary->items.erase(code);
    else
      summary->items[code] = text;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

const wchar_t* QzSummary_GetItem(HQZSUMMARY summary, DWORD code) {
  if (!summary) return nullptr;
  auto it = summary->items.find(code);
  return it == summary->items.end() ? nullptr : it->second.c_str();
}

int QzSummary_GetCount(HQZSUMMARY summary) { return summary ? static_cast<int>(summary->items.size()) : 0; }

HRESULT QzSummary_Copy(HQZSUMMARY source, HQZSUMMARY* copy) {
  if (!copy) return E_POINTER;
  *copy = nullptr;
  HQZSUMMARY created = nullptr;
  HRESULT hr = QzSummary_Create(&created);
  if (FAILED(hr)) return hr;
  if (source) {
    try {
      created->items = source->items;
    } catch (const std::bad_alloc&) {
      QzSummary_Destroy(created);
      return E_OUTOFMEMORY;
    }
  }
  *copy = created;
  return S_OK;
}

int QzSummary_Compare(HQZSUMMARY a, HQZSUMMARY b) {
  static const std::map<DWORD, std::wstring> empty;
  const auto& x = a ? a->items : empty;
  const auto& y = b ? b->items : empty;
  return x == y ? 0 : 1;
}

const wchar_t* QzSummary_GetItemAt(HQZSUMMARY summary, int index, DWORD* code) {
  if (!summary || index < 0 || static_cast<size_t>(index) >= summary->items.size()) return nullptr;
  auto it = summary->items.begin();
  std::advance(it, index);
  if (code) *code = it->first;
  return it->second.c_str();
}
