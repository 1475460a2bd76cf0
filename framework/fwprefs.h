// The framework's own preference set, read from "QZFWPrefs.xml".
#pragma once

#include "framework/preferences.h"

// Value block offsets.
struct QZFWPREFS_LAYOUT {
  enum : uint32_t {
    fNewMenus = 0,
    fShowSplash = 4,
    dwSplashDelay = 8,
    fPassOnException = 12,
    fShowCmdErrors = 16,
    fEnableXPThemes = 20,
    flUIBlendLevel = 24,
    flUISaturationLevel = 32,
    fCmdLineShowErrorUI = 40,
    eDrawDibMode = 44,
    szCurrentSkyn = 48,        // 260 characters
    fShowSkynLoadErrors = 568,
    szHelpRedirectionURL = 572,  // 2,084 characters
    blockSize = 4740,
  };
};

class CQzFRMWRKPrefs : public CQzPrefs {
 public:
  static constexpr uint32_t kSetId = 4000;
  static constexpr const wchar_t* kFileName = L"QZFWPrefs.xml";

  // The framework set is only read: saving starts disabled.
  CQzFRMWRKPrefs() { saveEnabled = FALSE; }

  HRESULT Init() override;
  HRESULT Load() override;
  HRESULT NotifyChanged(const void* newValues, const void* oldValues) override;
  // Reads the file again (rows it does not hold take their defaults) and,
  // when any value changed, notifies the change; S_FALSE when nothing changed.
  HRESULT Reload();

  int32_t GetInt(uint32_t offset) const;
  double GetDouble(uint32_t offset) const;
  const wchar_t* GetText(uint32_t offset) const { return reinterpret_cast<const wchar_t*>(m_block + offset); }

 private:
  void ApplyDrawMode() const;
};

extern const wchar_t kQzDefaultHelpRedirectionURL[];
