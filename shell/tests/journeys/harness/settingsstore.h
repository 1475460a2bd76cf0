// The program's settings key as a journey reads and changes it between
// runs of tavro.exe (the stored preferences of the "Application" key).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace journey {

// Stores this version's block number when the key has none, as the program's
// first run would: a preference stored before that run is then loaded, not
// reset to its default. StoreNumber and StoreText do it themselves.
void StoreThisVersionsBlock();
// A stored number of the settings key, or -1 when it is not there.
long StoredNumber(const wchar_t* name);
void StoreNumber(const wchar_t* name, DWORD value);
void DeleteStored(const wchar_t* name);
// A stored time (100-ns units, as the preferences of times are kept).
void StoreTime(const wchar_t* name, int64_t value);
// A stored double (8 bytes, as the preferences of tempos and rates are kept).
void StoreDouble(const wchar_t* name, double value);
void StoreText(const wchar_t* name, const wchar_t* text);
// Bytes stored as they stand (a record an earlier version kept).
void StoreBytes(const wchar_t* name, const void* data, DWORD size);
// Whether the settings key holds a value of that name, of any kind.
bool IsStored(const wchar_t* name);
// A stored text of the settings key, or empty when it is not there.
std::wstring StoredText(const wchar_t* name);

// Every value of the settings key (its subkeys aside), taken when made and
// put back (the key's values become exactly those again) by Restore and when
// it goes, so that the journeys after one that resets or scrambles them meet
// the store they knew.
class StoreSnapshot {
 public:
  StoreSnapshot();
  ~StoreSnapshot() { Restore(); }
  StoreSnapshot(const StoreSnapshot&) = delete;
  StoreSnapshot& operator=(const StoreSnapshot&) = delete;
  void Restore() const;

 private:
  struct Value {
    std::wstring name;
    DWORD type;
    std::vector<BYTE> data;
  };
  std::vector<Value> values_;
};

// A key below the settings key ("External Control", "MIDI\\Outputs\\...";
// the empty name for the settings key itself) with every key and value
// below it, taken when made and put back (the tree becomes exactly that
// again, or goes when there was none) when it goes: for a journey that
// clears or changes a key of its own, or whose runs leave the program's
// lists (the recent folders) and window settings behind.
class KeyTreeSnapshot {
 public:
  explicit KeyTreeSnapshot(const std::wstring& below);
  ~KeyTreeSnapshot();
  KeyTreeSnapshot(const KeyTreeSnapshot&) = delete;
  KeyTreeSnapshot& operator=(const KeyTreeSnapshot&) = delete;
  // Deletes the key with everything below it, for a journey that must meet
  // none of it (the tree comes back when the snapshot goes).
  void Clear() const;

 private:
  struct Value {
    std::wstring key;  // below the snapshot's key ("" for its own values)
    std::wstring name;
    DWORD type;
    std::vector<BYTE> data;
  };
  void Read(const std::wstring& key);
  std::wstring path_;
  bool existed_ = false;
  std::vector<std::wstring> keys_;  // the keys below it, values or not
  std::vector<Value> values_;
};

}  // namespace journey
