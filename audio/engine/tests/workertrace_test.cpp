// The stream workers' trace provider: registered with the pool, silent until
// a session enables it at information level, its events at the mix's start,
// updates, repositions and stop; a registration the system refuses changes
// nothing the mixer plays.
#include "audio/engine/graph/workertrace.h"

#include <gtest/gtest.h>
#include <evntprov.h>

#include <cstring>
#include <vector>

#include "audio/engine/enginemixer.h"
#include "audio/engine/graph/streamworkers.h"
#include "audio/engine/tests/fakeaudiostream.h"

namespace {

constexpr uint32_t kWorkerTraceRate = 48000;
// The renders below use the pool's own chunk size, so one Render call of n chunks can be counted
// in trace events.
constexpr int32_t kWorkerTraceChunk = STREAMWORKERS_CHUNK;

// What the fake system saw: the arguments of the registration, kept so that a test can fire the
// enable callback itself, and the opcodes in the order they were written. The answer is what the
// registration returns.
struct Session {
  const GUID* provider = nullptr;
  PENABLECALLBACK callback = nullptr;
  void* context = nullptr;
  ULONG answer = ERROR_SUCCESS;
  std::vector<uint8_t> opcodes;
  bool wellFormed = true;  // every event at level 4 with 8 bytes whose first word is 0
};
// The fake routines reach the current test's session through this pointer, so it must be set
// before they are installed and cleared only after they are removed.
Session* g_session = nullptr;

ULONG SessionRegister(const GUID* provider, void* callback, void* context, uint64_t* handle) {
  // The session is filled in even when the answer is a refusal, and it is dereferenced unchecked,
  // so a session must be in place before anything registers.
  g_session->provider = provider;
  g_session->callback = reinterpret_cast<PENABLECALLBACK>(callback);
  g_session->context = context;
  *handle = 0x1234;
  return g_session->answer;
}
void SessionWrite(uint64_t handle, uint8_t level, uint8_t opcode, const void* data, ULONG bytes) {
  // Starting at 1 keeps a payload too short to hold a first word from passing as one whose first
  // word is 0.
  uint32_t first = 1;
  if (bytes >= sizeof first) std::memcpy(&first, data, sizeof first);
  // The flag only ever falls, so one check at the end of a test covers every event written before
  // it. The handle must be the one the registration handed out.
  if (handle != 0x1234 || level != 4 || bytes != 8 || first != 0) g_session->wellFormed = false;
  g_session->opcodes.push_back(opcode);
}

// The test's routines; `enableAtRegistration` is a session already listening.
struct TestRoutines final : IWorkerTraceRoutines {
  explicit TestRoutines(bool enable = false) : enableAtRegistration(enable) {}
  ULONG Register(const GUID* provider, void* callback, void* context, uint64_t* handle) override {
    const ULONG answer = SessionRegister(provider, callback, context, handle);
    // Event tracing may call the enable callback before the registration returns, and this
    // reproduces it: control code 1 (enable) at level 4, with the handle already stored but the
    // answer not yet given.
    if (enableAtRegistration) reinterpret_cast<PENABLECALLBACK>(callback)(provider, 1, 4, 0, 0, nullptr, context);
    return answer;
  }
  void Write(uint64_t handle, uint8_t level, uint8_t opcode, const void* data, ULONG bytes) override {
    SessionWrite(handle, level, opcode, data, bytes);
  }
  bool enableAtRegistration;
};

// Scope guard for the fake system. The Session must be declared before it, so that it outlives the
// routines that write into it.
struct Routines {
  explicit Routines(Session* s) {
    g_session = s;
    WorkerTrace_InstallRoutines(&routines);
  }
  ~Routines() {
    // The routines go first: removing them while the session pointer is still valid leaves no
    // moment when a write could land on a null session.
    WorkerTrace_InstallRoutines(nullptr);
    g_session = nullptr;
  }
  TestRoutines routines;
};

// Renders one fixed plan with the given worker count and returns its samples, so that two plays
// can be compared byte for byte. The mixer is deleted before the reader it was created with is
// purged and destroyed.
std::vector<float> Play(int32_t workers) {
  FakeAudioStream a(4 * kWorkerTraceRate, kWorkerTraceRate, 2);
  DiskReader* reader = nullptr;
  DiskReaderSettings settings;
  EXPECT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_RENDER, &settings, &reader));
  MixPlan plan;
  plan.format = MixPlan_Format(kWorkerTraceRate);
  plan.tracks = {MixPlanTrack_Default()};
  // The event covers frames 100 to 144100, so the later jump to frame 50000 still lands inside it
  // and the compared samples are not just silence.
  plan.tracks[0].events = {MixPlanEvent_Make(&a, 100, 3 * kWorkerTraceRate)};
  // Room for four stereo chunks: three from the first render and one after the jump, which
  // therefore starts 3 * 2 = 6 chunk lengths into the floats.
  std::vector<float> out(2 * 4 * size_t(kWorkerTraceChunk));
  EngineMixer* mixer = nullptr;
  EXPECT_EQ(S_OK, EngineMixer::Create(&plan, reader, workers, &mixer));
  if (mixer) {
    // Three chunks from the start, then a jump and one more.
    EXPECT_EQ(S_OK, mixer->Render(MIXPLAN_MASTER, 0, out.data(), 3 * kWorkerTraceChunk, 2));
    EXPECT_EQ(S_OK, mixer->Render(MIXPLAN_MASTER, 50000, out.data() + 6 * kWorkerTraceChunk, kWorkerTraceChunk, 2));
  }
  delete mixer;
  DiskReader_Purge(reader, nullptr);
  DiskReader_Destroy(&reader);
  return out;
}

// No fake routines are installed here, so the registration goes to the system's own. Its status
// differs between systems and is only recorded; what the test requires is a usable trace object
// whatever the status.
TEST(WorkerTraceTest, TheSystemsProviderRegistersUnderWineAndWritesNothingUnlessASessionListens) {
  ULONG status = ~0u;
  WorkerTrace* trace = WorkerTrace_Register(&status);
  ASSERT_NE(nullptr, trace);
  RecordProperty("EventRegister", std::to_string(status));
  EXPECT_FALSE(WorkerTrace_IsEnabled(trace)) << "no session enabled the provider";
  WorkerTrace_Write(trace, WORKERTRACE_PLAYBACK_START);
  EXPECT_EQ(2u, WorkerTrace_Written(trace));
  WorkerTrace_Unregister(trace);
  // Both calls must accept a null trace, so that callers need no check of their own.
  WorkerTrace_Unregister(nullptr);
  WorkerTrace_Write(nullptr, WORKERTRACE_PLAYBACK_STOP);
}

TEST(WorkerTraceTest, ASessionAtInformationLevelHearsEachEventOfThePlay) {
  for (int32_t workers : {1, 4}) {
    SCOPED_TRACE(testing::Message() << workers << " workers");
    Session session;
    Routines routines(&session);
    StreamWorkerPool* pool = nullptr;
    ASSERT_EQ(S_OK, StreamWorkerPool_Create(workers, &pool));
    // The loop below calls through this pointer, so a missing callback has to end the test here.
    ASSERT_NE(nullptr, session.callback);
    const GUID expected = {0x70a1a1b1, 0x28e0, 0x4cae, {0xb6, 0x59, 0x48, 0xef, 0x64, 0x16, 0x4c, 0x5c}};
    EXPECT_TRUE(IsEqualGUID(expected, *session.provider));
    WorkerTrace* trace = StreamWorkerPool_GetTrace(pool);
    // The level decides: below information nothing is written.
    const struct {
      ULONG on;
      UCHAR level;
      bool enabled;
    } levels[] = {{1, 3, false}, {1, 4, true}, {1, 5, true}, {0, 5, false}, {1, 4, true}};
    // Each row is applied on top of the one before. Level 3 is too low, 4 and 5 are enough, and
    // control code 0 disables even at level 5. The last row enables again for the writes that
    // follow.
    for (const auto& l : levels) {
      session.callback(session.provider, l.on, l.level, 0, 0, nullptr, session.context);
      EXPECT_EQ(l.enabled, WorkerTrace_IsEnabled(trace)) << "enable " << l.on << " level " << int(l.level);
    }
    // Emptied so that the comparison sees just the one write after it.
    session.opcodes.clear();
    WorkerTrace_Write(trace, WORKERTRACE_POSITION_UPDATE);
    EXPECT_EQ(std::vector<uint8_t>{WORKERTRACE_POSITION_UPDATE}, session.opcodes);
    StreamWorkerPool_Destroy(&pool);
    EXPECT_EQ(WORKERTRACE_POOL_DESTROYED, session.opcodes.back());
    EXPECT_TRUE(session.wellFormed);
  }
}

// Enabled at registration (a session already listening), a mixer's play
// writes: created, start, an update per chunk that follows, a reposition's
// begin and end, stop, destroyed.

TEST(WorkerTraceTest, AMixersPlayWritesItsStartUpdatesRepositionAndStopAndARefusedProviderChangesNoSample) {
  // The reference play, made before any fake routines are installed; each later play must match it
  // bit for bit.
  const std::vector<float> plain = Play(4);
  {
    // Set up by hand because the guard's routines do not enable at registration. The creation
    // event is heard only when the provider is already enabled as the pool is made.
    Session session;
    g_session = &session;
    TestRoutines enabledAtRegistration(true);
    WorkerTrace_InstallRoutines(&enabledAtRegistration);
    const std::vector<float> traced = Play(4);
    WorkerTrace_InstallRoutines(nullptr);
    g_session = nullptr;
    // The first chunk gives the start and the next two an update each. The jump's chunk gives the
    // reposition pair and no update, and the last two come from deleting the mixer.
    const std::vector<uint8_t> expected = {WORKERTRACE_POOL_CREATED,    WORKERTRACE_PLAYBACK_START,
                                           WORKERTRACE_POSITION_UPDATE, WORKERTRACE_POSITION_UPDATE,
                                           WORKERTRACE_RESEEK_BEGIN,    WORKERTRACE_RESEEK_END,
                                           WORKERTRACE_PLAYBACK_STOP,   WORKERTRACE_POOL_DESTROYED};
    EXPECT_EQ(expected, session.opcodes);
    EXPECT_TRUE(session.wellFormed);
    EXPECT_EQ(0, std::memcmp(plain.data(), traced.data(), plain.size() * sizeof(float)));
  }
  for (ULONG refusal : {ULONG(ERROR_ACCESS_DENIED), ULONG(ERROR_NOT_SUPPORTED), ULONG(ERROR_OUTOFMEMORY)}) {
    SCOPED_TRACE(testing::Message() << "registration refused with " << refusal);
    Session session;
    session.answer = refusal;
    Routines routines(&session);
    const std::vector<float> refused = Play(4);
    EXPECT_TRUE(session.opcodes.empty()) << "a refused provider writes nothing";
    EXPECT_EQ(0, std::memcmp(plain.data(), refused.data(), plain.size() * sizeof(float)));
  }
}

}  // namespace
