/*
 * Turns a patch device into XML text and back. Writing builds the whole document as one wide
 * string, converts it to UTF-8 and hands the bytes over in a single call. Reading loads the path
 * through MSXML, finds the elements by name and fills a copy of the device, which replaces the
 * original as the last step. The node finders return counted references that their caller
 * releases. Content that cannot be read gives S_FALSE, a success code, so results on the reading
 * side are compared with S_OK. A read needs COM initialised on the calling thread.
 */
#include "midi/devices/devicefile.h"

#include <windows.h>
#include <msxml2.h>
#include <oleauto.h>

#include <cstdio>
#include <new>
#include <string>

#include "framework/xml.h"
#include "kernel/fileio/qzwholefile.h"

namespace {

// The system's XML document (version 3 of the document model).
const CLSID kClsidDomDocument = {0x2933bf90, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};
const IID kIidDomDocument = {0x2933bf81, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};
const IID kIidDomElement = {0x2933bf86, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};

// --- writing ---------------------------------------------------------------

std::wstring Escaped(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    switch (c) {
      case L'&': out += L"&amp;"; break;
      case L'<': out += L"&lt;"; break;
      case L'>': out += L"&gt;"; break;
      case L'"': out += L"&quot;"; break;
      // A parser turns a literal carriage return, line feed or tab in an attribute value into a
      // space. Numeric references survive, so a description of several lines comes back unchanged.
      case L'\r': out += L"&#13;"; break;
      case L'\n': out += L"&#10;"; break;
      case L'\t': out += L"&#9;"; break;
      default:
        // Characters XML 1.0 cannot hold are left out.
        if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) break;
        out += c;
    }
  }
  return out;
}

std::wstring Attr(const wchar_t* name, const std::wstring& value) {
  return std::wstring(L" ") + name + L"=\"" + Escaped(value) + L"\"";
}

// The counts written here match the elements that follow, since the reader takes them as upper
// limits. Groups go out in position order because a patch refers to its group by that position: a
// patch with group 2 means the third group element.
std::wstring DeviceText(const MidiPatchDevice& device) {
  std::wstring x = L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r";
  x += L"<mididevice" + Attr(L"devicename", device.Name()) + Attr(L"version", L"1") +
       Attr(L"desc", device.Description()) + L">\r\t";
  x += L"<patchmap" + Attr(L"mapname", device.Name()) + Attr(L"version", L"1") +
       Attr(L"patches", std::to_wstring(device.PatchCount())) + L">\r\t\t";
  for (int32_t i = 0; i < device.PatchCount(); ++i) {
    const MidiPatch& p = *device.Patch(i);
    x += L"<patch" + Attr(L"name", p.name) + L">\r\t\t\t<value>" + std::to_wstring(p.value) +
         L"</value>\r\t\t\t<group>" + std::to_wstring(p.group) + L"</group>\r\t\t</patch>\r\t\t";
  }
  x += L"\r\t</patchmap>\r\t";
  x += L"<groups" + Attr(L"version", L"1") + Attr(L"num", std::to_wstring(device.GroupCount())) + L">\r\t\t";
  for (int32_t i = 0; i < device.GroupCount(); ++i)
    x += L"<group" + Attr(L"name", *device.Group(i)) + L">\r\t\t\t<index>" + std::to_wstring(i) +
         L"</index></group>\r\t\t";
  x += L"</groups>\r</mididevice>\r";
  return x;
}

std::string Utf8(const std::wstring& text) {
  // WideCharToMultiByte treats a length of zero as an error, so empty text returns before it.
  if (text.empty()) return {};
  // This first call just measures, as one UTF-16 unit can need up to three bytes; the second fills
  // a buffer of exactly that size.
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// Written beside the target, then moved over it.
HRESULT WriteWhole(const wchar_t* path, const std::string& bytes) {
  return QzFile_WriteWhole(path, bytes.data(), bytes.size());
}

// --- reading ---------------------------------------------------------------

template <class T>
struct ComPtr {
  // One owned reference, released when the holder goes out of scope, which covers the early
  // returns.
  T* p = nullptr;
  ~ComPtr() {
    if (p) p->Release();
  }
  // Gives out the bare pointer slot for calls that store a new reference. Nothing held is released
  // first, so use it while p is still null.
  T** operator&() { return &p; }
  T* operator->() const { return p; }
};

// A node whose name cannot be had gives an empty string, which matches no name searched for.
std::wstring NameOf(IXMLDOMNode* node) {
  BSTR name = nullptr;
  std::wstring text;
  if (SUCCEEDED(node->get_nodeName(&name)) && name) text = name;
  SysFreeString(name);
  return text;
}

// The first element child named `name` (any case) from `start` on (start
// included), or null.
IXMLDOMNode* FindFrom(IXMLDOMNode* start, const wchar_t* name) {
  IXMLDOMNode* node = start;
  // The extra reference lets the loop release each node it leaves in the same way, while the
  // caller's own reference to start stays intact. A match is returned with its reference still
  // held.
  if (node) node->AddRef();
  while (node) {
    DOMNodeType type = NODE_INVALID;
    node->get_nodeType(&type);
    if (type == NODE_ELEMENT && _wcsicmp(NameOf(node).c_str(), name) == 0) return node;
    // Starting at null makes a failed call end the search like the last sibling does.
    IXMLDOMNode* next = nullptr;
    node->get_nextSibling(&next);
    node->Release();
    node = next;
  }
  return nullptr;
}

IXMLDOMNode* FindChild(IXMLDOMNode* parent, const wchar_t* name) {
  IXMLDOMNode* first = nullptr;
  if (FAILED(parent->get_firstChild(&first)) || !first) return nullptr;
  IXMLDOMNode* found = FindFrom(first, name);
  first->Release();
  return found;
}

// Begins at the following sibling, so the given node is never found again. The caller still owns
// that node and also has to release the result.
IXMLDOMNode* FindNext(IXMLDOMNode* node, const wchar_t* name) {
  IXMLDOMNode* next = nullptr;
  if (FAILED(node->get_nextSibling(&next)) || !next) return nullptr;
  IXMLDOMNode* found = FindFrom(next, name);
  next->Release();
  return found;
}

// The attribute by exact name; false when the element lacks it.
bool Attribute(IXMLDOMNode* node, const wchar_t* name, VARIANT* value) {
  ComPtr<IXMLDOMElement> element;
  if (FAILED(node->QueryInterface(kIidDomElement, reinterpret_cast<void**>(&element))) || !element.p) return false;
  BSTR key = SysAllocString(name);
  if (!key) return false;
  const HRESULT hr = element->getAttribute(key, value);
  SysFreeString(key);
  // MSXML does not report an absent attribute with a failure code, hence the test for exactly S_OK
  // and for a null variant.
  return hr == S_OK && value->vt != VT_NULL;
}

// Leaves *text as it was when the attribute is missing, so a caller sees its earlier value unless
// it checks the result.
bool TextAttribute(IXMLDOMNode* node, const wchar_t* name, std::wstring* text) {
  VARIANT v;
  VariantInit(&v);
  const bool found = Attribute(node, name, &v) && v.vt == VT_BSTR;
  if (found) *text = v.bstrVal ? v.bstrVal : L"";
  VariantClear(&v);
  return found;
}

// A count attribute: missing leaves 0; S_FALSE when it does not convert to
// a 32-bit number.
HRESULT CountAttribute(IXMLDOMNode* node, const wchar_t* name, int32_t* count) {
  *count = 0;
  VARIANT v, number;
  VariantInit(&v);
  VariantInit(&number);
  HRESULT hr = S_OK;
  if (Attribute(node, name, &v)) {
    // The invariant locale keeps the conversion independent of the user's regional settings. "12"
    // gives 12, while "abc" gives S_FALSE and leaves the count at 0.
    if (SUCCEEDED(VariantChangeTypeEx(&number, &v, LOCALE_INVARIANT, 0, VT_I4))) *count = number.lVal;
    else hr = S_FALSE;
  }
  VariantClear(&v);
  VariantClear(&number);
  return hr;
}

// The value of the element's first "#text" child.
bool TextOf(IXMLDOMNode* node, std::wstring* text) {
  IXMLDOMNode* child = nullptr;
  node->get_firstChild(&child);
  while (child) {
    // The first text node decides the result. An element without one, such as an empty value
    // element, returns false and so counts as unreadable.
    if (_wcsicmp(NameOf(child).c_str(), L"#text") == 0) {
      VARIANT v;
      VariantInit(&v);
      const bool ok = SUCCEEDED(child->get_nodeValue(&v)) && v.vt == VT_BSTR;
      if (ok) *text = v.bstrVal ? v.bstrVal : L"";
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

// For a space, "12" and a line feed, a is 1 and the last kept position is 2, so 2 - 1 + 1 = 2
// characters remain. Text of nothing but blanks gives an empty string.
std::wstring Trimmed(const std::wstring& text) {
  const size_t a = text.find_first_not_of(L" \t\r\n");
  if (a == std::wstring::npos) return L"";
  return text.substr(a, text.find_last_not_of(L" \t\r\n") - a + 1);
}

template <class Number, class Read>
bool ChildNumber(IXMLDOMNode* parent, const wchar_t* name, Number* value, Read read) {
  IXMLDOMNode* child = FindChild(parent, name);
  if (!child) return false;
  std::wstring text;
  // The trimmed temporary lives until the end of this full expression, so the pointer inside the
  // span stays valid while read runs.
  const bool ok = TextOf(child, &text) && read(StrSpan(Trimmed(text).c_str()), value) == S_OK;
  child->Release();
  return ok;
}

// Program and bank bytes a MIDI message can carry (0xFF twice: any bank).
bool IsPlayable(uint32_t value) {
  using namespace patchvalue;
  if (Program(value) > kMaxNumber) return false;
  // The any-bank mark counts only when both bytes carry it; with one byte alone the range test
  // below decides.
  if (Msb(value) == kAnyBank && Lsb(value) == kAnyBank) return true;
  return Msb(value) <= kMaxNumber && Lsb(value) <= kMaxNumber;
}

HRESULT ReadPatches(IXMLDOMNode* patchmap, MidiPatchDevice* into) {
  int32_t count = 0;
  if (CountAttribute(patchmap, L"patches", &count) != S_OK) return S_FALSE;
  IXMLDOMNode* patch = FindChild(patchmap, L"patch");
  // The count limits the elements looked at, not the patches added: with a count of 2 and an
  // unplayable first patch, just the second can be added. A missing, zero or negative count reads
  // none.
  for (int32_t read = 0; patch && read < count; ++read) {
    MidiPatch p;
    TextAttribute(patch, L"name", &p.name);
    const bool whole = ChildNumber(patch, L"value", &p.value, QzXml_ReadUInt32) &&
                       ChildNumber(patch, L"group", &p.group, QzXml_ReadInt32);
    // Leaves the loop with patch still referenced; the release after the loop takes care of it.
    if (!whole) break;
    // Only the lower bound can be checked here, as the groups are read later. DeviceFile_Read
    // checks the upper one.
    if (p.group < kMidiNoGroup) p.group = kMidiNoGroup;
    if (IsPlayable(p.value) && into->FindPatch(p.value) < 0) {
      const HRESULT hr = into->AddPatch(p, nullptr);
      if (FAILED(hr)) {
        patch->Release();
        return hr;
      }
    }
    // The next sibling has to be fetched before the current node is released.
    IXMLDOMNode* next = FindNext(patch, L"patch");
    patch->Release();
    patch = next;
  }
  if (patch) patch->Release();
  return S_OK;
}

HRESULT ReadGroups(IXMLDOMNode* groups, MidiPatchDevice* into) {
  int32_t count = 0;
  if (CountAttribute(groups, L"num", &count) != S_OK) return S_FALSE;
  IXMLDOMNode* group = FindChild(groups, L"group");
  for (int32_t read = 0; group && read < count; ++read) {
    std::wstring name;
    TextAttribute(group, L"name", &name);
    // The index element must be present, but its number is not read: a group's position comes from
    // the order of the elements.
    IXMLDOMNode* index = FindChild(group, L"index");
    if (!index) break;
    index->Release();
    const HRESULT hr = into->AddGroup(name, nullptr);
    if (FAILED(hr)) {
      group->Release();
      return hr;
    }
    IXMLDOMNode* next = FindNext(group, L"group");
    group->Release();
    group = next;
  }
  if (group) group->Release();
  return S_OK;
}

HRESULT LoadDocument(const wchar_t* path, IXMLDOMDocument** document) {
  *document = nullptr;
  IXMLDOMDocument* doc = nullptr;
  HRESULT hr = CoCreateInstance(kClsidDomDocument, nullptr, CLSCTX_INPROC_SERVER, kIidDomDocument,
                                reinterpret_cast<void**>(&doc));
  if (FAILED(hr)) return hr;
  // With asynchronous loading off, load returns after parsing has ended, so its result and the
  // tree are final.
  doc->put_async(VARIANT_FALSE);
  doc->put_validateOnParse(VARIANT_FALSE);
  doc->put_resolveExternals(VARIANT_FALSE);
  VARIANT name;
  VariantInit(&name);
  name.vt = VT_BSTR;
  name.bstrVal = SysAllocString(path);
  VARIANT_BOOL loaded = VARIANT_FALSE;
  hr = name.bstrVal ? doc->load(name, &loaded) : E_OUTOFMEMORY;
  // Also frees the path string, which the variant owns.
  VariantClear(&name);
  if (FAILED(hr) || loaded != VARIANT_TRUE) {
    doc->Release();
    // E_FAIL and a load that merely reports no success both mean an unreadable file and become
    // S_FALSE. Other failures, such as E_OUTOFMEMORY, pass through.
    return FAILED(hr) && hr != E_FAIL ? hr : S_FALSE;
  }
  *document = doc;
  return S_OK;
}

}  // namespace

HRESULT DeviceFile_Write(MidiPatchDevice* device, const wchar_t* path) {
  if (!device) return E_POINTER;
  if (!path || !path[0]) return E_INVALIDARG;
  std::string bytes;
  try {
    bytes = Utf8(DeviceText(*device));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  const HRESULT hr = WriteWhole(path, bytes);
  if (FAILED(hr)) return hr;
  // The mark is cleared after the write has succeeded, so a failed write leaves the edits marked
  // as unsaved.
  device->SetModified(false);
  return S_OK;
}

HRESULT DeviceFile_Read(MidiPatchDevice* device, const wchar_t* path) {
  if (!device) return E_POINTER;
  if (!path || !path[0]) return E_INVALIDARG;
  ComPtr<IXMLDOMDocument> document;
  HRESULT hr = LoadDocument(path, &document.p);
  if (hr != S_OK) return hr;
  ComPtr<IXMLDOMNode> root, patchmap, groups;
  root.p = FindChild(document.p, L"mididevice");
  if (!root.p) return kMidiDeviceFileMissingElement;
  patchmap.p = FindChild(root.p, L"patchmap");
  groups.p = FindChild(root.p, L"groups");
  if (!patchmap.p || !groups.p) return kMidiDeviceFileMissingElement;

  // Everything is read into a copy first, so a file that fails changes nothing.
  try {
    MidiPatchDevice read = *device;
    std::wstring text;
    if (TextAttribute(root.p, L"devicename", &text)) read.SetName(text);
    if (TextAttribute(root.p, L"desc", &text)) read.SetDescription(text);
    // The old patches go only if the file holds at least one patch; with an empty patchmap the
    // device keeps those it had. The groups below follow the same rule. A caller that wants
    // nothing left over has to clear the device first, as MIDIDeviceFile_LoadIntoPort does.
    IXMLDOMNode* first = FindChild(patchmap.p, L"patch");
    if (first) {
      first->Release();
      read.DeletePatch(-1);
    }
    hr = ReadPatches(patchmap.p, &read);
    if (hr != S_OK) return hr;
    first = FindChild(groups.p, L"group");
    if (first) {
      first->Release();
      read.DeleteGroup(-1);
    }
    hr = ReadGroups(groups.p, &read);
    if (hr != S_OK) return hr;
    // A patch naming a group the file does not hold has none.
    for (int32_t i = 0; i < read.PatchCount(); ++i) {
      MidiPatch p = *read.Patch(i);
      // Runs after both lists are complete. With 3 groups the valid positions are 0 to 2, so a
      // patch with group 3 loses its group.
      if (p.group >= read.GroupCount()) {
        p.group = kMidiNoGroup;
        read.SetPatch(i, p);
      }
    }
    // Set on the copy, so the device receives its path together with the new content.
    read.SetFilePath(path);
    read.SetModified(false);
    *device = std::move(read);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
