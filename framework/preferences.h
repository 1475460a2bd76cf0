// CQzPrefs: a flat block of typed values described by a table of holder
// factories, filled with defaults, overlaid from an XML file and (when saving
// is enabled) written back with only the values that differ from defaults.
#pragma once

#include <windows.h>

#include <cstdint>

#include "framework/valuetypes.h"
#include "framework/xmlnodes.h"
#include "kernel/base/qzlist.h"

struct tQZPREFSDESC {
  uint32_t rowCount;
  uint32_t blockSize;
  uint32_t tableSize;
  uint32_t setId;
  uint32_t secondId;
};

// What the store needs of the application object.
class IQzPrefsHost {
 public:
  virtual HRESULT GetSettingsFolder(wchar_t* folder, int capacity) = 0;  // per-user settings folder
  virtual BOOL IsResetRequested() = 0;  // delete the file instead of reading it
  virtual HWND GetMainWindow() = 0;

 protected:
  ~IQzPrefsHost() = default;
};
// Installs the host (null takes it back).
void QzPrefs_InstallHost(IQzPrefsHost* host);

// The change record sent with the preference-change message.
struct tQZPREFCHANGE {
  const void* newValues;
  const void* oldValues;
  HWND mainWindow;
  class CQzPrefs* set;
};
UINT QzPrefs_ChangeMessage();

// Scratch bytes, capacity in multiples of 4.
template <typename P, typename Q>
class CQzBlobData {
 public:
  ~CQzBlobData() {
    if (m_data) GlobalFree(m_data);
  }
  HRESULT Reserve(int bytes) {
    if (bytes < 0) return E_INVALIDARG;
    if (bytes > m_capacity) {
      const int capacity = (bytes + 3) & ~3;
      auto* grown = static_cast<unsigned char*>(GlobalAlloc(GPTR, capacity));
      if (!grown) return E_OUTOFMEMORY;
      if (m_data) {
        memcpy(grown, m_data, m_length);
        GlobalFree(m_data);
      }
      m_data = grown;
      m_capacity = capacity;
    }
    m_length = bytes;
    return S_OK;
  }
  P Data() const { return m_data; }
  int Length() const { return m_length; }

 private:
  unsigned char* m_data = nullptr;
  int m_length = 0;
  int m_capacity = 0;
};

// The XML form: ROOT > PREFS > PREF name= type= > VERSION, VALUE.
class CQzPrefsXmlBase : public CQzXMLNode {
 public:
  CQzPrefsXmlBase() : CQzXMLNode(L"PREF"), version(0, L"VERSION") {}
  int GetChildCount() override { return 1; }
  CQzXMLNode* GetChild(int index) override { return index == 0 ? &version : nullptr; }
  HRESULT ExchangeAttributes(ISAXAttributes* attributes, CQzString* attributeText) override;
  HRESULT WriteValue(CQzXMLParser*, IStream*) override { return S_OK; }

  CQzString name;
  CQzString type;
  CQzXMLNode_Int version;
};

template <typename ValueNode>
class CQzPrefsXmlTyped : public CQzPrefsXmlBase {
 public:
  explicit CQzPrefsXmlTyped(const wchar_t* typeName) {
    type = typeName;
    value.SetName(L"VALUE");
  }
  int GetChildCount() override { return 2; }
  CQzXMLNode* GetChild(int index) override { return index == 1 ? &value : CQzPrefsXmlBase::GetChild(index); }
  ValueNode value;
};

class CQzPrefsXmlInt : public CQzPrefsXmlTyped<CQzXMLNode_Int> {
 public:
  CQzPrefsXmlInt() : CQzPrefsXmlTyped(L"Int32") {}
};
class CQzPrefsXmlInt64 : public CQzPrefsXmlTyped<CQzXMLNode_Int64> {
 public:
  CQzPrefsXmlInt64() : CQzPrefsXmlTyped(L"Int64") {}
};
class CQzPrefsXmlDouble : public CQzPrefsXmlTyped<CQzXMLNode_Double> {
 public:
  CQzPrefsXmlDouble() : CQzPrefsXmlTyped(L"Double") {}
};
class CQzPrefsXmlString : public CQzPrefsXmlTyped<CQzXMLNode_String> {
 public:
  CQzPrefsXmlString() : CQzPrefsXmlTyped(L"String") {}
};
class CQzPrefsXmlFColor : public CQzPrefsXmlTyped<CQzXMLNode_FColor> {
 public:
  CQzPrefsXmlFColor() : CQzPrefsXmlTyped(L"Color") {}
};
class CQzPrefsXmlBool : public CQzPrefsXmlTyped<CQzXMLNode_Bool> {
 public:
  CQzPrefsXmlBool() : CQzPrefsXmlTyped(L"Bool") {}
};

class CQzPrefsXmlList : public CQzXMLNode {
 public:
  CQzPrefsXmlList() : CQzXMLNode(L"PREFS") {}
  ~CQzPrefsXmlList() override;
  int GetChildCount() override;
  CQzXMLNode* GetChild(int index) override;
  CQzXMLNode* CreateChild(CQzXMLParser* parser, const StrSpan& name, ISAXAttributes* attributes) override;
  HRESULT WriteValue(CQzXMLParser*, IStream*) override { return S_OK; }
  HRESULT Append(CQzPrefsXmlBase* node);  // takes ownership (deletes it on failure)
  CQzPrefsXmlBase* FindByName(const wchar_t* name);

 private:
  tQZLIST* m_nodes = nullptr;
};

class CQzPrefsXmlRoot : public CQzXMLNode {
 public:
  CQzPrefsXmlRoot() : CQzXMLNode(L"ROOT") {}
  int GetChildCount() override { return 1; }
  CQzXMLNode* GetChild(int index) override { return index == 0 ? &prefs : nullptr; }
  HRESULT WriteValue(CQzXMLParser*, IStream*) override { return S_OK; }
  CQzPrefsXmlList prefs;
};

class CQzPrefs {
 public:
  CQzPrefs() = default;
  virtual ~CQzPrefs() = default;
  CQzPrefs(const CQzPrefs&) = delete;
  CQzPrefs& operator=(const CQzPrefs&) = delete;

  virtual HRESULT Init() = 0;
  virtual void Free();
  virtual HRESULT Load() = 0;
  virtual HRESULT Save();
  virtual HRESULT NotifyChanged(const void* newValues, const void* oldValues);

  HRESULT InitSet(const tQZPREFSDESC* desc, BYTE* block, QzTypeCreateFn* table);
  HRESULT FillDefaults(BYTE* block);
  HRESULT LoadFile(const wchar_t* fileName);

  BYTE* Block() const { return m_block; }
  const tQZPREFSDESC& Descriptor() const { return m_desc; }
  const wchar_t* FilePath() const { return m_path; }
  BOOL saveEnabled = TRUE;
  // The result of the last file write of Save (Save itself reports S_OK).
  HRESULT lastWriteResult = S_OK;

 protected:
  BYTE* m_block = nullptr;
  QzTypeCreateFn* m_table = nullptr;
  tQZPREFSDESC m_desc{};
  wchar_t m_path[MAX_PATH] = {};
};
