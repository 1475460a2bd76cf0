// The host property set handed to every OpenFX plug-in in its host
// structure: read-only facts about the host (type, identifier, label,
// supported components, contexts and depths, capability flags and limits,
// version). Every setter, Reset and every pointer or double property is
// refused. Calls on it are never logged.
#pragma once

#include "plumeengine/plumeofxpropertysuite2.h"

class CPlumePlugInManager;

// The host's reverse-domain identifier, OfxPropName of the host set.
inline constexpr char kPlumeHostIdentifier[] = "net.tavro.videohost";

class CPlumePropertySetHost : public CPlumePropertySetBase {
 public:
  explicit CPlumePropertySetHost(CPlumePlugInManager* manager);
  ~CPlumePropertySetHost() override;

  OfxStatus GetString(const char* name, int index, char** value) override;
  OfxStatus GetInt(const char* name, int index, int* value) override;
  OfxStatus GetDimension(const char* name, int* count) override;
  const char* Label() override { return "Host"; }

 private:
  CPlumePlugInManager* manager_;
  char* label_ = nullptr;  // ANSI copy of the manager's host name
};
