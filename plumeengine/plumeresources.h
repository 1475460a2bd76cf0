// The resource files of an OpenFX plug-in module: XML files beside it (in
// its resource folder) that translate the plug-in's label, grouping and
// description, its parameters' labels, hints and choice options, and its
// message and progress texts. A default file ("Name.xml") is applied first,
// then the user's language file ("Name.<language>.xml"), whose texts win.
// One object per module, read once, applied to each of its descriptors when
// it is described in its context; the message and progress suites look
// texts up by id in it.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

class CPlumePlugIn;
struct IXMLDOMDocument;
struct IXMLDOMNode;

enum PlumeResourceTable : int { kPlumeResourceMessage = 0, kPlumeResourceProgress = 1 };

class PlumeResourceText {
 public:
  PlumeResourceText() = default;
  ~PlumeResourceText() { Unload(); }
  PlumeResourceText(const PlumeResourceText&) = delete;
  PlumeResourceText& operator=(const PlumeResourceText&) = delete;

  // Reads "<folder><module name>.xml" and, with a language, "<folder><module name>.<language>.xml".
  HRESULT Load(const wchar_t* resource_folder, const wchar_t* module_path, const wchar_t* language);
  HRESULT ApplyTo(CPlumePlugIn* plugin);
  // A stored text by id (exact comparison), or null.
  const wchar_t* Find(int table, const char* id) const;
  const wchar_t* Find(int table, const wchar_t* id) const;
  void Unload();
  HRESULT DefaultStatus() const { return default_status_; }
  HRESULT LanguageStatus() const { return language_status_; }

 private:
  HRESULT LoadDocument(const std::wstring& path, IXMLDOMDocument** document, IXMLDOMNode** node);
  HRESULT Walk(IXMLDOMNode* node);
  HRESULT ApplyPlugIn(IXMLDOMNode* plugin);
  HRESULT ApplySet(IXMLDOMNode* set);
  HRESULT ApplyContext(IXMLDOMNode* context);
  HRESULT ApplyParameter(IXMLDOMNode* element);
  void Store(int table, const std::wstring& id, const std::wstring* text);

  IXMLDOMDocument* default_document_ = nullptr;
  IXMLDOMNode* default_node_ = nullptr;
  HRESULT default_status_ = E_FAIL;
  IXMLDOMDocument* language_document_ = nullptr;
  IXMLDOMNode* language_node_ = nullptr;
  HRESULT language_status_ = E_FAIL;
  std::wstring language_;
  CPlumePlugIn* plugin_ = nullptr;
  std::vector<std::pair<std::wstring, std::wstring>> tables_[2];
};
