// CQzErrorLog: problems collected while something larger loads (a skin, a
// preference file), ordered by kind (higher kinds first), and the clipboard
// holder used to copy them.
#pragma once

#include <windows.h>

#include "framework/strings.h"
#include "kernel/base/qzlist.h"
#include "kernel/text/qzlang.h"

// The kinds are single bits so that they also work as search masks. Their numeric order is the
// sort order: warnings (2) are listed before errors (1).
enum : UINT {
  QZERRORLOG_ERROR = 1,
  QZERRORLOG_WARNING = 2,
  QZERRORLOG_ALL = 0xFFFFFFFFu,
};

// One logged problem. The kind comparisons decide its place in the list, and IsEqual, which
// compares all five fields, decides whether it is a duplicate.
class CQzErrorLogEntry {
 public:
  virtual bool IsEqual(const CQzErrorLogEntry& other) const;
  virtual bool IsKindBelow(const CQzErrorLogEntry& other) const { return kind < other.kind; }
  virtual bool IsKindAbove(const CQzErrorLogEntry& other) const { return kind > other.kind; }
  virtual ~CQzErrorLogEntry() = default;

  UINT kind = 0;
  UINT stringId = 0;  // format with one text argument; 0: text is the message
  CQzString text;
  UINT value1 = 0;
  UINT value2 = 0;
};

class CQzErrorLog {
 public:
  // Forward walk over the entries that match a mask. It borrows the log and the entry, so removing
  // the current entry leaves it pointing at freed memory.
  class iterator {
   public:
    iterator() = default;
    iterator(int index, UINT mask, CQzErrorLogEntry* entry, const CQzErrorLog* log)
        : m_index(index), m_mask(mask), m_entry(entry), m_log(log) {}
    virtual ~iterator() = default;
    CQzErrorLogEntry& operator*() const { return *m_entry; }
    CQzErrorLogEntry* operator->() const { return m_entry; }
    iterator& operator++();
    // Only the entry pointer counts, so end iterators of different masks, all holding null, are
    // equal.
    bool operator==(const iterator& other) const { return m_entry == other.m_entry; }
    int Index() const { return m_index; }

   private:
    int m_index = -1;
    UINT m_mask = 0;
    CQzErrorLogEntry* m_entry = nullptr;
    const CQzErrorLog* m_log = nullptr;
  };

  CQzErrorLog() = default;
  virtual ~CQzErrorLog();
  // A copy would hold the same entry pointers, and both logs would free them.
  CQzErrorLog(const CQzErrorLog&) = delete;
  CQzErrorLog& operator=(const CQzErrorLog&) = delete;

  virtual HRESULT Init();
  virtual HRESULT Term();
  virtual HRESULT RemoveAll();
  // 1 (S_FALSE) when an equal entry exists and skipDuplicateCheck is 0.
  virtual HRESULT Add(UINT kind, UINT stringId, const wchar_t* text, UINT value1, UINT value2,
                      BOOL skipDuplicateCheck);
  virtual HRESULT RemoveAt(int index);
  virtual iterator* Begin(iterator* out, UINT mask) const;
  virtual iterator* End(iterator* out, UINT mask) const;
  virtual CQzErrorLogEntry* GetAt(int index) const;
  virtual int Count(UINT mask) const;
  virtual int QueryZero() const { return 0; }
  // An override has to allocate with GlobalAlloc, because FreeEntry runs the virtual destructor
  // and then calls GlobalFree.
  virtual CQzErrorLogEntry* NewEntry() const;
  virtual CQzErrorLogEntry* FindNext(UINT mask, int start, int* index) const;

  iterator begin(UINT mask = QZERRORLOG_ALL) const {
    iterator it;
    return *Begin(&it, mask);
  }
  iterator end(UINT mask = QZERRORLOG_ALL) const {
    iterator it;
    return *End(&it, mask);
  }

  HRESULT CopyToClipboard(HQZLANG language, UINT mask) const;

 private:
  void FreeEntry(CQzErrorLogEntry* entry) const;
  // Null until Init and after Term; the methods that use it check for that first.
  tQZLIST* m_list = nullptr;
};

// Holds the clipboard open for a scope. Empty and SetData fail unless this object opened it, and
// the destructor closes it.
class CQzClipboard {
 public:
  CQzClipboard(HWND owner, UINT options);
  ~CQzClipboard() { Close(); }
  HRESULT Open(HWND owner);
  HRESULT Empty();
  HRESULT SetData(HANDLE memory, UINT format);
  void Close();

 private:
  // Set only by this object's own successful open, so Close never closes a clipboard opened
  // elsewhere.
  BOOL m_open = FALSE;
  HWND m_owner = nullptr;
  UINT m_options = 0;
};
