/*
 * Loads the dimmer's COM server, registers it and lists it as a video effect for the life of a
 * JourneyDimmer, and turns the render log into text in which names can be counted. Programs that
 * should see the starting strength have to be started while the object lives, because a process
 * copies its parent's environment when it is created.
 */
#include "shell/tests/journeys/harness/journeydimmer.h"

#include <fstream>
#include <iterator>
#include <string>

#include "kernel/videofx/qzvideofilters.h"
#include "plumeengine/tests/testtransform/testtransform.h"
#include "plumeengine/videopluginlist.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

JourneyDimmer::JourneyDimmer(const int32_t* startingStrength) {
  const std::wstring programFolder = ProgramPath().substr(0, ProgramPath().find_last_of(L'\\') + 1);
  server_ = LoadLibraryW((programFolder + L"..\\plumeengine\\" + kTestTransformDll).c_str());
  if (!server_) return;
  auto registerServer =
      reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(server_, "DllRegisterServer")));
  registered_ = registerServer && registerServer() == S_OK &&
                QzVideoPlugin_RegisterFilter(nullptr, CLSID_TestTransform, kVideoPlugInKindEffect, 0,
                                             kJourneyDimmerName) == S_OK;
  if (startingStrength)
    SetEnvironmentVariableW(kTestTransformStrengthVariable, std::to_wstring(*startingStrength).c_str());
}

JourneyDimmer::~JourneyDimmer() {
  // A null value deletes the variable, so programs started later no longer inherit a strength.
  SetEnvironmentVariableW(kTestTransformStrengthVariable, nullptr);
  QzVideoPlugin_RemoveFilter(nullptr, CLSID_TestTransform);
  if (!server_) return;
  auto unregisterServer =
      reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(server_, "DllUnregisterServer")));
  // The function lies in the server's own module, so it has to run before FreeLibrary.
  if (unregisterServer) unregisterServer();
  FreeLibrary(server_);
}

std::string JourneyDimmerLogText(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string narrow;
  // In UTF-16 a plain ASCII letter is its own byte and a zero, so 41 00 becomes "A"; characters
  // beyond ASCII do not come out readable.
  for (char ch : bytes)
    if (ch) narrow += ch;
  return narrow;
}

size_t JourneyDimmerLogCount(const std::string& text, const std::string& part) {
  size_t count = 0;
  // The search goes on after the whole match, so matches do not overlap: "aa" stands twice in
  // "aaaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

}  // namespace journey
