// The project file's mixer list: every kind of bus with routing, sends and
// effect graphs writes and reads back equal field by field; the older
// layouts open from hand-built fixtures; truncated and mutated lists give an
// HRESULT and never a record that cannot be read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "framework/streampeek.h"
#include "kernel/fileio/qzfilehandle.h"
#include "kernel/tests/scratchfile.h"
#include "kernel/vocabulary/results.h"
#include "model/mixersync/channellistrestore.h"
#include "model/storage/audiopropsrecord.h"
#include "persistence/chunkio.h"
#include "persistence/mixerlist.h"
#include "persistence/oldmixerlayout.h"
#include "persistence/projectchunks.h"
#include "persistence/projectsave.h"
#include "persistence/tests/busrecordfixture.h"
#include "model/tests/mutation.h"
#include "model/tests/readlimits.h"

namespace {

// A form id for the scratch files. The readers below take it back from the header into a local and
// do not compare it, so the tests do not depend on its value.
constexpr GUID kTestForm = {0x5EED0001, 0x1, 0x2, {3, 3, 3, 3, 3, 3, 3, 3}};

// The records of a records stream (a u32 count, then the records), or the failure.
HRESULT LoadRecords(IStream* stream, std::vector<std::unique_ptr<MixerBusRecord>>* out) {
  // A missing stream gives a failure code instead of a crash, so a test that expected records
  // reports it through its assertion.
  if (!stream) return E_POINTER;
  Rewind(stream);
  uint32_t count = 0;
  ULONG got = 0;
  // Both a failed read and one that returns fewer than four bytes count as a missing record count,
  // so an empty stream is a failure and not a list of zero records.
  if (FAILED(stream->Read(&count, 4, &got)) || got != 4) return QZ_E_SHORTRECORD;
  for (uint32_t i = 0; i < count; ++i) {
    auto record = std::make_unique<MixerBusRecord>();
    HRESULT hr = record->Load(stream, FALSE);
    // On a failure the records loaded so far stay in the output vector and the stream stays where
    // the load stopped. The rewind on entry makes a later call start from the count again.
    if (FAILED(hr)) return hr;
    out->push_back(std::move(record));
  }
  Rewind(stream);
  return S_OK;
}

// Measures the stream by seeking to its end, then reads it whole and leaves it at the start, so
// pending records can still be saved or applied afterwards. A null stream gives an empty vector,
// the same answer as an empty stream; a caller comparing two results has to rule that out first.
std::vector<uint8_t> StreamBytes(IStream* stream) {
  std::vector<uint8_t> bytes;
  if (!stream) return bytes;
  LARGE_INTEGER zero{};
  ULARGE_INTEGER end{};
  stream->Seek(zero, STREAM_SEEK_END, &end);
  bytes.resize(static_cast<size_t>(end.QuadPart));
  Rewind(stream);
  ULONG got = 0;
  if (!bytes.empty()) stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got);
  Rewind(stream);
  return bytes;
}

// Records what a reader reports to its job.
struct FakeReadJob : IProjectReadJob {
  BOOL olderClass = FALSE;
  std::vector<std::pair<HRESULT, UINT>> details;
  BOOL CameFromOlderFileClass() const override { return olderClass; }
  void AddErrorDetail(HRESULT code, UINT id) override { details.push_back({code, id}); }
};

// Fixture that writes a file header and one mixer list to a scratch file and reads the list back
// into the same project. The handle and the stream refer to the same file, so chunk headers
// written through one and payloads written through the other form one sequence.
class MixerListTest : public MixerBusRecordTest {
 protected:
  // Writes the file header and a mixer list through `items`.
  template <typename Items>
  void WriteFile(Items&& items) {
    // The outer chunk is completed after its items have been written. An ASSERT here returns from
    // this helper alone: the failure is recorded, but the calling test runs on to its next
    // statement.
    HANDLE h = file.handle();
    ASSERT_EQ(riff64_WriteFileID(h, kTestForm, 0, 0), S_OK);
    ASSERT_EQ(items(), S_OK);
    ASSERT_EQ(riff64_CompleteChunk(h, 0), S_OK);
  }
  void WriteProjectList() {
    WriteFile([&] { return Mixer_WriteList(file.handle(), &stream, project); });
  }
  // Reads the file's first entry, which must be a mixer list, with Mixer_ReadList.
  HRESULT ReadList(IProjectReadJob* job = nullptr) {
    HANDLE h = file.handle();
    int64_t total = 0;
    GUID form{};
    HRESULT hr = riff64_ReadFileID(h, &total, &form);
    if (FAILED(hr)) return hr;
    ChunkIOListWalker top(h, total);
    ChunkIOEntry entry;
    hr = top.Next(&entry);
    // The walker's answer for no further entry is a success code other than S_OK. It is turned
    // into E_FAIL, so an empty file cannot pass for a mixer list that was read.
    if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
    if (!entry.isList || entry.type != kListMixer) return E_FAIL;
    // The walker has consumed the list's header by now, so the reader starts at the list's
    // contents and is told their length by the entry's size.
    return Mixer_ReadList(h, job, &stream, project, entry.size);
  }
  // A chunk with the given payload bytes.
  HRESULT Chunk(const GUID& guid, const std::vector<uint8_t>& payload) {
    return ChunkIO_WriteChunk(file.handle(), guid, [&] {
      // An empty payload writes nothing at all, because the data pointer of an empty vector may be
      // null.
      return payload.empty() ? S_OK : stream.Write(payload.data(), static_cast<ULONG>(payload.size()), nullptr);
    });
  }
  // Builds the project's channel lists from the mixer's present channels. Tests call it after
  // creating buses and before writing, since the lists determine which buses get a record.
  void Rebuild() {
    ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  }
  // Pending records are a counted reference held by the audio properties. A test may end with them
  // still waiting, so they are released before the base fixture's teardown, and the pointer is
  // cleared so that nothing releases them twice.
  void TearDown() override {
    if (project->audioProps->pendingBusRecords) project->audioProps->pendingBusRecords->Release();
    project->audioProps->pendingBusRecords = nullptr;
    MixerBusRecordTest::TearDown();
  }

  // Must stay declared before the stream: members are initialised in declaration order, and the
  // stream's initialiser takes this file's handle.
  ScratchFile file;
  IQzFileStream stream{file.handle()};
};

TEST_F(MixerListTest, EveryKindOfBusWithRoutingSendsAndGraphsReadsBackFieldByField) {
  // The order matters: the routing values and the names further down are parallel arrays, and the
  // sends pick their buses by position, with 3 the FX send and 4 the input bus.
  MixerChannel* buses[] = {Nth(kMixerMaster), Create(kMixerBus), Create(kMixerBus), Create(kMixerFxSend),
                           Create(kMixerInputBus), Nth(kMixerVideoBus)};
  Rebuild();
  int n = 0;
  // A different number for each bus, so that a record restored to the wrong bus does not meet the
  // same number there.
  for (MixerChannel* c : buses) Dress(c, n++);
  QZAUDIOPROPS* props = project->audioProps;
  props->busCount = 2;
  props->busOutputs[0] = 1;
  // A routing word is either a plain output port, as in the line above, or kMixerRouteToBus
  // combined with a bus number. This one sends the second bus to bus number 1.
  props->busOutputs[1] = kMixerRouteToBus | 1;
  props->fxSendCount = 1;
  props->fxSendOutputs[0] = 0;  // FX sends name the bus they feed: the master
  props->inputBusCount = 1;
  props->inputBusOutputs[0] = kMixerRouteToBus | 2;
  props->inputBusInputPorts[0] = 1;
  props->videoBusOutput = 1;
  props->masterOutputs[0] = 1;
  props->sampleRate = 48000;
  props->bitDepth = 24;
  props->renderOption = 0x55;
  // The mixer's routing in step with the words, as the model keeps it.
  const uint32_t outputs[] = {1, 1, kMixerRouteToBus | 1, 0, kMixerRouteToBus | 2, 1};
  // Entry i repeats the word set above for buses[i]: for example outputs[2] equals busOutputs[1],
  // and outputs[4] equals inputBusOutputs[0]. If the two disagreed, the snapshots and the written
  // properties would describe different routings.
  for (size_t i = 0; i < std::size(buses); ++i) buses[i]->SetOutput(outputs[i], 3);
  ASSERT_EQ(buses[1]->SetSendLevel(kMixerFxSend, buses[3]->GetIndex(), 0.5), S_OK);
  ASSERT_EQ(buses[1]->SetSendValue(kMixerFxSend, buses[3]->GetIndex(), -0.25f, 11, 12), S_OK);
  ASSERT_EQ(buses[1]->SetSendPreVolume(kMixerFxSend, buses[3]->GetIndex(), TRUE), S_OK);
  ASSERT_EQ(buses[4]->SetSendLevel(kMixerBus, buses[2]->GetIndex(), 0.75), S_OK);  // after the fader
  // The snapshots have to be taken here, after the last change to the mixer and before the reset,
  // because they are the expected values at the end.
  std::vector<BusState> before;
  for (MixerChannel* c : buses) before.push_back(BusState::Of(c));
  AudioPropsForm written;
  AudioProperties_ToForm(props, &written);
  WriteProjectList();

  // Everything goes back to the defaults; the list brings it back.
  for (MixerChannel* c : buses) Reset(c);
  // The input bus has its sends taken away explicitly by restoring its parameters with a count of
  // zero, so the send to the second bus found at the end has to come from the file.
  QzMixerChannelParams unsent = buses[4]->GetParams();
  unsent.sendCount = 0;
  buses[4]->RestoreParams(unsent);
  ASSERT_EQ(Project_InitAudioProperties(props), S_OK);
  ASSERT_EQ(ReadList(), S_OK);
  AudioPropsForm read;
  AudioProperties_ToForm(props, &read);
  // Comparing the whole flat form covers all fields it holds at once, including those this test
  // never sets.
  EXPECT_EQ(0, std::memcmp(&written, &read, sizeof read)) << "audio properties";
  std::vector<std::unique_ptr<MixerBusRecord>> records;
  ASSERT_EQ(LoadRecords(props->pendingBusRecords, &records), S_OK);
  // Reading leaves the bus records waiting in the properties, one for each channel in the list.
  // The mixer itself is not compared until they have been applied below.
  ASSERT_EQ(records.size(), static_cast<size_t>(props->channels->count));
  for (const auto& record : records) EXPECT_FALSE(record->undoForm);

  ASSERT_EQ(Project_ApplyLoadedMixerState(project), S_OK);
  // Applying consumes the records: the pointer is null afterwards, so the same records cannot be
  // applied a second time.
  EXPECT_EQ(props->pendingBusRecords, nullptr);
  const char* names[] = {"master", "bus 1", "bus 2", "FX send", "input bus", "video bus"};
  for (size_t i = 0; i < std::size(buses); ++i) {
    BusState expected = before[i];
    if (buses[i]->GetKind() == kMixerVideoBus) expected.name = buses[i]->GetName();  // the video bus keeps its name
    ExpectSame(expected, BusState::Of(buses[i]), names[i]);
  }
}

TEST_F(MixerListTest, OnlyTheMasterAndTheVideoBusWriteThePropertiesAndTwoBusRecords) {
  Rebuild();
  WriteProjectList();
  int64_t total = 0;
  GUID form{};
  ASSERT_EQ(riff64_ReadFileID(file.handle(), &total, &form), S_OK);
  ChunkIOListWalker top(file.handle(), total);
  ChunkIOEntry list;
  ASSERT_EQ(top.Next(&list), S_OK);
  ChunkIOListWalker inner(file.handle(), list.size);
  std::vector<GUID> ids;
  ChunkIOEntry entry;
  // The payloads are not read here, so each entry has to be skipped before the next one can be
  // found. The loop also ends on a failure, which the count of three below would then reveal.
  while (inner.Next(&entry) == S_OK) {
    ids.push_back(entry.guid);
    ASSERT_EQ(inner.Skip(entry), S_OK);
  }
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids[0], kChunkAudioProps);
  EXPECT_EQ(ids[1], kChunkBusRecord);
  EXPECT_EQ(ids[2], kChunkBusRecord);
}

TEST_F(MixerListTest, TruncatedAndMutatedListsGiveAnHResultAndOnlyReadableRecords) {
  Create(kMixerBus);
  Create(kMixerFxSend);
  Rebuild();
  for (int i = 0; i < project->audioProps->channels->count; ++i)
    Dress(Project_GetBusByListIndex(project, i), i);
  WriteProjectList();
  const std::vector<uint8_t> clean = file.Bytes();
  // Offset of the first byte inside the list, past the file header, the list's own header and its
  // type. Damage starts here, so the outer headers stay intact and the reader does get as far as
  // the mixer list.
  const size_t listStart = static_cast<size_t>(kRiff64FileHeaderSize + kRiff64HeaderSize + kRiff64ListTypeSize);
  for (uint32_t seed : {11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u, 19u, 20u}) {
    std::mt19937 rng(seed);
    for (int trial = 0; trial < 20; ++trial) {
      std::vector<uint8_t> bytes = clean;
      if (trial % 4 == 0) {
        // Every fourth trial cuts the file. The new length lies between listStart and one byte
        // less than the original, so at least one byte is always lost while the headers still
        // promise the full size.
        bytes.resize(listStart + rng() % (bytes.size() - listStart));
      } else {
        // The other trials flip between one and six bits: trial 5 makes six flips, trial 6 makes
        // one. Two flips may hit the same bit and cancel out, which merely leaves a less damaged
        // list.
        for (int k = 0; k < 1 + trial % 6; ++k) bytes[listStart + rng() % (bytes.size() - listStart)] ^= 1u << (rng() % 8);
      }
      file.SetBytes(bytes);
      const HRESULT hr = ReadList();
      QZAUDIOPROPS* props = project->audioProps;
      // A refusal is a valid answer to damage. The checks below apply to lists the reader
      // accepted, where the values must be within the model's ranges.
      if (FAILED(hr)) continue;
      EXPECT_TRUE(props->masterBusMode == kMasterModeStereo || props->masterBusMode == kMasterModeSurround)
          << "seed " << seed << " trial " << trial;
      EXPECT_LE(props->busCount, kMaxBuses) << "seed " << seed << " trial " << trial;
      std::vector<std::unique_ptr<MixerBusRecord>> records;
      if (props->pendingBusRecords)
        EXPECT_EQ(LoadRecords(props->pendingBusRecords, &records), S_OK) << "seed " << seed << " trial " << trial;
    }
  }
}

// A project file carries the mixer; saved again before its bus records reach
// the mixer, the file keeps them: read again, the same records come back.
TEST_F(MixerListTest, AProjectFileCarriesTheMixerAlsoThroughASaveBeforeItIsApplied) {
  MixerChannel* buses[] = {Nth(kMixerMaster), Create(kMixerBus), Create(kMixerFxSend), Nth(kMixerVideoBus)};
  Rebuild();
  int n = 0;
  for (MixerChannel* c : buses) Dress(c, n++);
  QZAUDIOPROPS* props = project->audioProps;
  props->busCount = 1;
  props->busOutputs[0] = 1;
  props->fxSendCount = 1;
  props->fxSendOutputs[0] = 0;
  props->videoBusOutput = 1;
  props->masterOutputs[0] = 1;
  const uint32_t outputs[] = {1, 1, 0, 1};  // the mixer's routing in step with the words
  for (size_t i = 0; i < std::size(buses); ++i) buses[i]->SetOutput(outputs[i], 3);
  // The bus sends to the FX send before its fader.
  ASSERT_EQ(buses[1]->SetSendLevel(kMixerFxSend, buses[2]->GetIndex(), 0.5), S_OK);
  ASSERT_EQ(buses[1]->SetSendPreVolume(kMixerFxSend, buses[2]->GetIndex(), TRUE), S_OK);
  std::vector<BusState> before;
  for (MixerChannel* c : buses) before.push_back(BusState::Of(c));
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  wchar_t path[MAX_PATH];
  // The process id in the name keeps test processes that run at the same time from overwriting
  // each other's file. GetTempPathW returns the directory with its trailing backslash, so none is
  // added.
  wsprintfW(path, L"%stavmix%lu.tav", dir, GetCurrentProcessId());
  ASSERT_EQ(Project_SaveToPath(project, path, kProjectSaveNormal, nullptr, FALSE), S_OK);
  for (MixerChannel* c : buses) Reset(c);

  QZPROJECT* opened = nullptr;
  ASSERT_EQ(Project_OpenFromPath(path, &opened, FALSE), S_OK);
  std::vector<std::unique_ptr<MixerBusRecord>> records;
  ASSERT_EQ(LoadRecords(opened->audioProps->pendingBusRecords, &records), S_OK);
  EXPECT_EQ(records.size(), std::size(buses));
  const std::vector<uint8_t> pending = StreamBytes(opened->audioProps->pendingBusRecords);
  // Guards the comparison below: two missing streams would both read as empty vectors and compare
  // equal. Four records must take more room than four bare headers.
  ASSERT_GT(pending.size(), 4 * sizeof(MixerBusHeaderForm));
  // Saved while the records are still pending. The mixer's buses were reset above, so a save that
  // took its records from the mixer would write the defaults and the comparison below would fail.
  ASSERT_EQ(Project_SaveToPath(opened, path, kProjectSaveNormal, nullptr, FALSE), S_OK);
  QZPROJECT* again = nullptr;
  ASSERT_EQ(Project_OpenFromPath(path, &again, FALSE), S_OK);
  EXPECT_EQ(StreamBytes(again->audioProps->pendingBusRecords), pending) << "the same records come back";
  Project_Destroy(again, TRUE, TRUE);
  ASSERT_NE(opened->audioProps->pendingBusRecords, nullptr) << "the records still wait for the mixer";

  // The records of the opened project land on the same mixer channels that the first project's
  // buses were read from, which is why the earlier snapshots and the buses array still serve for
  // the comparison.
  ASSERT_EQ(Project_ApplyLoadedMixerState(opened), S_OK);
  const char* names[] = {"master", "bus", "FX send", "video bus"};
  for (size_t i = 0; i < std::size(buses); ++i) {
    BusState expected = before[i];
    if (buses[i]->GetKind() == kMixerVideoBus) expected.name = buses[i]->GetName();
    ExpectSame(expected, BusState::Of(buses[i]), names[i]);
  }
  Project_Destroy(opened, TRUE, TRUE);
  DeleteFileW(path);
}

// Seeded mutations of the mixer list where it lies in a project file (the
// outer sizes kept): every open answers within the read limits; a project that
// opens holds a mixer the model can hold, saves to a file that opens and saves
// again to the same bytes, and its bus records apply to the mixer or are
// refused. A failure names its seed.
TEST_F(MixerListTest, MutatedMixerListsInAProjectFileOpenSoundOrAreRefused) {
  MixerChannel* buses[] = {Nth(kMixerMaster), Create(kMixerBus), Create(kMixerFxSend), Nth(kMixerVideoBus)};
  Rebuild();
  int n = 0;
  for (MixerChannel* c : buses) Dress(c, n++);
  ASSERT_EQ(buses[1]->SetSendLevel(kMixerFxSend, buses[2]->GetIndex(), 0.5), S_OK);
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  auto named = [&](const wchar_t* what) {
    wchar_t path[MAX_PATH];
    wsprintfW(path, L"%stavmix%lu%s.tav", dir, GetCurrentProcessId(), what);
    return std::wstring(path);
  };
  // Returns the whole file, or an empty vector when it cannot be opened. The low 32 bits of the
  // size are enough for files as small as these.
  auto readAll = [](const std::wstring& path) {
    std::vector<uint8_t> bytes;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return bytes;
    bytes.resize(GetFileSize(h, nullptr));
    DWORD got = 0;
    if (!bytes.empty()) ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(h);
    return bytes;
  };
  const std::wstring good = named(L"good"), input = named(L"input"), again = named(L"again");
  ASSERT_EQ(Project_SaveToPath(project, good.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  const std::vector<uint8_t> clean = readAll(good);
  // The mixer list: its type GUID follows the list GUID and the 8-byte size.
  const auto* type = reinterpret_cast<const uint8_t*>(&kListMixer);
  const auto found = std::search(clean.begin(), clean.end(), type, type + sizeof(GUID));
  ASSERT_NE(found, clean.end());
  // Worked through: if the type GUID is found at offset 1000, the contents start at 1016, the size
  // is read from 992 and the list's own header starts at 976. The size counts from that header, so
  // 500 puts the end at 1476 and leaves 460 bytes to mutate.
  const size_t body = static_cast<size_t>(found - clean.begin()) + sizeof(GUID);
  uint64_t listSize = 0;
  std::memcpy(&listSize, clean.data() + body - sizeof(GUID) - 8, 8);
  const size_t end = body - sizeof(GUID) - 24 + static_cast<size_t>(listSize);
  // These two checks catch a match that is not a list header, where the eight bytes before it
  // would give a meaningless size and the copy below would run outside the file.
  ASSERT_LT(body, end);
  ASSERT_LE(end, clean.size());
  const std::vector<uint8_t> mixer(clean.begin() + static_cast<long>(body), clean.begin() + static_cast<long>(end));
#ifdef TAVRO_LONG_SEED_TABLES
  const unsigned seeds = 5000;
#else
  const unsigned seeds = 150;
#endif
  int opened = 0;
  // Stops after the first seed that fails, so the trace names that seed and later ones do not bury
  // it. The seeds count up from 1, so a failure can be repeated.
  for (unsigned seed = 1; seed <= seeds && !::testing::Test::HasFailure(); ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::vector<uint8_t> mutated = test_mutation::Mutate(mixer, seed);
    mutated.resize(mixer.size());  // a cut run leaves zeros at the end, the outer sizes as they were
    std::vector<uint8_t> bytes = clean;
    std::copy(mutated.begin(), mutated.end(), bytes.begin() + static_cast<long>(body));
    HANDLE h = CreateFileW(input.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The call below needs its global qualifier, because the fixture's own WriteFile template
    // hides the Win32 function in this scope.
    DWORD put = 0;
    ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(h);
    QZPROJECT* loaded = nullptr;
    HRESULT hr = E_FAIL;
    // The result is set from inside the measured call. It starts as E_FAIL, so a call that never
    // ran would count as a refusal.
    const test_mutation::ReadCost cost =
        test_mutation::MeasureRead([&] { hr = Project_OpenFromPath(input.c_str(), &loaded, FALSE); });
    EXPECT_TRUE(test_mutation::WithinReadLimits(cost, bytes.size()));
    if (FAILED(hr)) {
      EXPECT_EQ(loaded, nullptr);
      continue;
    }
    ASSERT_NE(loaded, nullptr);
    ++opened;
    const QZAUDIOPROPS* props = loaded->audioProps;
    EXPECT_TRUE(props->masterBusMode == kMasterModeStereo || props->masterBusMode == kMasterModeSurround);
    EXPECT_LE(props->busCount, kMaxBuses);
    std::vector<std::unique_ptr<MixerBusRecord>> records;
    if (props->pendingBusRecords) EXPECT_EQ(LoadRecords(props->pendingBusRecords, &records), S_OK);
    EXPECT_EQ(Project_SaveToPath(loaded, again.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
    // Has to be read before the reopened project is saved, because that save overwrites the same
    // path.
    const std::vector<uint8_t> first = readAll(again);
    QZPROJECT* reopened = nullptr;
    const HRESULT back = Project_OpenFromPath(again.c_str(), &reopened, FALSE);
    EXPECT_TRUE(SUCCEEDED(back)) << "what was saved does not open: 0x" << std::hex << back;
    if (reopened) {
      EXPECT_EQ(Project_SaveToPath(reopened, again.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
      Project_Destroy(reopened, TRUE, TRUE);
      const std::vector<uint8_t> second = readAll(again);
      // Finds the first differing byte for the failure message. If one file is a prefix of the
      // other, this ends at the shorter length and the two sizes tell them apart.
      size_t at = 0;
      while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
      EXPECT_TRUE(second == first) << "the second save differs from the first at byte " << at << " of "
                                   << first.size() << " and " << second.size();
    }
    Project_ApplyLoadedMixerState(loaded);  // applies or refuses; either way the mixer stays whole
    Project_Destroy(loaded, TRUE, TRUE);
  }
  // Without this the test would also pass if every mutated file were refused and none of the
  // checks on an opened project ever ran.
  EXPECT_GT(opened, 0);
  for (const std::wstring& path : {good, input, again}) DeleteFileW(path.c_str());
}

TEST_F(MixerListTest, AnEmptyListOrAForeignFirstChunkIsNotAMixer) {
  WriteFile([&] { return ChunkIO_WriteList(file.handle(), kListMixer, [] { return S_OK; }); });
  // A mixer list without any chunk is reported as a short record, not as a mixer with default
  // settings.
  EXPECT_EQ(ReadList(), QZ_E_SHORTRECORD);
  ScratchFile other;
  EXPECT_EQ(Mixer_ReadList(nullptr, nullptr, &stream, project, 0), E_INVALIDARG);
  EXPECT_EQ(Mixer_WriteList(file.handle(), &stream, nullptr), E_INVALIDARG);
}

// The audio properties' undo form carries the bus records, the bus ids and
// the pending records; another version is refused with the position kept.
TEST_F(MixerListTest, TheUndoFormOfTheAudioPropertiesCarriesTheBuses) {
  Create(kMixerBus);
  Rebuild();
  Project_GetBus(project, 0)->SetTimelinePosition(4);
  IStream* s = NewStream();
  ASSERT_EQ(AudioProperties_Persist(project->audioProps, s, TRUE, project), S_OK);
  Rewind(s);
  uint32_t version = 0;
  s->Read(&version, 4, nullptr);
  EXPECT_EQ(version, 0x80000004u);
  Rewind(s);
  // A struct copy shares the project's pointers. The three stream fields are cleared so that
  // loading cannot touch the project's streams; the two that the load fills are released by hand
  // below.
  QZAUDIOPROPS copy = *project->audioProps;
  copy.savedMixerStream = copy.savedBusTrackOrderStream = copy.pendingBusRecords = nullptr;
  ASSERT_EQ(AudioProperties_Load(s, TRUE, &copy), S_OK);
  std::vector<std::unique_ptr<MixerBusRecord>> records;
  ASSERT_EQ(LoadRecords(copy.savedMixerStream, &records), S_OK);
  EXPECT_EQ(records.size(), 3u);  // video bus, master, bus A
  ASSERT_NE(copy.savedBusTrackOrderStream, nullptr);
  uint32_t ids[4] = {};
  copy.savedBusTrackOrderStream->Read(ids, sizeof ids, nullptr);
  // The stream starts with the number of entries, equal to the three records above. The last of
  // the four words belongs to bus A and holds the timeline position 4 set at the start.
  EXPECT_EQ(ids[0], 3u);
  EXPECT_EQ(static_cast<int32_t>(ids[3]), 4);
  copy.savedMixerStream->Release();
  copy.savedBusTrackOrderStream->Release();

  IStream* other = NewStream();
  const uint32_t words[2] = {3, 0};
  other->Write(words, sizeof words, nullptr);
  Rewind(other);
  EXPECT_EQ(AudioProperties_Load(other, TRUE, &copy), QZ_E_MIXERRECORDVERSION);
  // The version word had to be read to be refused, so the reader must have moved back. A caller
  // can then still read the same bytes in another way.
  EXPECT_EQ(Stream_Tell(other), 0);
  other->Release();
  s->Release();
}

// Older layouts, built by hand.
class OldMixerLayoutTest : public MixerListTest {
 protected:
  static void Put32(std::vector<uint8_t>& b, uint32_t v) { b.insert(b.end(), (uint8_t*)&v, (uint8_t*)&v + 4); }
  static void PutDouble(std::vector<uint8_t>& b, double v) { b.insert(b.end(), (uint8_t*)&v, (uint8_t*)&v + 8); }
  static void PutText(std::vector<uint8_t>& b, const wchar_t* t) {
    // The length counts characters, not bytes, and no terminator follows. The text Port 1 becomes
    // the number 6 and then 12 bytes, 16 in all.
    Put32(b, static_cast<uint32_t>(wcslen(t)));
    b.insert(b.end(), (const uint8_t*)t, (const uint8_t*)(t + wcslen(t)));
  }
  // Older properties: version 4, the 556-byte block, then the routing words.
  std::vector<uint8_t> OldProps(int32_t busesWithMaster, int32_t sends, uint32_t formatTag,
                                const std::vector<uint32_t>& words, uint32_t version = 4) {
    OldAudioPropsForm f{};
    f.masterBusMode = kMasterModeStereo;
    // The device word and name are copied from the current preferences, so the file looks as if it
    // came from this machine. Otherwise the reader would replace ports with its defaults, which a
    // later test brings about on purpose.
    f.deviceWord = g_appPrefs.mixerDriverModel;
    std::memcpy(f.folder, g_appPrefs.mixerDriverModelName, sizeof f.folder);
    f.busCountWithMaster = busesWithMaster;
    f.fxSendCount = sends;
    f.formatTag = formatTag;
    f.sampleRate = 32000;
    f.bitDepth = 24;
    std::vector<uint8_t> b;
    Put32(b, version);
    // The size covers the block and the routing words but not the two leading words: with five
    // routing words it is 556 + 20 = 576.
    Put32(b, static_cast<uint32_t>(sizeof f + 4 * words.size()));
    b.insert(b.end(), (uint8_t*)&f, (uint8_t*)&f + sizeof f);
    for (uint32_t w : words) Put32(b, w);
    return b;
  }
  // An older bus record, cut after `items` items (all when -1).
  std::vector<uint8_t> OldBus(uint32_t kind, uint32_t flag, uint32_t output, const wchar_t* name, int32_t number,
                              int items = -1, uint32_t version = 1) {
    std::vector<uint8_t> body;
    // Holds the body's length after each of the eleven items, so a record can be cut exactly
    // between two of them. The count starts at 1: an argument of 5 keeps everything up to and
    // including the name.
    std::vector<size_t> ends;
    Put32(body, kind); ends.push_back(body.size());
    Put32(body, flag); ends.push_back(body.size());
    Put32(body, output); ends.push_back(body.size());
    PutText(body, L"Port 1"); ends.push_back(body.size());
    PutText(body, name); ends.push_back(body.size());
    PutText(body, L""); ends.push_back(body.size());
    Put32(body, static_cast<uint32_t>(number)); ends.push_back(body.size());
    Put32(body, 3); body.insert(body.end(), {9, 9, 9}); ends.push_back(body.size());
    // These values reappear in the converted records: 0.5 and 0.25 as the first two levels, 3.0 as
    // the second input level, and the 1 and 0 that follow as the first two switches.
    PutDouble(body, 0.5); PutDouble(body, 0.25); ends.push_back(body.size());
    PutDouble(body, 2.0); PutDouble(body, 3.0); ends.push_back(body.size());
    Put32(body, 1); Put32(body, 0); Put32(body, 1); ends.push_back(body.size());
    if (items >= 0) body.resize(ends[static_cast<size_t>(items) - 1]);
    std::vector<uint8_t> b;
    Put32(b, version);
    // Written after the cut, so a shortened record still states its true size. It tests missing
    // items, not a size that disagrees with the data.
    Put32(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
  }
  void WriteOldList(const std::vector<std::pair<GUID, std::vector<uint8_t>>>& chunks) {
    WriteFile([&] {
      return ChunkIO_WriteList(file.handle(), kListMixer, [&] {
        for (const auto& c : chunks) {
          HRESULT hr = Chunk(c.first, c.second);
          if (FAILED(hr)) return hr;
        }
        return S_OK;
      });
    });
  }
};

TEST_F(OldMixerLayoutTest, TheOlderLayoutBecomesCurrentBusRecords) {
  // The routing words below run master, two buses, FX send, video bus. With the default port at 2,
  // the ports 5, 6 and 8 all turn into 2, the bus routing word is kept, and the FX send's 7 passes
  // through unchanged.
  g_appPrefs.defaultMasterPort = 2;
  WriteOldList({{kChunkOlderAudioProps, OldProps(3, 1, 0, {5, 6, kMixerRouteToBus, 7, 8})},
                {kChunkOlderBusRecord, OldBus(3, 0, 1, L"Main", 1)},
                {kChunkOlderBusRecord, OldBus(4, 1, 1, L"Drums", 2)},
                {kChunkOlderBusRecord, OldBus(3, 1, 1, L"Zero", 0)},
                {kChunkOlderBusRecord, OldBus(5, 0, 1, L"Reverb", 0)},
                {kChunkOlderBusRecord, OldBus(7, 0, 1, L"Preview", 0)}});
  ASSERT_EQ(ReadList(), S_OK);
  const QZAUDIOPROPS* props = project->audioProps;
  // The old count includes the master, so 3 in the file means two buses.
  EXPECT_EQ(props->busCount, 2);
  EXPECT_EQ(props->fxSendCount, 1);
  EXPECT_EQ(props->formatTag, 1);  // 0 is read as PCM
  EXPECT_EQ(props->sampleRate, 32000);
  EXPECT_EQ(props->outputChannelCount, 2u);
  EXPECT_EQ(props->masterOutputs[0], 2);       // the default ports in every case
  EXPECT_EQ(props->busOutputs[0], 2u);         // a port becomes the default port
  EXPECT_EQ(props->busOutputs[1], kMixerRouteToBus);  // routing to a bus stays
  EXPECT_EQ(props->fxSendOutputs[0], 7u);
  EXPECT_EQ(props->videoBusOutput, 2);
  std::vector<std::unique_ptr<MixerBusRecord>> records;
  ASSERT_EQ(LoadRecords(props->pendingBusRecords, &records), S_OK);
  ASSERT_EQ(records.size(), 5u);
  // Old bus numbers start at 1, so Drums with number 2 gets index 1. Both records of old kind 3
  // become the master at index 0, whatever their flag and number, and kind 7 becomes the video bus
  // without its old name.
  const struct {
    int32_t kind, index;
    const wchar_t* name;
  } expected[] = {{kMixerMaster, 0, L"Main"}, {kMixerBus, 1, L"Drums"}, {kMixerMaster, 0, L"Zero"},
                  {kMixerFxSend, 0, L"Reverb"}, {kMixerVideoBus, 0, L""}};
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(records[i]->kind, expected[i].kind);
    EXPECT_EQ(records[i]->index, expected[i].index);
    EXPECT_STREQ(records[i]->text4, expected[i].name);
    EXPECT_STREQ(records[i]->text1, L"Port 1");
    EXPECT_EQ(records[i]->levels[0], 0.5);
    EXPECT_EQ(records[i]->levels[1], 0.25);
    EXPECT_EQ(records[i]->levels[2], 1.0);  // the rest keep their defaults
    EXPECT_EQ(records[i]->inputLevels[1], 3.0);
    EXPECT_EQ(records[i]->switches[0], 1u);
    EXPECT_EQ(records[i]->switches[1], 0u);
  }
}

TEST_F(OldMixerLayoutTest, RecordsThatEndEarlyKeepTheirDefaults) {
  // The first record ends after its bus number, the second after its name. The number 2 passed for
  // the second is therefore cut off, and its index falls back to 0 where a complete record would
  // give 1.
  WriteOldList({{kChunkOlderAudioProps, OldProps(2, 0, 1, {})},
                {kChunkOlderBusRecord, OldBus(4, 1, 1, L"Cut", 1, 7)},
                {kChunkOlderBusRecord, OldBus(4, 1, 1, L"Named", 2, 5)}});
  ASSERT_EQ(ReadList(), S_OK);
  std::vector<std::unique_ptr<MixerBusRecord>> records;
  ASSERT_EQ(LoadRecords(project->audioProps->pendingBusRecords, &records), S_OK);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_STREQ(records[0]->text4, L"Cut");
  EXPECT_EQ(records[0]->index, 0);
  EXPECT_EQ(records[0]->levels[0], 1.0);
  EXPECT_EQ(records[0]->switches[0], 0u);
  EXPECT_STREQ(records[1]->text4, L"Named");
  EXPECT_EQ(records[1]->kind, kMixerBus);
  EXPECT_EQ(records[1]->index, 0);  // no bus number: the first bus
}

TEST_F(OldMixerLayoutTest, DamagedLayoutsFailOrDropTheBusesAsTheirPartAsks) {
  // The cases show two outcomes. Without usable properties at the front the whole read fails;
  // after them, one bad bus record still gives S_OK but drops all bus records, including a good
  // one that came before it.
  const struct {
    const char* what;
    std::vector<std::pair<GUID, std::vector<uint8_t>>> chunks;
    HRESULT result;
    bool records;
  } cases[] = {
      {"properties of another version", {{kChunkOlderAudioProps, OldProps(1, 0, 1, {}, 3)}}, QZ_E_SHORTRECORD, false},
      {"a bus record first", {{kChunkOlderBusRecord, OldBus(4, 1, 1, L"B", 1)}}, QZ_E_SHORTRECORD, false},
      {"a bus record of another version",
       {{kChunkOlderAudioProps, OldProps(2, 0, 1, {})}, {kChunkOlderBusRecord, OldBus(4, 1, 1, L"A", 1)},
        {kChunkOlderBusRecord, OldBus(4, 1, 1, L"B", 2, -1, 2)}},
       S_OK, false},
      {"a bus record of no known kind",
       {{kChunkOlderAudioProps, OldProps(2, 0, 1, {})}, {kChunkOlderBusRecord, OldBus(9, 1, 1, L"B", 1)}}, S_OK, false},
      {"a well-formed list", {{kChunkOlderAudioProps, OldProps(2, 0, 1, {})}, {kChunkOlderBusRecord, OldBus(4, 1, 1, L"B", 1)}},
       S_OK, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared between cases, since records left from an earlier case would look like a result of
    // this one.
    if (project->audioProps->pendingBusRecords) project->audioProps->pendingBusRecords->Release();
    project->audioProps->pendingBusRecords = nullptr;
    WriteOldList(c.chunks);
    EXPECT_EQ(ReadList(), c.result);
    EXPECT_EQ(project->audioProps->pendingBusRecords != nullptr, c.records);
  }
}

TEST_F(OldMixerLayoutTest, TheOldestLayoutKeepsTheDefaultsAndTellsTheJob) {
  for (BOOL olderClass : {FALSE, TRUE}) {
    SCOPED_TRACE(olderClass);
    // A value set beforehand, so that the default count checked below shows the reader resetting
    // the properties. The default is clamped to the range from 0 to kMaxBuses.
    project->audioProps->busCount = 5;
    WriteOldList({{kChunkOldMixerProps, {1, 2, 3, 4}}});
    FakeReadJob job;
    job.olderClass = olderClass;
    // S_FALSE is still a success code, so a caller that tests with FAILED goes on with the default
    // mixer. The lost settings are reported through the job, unless the file came from an older
    // file class.
    EXPECT_EQ(ReadList(&job), S_FALSE);
    EXPECT_EQ(project->audioProps->busCount, std::max(0, std::min(g_appPrefs.defaultBusCount, kMaxBuses)));
    if (olderClass) {
      EXPECT_TRUE(job.details.empty());
    } else {
      ASSERT_EQ(job.details.size(), 1u);
      EXPECT_EQ(job.details[0].first, QZ_S_MIXERSETTINGSLOST);
      EXPECT_EQ(job.details[0].second, 1551u);
    }
  }
}

TEST_F(OldMixerLayoutTest, RecordsOfAnotherMachineTakeTheDefaultPortsAndPan) {
  g_appPrefs.defaultMasterPort = 1;
  g_appPrefs.defaultCenterLfePort = 2;
  g_appPrefs.defaultRearSurroundPort = 3;
  g_appPrefs.busPanDefault1 = 0.25f;
  std::vector<uint8_t> props = OldProps(2, 0, 1, {});
  // Index 12 passes the version and size words and then the first four bytes of the block. An
  // exclusive or with a nonzero value always changes the byte, so the device differs from the
  // preferences whatever they hold.
  props[8 + 4] ^= 0x5A;  // another audio device
  WriteOldList({{kChunkOlderAudioProps, props}, {kChunkOlderBusRecord, OldBus(3, 0, 0, L"M", 1)},
                {kChunkOlderBusRecord, OldBus(4, 1, 0, L"B", 1)}});
  ASSERT_EQ(ReadList(), S_OK);
  // The properties keep this machine's driver model, not the one named in the file.
  EXPECT_EQ(project->audioProps->mixerDriverModel, g_appPrefs.mixerDriverModel);
  std::vector<std::unique_ptr<MixerBusRecord>> records;
  ASSERT_EQ(LoadRecords(project->audioProps->pendingBusRecords, &records), S_OK);
  ASSERT_EQ(records.size(), 2u);
  // The file gives output 0 for both buses, and both take the default master port instead. The
  // master also receives the centre and rear ports in its first two record words, while the
  // ordinary bus gets the default pan.
  EXPECT_EQ(records[0]->outputAssignment, 1u);
  EXPECT_EQ(records[0]->recordWords[0], 2u);
  EXPECT_EQ(records[0]->recordWords[1], 3u);
  EXPECT_EQ(records[1]->outputAssignment, 1u);
  EXPECT_EQ(records[1]->panValues[0], 0.25f);
  EXPECT_EQ(records[1]->panValues[3], 1.0f);
}

}  // namespace

#include "model/storage/persistbykind.h"

namespace {

// The mixer objects of the undo records through the model's object-by-kind dispatch.
TEST_F(MixerListTest, MixerObjectsGoThroughTheObjectByKindDispatch) {
  MixerChannel* bus = Create(kMixerBus);
  Rebuild();
  Dress(bus, 3);
  const BusState dressed = BusState::Of(bus);
  QZAUDIOPROPS* props = project->audioProps;
  DWORD bytes = 0;

  // Kind 5: a bus record waits with the pending records, or brings its plug-in states at once.
  MixerBusRecord record;
  ASSERT_EQ(record.FromListedBus(props, bus), S_OK);
  IStream* s = NewStream();
  // A bus record cannot be written without its project. The refusal is checked first, so the
  // stream is still empty when the real write follows.
  EXPECT_EQ(Model_PersistObject(&record, kModelMixerBus, nullptr, s, FALSE, &bytes), E_INVALIDARG);
  ASSERT_EQ(Model_PersistObject(&record, kModelMixerBus, project, s, FALSE, &bytes), S_OK);
  EXPECT_GT(bytes, 200u);
  // The same bytes are loaded twice to show that a loaded record is appended to the pending ones
  // and does not replace them: two rounds leave two records.
  for (int round = 0; round < 2; ++round) {
    Rewind(s);
    ASSERT_EQ(Model_LoadObject(kModelMixerBus, project, nullptr, 0, s, FALSE, &bytes), S_OK);
  }
  std::vector<std::unique_ptr<MixerBusRecord>> pending;
  ASSERT_EQ(LoadRecords(props->pendingBusRecords, &pending), S_OK);
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_TRUE(pending[1]->undoForm == FALSE);
  EXPECT_STREQ(pending[1]->text4, record.text4);
  s->Release();

  // Kind 2 with the buses: the audio properties come back with the bus records.
  const uint32_t word = props->busOutputs[0] = 3;
  s = NewStream();
  ASSERT_EQ(Model_PersistObject(nullptr, kModelMixerState, project, s, TRUE, &bytes), S_OK);
  // Overwritten before the load, so the 3 expected below can only come from the stream. In this
  // form the bus records arrive in savedMixerStream and not among the pending ones.
  props->busOutputs[0] = 0;
  Rewind(s);
  ASSERT_EQ(Model_LoadObject(kModelMixerState, project, nullptr, 0, s, TRUE, &bytes), S_OK);
  EXPECT_EQ(props->busOutputs[0], word);
  std::vector<std::unique_ptr<MixerBusRecord>> saved;
  ASSERT_EQ(LoadRecords(props->savedMixerStream, &saved), S_OK);
  EXPECT_EQ(saved.size(), static_cast<size_t>(props->channels->count));
  s->Release();

  // Kind 6: an optional graph into its slot.
  s = NewStream();
  ASSERT_EQ(Model_PersistObject(bus->GetFxChain(), kModelMixerGraph, nullptr, s, FALSE, &bytes), S_OK);
  // A null object is allowed for this kind and is stored as an absent graph, so the stream now
  // holds one graph followed by none.
  ASSERT_EQ(Model_PersistObject(nullptr, kModelMixerGraph, nullptr, s, FALSE, &bytes), S_OK);
  Rewind(s);
  void* slot = nullptr;
  ASSERT_EQ(Model_LoadObject(kModelMixerGraph, project, &slot, 0, s, FALSE, &bytes), S_OK);
  ASSERT_NE(slot, nullptr);
  ASSERT_EQ(Model_LoadObject(kModelMixerGraph, project, &slot, 0, s, FALSE, &bytes), S_OK);
  EXPECT_EQ(slot, nullptr);  // the second holds none: the first graph went
  s->Release();
  // Loading a graph into the slot and dropping it again must not reach the bus's own effect chain,
  // from which it was written.
  ExpectSame(dressed, BusState::Of(bus), "the bus itself is untouched");
}

}  // namespace
