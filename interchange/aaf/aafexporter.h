// The writing side of the AAF export: one exporter per export holds the
// settings (rates, flavour, embedding), the export log "<file>.export.log"
// and the objects of the file being made, written through the store's
// writer. Media become tape, file source and master mobs (embedded WAVE or
// AIFC audio as essence data); the timeline becomes one composition mob.
// The file is written to "<file>.exporting~" beside the target and takes
// the target's place only once it is whole: a failed export leaves an
// earlier file as it was and no partial file.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "interchange/aaf/aafmodel.h"
#include "kernel/aafstore/aafstorewriter.h"

namespace AAF {

// The two flavours the Save As dialog offers.
struct Flavour {
  bool legacy;
  int64_t unitDenominator;  // the "1" of a dissolve's level
  const wchar_t* speedName;
  const wchar_t* gainName;
  const wchar_t* panName;
};
extern const Flavour kFlavours[2];  // [0] edit protocol, [1] legacy

// Where the finished file's bytes go; the real file unless a test gives another.
struct IExportOutput {
  // Writes at most `count` bytes; false on failure (*written says how many went).
  virtual bool Write(HANDLE file, const uint8_t* bytes, DWORD count, DWORD* written) = 0;

 protected:
  ~IExportOutput() = default;
};

struct ExportSettings {
  double frameRate = 30000.0 / 1001;
  Rational videoRate{30000, 1001};
  int sampleRate = 44100;
  Rational audioRate{44100, 1};
  bool frameBased = false;   // audio counted in video frames
  bool foldVolume = false;   // track volume folded into the clips' gain
  bool embed = false;
  const Flavour* flavour = &kFlavours[0];
  bool dropFrame = false;
};

// What OpenFile found.
enum class OpenResult { kOpened, kReadOnly };

class Exporter {
 public:
  // Creates the log (an existing one is replaced).
  Exporter(const wchar_t* path, const ExportSettings& settings, IExportOutput* output = nullptr);
  ~Exporter();
  Exporter(const Exporter&) = delete;
  Exporter& operator=(const Exporter&) = delete;

  const ExportSettings& Settings() const { return settings_; }
  const std::wstring& Path() const { return path_; }
  void Log(const std::wstring& text);

  // kReadOnly when an existing target cannot be replaced (read-only or
  // open elsewhere): nothing will be written.
  OpenResult OpenFile();
  HRESULT ExportMedia(Source& source);
  HRESULT WriteCompositionMob(const Composition& composition);
  // Writes the file and puts it in the target's place: S_OK, or
  // QZ_E_WRITEFAILED (the partial file removed, the log says where it
  // stopped), or the failure of making the file.
  HRESULT CloseFile();

  // Edit units of a time (100-ns units): frames (floor with a small
  // tolerance) and samples (rounded).
  int64_t TimeToFrames(int64_t time) const;
  int64_t TimeToSamples(int64_t time) const;

 private:
  struct MasterRecord {
    std::wstring path;
    MobId id;
    bool hasVideo;
  };
  AafNewObject* NewObject(uint8_t classNumber) { return store_.New(classNumber); }
  MobId NewMobId();
  AafNewObject* Component(uint8_t classNumber, bool sound, int64_t length);
  AafNewObject* Filler(bool sound, int64_t length) { return Component(aaf::kFiller, sound, length); }
  AafNewObject* SourceClip(bool sound, int64_t length, const MobId& ref, uint32_t slot, int64_t start);
  AafNewObject* TimelineSlot(const Rational& rate, AafNewObject* segment, uint32_t* counter, const std::wstring& name,
                             uint32_t physical);
  AafNewObject* TimecodeSlot(uint32_t* counter, const Rational& rate, int64_t length, bool drop);
  const MasterRecord* FindMaster(const std::wstring& path) const;
  bool ShouldEmbed(const Source& source) const;

  HRESULT WriteTapeMob(const Source& source, MobId* id);
  HRESULT WriteFileSourceMob(int kind, Source& source, const MobId* tape, int channel);
  HRESULT WriteMasterMob(Source& source);
  AafNewObject* MasterSlot(const Source& source, bool audio, int channel, uint32_t* slotId);
  HRESULT EmbedAudio(Source& source, std::vector<AafNewObject*>* slots);
  AafNewObject* Descriptor(int kind, const Source& source, bool embedded);

  HRESULT WriteVideoTrack(AafNewObject* scope, const Track& track, const Composition& c);
  HRESULT WriteAudioChannelSlot(AafNewObject* mob, const Composition& c, const Track& track, uint32_t* counter,
                                int channel, bool noVideo);
  void AppendItems(std::vector<AafNewObject*>* sequence, const Track& track, bool sound, int channel);
  AafNewObject* ClipSegment(const TrackItem& clip, bool sound, int channel);
  void AppendTransition(std::vector<AafNewObject*>* sequence, const TrackItem& transition, bool sound);
  AafNewObject* OperationGroup(const Effect& effect, bool sound, int64_t length);
  AafNewObject* Parameter(const Param& param);
  void EnsureOperationDef(const Effect& effect, bool sound);
  void EnsureParameterDef(const Param& param);

  std::wstring path_;
  std::wstring partPath_;
  ExportSettings settings_;
  IExportOutput* output_;
  HANDLE log_ = INVALID_HANDLE_VALUE;
  bool open_ = false;
  AafStoreWriter store_;
  std::vector<AafNewObject*> mobs_;
  std::vector<AafNewObject*> essence_;
  std::map<std::wstring, AafNewObject*> definitions_;  // by kind and id
  std::vector<AafNewObject*> operationDefs_, parameterDefs_, codecDefs_;
  std::vector<MasterRecord> masters_;
  uint32_t mobCounter_ = 0;
  GUID session_{};
};

// The log's file: the target's path with ".export.log" after it.
std::wstring ExportLogPath(const wchar_t* path);

}  // namespace AAF
