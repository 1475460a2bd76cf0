// The few MSXML document-model steps that the resource files and the
// presets share: loading a file synchronously, element names, attributes
// (exact attribute names), the "#text" child and a walk over children.
#pragma once

#include <windows.h>
#include <msxml2.h>
#include <oleauto.h>

#include <string>

namespace plumexml {

inline const CLSID kClsidDomDocument = {0x2933bf90, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};
inline const IID kIidDomDocument = {0x2933bf81, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};
inline const IID kIidDomNode = {0x2933bf80, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};
inline const IID kIidDomElement = {0x2933bf86, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};


inline bool Same(const std::wstring& a, const wchar_t* b) { return _wcsicmp(a.c_str(), b) == 0; }

inline std::wstring NameOf(IXMLDOMNode* node) {
  BSTR name = nullptr;
  std::wstring text;
  if (SUCCEEDED(node->get_nodeName(&name)) && name != nullptr) text = name;
  SysFreeString(name);
  return text;
}

// The attribute's value; false when the element has no such attribute (exact name).
inline bool Attribute(IXMLDOMNode* node, const wchar_t* name, std::wstring* value) {
  IXMLDOMElement* element = nullptr;
  if (FAILED(node->QueryInterface(kIidDomElement, reinterpret_cast<void**>(&element))) || element == nullptr) return false;
  VARIANT v;
  VariantInit(&v);
  BSTR key = SysAllocString(name);
  const HRESULT hr = element->getAttribute(key, &v);
  SysFreeString(key);
  element->Release();
  const bool found = hr == S_OK && v.vt == VT_BSTR;
  if (found) *value = v.bstrVal != nullptr ? v.bstrVal : L"";
  VariantClear(&v);
  return found;
}

// The value of the first child named "#text"; false without one.
inline bool TextOf(IXMLDOMNode* node, std::wstring* text) {
  IXMLDOMNode* child = nullptr;
  node->get_firstChild(&child);
  while (child != nullptr) {
    if (Same(NameOf(child), L"#text")) {
      VARIANT v;
      VariantInit(&v);
      const bool ok = SUCCEEDED(child->get_nodeValue(&v)) && v.vt == VT_BSTR;
      if (ok) *text = v.bstrVal != nullptr ? v.bstrVal : L"";
      VariantClear(&v);
      child->Release();
      return ok;
    }
    IXMLDOMNode* next = nullptr;
    child->get_nextSibling(&next);
    child->Release();
    child = next;
  }
  return false;
}

// Calls visit for every child in document order; stops at the first failure.
template <typename Visit>
HRESULT EachChild(IXMLDOMNode* node, Visit visit) {
  IXMLDOMNode* child = nullptr;
  HRESULT hr = node->get_firstChild(&child);
  if (FAILED(hr)) return hr;
  hr = S_OK;
  while (child != nullptr && SUCCEEDED(hr)) {
    hr = visit(child, NameOf(child));
    IXMLDOMNode* next = nullptr;
    if (SUCCEEDED(hr)) child->get_nextSibling(&next);
    child->Release();
    child = next;
  }
  if (child != nullptr) child->Release();
  return hr;
}


// Loads the file synchronously into a new document: S_OK with the document's
// node, S_FALSE when the file did not load as XML, or the failure.
inline HRESULT LoadFile(const std::wstring& path, IXMLDOMDocument** document, IXMLDOMNode** node) {
  *document = nullptr;
  *node = nullptr;
  HRESULT hr = CoCreateInstance(kClsidDomDocument, nullptr, CLSCTX_INPROC_SERVER, kIidDomDocument,
                                reinterpret_cast<void**>(document));
  if (FAILED(hr)) return hr;
  (*document)->put_async(VARIANT_FALSE);
  VARIANT source;
  VariantInit(&source);
  source.vt = VT_BSTR;
  source.bstrVal = SysAllocString(path.c_str());
  VARIANT_BOOL loaded = VARIANT_FALSE;
  hr = (*document)->load(source, &loaded);
  VariantClear(&source);
  if (hr == S_OK && loaded == VARIANT_TRUE) {
    hr = (*document)->QueryInterface(kIidDomNode, reinterpret_cast<void**>(node));
  } else if (SUCCEEDED(hr)) {
    hr = S_FALSE;
  }
  return hr;
}

}  // namespace plumexml
