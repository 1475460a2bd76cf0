/*
 * Keeps named, typed values as strings in a map and moves them to and from an XML file through the
 * framework's parser. Init must give a path before LoadPrefFile or Flush will work. The getters
 * and setters touch only the map, so a change reaches the file at the next Flush. Both transfers
 * pass through a temporary root node that owns one child node per entry.
 */
#include "shell/prefs/xmlprefsfile.h"

#include <memory>

#include "framework/xml.h"
#include "framework/xmlnodes.h"
#include "kernel/vocabulary/results.h"

namespace {

const wchar_t kRootName[] = L"Prefs";
const wchar_t kPrefName[] = L"Pref";
const wchar_t kTypeInt[] = L"Int32";
const wchar_t kTypeBinary[] = L"Binary";
// Checked on writing and on reading, so what SetPrefBinary accepts stays within the limit
// GetPrefBinaryEx applies: 1,048,576 bytes, or 2,097,152 digits.
constexpr DWORD kMaxBinaryBytes = 1 << 20;

class PrefNode : public CQzXMLNode_String {
 public:
  PrefNode() : CQzXMLNode_String(kPrefName) {}
  HRESULT ExchangeAttributes(ISAXAttributes* attributes, CQzString* attributeText) override {
    HRESULT hr = QzXml_ExchangeStringAttribute(attributes, attributeText, &name, L"Name", CQzString());
    if (SUCCEEDED(hr)) hr = QzXml_ExchangeStringAttribute(attributes, attributeText, &type, L"Type", CQzString());
    return hr;
  }
  CQzString name;
  CQzString type;
};

class RootNode : public CQzXMLNode {
 public:
  RootNode() : CQzXMLNode(kRootName) {}
  int GetChildCount() override { return static_cast<int>(prefs.size()); }
  CQzXMLNode* GetChild(int index) override {
    return index >= 0 && index < static_cast<int>(prefs.size()) ? prefs[index].get() : nullptr;
  }
  CQzXMLNode* CreateChild(CQzXMLParser*, const StrSpan& name, ISAXAttributes*) override {
    if (!name.EqualsNoCase(kPrefName)) return nullptr;
    // The vector holds pointers, so the node whose raw address is returned stays put when a later
    // push_back moves the vector's storage.
    prefs.push_back(std::make_unique<PrefNode>());
    return prefs.back().get();
  }
  HRESULT WriteValue(CQzXMLParser*, IStream*) override { return S_OK; }
  std::vector<std::unique_ptr<PrefNode>> prefs;
};

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

}  // namespace

HRESULT CXMLPrefs::Init(const wchar_t* path) {
  if (!path || !*path) return QZ_E_EMPTYNAME;
  m_path = path;
  m_values.clear();
  return S_OK;
}

HRESULT CXMLPrefs::LoadPrefFile() {
  if (m_path.empty()) return E_UNEXPECTED;
  // Emptied before the file is looked at, so a failed load leaves no values from an earlier one.
  m_values.clear();
  if (GetFileAttributesW(m_path.c_str()) == INVALID_FILE_ATTRIBUTES) return S_OK;
  RootNode root;
  CQzXMLParser parser;
  HRESULT hr = parser.ParseFile(m_path.c_str(), &root, nullptr);
  if (FAILED(hr)) return hr;
  if (!StrSpan(root.Name()).EqualsNoCase(kRootName)) return QZ_E_MALFORMED;
  for (const auto& pref : root.prefs) {
    if (pref->name.IsEmpty()) continue;
    CQzString text = pref->value;
    text.TrimLeft();
    text.TrimRight();
    // The last of several entries with one name wins, and names that differ in case are separate.
    // An unknown type is kept as well: both getters answer QZ_E_NOTFOUND for it, but Flush writes
    // it back.
    m_values[std::wstring(pref->name)] = Value{std::wstring(pref->type), std::wstring(text)};
  }
  return S_OK;
}

HRESULT CXMLPrefs::GetPref(const wchar_t* name, int32_t* value) const {
  if (!name || !value) return E_INVALIDARG;
  const auto found = m_values.find(name);
  if (found == m_values.end() || found->second.type != kTypeInt) return QZ_E_NOTFOUND;
  return QzXml_ReadInt32(StrSpan(found->second.text.c_str()), value);
}

HRESULT CXMLPrefs::GetPrefBinaryEx(const wchar_t* name, void* buffer, DWORD capacity, DWORD* stored) const {
  if (!name || !stored || (!buffer && capacity)) return E_INVALIDARG;
  *stored = 0;
  const auto found = m_values.find(name);
  if (found == m_values.end() || found->second.type != kTypeBinary) return QZ_E_NOTFOUND;
  const std::wstring& text = found->second.text;
  if (text.size() % 2 != 0 || text.size() / 2 > kMaxBinaryBytes) return QZ_E_MALFORMED;
  const DWORD size = static_cast<DWORD>(text.size() / 2);
  // Nothing is cut to fit: a value larger than the buffer fails before a byte is copied, and
  // stored stays 0. A null buffer, allowed only with capacity 0, gets past here only for an empty
  // value.
  if (size > capacity) return QZ_E_MALFORMED;
  auto* out = static_cast<uint8_t*>(buffer);
  for (DWORD i = 0; i < size; ++i) {
    const int high = HexDigit(text[2 * i]);
    const int low = HexDigit(text[2 * i + 1]);
    // A bad digit stops the copy with the earlier bytes already in the buffer, while stored is
    // still 0. For a good pair such as 3F the result is 3 * 16 + 15 = 63.
    if (high < 0 || low < 0) return QZ_E_MALFORMED;
    out[i] = static_cast<uint8_t>(high << 4 | low);
  }
  *stored = size;
  return S_OK;
}

HRESULT CXMLPrefs::SetPref(const wchar_t* name, int32_t value) {
  if (!name || !*name) return E_INVALIDARG;
  m_values[name] = Value{kTypeInt, std::wstring(QzXml_Int32Text(value))};
  return S_OK;
}

HRESULT CXMLPrefs::SetPrefBinary(const wchar_t* name, const void* bytes, DWORD size) {
  if (!name || !*name || (!bytes && size) || size > kMaxBinaryBytes) return E_INVALIDARG;
  static const wchar_t kDigits[] = L"0123456789ABCDEF";
  std::wstring text;
  text.reserve(size * 2);
  const auto* in = static_cast<const uint8_t*>(bytes);
  for (DWORD i = 0; i < size; ++i) {
    text.push_back(kDigits[in[i] >> 4]);
    text.push_back(kDigits[in[i] & 0xF]);
  }
  m_values[name] = Value{kTypeBinary, std::move(text)};
  return S_OK;
}

HRESULT CXMLPrefs::Flush() {
  if (m_path.empty()) return E_UNEXPECTED;
  RootNode root;
  // The map is walked in name order, so equal contents are written in the same order however they
  // were set.
  for (const auto& [name, value] : m_values) {
    auto pref = std::make_unique<PrefNode>();
    pref->name = name.c_str();
    pref->type = value.type.c_str();
    pref->value = value.text.c_str();
    root.prefs.push_back(std::move(pref));
  }
  CQzXMLParser parser;
  return parser.WriteXmlFile(&root, m_path.c_str());
}
