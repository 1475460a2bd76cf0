/*
 * Keeps one process-wide list of named command templates, stores it as XML and offers it to the
 * command dialog. Load and Store create the list on first need, while the other functions treat a
 * missing list as an empty one. Templates are found by name without regard to letter case, and
 * edits stay in memory until a save writes the whole list. Load and Save take their path from
 * CommandTemplates_FilePath, so an override has to be set before either runs.
 * CommandTemplates_SaveAndFree ends the cycle, after which the list can be built afresh.
 */
#include "render/cmdtemplates/cmdtemplates.h"

#include <shlobj.h>

#include <cwchar>
#include <new>
#include <string>
#include <vector>

#include "framework/application.h"
#include "kernel/base/qzlist.h"
#include "kernel/fileio/qzwholefile.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/results.h"
#include "plumeengine/plumexmldom.h"

namespace {

constexpr wchar_t kFileName[] = L"cmdtemp.xml";
constexpr wchar_t kProductFolder[] = L"Tavro Raz\\10.0";
constexpr wchar_t kDeclaration[] = L"<?xml version=\"1.0\" encoding=\"utf-16\" standalone=\"yes\"?>";
// Written as the first character of the file; in little-endian memory it is the bytes FF FE that
// the load looks for.
constexpr wchar_t kByteOrderMark = 0xFEFF;
constexpr int kIndent = 2;

// Null until something is loaded or stored, which Save takes as nothing to write.
tQZLIST* g_list = nullptr;
std::wstring g_pathOverride;
// The file in the program's own application-data folder, once named.
std::wstring g_programPath;

// Null when the list can't be created, so callers that insert check the result.
tQZLIST* List() {
  if (!g_list) QzList_CreateExZ(&g_list, sizeof(CommandTemplate), 4, 4, 0, nullptr, nullptr, nullptr);
  return g_list;
}

// Checks neither the list nor the index: callers bound the index by the list's count first.
CommandTemplate* At(int index) { return QzList_Item<CommandTemplate>(g_list, index); }

// Index of the first template of that name, or -1, also for a null name or no list. A result of 0
// or more therefore proves that g_list exists.
int Find(const wchar_t* name) {
  if (!g_list || !name) return -1;
  for (int i = 0; i < g_list->count; ++i)
    if (_wcsicmp(At(i)->name, name) == 0) return i;
  return -1;
}

// One line of the file at a depth: the indent, the text, CR LF.
void Line(std::wstring* out, int depth, const std::wstring& text) {
  out->append(static_cast<size_t>(depth * kIndent), L' ');
  *out += text;
  *out += L"\r\n";
}

std::wstring Element(const wchar_t* name, const wchar_t* text) {
  return std::wstring(L"<") + name + L">" + CommandTemplates_Escape(text) + L"</" + name + L">";
}

// Cuts text that is too long to size - 1 characters and always ends it with a null, so a long
// value from the file can't overrun a template's fixed arrays.
void Copy(wchar_t* destination, int size, const std::wstring& text) { lstrcpynW(destination, text.c_str(), size); }

// The text of the child element of that name (any letter case), or "".
std::wstring ChildText(IXMLDOMNode* node, const wchar_t* name) {
  std::wstring text;
  bool found = false;
  // The callback answers S_OK for every child, so it is the flag that makes the first match win.
  plumexml::EachChild(node, [&](IXMLDOMNode* child, const std::wstring& childName) {
    if (!found && plumexml::Same(childName, name)) {
      plumexml::TextOf(child, &text);
      found = true;  // the first one
    }
    return S_OK;
  });
  return text;
}

bool IsElement(IXMLDOMNode* node) {
  DOMNodeType type = NODE_INVALID;
  return SUCCEEDED(node->get_nodeType(&type)) && type == NODE_ELEMENT;
}

}  // namespace

// Makes text fit for element content, where quotes can stay as they are: "a < b & c" becomes "a
// &lt; b &amp; c". Null gives an empty string.
std::wstring CommandTemplates_Escape(const wchar_t* text) {
  std::wstring out;
  for (const wchar_t* at = text ? text : L""; *at; ++at) {
    switch (*at) {
      case L'&':
        out += L"&amp;";
        // Four steps reach the semicolon and the loop's own step passes it.
        if (wcsncmp(at, L"&amp;", 5) == 0) at += 4;  // already escaped: kept as it reads
        break;
      case L'<': out += L"&lt;"; break;
      case L'>': out += L"&gt;"; break;
      default: out += *at;
    }
  }
  return out;
}

// Null or an empty path removes the override.
void CommandTemplates_SetFilePath(const wchar_t* path) { g_pathOverride = path ? path : L""; }

// Tries the override, then the program's own folder, then the path remembered from that folder,
// and last the user's application-data folder. An empty result means no folder was found; opening
// it fails, so a load then reports a missing file.
std::wstring CommandTemplates_FilePath() {
  if (!g_pathOverride.empty()) return g_pathOverride;
  wchar_t folder[MAX_PATH] = L"";
  if (g_pQzApp && SUCCEEDED(g_pQzApp->GetAppDataFolder(folder, MAX_PATH)) && folder[0]) {
    std::wstring path = folder;
    if (path.back() != L'\\') path += L'\\';
    g_programPath = path + kFileName;
    return g_programPath;
  }
  // The exit's save comes after the program's object is gone: the templates
  // go back to the file they were read from.
  if (!g_programPath.empty()) return g_programPath;
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)) || !folder[0]) return L"";
  std::wstring path = std::wstring(folder) + L"\\" + kProductFolder;
  // Creates missing parent folders too. The result is not needed: the folder may already exist,
  // and if it can't be made, opening the file in it fails.
  SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
  return path + L"\\" + kFileName;
}

// Position of the command among the caption commands, counted from 1: the string at
// kCaptionCommandFirst gives 1, the one two ids later gives 3. 0 means it is not a caption
// command, which Apply uses to enable the parameter box.
int CommandTemplate_GetCaptionKind(const wchar_t* command) {
  if (!command) return 0;
  for (UINT id = kCaptionCommandFirst; id <= kBuiltInCommandLast; ++id)
    if (_wcsicmp(command, QzGetString(nullptr, id)) == 0) return static_cast<int>(id - kCaptionCommandFirst) + 1;
  return 0;
}

int CommandTemplates_Count() { return g_list ? g_list->count : 0; }
// The pointer leads into the list itself, so it must not be used after CommandTemplates_Free.
const CommandTemplate* CommandTemplates_At(int index) {
  return g_list && index >= 0 && index < g_list->count ? At(index) : nullptr;
}

void CommandTemplates_Free() {
  QzList_Destroy(g_list);
  // Without the reset, List() would hand out the destroyed list instead of making a new one.
  g_list = nullptr;
}

HRESULT CommandTemplates_Save() {
  // A list that exists but is empty is still written, as a TEMPLATES element without children, so
  // deleting the last template reaches the file.
  if (!g_list) return S_FALSE;
  std::wstring text(1, kByteOrderMark);
  const auto writeLine = [&](int depth, const std::wstring& content) {
    std::wstring l;
    Line(&l, depth, content);
    text += l;
  };
  writeLine(0, kDeclaration);
  writeLine(0, L"<TEMPLATES>");
  for (int i = 0; i < g_list->count; ++i) {
    const CommandTemplate* t = At(i);
    writeLine(1, L"<TEMPLATE>");
    writeLine(2, Element(L"NAME", t->name));
    writeLine(2, Element(L"TYPE", t->command));
    writeLine(2, Element(L"PARAMETER", t->parameter));
    writeLine(2, Element(L"COMMENT", t->comment));
    writeLine(1, L"</TEMPLATE>");
  }
  writeLine(0, L"</TEMPLATES>");
  // The list takes the file's place only once written whole: a failed write
  // leaves the templates that were stored.
  const HRESULT hr = QzFile_WriteWhole(CommandTemplates_FilePath().c_str(), text.data(), text.size() * sizeof(wchar_t));
  return FAILED(hr) ? QZ_E_SAVEFAILED : S_OK;
}

// Reads the file whole, turns it into UTF-16 text, parses it and appends a template for each
// element under TEMPLATES. Entries already in the list stay, and names are not compared with them.
HRESULT CommandTemplates_Load() {
  HANDLE file = CreateFileW(CommandTemplates_FilePath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return QZ_E_FILEMISSING;
  LARGE_INTEGER size{};
  // The limit is 64 MiB (67108864 bytes), which also keeps the size within the DWORD and int casts
  // below.
  if (!GetFileSizeEx(file, &size) || size.QuadPart > (64 << 20)) {
    CloseHandle(file);
    return QZ_E_SHORTRECORD;
  }
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(size.QuadPart));
  } catch (const std::bad_alloc&) {
    CloseHandle(file);
    return E_OUTOFMEMORY;
  }
  DWORD read = 0;
  // An empty file skips the read; its count of 0 matches the size, so it goes on to the parser as
  // empty text.
  const BOOL ok = bytes.empty() || ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(file);
  if (!ok || read != bytes.size()) return QZ_E_SHORTRECORD;
  // The file is UTF-16 with its byte-order mark; the document reads the text.
  std::wstring text;
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    // The two mark bytes are left out and an odd last byte is dropped: 9 bytes give (9 - 2) / 2 =
    // 3 characters.
    text.assign(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / sizeof(wchar_t));
  } else {
    // Without the mark the bytes are taken as UTF-8: the first call only measures the text, the
    // second fills it.
    const int length = MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(bytes.data()),
                                           static_cast<int>(bytes.size()), nullptr, 0);
    text.assign(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()),
                        text.data(), length);
  }
  // The declaration names UTF-16, which the text no longer is in bytes: the document reads it without.
  if (text.compare(0, 5, L"<?xml") == 0) {
    const size_t end = text.find(L"?>");
    if (end != std::wstring::npos) text.erase(0, end + 2);
  }
  IXMLDOMDocument* document = nullptr;
  // COM must already be initialized on the calling thread, or this fails and its error is
  // returned.
  HRESULT hr = CoCreateInstance(plumexml::kClsidDomDocument, nullptr, CLSCTX_INPROC_SERVER, plumexml::kIidDomDocument,
                                reinterpret_cast<void**>(&document));
  if (FAILED(hr)) return hr;
  BSTR source = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  VARIANT_BOOL loaded = VARIANT_FALSE;
  hr = document->loadXML(source, &loaded);
  SysFreeString(source);
  // Malformed XML can come back as S_FALSE, which FAILED lets pass, so the loaded flag is tested
  // as well.
  if (FAILED(hr) || loaded != VARIANT_TRUE) {
    document->Release();
    return QZ_E_MALFORMED;
  }
  IXMLDOMNode* root = nullptr;
  document->QueryInterface(plumexml::kIidDomNode, reinterpret_cast<void**>(&root));
  IXMLDOMNode* templates = nullptr;
  if (root) {
    plumexml::EachChild(root, [&](IXMLDOMNode* child, const std::wstring& name) {
      if (!templates && plumexml::Same(name, L"TEMPLATES")) {
        templates = child;
        // The node is used after the walk has ended, so it needs a reference of its own, released
        // once the templates are read.
        templates->AddRef();
      }
      return S_OK;
    });
    root->Release();
  }
  if (!templates) {
    document->Release();
    return QZ_E_NOTFOUND;
  }
  // Made only after the file has parsed: if there was no list before, a missing or malformed file
  // leaves none, and a later save won't write over that file.
  tQZLIST* list = List();
  hr = list ? S_OK : E_OUTOFMEMORY;
  if (list) {
    plumexml::EachChild(templates, [&](IXMLDOMNode* child, const std::wstring&) {
      // Skips comments and other nodes that are not elements. The element's name is not checked,
      // and a missing field becomes an empty string.
      if (!IsElement(child)) return S_OK;
      CommandTemplate t{};
      Copy(t.name, kTemplateNameChars, ChildText(child, L"NAME"));
      Copy(t.command, kTemplateCommandChars, ChildText(child, L"TYPE"));
      Copy(t.parameter, kTemplateParameterChars, ChildText(child, L"PARAMETER"));
      Copy(t.comment, kTemplateCommentChars, ChildText(child, L"COMMENT"));
      const HRESULT inserted = QzList_InsertList(list, list->count, &t, 1);
      // Carries the error out of the callback, since the walk's own result is not looked at.
      if (FAILED(inserted)) hr = inserted;
      return inserted;
    });
  }
  templates->Release();
  document->Release();
  return hr;
}

void CommandTemplates_SaveAndFree() {
  if (!g_list) return;
  CommandTemplates_Save();
  CommandTemplates_Free();
}

// A known name has its command, parameter and comment overwritten in place, keeping its position
// and the stored spelling of the name; a new name is added at the end.
HRESULT CommandTemplates_Store(const wchar_t* name, const CommandEditRecord* record) {
  if (!name || !record) return E_POINTER;
  tQZLIST* list = List();
  if (!list) return E_OUTOFMEMORY;
  const int found = Find(name);
  CommandTemplate t{};
  CommandTemplate* target = found >= 0 ? At(found) : &t;
  if (found < 0) Copy(t.name, kTemplateNameChars, name);
  Copy(target->command, kTemplateCommandChars, record->command);
  Copy(target->parameter, kTemplateParameterChars, record->parameter);
  Copy(target->comment, kTemplateCommentChars, record->comment);
  return found >= 0 ? S_OK : QzList_InsertList(list, list->count, &t, 1);
}

HRESULT CommandTemplates_Delete(const wchar_t* name) {
  const int found = Find(name);
  if (found < 0) return E_FAIL;
  return QzList_DeleteList(g_list, found, 1, 0);
}

// Looks for the first template whose command, parameter and comment all match the record, ignoring
// case. Without a match, name gets the untitled text and the result is 1, which is S_FALSE and
// passes SUCCEEDED, so callers must compare with S_OK.
HRESULT CommandTemplates_FindForRecord(const CommandEditRecord* record, wchar_t* name, int size) {
  if (!record || !name || size <= 0) return E_POINTER;
  for (int i = 0; g_list && i < g_list->count; ++i) {
    const CommandTemplate* t = At(i);
    if (_wcsicmp(t->command, record->command) == 0 && _wcsicmp(t->parameter, record->parameter) == 0 &&
        _wcsicmp(t->comment, record->comment) == 0) {
      lstrcpynW(name, t->name, size);
      return S_OK;
    }
  }
  lstrcpynW(name, QzGetString(nullptr, kUntitledTemplate), size);
  return 1;
}

HRESULT CommandTemplates_Apply(HWND dialog, const wchar_t* name) {
  const int found = Find(name);
  if (found < 0) return E_FAIL;
  const CommandTemplate* t = At(found);
  SetDlgItemTextW(dialog, IDC_COMMAND_PARAMETER, t->parameter);
  SetDlgItemTextW(dialog, IDC_COMMAND_COMMENT, t->comment);
  SetDlgItemTextW(dialog, IDC_COMMAND_COMMAND, t->command);
  // The parameter box follows the command.
  EnableWindow(GetDlgItem(dialog, IDC_COMMAND_PARAMETER), CommandTemplate_GetCaptionKind(t->command) == 0);
  return S_OK;
}

void CommandTemplates_FillCombo(HWND combo) {
  // Emptied first so that filling again doesn't double the names.
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  for (int i = 0; g_list && i < g_list->count; ++i)
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(At(i)->name));
}
