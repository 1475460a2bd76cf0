// CQzString: the framework's copy-on-write UTF-16 string.
//
// The object is one pointer to its text; the text sits behind a header
// {reference count, length, capacity} in a GlobalAlloc'd block. Copies share
// the block through an interlocked count; the first change through a sharing
// string gives it a private copy. An empty string points at a static shared
// empty text whose count is -1 and which is never written.
//
// Buffers are allocated exactly to size (no geometric growth). When memory for
// a buffer cannot be obtained the operation throws std::bad_alloc.
#pragma once

#include <windows.h>

#include <cstdarg>

#include "kernel/text/qzlang.h"

class CQzString {
 public:
  CQzString();
  CQzString(const wchar_t* text);  // null or a value below 0x10000 (resource id): empty
  CQzString(wchar_t ch, int count);
  CQzString(const wchar_t* chars, int count);  // exactly count characters
  CQzString(const char* ansi);                 // system ANSI code page
  CQzString(const CQzString& other);
  CQzString(CQzString&& other) noexcept;
  ~CQzString();

  CQzString& operator=(const CQzString& other);
  CQzString& operator=(CQzString&& other) noexcept;
  CQzString& operator=(const wchar_t* text);
  CQzString& operator=(const char* ansi);
  void Empty();

  CQzString& operator+=(const CQzString& other);
  CQzString& operator+=(const wchar_t* text);
  CQzString& operator+=(wchar_t ch);

  operator const wchar_t*() const { return m_psz; }
  const wchar_t* GetString() const { return m_psz; }
  int GetLength() const { return Header()->length; }
  bool IsEmpty() const { return Header()->length == 0; }
  // Characters the buffer holds without reallocating (terminator excluded).
  int GetCapacity() const { return Header()->capacity; }

  // A writable buffer of at least minCapacity characters plus the terminator;
  // end writing with ReleaseBuffer (-1: measure up to the first 0).
  wchar_t* GetBuffer(int minCapacity);
  void ReleaseBuffer(int newLength = -1);

  int Find(wchar_t ch, int start = 0) const;
  int Find(const wchar_t* text, int start = 0) const;
  int ReverseFind(wchar_t ch) const;

  CQzString Mid(int first, int count) const;
  CQzString Mid(int first) const;
  CQzString Left(int count) const;
  CQzString Right(int count) const;

  void MakeLower();
  void SetAt(int index, wchar_t ch);
  void TrimLeft();
  void TrimRight();
  // Replaces every occurrence of oldText; returns the number replaced. An empty
  // or null oldText replaces nothing and returns 0.
  int Replace(const wchar_t* oldText, const wchar_t* newText);

  // True when the id has a text in the language (null: current).
  bool LoadString(HQZLANG language, UINT id);
  // Formats at most maxLength characters, then shrinks the buffer to fit.
  void Format(int maxLength, const wchar_t* format, ...);
  void FormatV(int maxLength, const wchar_t* format, va_list args);
  void FormatResource(int maxLength, HQZLANG language, UINT formatId, ...);
  // Inserts %1, %2, ... through the system's message formatter.
  void FormatMessage(const wchar_t* source, ...);

  // Text comparison (not pointer comparison); != and reversed forms are synthesised.
  friend bool operator==(const CQzString& a, const CQzString& b);
  friend bool operator==(const CQzString& a, const wchar_t* b);

  friend CQzString operator+(const CQzString& a, const CQzString& b);
  friend CQzString operator+(const CQzString& a, const wchar_t* b);
  friend CQzString operator+(const CQzString& a, wchar_t b);

  // The buffer's reference count (-1 for the shared empty text); for tests.
  LONG GetRefCount() const { return Header()->refs; }

  struct BufferHeader {
    volatile LONG refs;
    int length;
    int capacity;
  };

 private:
  BufferHeader* Header() const { return reinterpret_cast<BufferHeader*>(m_psz) - 1; }
  bool IsSharedEmpty() const;
  void Release();
  void AllocateBuffer(int count);
  void MakeUnique();
  void PrepareOverwrite(int count);
  void AssignChars(int count, const wchar_t* chars);
  void JoinInto(int firstCount, const wchar_t* first, int secondCount, const wchar_t* second);
  void AppendChars(int count, const wchar_t* chars);
  void SetLength(int length);
  void ShrinkToFit();

  wchar_t* m_psz;
};

static_assert(sizeof(CQzString) == sizeof(void*), "a string is one pointer");
