/*
 * Keeps a preference set as one flat block of bytes whose layout comes from a table of type
 * factories: each row's holder reports a size, and the sum of the sizes before a row is its
 * offset. InitSet must come first, as it takes over the block and table and writes the defaults.
 * LoadFile then overlays values from an XML file and remembers the path, and Save writes the rows
 * that differ from their defaults back to that path. These steps walk the rows in table order, so
 * reordering rows or resizing one moves the values after it.
 */
#include "framework/preferences.h"

#include <cstring>
#include <new>

#include "kernel/base/qzservice.h"

namespace {

// Without an application object there is no settings folder (nothing is read
// or written), no reset and no main window to tell of changes.
class QuietHost final : public IQzPrefsHost {
 public:
  HRESULT GetSettingsFolder(wchar_t*, int) override { return E_NOTIMPL; }
  BOOL IsResetRequested() override { return FALSE; }
  HWND GetMainWindow() override { return nullptr; }
};
QzService<IQzPrefsHost, QuietHost> g_host;
volatile LONG g_changeMessage = 0;

enum class PrefType { Unknown, Int32, Int64, Bool, String, Color, Double };

// Ties a value type's GUID to the name used in the XML type attribute and to the enum that selects
// the node class.
struct TypePair {
  const GUID* id;
  const wchar_t* name;
  PrefType type;
};
const TypePair kTypes[] = {
    {&QZTYPE_INT32, L"Int32", PrefType::Int32},   {&QZTYPE_INT64, L"Int64", PrefType::Int64},
    {&QZTYPE_BOOL, L"Bool", PrefType::Bool},      {&QZTYPE_STRING, L"String", PrefType::String},
    {&QZTYPE_FLOATRGBA, L"Color", PrefType::Color}, {&QZTYPE_DOUBLE, L"Double", PrefType::Double},
};

// Null means the type has no XML form; loading and saving then skip the row but still count its
// bytes.
const TypePair* PairOf(const GUID& id) {
  for (const auto& pair : kTypes) {
    if (IsEqualGUID(*pair.id, id)) return &pair;
  }
  return nullptr;
}

CQzPrefsXmlBase* NewNodeOf(PrefType type) {
  switch (type) {
    case PrefType::Int32: return new (std::nothrow) CQzPrefsXmlInt();
    case PrefType::Int64: return new (std::nothrow) CQzPrefsXmlInt64();
    case PrefType::Bool: return new (std::nothrow) CQzPrefsXmlBool();
    case PrefType::String: return new (std::nothrow) CQzPrefsXmlString();
    case PrefType::Color: return new (std::nothrow) CQzPrefsXmlFColor();
    case PrefType::Double: return new (std::nothrow) CQzPrefsXmlDouble();
    default: return nullptr;
  }
}

// Holder of one row, deleted on scope exit.
struct RowHolder {
  CQzType* holder = nullptr;
  explicit RowHolder(QzTypeCreateFn create) {
    // A null factory and a failed one both leave the holder null, so callers need a single test.
    if (create && FAILED(create(&holder))) holder = nullptr;
  }
  ~RowHolder() { delete holder; }
};

}  // namespace

void QzPrefs_InstallHost(IQzPrefsHost* host) { g_host.Install(host); }

UINT QzPrefs_ChangeMessage() {
  // Zero means not registered yet. Threads that race here do no harm, since registering the same
  // string again yields the same number.
  if (!g_changeMessage) {
    InterlockedExchange(&g_changeMessage,
                        static_cast<LONG>(RegisterWindowMessageW(L"WM_PREFCHANGE_1C6E1E01-7E15-11d6-8183-00B0D0494062")));
  }
  return static_cast<UINT>(g_changeMessage);
}

// XML nodes -------------------------------------------------------------------

HRESULT CQzPrefsXmlBase::ExchangeAttributes(ISAXAttributes* attributes, CQzString* attributeText) {
  HRESULT hr = QzXml_ExchangeStringAttribute(attributes, attributeText, &name, L"name", CQzString());
  if (FAILED(hr)) return hr;
  return QzXml_ExchangeStringAttribute(attributes, attributeText, &type, L"type", CQzString());
}

CQzPrefsXmlList::~CQzPrefsXmlList() {
  if (!m_nodes) return;
  // The list stores bare pointers, so the nodes must be deleted before the list itself goes.
  for (int i = 0; i < m_nodes->count; ++i) delete *QzList_Item<CQzPrefsXmlBase*>(m_nodes, i);
  QzList_Destroy(m_nodes);
}

int CQzPrefsXmlList::GetChildCount() { return QzList_IsListFast(m_nodes) ? m_nodes->count : 0; }

CQzXMLNode* CQzPrefsXmlList::GetChild(int index) {
  if (index < 0 || index >= GetChildCount()) return nullptr;
  return *QzList_Item<CQzPrefsXmlBase*>(m_nodes, index);
}

HRESULT CQzPrefsXmlList::Append(CQzPrefsXmlBase* node) {
  HRESULT hr = m_nodes ? S_OK : QzList_CreateExZ(&m_nodes, sizeof(void*), 10, 10, 0, nullptr, nullptr, nullptr);
  if (SUCCEEDED(hr)) hr = QzList_InsertList(m_nodes, -1, &node, 1);
  if (FAILED(hr)) delete node;
  return hr;
}

// The type attribute is read ahead because it decides which node class to create. The new node
// joins the list before it is returned, so the list owns it whatever happens during the rest of
// the parse.
CQzXMLNode* CQzPrefsXmlList::CreateChild(CQzXMLParser* parser, const StrSpan& element, ISAXAttributes* attributes) {
  if (!element.EqualsNoCase(L"PREF")) return nullptr;
  CQzString type;
  QzXml_ExchangeStringAttribute(attributes, nullptr, &type, L"type", CQzString());
  if (type.GetLength() == 0) {
    if (parser) parser->ReportError(L"Unable to read 'type' attribute");
    return nullptr;
  }
  for (const auto& pair : {kTypes[0], kTypes[1], kTypes[5], kTypes[3], kTypes[4], kTypes[2]}) {
    if (lstrcmpiW(type, pair.name) == 0) {
      CQzPrefsXmlBase* node = NewNodeOf(pair.type);
      if (!node || FAILED(Append(node))) return nullptr;
      return node;
    }
  }
  return nullptr;
}

// Names match without regard to case, and the first of several equal names wins.
CQzPrefsXmlBase* CQzPrefsXmlList::FindByName(const wchar_t* name) {
  const int count = GetChildCount();
  for (int i = 0; i < count; ++i) {
    auto* node = *QzList_Item<CQzPrefsXmlBase*>(m_nodes, i);
    if (node && lstrcmpiW(node->name, name) == 0) return node;
  }
  return nullptr;
}

// The store ---------------------------------------------------------------------

void CQzPrefs::Free() {
  // Both pointers are released with GlobalFree, so they must come from GlobalAlloc. Clearing them
  // makes a second Free harmless and turns a later Save into a no-op.
  if (m_block) GlobalFree(m_block);
  if (m_table) GlobalFree(m_table);
  m_block = nullptr;
  m_table = nullptr;
}

HRESULT CQzPrefs::InitSet(const tQZPREFSDESC* desc, BYTE* block, QzTypeCreateFn* table) {
  if (!desc || !block || !table) return E_INVALIDARG;
  // Ownership passes here: after a null argument the caller still holds both allocations. The
  // descriptor is copied, so it need not outlive the call.
  m_block = block;
  m_table = table;
  QzPrefs_ChangeMessage();
  m_desc = *desc;
  HRESULT hr = FillDefaults(m_block);
  if (FAILED(hr)) Free();
  return hr;
}

HRESULT CQzPrefs::FillDefaults(BYTE* block) {
  uint32_t offset = 0;
  for (uint32_t row = 0; row < m_desc.rowCount; ++row) {
    RowHolder row_holder(m_table[row]);
    if (!row_holder.holder) break;  // later rows would lose their offsets
    int size = 0;
    // Rows are packed without padding: sizes 4, 8 and 520 give offsets 0, 4 and 12. A row that
    // would run past the block ends the walk.
    if (FAILED(row_holder.holder->GetValueSize(&size)) || size < 0 || offset + size > m_desc.blockSize) break;
    if (FAILED(row_holder.holder->GetValue(block + offset, size, nullptr))) std::memset(block + offset, 0, size);
    offset += size;
  }
  return S_OK;
}

HRESULT CQzPrefs::LoadFile(const wchar_t* fileName) {
  wchar_t folder[MAX_PATH] = {};
  // No settings folder is not an error: the defaults simply stand.
  if (FAILED(g_host->GetSettingsFolder(folder, MAX_PATH))) return S_OK;
  CQzString path(folder);
  if (path.GetLength() > 0 && path[path.GetLength() - 1] != L'\\') path += L'\\';
  path += fileName;
  // Stored before the reset and parse steps, so Save has its target even when no file exists yet.
  StrSpan(path).CopyTo(m_path, MAX_PATH);

  if (g_host->IsResetRequested()) {
    DeleteFileW(m_path);
    return S_OK;
  }

  CQzPrefsXmlRoot root;
  CQzXMLParser parser;
  CQzErrorLog log;
  if (FAILED(log.Init())) return S_OK;
  // A file that is absent or fails to parse leaves the block as it was, and the caller still gets
  // S_OK.
  if (FAILED(parser.ParseFile(m_path, &root, &log))) return S_OK;

  uint32_t offset = 0;
  for (uint32_t row = 0; row < m_desc.rowCount; ++row) {
    RowHolder row_holder(m_table[row]);
    if (!row_holder.holder) break;
    int size = 0;
    tQZTYPEINFO info;
    if (FAILED(row_holder.holder->GetValueSize(&size)) || size < 0 || offset + size > m_desc.blockSize) break;
    BYTE* at = m_block + offset;
    // Advanced before any of the skips below, so a row that is passed over does not shift the ones
    // after it.
    offset += size;
    if (FAILED(row_holder.holder->GetInfo(&info))) continue;
    const TypePair* pair = PairOf(info.type);
    CQzPrefsXmlBase* node = root.prefs.FindByName(info.name);
    // A stored value counts only if its version equals the holder's. Raising a holder's version
    // therefore discards old saved values and brings back the default.
    if (!pair || !node || node->version.value != static_cast<int32_t>(row_holder.holder->version)) continue;
    if (lstrcmpiW(node->type, pair->name) != 0) continue;
    switch (pair->type) {
      case PrefType::Int32:
        if (size >= 4) std::memcpy(at, &static_cast<CQzPrefsXmlInt*>(node)->value.value, 4);
        break;
      case PrefType::Bool:
        if (size >= 4) {
          // Any other number is yes, as the writer writes it back.
          const int32_t yes = static_cast<CQzPrefsXmlBool*>(node)->value.value != 0 ? 1 : 0;
          std::memcpy(at, &yes, 4);
        }
        break;
      case PrefType::Int64:
        if (size >= 8) std::memcpy(at, &static_cast<CQzPrefsXmlInt64*>(node)->value.value, 8);
        break;
      case PrefType::Double:
        if (size >= 8) std::memcpy(at, &static_cast<CQzPrefsXmlDouble*>(node)->value.value, 8);
        break;
      case PrefType::String:
        // The capacity is in characters: a 520-byte row holds 260.
        if (size >= 2) StrSpan(static_cast<CQzPrefsXmlString*>(node)->value.value).CopyTo(reinterpret_cast<wchar_t*>(at), size / 2);
        break;
      case PrefType::Color:
        if (size >= 16) {
          const float* c = static_cast<CQzPrefsXmlFColor*>(node)->value.value;
          // The first and third components trade places between file and block: 0.1, 0.2, 0.3, 1
          // in the file becomes 0.3, 0.2, 0.1, 1 in memory. Save makes the same swap, so the two
          // must change together.
          const float swapped[4] = {c[2], c[1], c[0], c[3]};
          std::memcpy(at, swapped, 16);
        }
        break;
      default: break;
    }
  }
  return S_OK;
}

HRESULT CQzPrefs::Save() {
  if (!saveEnabled || !m_block || !m_table) return S_OK;
  CQzPrefsXmlRoot root;
  CQzBlobData<unsigned char*, unsigned char*> defaults;
  uint32_t offset = 0;
  for (uint32_t row = 0; row < m_desc.rowCount; ++row) {
    RowHolder row_holder(m_table[row]);
    if (!row_holder.holder) return S_OK;  // abandon: nothing written or deleted
    CQzType* holder = row_holder.holder;
    int size = 0;
    if (FAILED(holder->GetValueSize(&size)) || size < 0 || offset + size > m_desc.blockSize) return S_OK;
    // The default is built afresh for each row in one reused buffer. A failure abandons the save
    // and leaves the existing file alone.
    if (FAILED(defaults.Reserve(size)) || FAILED(holder->GetValue(defaults.Data(), size, nullptr))) return S_OK;
    const BYTE* at = m_block + offset;
    const BYTE* def = defaults.Data();
    offset += size;
    tQZTYPEINFO info;
    if (FAILED(holder->GetInfo(&info))) continue;
    const TypePair* pair = PairOf(info.type);
    if (!pair) continue;
    bool differs = false;
    switch (pair->type) {
      case PrefType::Int32:
      case PrefType::Bool: differs = size >= 4 && std::memcmp(at, def, 4) != 0; break;
      case PrefType::Int64: differs = size >= 8 && std::memcmp(at, def, 8) != 0; break;
      case PrefType::Double:
        if (size >= 8) {
          double a, b;
          std::memcpy(&a, at, 8);
          std::memcpy(&b, def, 8);
          // Compared by value, not by bytes: -0.0 equals 0.0 and is not written, while a NaN
          // always counts as different.
          differs = !(a == b);
        }
        break;
      case PrefType::Color:
        if (size >= 16) {
          float a[4], b[4];
          std::memcpy(a, at, 16);
          std::memcpy(b, def, 16);
          for (int i = 0; i < 4; ++i) differs = differs || !(a[i] == b[i]);
        }
        break;
      case PrefType::String: {
        // The last slot is kept for the terminator, so 8 bytes give 3 characters to compare. The
        // loop stops at a shared terminator, so stale characters behind it don't count as a
        // change.
        const int chars = size / 2 - 1;
        const auto* a = reinterpret_cast<const wchar_t*>(at);
        const auto* b = reinterpret_cast<const wchar_t*>(def);
        for (int i = 0; i < chars; ++i) {
          if (a[i] != b[i]) {
            differs = true;
            break;
          }
          if (a[i] == 0) break;
        }
        break;
      }
      default: break;
    }
    if (!differs) continue;
    CQzPrefsXmlBase* node = NewNodeOf(pair->type);
    if (!node) return S_OK;
    node->name = info.name;
    node->type = pair->name;
    // Must be the holder's version, or LoadFile would ignore the value next time.
    node->version.value = static_cast<int32_t>(holder->version);
    switch (pair->type) {
      case PrefType::Int32: std::memcpy(&static_cast<CQzPrefsXmlInt*>(node)->value.value, at, 4); break;
      case PrefType::Bool: std::memcpy(&static_cast<CQzPrefsXmlBool*>(node)->value.value, at, 4); break;
      case PrefType::Int64: std::memcpy(&static_cast<CQzPrefsXmlInt64*>(node)->value.value, at, 8); break;
      case PrefType::Double: std::memcpy(&static_cast<CQzPrefsXmlDouble*>(node)->value.value, at, 8); break;
      case PrefType::String: {
        const auto* text = reinterpret_cast<const wchar_t*>(at);
        int n = 0;
        while (n < size / 2 - 1 && text[n]) ++n;
        // The length is bounded by the row, so text that fills it without a terminator is still
        // cut at the last slot.
        static_cast<CQzPrefsXmlString*>(node)->value.value = CQzString(text, n);
        break;
      }
      case PrefType::Color: {
        float c[4];
        std::memcpy(c, at, 16);
        float* out = static_cast<CQzPrefsXmlFColor*>(node)->value.value;
        out[0] = c[2];
        out[1] = c[1];
        out[2] = c[0];
        out[3] = c[3];
        break;
      }
      default: break;
    }
    // Append has already deleted the node on failure, so it must not be touched here.
    if (FAILED(root.prefs.Append(node))) return S_OK;
  }
  if (root.prefs.GetChildCount() > 0) {
    CQzXMLParser writer;
    lastWriteResult = writer.WriteXmlFile(&root, m_path);
  } else {
    // With every value at its default the file has to go; an old one left behind would bring its
    // values back at the next load.
    DeleteFileW(m_path);
    lastWriteResult = S_OK;
  }
  return S_OK;
}

namespace {

struct Broadcast {
  HWND main;
  UINT message;
  WPARAM id;
  LPARAM record;
};

BOOL CALLBACK SendToWindow(HWND window, LPARAM context) {
  auto* b = reinterpret_cast<Broadcast*>(context);
  // Reaches the main window and the top-level windows it directly owns. SendMessageW returns only
  // after the window has handled the message, which lets the record live on the sender's stack.
  if (window == b->main || GetWindow(window, GW_OWNER) == b->main) SendMessageW(window, b->message, b->id, b->record);
  return TRUE;
}

}  // namespace

HRESULT CQzPrefs::NotifyChanged(const void* newValues, const void* oldValues) {
  HWND main = g_host->GetMainWindow();
  // This record is gone once the call returns, so receivers must copy what they need. The set id
  // travels as WPARAM, which tells them which set changed.
  tQZPREFCHANGE change{newValues, oldValues, main, this};
  if (main) {
    Broadcast b{main, QzPrefs_ChangeMessage(), m_desc.setId, reinterpret_cast<LPARAM>(&change)};
    EnumWindows(&SendToWindow, reinterpret_cast<LPARAM>(&b));
  }
  return S_FALSE;
}
