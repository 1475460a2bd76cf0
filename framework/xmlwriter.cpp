/*
 * Serializes a tree of nodes as XML into a stream, a memory block or a file. WriteXmlFile relies
 * on WriteXmlToMemory, which runs WriteNode over the tree, and tags, indents and text all end in
 * WriteRaw, which gathers bytes in a pending buffer. That buffer serves one stream at a time, and
 * Flush passes it on. While m_writeDepth is above 0 output may be held back; at 0 each text or tag
 * is flushed before its method returns.
 */
#include <new>

#include "framework/files.h"
#include "framework/xml.h"
#include "kernel/fileio/qzfileio.h"
#include "kernel/fileio/qzwholefile.h"
#include "kernel/vocabulary/results.h"

namespace {
constexpr int kPendingCapacity = 1 << 16;
}

CQzXMLParser::~CQzXMLParser() {
  if (m_pending) CoTaskMemFree(m_pending);
}

// Clears the pending count and stream even when the write fails, so failed bytes are not sent
// again.
HRESULT CQzXMLParser::Flush() {
  HRESULT hr = S_OK;
  if (m_pendingStream && m_pendingBytes > 0) hr = m_pendingStream->Write(m_pending, m_pendingBytes, nullptr);
  m_pendingBytes = 0;
  m_pendingStream = nullptr;
  return hr;
}

HRESULT CQzXMLParser::WriteRaw(IStream* stream, const wchar_t* text, int length) {
  if (length <= 0) return S_OK;
  if (stream != m_pendingStream) {
    HRESULT hr = Flush();
    if (FAILED(hr)) return hr;
    m_pendingStream = stream;
  }
  if (!m_pending) {
    m_pending = static_cast<BYTE*>(CoTaskMemAlloc(kPendingCapacity));
    if (!m_pending) return E_OUTOFMEMORY;
  }
  // UTF-16 code units as they are, or UTF-8 (at most 3 bytes per unit).
  const int64_t worst = static_cast<int64_t>(length) * (m_utf16Output ? 2 : 3);
  // Testing the worst case guarantees room without measuring first. In UTF-8 a run of up to 21845
  // units (65535 bytes) is gathered, and a longer one is written by itself. Each call is converted
  // alone, so a surrogate pair must not be split between calls.
  if (worst > kPendingCapacity - m_pendingBytes) {
    HRESULT hr = Flush();
    if (FAILED(hr)) return hr;
    // Flush has just cleared the stream; unless it is set again, the next Flush would drop the
    // bytes gathered from here on.
    m_pendingStream = stream;
    if (worst > kPendingCapacity) {
      // Too long to gather: convert and write it by itself.
      if (m_utf16Output) return stream->Write(text, static_cast<ULONG>(length) * sizeof(wchar_t), nullptr);
      const int needed = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
      if (needed <= 0) return E_FAIL;
      char* bytes = static_cast<char*>(CoTaskMemAlloc(static_cast<SIZE_T>(needed)));
      if (!bytes) return E_OUTOFMEMORY;
      WideCharToMultiByte(CP_UTF8, 0, text, length, bytes, needed, nullptr, nullptr);
      HRESULT written = stream->Write(bytes, static_cast<ULONG>(needed), nullptr);
      CoTaskMemFree(bytes);
      return written;
    }
  }
  if (m_utf16Output) {
    memcpy(m_pending + m_pendingBytes, text, static_cast<size_t>(length) * sizeof(wchar_t));
    m_pendingBytes += length * static_cast<int>(sizeof(wchar_t));
  } else {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, reinterpret_cast<char*>(m_pending + m_pendingBytes),
                                      kPendingCapacity - m_pendingBytes, nullptr, nullptr);
    if (n <= 0) return E_FAIL;
    m_pendingBytes += n;
  }
  return S_OK;
}

HRESULT CQzXMLParser::WriteText(IStream* stream, const wchar_t* text) {
  if (!stream || !text) return E_INVALIDARG;
  HRESULT hr = WriteRaw(stream, text, lstrlenW(text));
  if (m_writeDepth == 0) {
    const HRESULT flushed = Flush();  // outside a tree nothing is held back
    if (SUCCEEDED(hr)) hr = flushed;
  }
  return hr;
}

HRESULT CQzXMLParser::WriteIndent(IStream* stream) {
  static const wchar_t kBlanks[] = L"                                                                ";
  int left = m_indent;
  while (left > 0) {
    // An indent of 70 goes out as 64 blanks and then 6; kBlanks must be at least as long as this
    // limit.
    const int n = left < 64 ? left : 64;
    HRESULT hr = WriteRaw(stream, kBlanks, n);
    if (FAILED(hr)) return hr;
    left -= n;
  }
  return S_OK;
}

// attributeText goes out as it is, so it must be escaped already. No line end follows the tag,
// which lets a value stand directly behind it.
HRESULT CQzXMLParser::WriteStartTag(IStream* stream, const wchar_t* name, const wchar_t* attributeText) {
  if (!stream || !name || !*name) return E_INVALIDARG;
  HRESULT hr = WriteIndent(stream);
  if (SUCCEEDED(hr)) hr = WriteRaw(stream, L"<", 1);
  if (SUCCEEDED(hr)) hr = WriteRaw(stream, name, lstrlenW(name));
  if (SUCCEEDED(hr) && attributeText && *attributeText) {
    hr = WriteRaw(stream, L" ", 1);
    if (SUCCEEDED(hr)) hr = WriteRaw(stream, attributeText, lstrlenW(attributeText));
  }
  if (SUCCEEDED(hr)) hr = WriteRaw(stream, L">", 1);
  if (m_writeDepth == 0) {
    const HRESULT flushed = Flush();
    if (SUCCEEDED(hr)) hr = flushed;
  }
  return hr;
}

// After children the end tag gets its own indented line and an empty line below. Without them it
// follows the value directly, where an indent would become part of that value.
HRESULT CQzXMLParser::WriteEndTag(IStream* stream, const wchar_t* name, BOOL hadChildren) {
  if (!stream || !name || !*name) return E_INVALIDARG;
  HRESULT hr = hadChildren ? WriteIndent(stream) : S_OK;
  if (SUCCEEDED(hr)) hr = WriteRaw(stream, L"</", 2);
  if (SUCCEEDED(hr)) hr = WriteRaw(stream, name, lstrlenW(name));
  if (SUCCEEDED(hr)) hr = hadChildren ? WriteRaw(stream, L">\r\n\r\n", 5) : WriteRaw(stream, L">\r\n", 3);
  if (m_writeDepth == 0) {
    const HRESULT flushed = Flush();
    if (SUCCEEDED(hr)) hr = flushed;
  }
  return hr;
}

// Raising the depth holds output back for the whole tree. The outermost call flushes, also after a
// failure, and the first error is the one returned.
HRESULT CQzXMLParser::WriteNode(CQzXMLNode* node, IStream* stream) {
  if (!node || !stream) return E_INVALIDARG;
  ++m_writeDepth;
  HRESULT hr = WriteNodeTree(node, stream);
  if (--m_writeDepth == 0) {
    const HRESULT flushed = Flush();
    if (SUCCEEDED(hr)) hr = flushed;
  }
  return hr;
}

HRESULT CQzXMLParser::WriteNodeTree(CQzXMLNode* node, IStream* stream) {
  CQzString attributes;
  HRESULT hr = node->ExchangeAttributes(nullptr, &attributes);
  if (FAILED(hr)) return hr;
  hr = WriteStartTag(stream, node->Name(), attributes);
  if (FAILED(hr)) return hr;
  const int count = node->GetChildCount();
  if (count > 0) {
    hr = WriteText(stream, L"\r\n");
    if (FAILED(hr)) return hr;
    m_indent += 2;
    for (int i = 0; i < count && SUCCEEDED(hr); ++i) {
      CQzXMLNode* child = node->GetChild(i);
      if (child) hr = WriteNodeTree(child, stream);
    }
    // A failing child ends the loop but not the method, so the indent is back at its old level
    // before the error is returned.
    m_indent = m_indent > 2 ? m_indent - 2 : 0;
  } else {
    hr = node->WriteValue(this, stream);
  }
  if (FAILED(hr)) return hr;
  return WriteEndTag(stream, node->Name(), count > 0);
}

// On success the caller owns *bytes and frees it with CoTaskMemFree; on failure the outputs stay
// null and 0.
HRESULT CQzXMLParser::WriteXmlToMemory(CQzXMLNode* root, BYTE** bytes, DWORD* count) {
  if (!bytes || !count) return E_INVALIDARG;
  *bytes = nullptr;
  *count = 0;
  IStream* stream = nullptr;
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  if (FAILED(hr)) return hr;
  m_indent = 0;
  hr = WriteText(stream, L"<?xml version=\"1.0\" standalone=\"yes\"?>\r\n\r\n");
  if (SUCCEEDED(hr)) hr = WriteNode(root, stream);
  const HRESULT flushed = Flush();
  if (SUCCEEDED(hr)) hr = flushed;
  if (SUCCEEDED(hr)) {
    ULARGE_INTEGER end{};
    LARGE_INTEGER zero{};
    // The end position is the size written, while the global memory block may be larger. The bytes
    // are copied because releasing the stream frees that block.
    hr = stream->Seek(zero, STREAM_SEEK_END, &end);
    HGLOBAL memory = nullptr;
    if (SUCCEEDED(hr)) hr = GetHGlobalFromStream(stream, &memory);
    if (SUCCEEDED(hr) && end.QuadPart > 0xFFFFFFFFull) hr = E_OUTOFMEMORY;
    if (SUCCEEDED(hr)) {
      const DWORD size = static_cast<DWORD>(end.QuadPart);
      void* source = GlobalLock(memory);
      BYTE* copy = static_cast<BYTE*>(CoTaskMemAlloc(size ? size : 1));
      if (!source || !copy) {
        if (copy) CoTaskMemFree(copy);
        hr = E_OUTOFMEMORY;
      } else {
        memcpy(copy, source, size);
        *bytes = copy;
        *count = size;
      }
      if (source) GlobalUnlock(memory);
    }
  }
  stream->Release();
  return hr;
}

// The tree is serialized in full before the disk is touched, so a failing node leaves folder and
// file as they were.
HRESULT CQzXMLParser::WriteXmlFile(CQzXMLNode* root, const wchar_t* path) {
  if (!path || !*path) return E_INVALIDARG;
  BYTE* bytes = nullptr;
  DWORD count = 0;
  HRESULT hr = WriteXmlToMemory(root, &bytes, &count);
  if (FAILED(hr)) return hr;
  if (!bytes || count == 0) {
    if (bytes) CoTaskMemFree(bytes);
    return E_FAIL;
  }
  CQzString folder;
  if (SUCCEEDED(QzGetDirectoryOfPath(CQzString(path), &folder)) && FAILED(QzCreateDirectoryTree(folder))) {
    CoTaskMemFree(bytes);
    return E_FAIL;
  }
  // Written beside the target, flushed, then swapped in: an interrupted or
  // failed write never leaves a partial file under the real name.
  QzWholeFile file;
  if (FAILED(file.Create(path))) {
    CoTaskMemFree(bytes);
    return QZ_E_SAVEFAILED;
  }
  hr = file.Write(bytes, count);
  CoTaskMemFree(bytes);
  // Keep is reached only after a successful write.
  if (SUCCEEDED(hr)) hr = file.Keep();
  return SUCCEEDED(hr) ? S_OK : E_FAIL;
}
