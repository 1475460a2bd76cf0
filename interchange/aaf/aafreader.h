// Reads an interchange file into the model: the master mobs into sources
// (media paths from locators, channels counted per file, embedded sound
// extracted beside the log), then the composition mobs that carry a time
// code into compositions with their tracks, clips, transitions and the
// effects the program takes over. What is not taken over goes to the import
// log "<file>.import.log" (the file's folder, else the temporary folder).
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "interchange/aaf/aafmodel.h"
#include "kernel/aafstore/aafstore.h"

namespace AAF {

class Importer {
 public:
  // `tempFolder` is where the log and the extracted files go when the file's own folder is not writable.
  Importer(const wchar_t* path, const wchar_t* tempFolder);
  ~Importer();
  Importer(const Importer&) = delete;
  Importer& operator=(const Importer&) = delete;

  // The file's objects read: S_OK, or the store's failure (CFB_E_CORRUPT for a damaged or foreign file).
  HRESULT OpenFile();
  // Both walks ask `cancelled` (when set) between mobs, returning
  // QZ_E_CANCELLED, and tell `progress` the share done: the master mobs the
  // first half, the compositions the second.
  HRESULT ReadMasterMobs();
  HRESULT ReadCompositions();
  bool (*cancelled)(void* context) = nullptr;
  void (*progress)(void* context, int percent) = nullptr;
  void* jobContext = nullptr;
  int CountTracks() const;
  // Asks for a cancel and tells the progress (the walk's half and its share, 0 to 1 of the mobs).
  bool Step(int half, size_t done, size_t count);

  void Log(const std::wstring& text);
  const std::wstring& LogBase() const { return logBase_; }

  std::vector<std::unique_ptr<Source>> sources;
  std::vector<std::unique_ptr<Composition>> compositions;
  // The first rates the compositions give (0 while none did).
  double frameRate = 0;
  int sampleRate = 0;

 private:
  struct SlotKey {
    MobId mob;
    uint32_t slot;
    bool operator<(const SlotKey& o) const { return mob != o.mob ? mob < o.mob : slot < o.slot; }
  };
  const AafObject* LookupMob(const MobId& id) const;
  bool EmbeddedAudio(const AafObject& master, const MobId& masterId);
  HRESULT MasterToSources(const AafObject& master, const MobId& masterId, std::vector<Source*>* made, int* channels);
  std::wstring FindLocatorBelow(const AafObject* mob, bool picture, int depth) const;
  std::wstring TapeNameBelow(const AafObject* mob, int depth) const;
  std::wstring OperationName(const GUID& id) const;

  // The composition walk's running values; the rates and the channel
  // counter carry over from one composition mob to the next.
  struct Walk {
    Composition* composition = nullptr;
    MobId lastSource{};
    Rational pictureRate{30000, 1001}, soundRate{44100, 1};
    int counter = 0;
  };
  HRESULT ReadComposition(Walk& w, const AafObject& mob);
  HRESULT NestedScope(Walk& w, const AafObject& scope, bool picture);
  HRESULT SequenceTrack(Walk& w, const AafObject& sequence, bool picture, int* counter);
  HRESULT Component(Walk& w, const AafObject& component, Track* track, bool picture, int* channel, TrackItem* clip,
                    int depth);
  HRESULT SourceClip(Walk& w, const AafObject& sourceClip, TrackItem* clip, Track* track, bool picture, int* channel,
                     bool alreadyAdded, int depth);
  HRESULT ClipOperationGroup(Walk& w, const AafObject& group, TrackItem* clip, Track* track, bool picture,
                             int* channel, int depth);
  HRESULT TrackOperationGroup(Walk& w, const AafObject& group, Track* track, bool picture, int* counter, int depth);
  void ClipEffect(Walk& w, const AafObject& group, TrackItem* clip, const Track& track);
  void TrackEffect(Walk& w, const AafObject& group, Track* track);
  bool ReadEffect(const AafObject& group, Effect* effect) const;
  MobId FirstSource(const AafObject& segment, int depth) const;
  bool ResolveToMaster(Walk& w, MobId* id, uint32_t* slot, TrackItem* clip, const Track& track, int depth);
  const AafObject* FindSourceClip(Walk* w, const AafObject* segment, TrackItem* clip, const Track* track, int depth);

  std::wstring path_;
  std::wstring logBase_;
  HANDLE log_ = INVALID_HANDLE_VALUE;
  AafStore store_;
  std::map<MobId, const AafObject*> mobs_;
  std::map<MobId, const AafObject*> essence_;
  std::map<MobId, int> masterChannels_;
  std::map<SlotKey, std::wstring> slotPaths_;
  std::map<std::wstring, Source*> sourcesByPath_;
  int extractCount_ = 0;
  Walk walk_;
  int sourcedClips_ = 0;  // source clips read so far (tells whether an operation group held one)
};

// Whether a slot, segment or component carries a time code.
bool IsTimecodeSegment(const AafObject& segment);

}  // namespace AAF
