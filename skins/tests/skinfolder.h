// A skin folder of the skin tests: its description written as Skyns.xml and
// loaded by name, with no line in the load's log.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "framework/errorlog.h"
#include "skins/wskynmanager.h"

// Writes the description into the folder (a folder of the manager's skins
// folder) and loads the skin of the folder's name.
inline void SkinTest_LoadDescription(CQzWSkynManager& manager, const std::wstring& folder, const std::string& xml) {
  HANDLE f = CreateFileW((folder + L"\\Skyns.xml").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, f);
  DWORD written = 0;
  WriteFile(f, xml.data(), static_cast<DWORD>(xml.size()), &written, nullptr);
  CloseHandle(f);
  ASSERT_EQ(xml.size(), written);
  CQzErrorLog log;
  ASSERT_EQ(S_OK, log.Init());
  ASSERT_EQ(S_OK, manager.LoadSkin(folder.substr(folder.rfind(L'\\') + 1).c_str(), &log));
  std::string lines;
  for (auto it = log.begin(), end = log.end(); !(it == end); ++it)
    for (const wchar_t* c = static_cast<const wchar_t*>(it->text); *c; ++c) lines.push_back(static_cast<char>(*c));
  ASSERT_TRUE(lines.empty()) << lines;
}
