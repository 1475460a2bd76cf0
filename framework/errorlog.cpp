/*
 * Keeps problem entries as pointers in a list ordered by kind and copies them as text to the
 * clipboard. Init has to create the list before Add can store anything. Add drops an entry equal
 * to a stored one unless told not to check, and inserts the rest by kind. Iterators walk the list
 * through FindNext, which filters by kind bits; the duplicate check, Count and CopyToClipboard all
 * rely on them. The log owns its entries and frees them in RemoveAt, which RemoveAll and Term go
 * through.
 */
#include "framework/errorlog.h"

#include <new>

#include "kernel/vocabulary/results.h"

bool CQzErrorLogEntry::IsEqual(const CQzErrorLogEntry& other) const {
  return kind == other.kind && stringId == other.stringId && value1 == other.value1 && value2 == other.value2 &&
         lstrcmpW(text, other.text) == 0;
}

CQzErrorLog::iterator& CQzErrorLog::iterator::operator++() {
  int index = -1;
  // When nothing more matches, the entry becomes null and the index -1, which equals end().
  // Stepping an end iterator would search from index 0 again.
  m_entry = m_log ? m_log->FindNext(m_mask, m_index + 1, &index) : nullptr;
  m_index = index;
  return *this;
}

CQzErrorLog::~CQzErrorLog() {
  RemoveAll();
  if (m_list) QzList_Destroy(m_list);
  m_list = nullptr;
}

HRESULT CQzErrorLog::Init() {
  if (QzList_IsListFast(m_list)) return E_FAIL;
  return QzList_CreateExZ(&m_list, sizeof(void*), 1, 1, 0x4000000C, nullptr, nullptr, nullptr);
}

HRESULT CQzErrorLog::Term() {
  HRESULT hr = RemoveAll();
  if (m_list) {
    QzList_Destroy(m_list);
    m_list = nullptr;
    // Once a list existed, Term reports S_OK whatever RemoveAll returned, even for an empty log.
    hr = S_OK;
  }
  return hr;
}

HRESULT CQzErrorLog::RemoveAll() {
  if (!QzList_IsListFast(m_list)) return QZ_S_NOTRUN;
  HRESULT hr = QZ_S_NOTRUN;
  // Runs from the back so that a deletion does not shift the entries still to be removed.
  for (int i = m_list->count - 1; i >= 0; --i) {
    hr = RemoveAt(i);
    if (FAILED(hr)) break;
  }
  return hr;
}

void CQzErrorLog::FreeEntry(CQzErrorLogEntry* entry) const {
  if (!entry) return;
  // The entry was built by placement new in a GlobalAlloc block, so it is destroyed by hand and
  // the block freed separately; delete would not match.
  entry->~CQzErrorLogEntry();
  GlobalFree(entry);
}

CQzErrorLogEntry* CQzErrorLog::NewEntry() const {
  void* block = GlobalAlloc(GPTR, sizeof(CQzErrorLogEntry));
  if (!block) return nullptr;
  return new (block) CQzErrorLogEntry();
}

HRESULT CQzErrorLog::RemoveAt(int index) {
  if (!QzList_IsListFast(m_list)) return QZ_S_NOTRUN;
  if (index < 0 || index >= m_list->count) return E_INVALIDARG;
  CQzErrorLogEntry** slot = QzList_Item<CQzErrorLogEntry*>(m_list, index);
  FreeEntry(*slot);
  *slot = nullptr;
  return QzList_DeleteList(m_list, index, 1, 0);
}

HRESULT CQzErrorLog::Add(UINT kind, UINT stringId, const wchar_t* text, UINT value1, UINT value2,
                         BOOL skipDuplicateCheck) {
  if (!QzList_IsListFast(m_list)) return QZ_S_NOTRUN;
  CQzErrorLogEntry local;
  local.kind = kind;
  local.stringId = stringId;
  local.text = text;
  local.value1 = value1;
  local.value2 = value2;
  if (!skipDuplicateCheck) {
    // The new entry's kind serves as the mask, so only entries sharing a kind bit are compared.
    for (iterator it = begin(kind), last = end(kind); !(it == last); ++it) {
      if (it->IsEqual(local)) return S_FALSE;
    }
  }
  CQzErrorLogEntry* entry = NewEntry();
  if (!entry) return E_OUTOFMEMORY;
  entry->kind = local.kind;
  entry->stringId = local.stringId;
  entry->text = local.text;
  entry->value1 = local.value1;
  entry->value2 = local.value2;
  int insertAt = -1;
  // Stops at the first entry of a lower kind, so equal kinds keep their order of arrival. With
  // kinds 2, 2, 1 a new 2 goes in at index 2; a new 1 finds nothing lower and goes to the end with
  // -1.
  for (int i = 0; i < m_list->count; ++i) {
    CQzErrorLogEntry* other = *QzList_Item<CQzErrorLogEntry*>(m_list, i);
    if (other && other->IsKindBelow(*entry)) {
      insertAt = i;
      break;
    }
  }
  HRESULT hr = QzList_InsertList(m_list, insertAt, &entry, 1);
  // The list stores only the pointer, so an entry it refused has to be freed here.
  if (FAILED(hr)) FreeEntry(entry);
  return hr;
}

CQzErrorLog::iterator* CQzErrorLog::Begin(iterator* out, UINT mask) const {
  int index = -1;
  CQzErrorLogEntry* entry = FindNext(mask, 0, &index);
  *out = iterator(index, mask, entry, this);
  return out;
}

CQzErrorLog::iterator* CQzErrorLog::End(iterator* out, UINT mask) const {
  *out = iterator(-1, mask, nullptr, this);
  return out;
}

CQzErrorLogEntry* CQzErrorLog::GetAt(int index) const {
  if (!QzList_IsListFast(m_list) || index < 0 || index >= m_list->count) return nullptr;
  return *QzList_Item<CQzErrorLogEntry*>(m_list, index);
}

int CQzErrorLog::Count(UINT mask) const {
  int count = 0;
  for (iterator it = begin(mask), last = end(mask); !(it == last); ++it) ++count;
  return count;
}

CQzErrorLogEntry* CQzErrorLog::FindNext(UINT mask, int start, int* index) const {
  if (index) *index = -1;
  if (!QzList_IsListFast(m_list) || start < 0) return nullptr;
  for (int i = start; i < m_list->count; ++i) {
    CQzErrorLogEntry* entry = *QzList_Item<CQzErrorLogEntry*>(m_list, i);
    // A null slot ends the search; entries behind it are not looked at.
    if (!entry) return nullptr;
    // Any shared bit is enough: mask 3 finds kinds 1 and 2, while an entry of kind 0 matches no
    // mask.
    if (entry->kind & mask) {
      if (index) *index = i;
      return entry;
    }
  }
  return nullptr;
}

HRESULT CQzErrorLog::CopyToClipboard(HQZLANG language, UINT mask) const {
  // Options 0 leaves the opening to the call below; the destructor closes the clipboard on every
  // return path.
  CQzClipboard clipboard(nullptr, 0);
  HRESULT hr = clipboard.Open(nullptr);
  if (FAILED(hr)) return hr;
  clipboard.Empty();
  CQzString collected;
  for (iterator it = begin(mask), last = end(mask); !(it == last); ++it) {
    if (it->stringId != 0) {
      CQzString line;
      line.Format(780, QzGetString(language, it->stringId), static_cast<const wchar_t*>(it->text));
      collected += line;
    } else {
      collected += it->text;
    }
    collected += L"\r\n";
  }
  // The extra character is the terminator CF_UNICODETEXT needs: "ab" with its line break is 4
  // characters, so 10 bytes.
  const SIZE_T bytes = (static_cast<SIZE_T>(collected.GetLength()) + 1) * sizeof(wchar_t);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  if (!block) return E_OUTOFMEMORY;
  void* p = GlobalLock(block);
  if (!p) {
    GlobalFree(block);
    return E_OUTOFMEMORY;
  }
  memcpy(p, static_cast<const wchar_t*>(collected), bytes);
  GlobalUnlock(block);
  if (FAILED(clipboard.SetData(block, CF_UNICODETEXT))) GlobalFree(block);  // still ours when refused
  return S_OK;
}

CQzClipboard::CQzClipboard(HWND owner, UINT options) : m_owner(owner), m_options(options) {
  // Bit 0 of the options opens the clipboard at construction; a failure shows only in later calls.
  if (options & 1) m_open = OpenClipboard(owner);
}

HRESULT CQzClipboard::Open(HWND owner) {
  // An already open holder keeps its first owner and ignores the new one.
  if (m_open) return S_OK;
  if (!OpenClipboard(owner)) return E_FAIL;
  m_open = TRUE;
  m_owner = owner;
  return S_OK;
}

HRESULT CQzClipboard::Empty() { return (m_open && EmptyClipboard()) ? S_OK : E_FAIL; }

HRESULT CQzClipboard::SetData(HANDLE memory, UINT format) {
  return (m_open && SetClipboardData(format, memory)) ? S_OK : E_FAIL;
}

void CQzClipboard::Close() {
  // If closing fails, m_open stays set, so a later Close tries again.
  if (m_open && CloseClipboard()) m_open = FALSE;
}
