// An interchange file as python3-olefile and a reader of its stored objects
// written here in Python see it: every mob with its kind, id and name, the
// locators of source mobs, each mob's slots (id, physical number, edit
// rate, name) and every source clip with its place in its slot (position
// and length in the slot's edit units, the picture track inside a nested
// scope), the mob and slot it plays and where in them it starts; the
// dictionary's parameter, data, operation and codec definitions with the weak
// references of the last two (their index streams read too). Nothing of
// the program's own reader is used.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace journey {

struct PeerMob {
  std::string kind;  // "composition", "master", "source", or the class number in hex
  std::string id;    // the mob id in hex
  std::string name;
  std::vector<std::string> locators;
};

struct PeerSlot {
  std::string mob;
  uint32_t id = 0, physical = 0;
  int32_t rateNum = 0, rateDen = 1;
  std::string name;
};

struct PeerClip {
  std::string mob;
  uint32_t slot = 0;
  int track = 0;  // 1-based inside a nested scope, 0 elsewhere
  int64_t position = 0, length = 0;
  std::string sourceMob;
  uint32_t sourceSlot = 0;
  int64_t start = 0;
};

// A dictionary's definition and the weak references it holds: its stored
// form (0 when the property is missing), the key property of the
// collection's index and the keys in hex.
struct PeerOperationDef {
  std::string id;
  uint32_t form = 0, keyPid = 0;
  std::vector<std::string> parameters;  // ParametersDefined
};

struct PeerCodecDef {
  std::string id;
  uint32_t descriptorForm = 0;  // FileDescriptorClass
  std::string descriptorClass;
  uint32_t dataForm = 0, dataKeyPid = 0;  // DataDefinitions
  std::vector<std::string> dataDefs;
};

struct AafPeerReport {
  DWORD exit = 0xDEAD;
  std::string log;  // what the peer printed
  std::vector<PeerMob> mobs;
  std::vector<PeerSlot> slots;
  std::vector<PeerClip> clips;
  std::vector<std::string> parameterDefs, dataDefs;  // the dictionary's, by id
  std::vector<PeerOperationDef> operationDefs;
  std::vector<PeerCodecDef> codecDefs;

  const PeerMob* Mob(const std::string& id) const;
  std::vector<const PeerMob*> MobsOf(const std::string& kind) const;
  std::vector<const PeerClip*> ClipsOf(const std::string& mob) const;
  const PeerSlot* Slot(const std::string& mob, uint32_t id) const;
};

// Runs the peer on the file (the host's python3 with its olefile).
AafPeerReport ReadWithAafPeer(const std::wstring& file, const std::wstring& work);

}  // namespace journey
