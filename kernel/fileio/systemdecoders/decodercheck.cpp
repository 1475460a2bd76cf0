#include "kernel/fileio/systemdecoders/decodercheck.h"

#include <atomic>
#include <cstring>
#include <cwchar>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "kernel/base/qzlongwait.h"
#include "kernel/fileio/systemdecoders/decodedstream.h"
#include "kernel/fileio/systemdecoders/mfcommon.h"
#include "kernel/fileio/systemdecoders/mfsourcereader.h"

namespace {

// How long a child may take beyond the guard's time to start and end.
constexpr DWORD kMostStartMs = 5000;
constexpr int64_t kAudioFramesRead = 1024;
constexpr uint32_t kMostPathChars = 32767;

SRWLOCK g_answersLock = SRWLOCK_INIT;
// The decoders' answers, under g_answersLock: the map of them (made on first
// use, kept for the process) and the file where passes are kept between runs.
struct KeptAnswers {
  std::map<std::wstring, HRESULT>* answers;
  std::wstring* file;
};
KeptAnswers g_kept = {nullptr, nullptr};
constexpr wchar_t kPassedMark[] = L"|passed";
constexpr size_t kPassedMarkChars = sizeof(kPassedMark) / sizeof(wchar_t) - 1;
constexpr DWORD kMostAnswerFileBytes = 4u << 20;
std::atomic<LONG> g_children{0};
std::atomic<LONG> g_filesAsked{0};

// The file as it is now: its path (any case), size and time of last change.
bool AnswerKey(const wchar_t* path, std::wstring* key) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return false;
  wchar_t stamp[64];
  _snwprintf(stamp, 64, L"|%lu:%lu|%lu:%lu", data.nFileSizeHigh, data.nFileSizeLow, data.ftLastWriteTime.dwHighDateTime,
             data.ftLastWriteTime.dwLowDateTime);
  try {
    *key = path;
    for (wchar_t& c : *key) c = static_cast<wchar_t>(towlower(c));
    *key += stamp;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool KnownAnswer(const std::wstring& key, HRESULT* answer) {
  AcquireSRWLockShared(&g_answersLock);
  bool known = false;
  if (g_kept.answers) {
    auto it = g_kept.answers->find(key);
    if (it != g_kept.answers->end()) {
      *answer = it->second;
      known = true;
    }
  }
  ReleaseSRWLockShared(&g_answersLock);
  return known;
}

// Writes `text` at the end of the answer file (or in place of it); false when it could not.
bool WriteAnswerFile(const std::wstring& path, const std::wstring& text, bool append) {
  HANDLE file = CreateFileW(path.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  DWORD put = 0;
  const bool written = WriteFile(file, text.data(), bytes, &put, nullptr) && put == bytes;
  CloseHandle(file);
  return written;
}

void KeepAnswer(const std::wstring& key, HRESULT answer) {
  std::wstring file, line;
  AcquireSRWLockExclusive(&g_answersLock);
  try {
    if (!g_kept.answers) g_kept.answers = new std::map<std::wstring, HRESULT>();
    (*g_kept.answers)[key] = answer;
    if (answer == S_OK && g_kept.file) {
      file = *g_kept.file;
      line = key + kPassedMark + L"\n";
    }
  } catch (const std::bad_alloc&) {
    // Not kept: the next open asks a child again.
  }
  ReleaseSRWLockExclusive(&g_answersLock);
  // A pass not written is asked again in the next run.
  if (!file.empty()) WriteAnswerFile(file, line, true);
}

// The answer file's bytes; empty when there is none or it is past any size it would reach.
std::vector<uint8_t> ReadAnswerFile(const wchar_t* path, bool* tooLarge) {
  std::vector<uint8_t> bytes;
  *tooLarge = false;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file, &size)) *tooLarge = size.QuadPart > kMostAnswerFileBytes;
  if (size.QuadPart > 0 && !*tooLarge) {
    try {
      bytes.resize(static_cast<size_t>(size.QuadPart));
      DWORD got = 0;
      if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) got = 0;
      bytes.resize(got);
    } catch (const std::bad_alloc&) {
      bytes.clear();
    }
  }
  CloseHandle(file);
  return bytes;
}

// The checker beside the program's executable; empty when there is none.
std::wstring CheckerPath() {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return L"";
  std::wstring path(self, length);
  path.resize(path.find_last_of(L"\\/") + 1);
  path += kQzDecoderCheckProgram;
  return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES ? L"" : path;
}

// The running checker: a child that answers one file after another over a
// named pipe, so that the decoders start once per child, not once per file.
struct Checker {
  HANDLE process = nullptr;
  HANDLE pipe = INVALID_HANDLE_VALUE;
  HANDLE event = nullptr;  // of the pipe's overlapped calls
};

CRITICAL_SECTION* CheckerLock() {
  static CRITICAL_SECTION lock;
  static INIT_ONCE once = INIT_ONCE_STATIC_INIT;
  InitOnceExecuteOnce(
      &once, [](INIT_ONCE*, void* section, void**) -> BOOL {
        InitializeCriticalSection(static_cast<CRITICAL_SECTION*>(section));
        return TRUE;
      },
      &lock, nullptr);
  return &lock;
}
Checker g_checker;  // under CheckerLock()

void StopChecker(Checker* c) {
  if (c->process) {
    TerminateProcess(c->process, static_cast<UINT>(QZ_E_DECODERSTALLED));
    WaitForSingleObject(c->process, kMostStartMs);
    CloseHandle(c->process);
  }
  if (c->pipe != INVALID_HANDLE_VALUE) CloseHandle(c->pipe);
  if (c->event) CloseHandle(c->event);
  *c = Checker{};
}

// Waits for an overlapped call on the pipe; false when it did not end in time
// (the call is cancelled) or failed.
bool Finish(Checker* c, OVERLAPPED* o, BOOL started, DWORD timeoutMs, DWORD* bytes) {
  if (!started && GetLastError() != ERROR_IO_PENDING) return GetLastError() == ERROR_PIPE_CONNECTED;
  if (WaitForSingleObject(c->event, timeoutMs) != WAIT_OBJECT_0) {
    CancelIo(c->pipe);
    GetOverlappedResult(c->pipe, o, bytes, TRUE);
    return false;
  }
  return GetOverlappedResult(c->pipe, o, bytes, FALSE) != FALSE;
}

// A job that ends its checkers with this process, even one stuck in a decoder.
HANDLE CheckerJob() {
  static HANDLE job = nullptr;
  static INIT_ONCE once = INIT_ONCE_STATIC_INIT;
  InitOnceExecuteOnce(
      &once, [](INIT_ONCE*, void* made, void**) -> BOOL {
        HANDLE j = CreateJobObjectW(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (j && !SetInformationJobObject(j, JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
          CloseHandle(j);
          j = nullptr;
        }
        *static_cast<HANDLE*>(made) = j;
        return TRUE;
      },
      &job, nullptr);
  return job;
}

HRESULT StartChecker(const std::wstring& program, Checker* c) {
  static volatile LONG serial = 0;
  wchar_t name[96];
  _snwprintf(name, 96, L"\\\\.\\pipe\\tavro_decodercheck_%lu_%ld", GetCurrentProcessId(),
             InterlockedIncrement(&serial));
  c->event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  c->pipe = CreateNamedPipeW(name, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                             PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 4096, 4096, 0, nullptr);
  if (!c->event || c->pipe == INVALID_HANDLE_VALUE) {
    const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
    StopChecker(c);
    return hr;
  }
  std::wstring command = L"\"" + program + L"\" " + name;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW | CREATE_SUSPENDED,
                      nullptr, nullptr, &startup, &child)) {
    const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
    StopChecker(c);
    return hr;
  }
  ++g_children;
  // In the job before it runs: it never outlives this process.
  if (HANDLE job = CheckerJob()) AssignProcessToJobObject(job, child.hProcess);
  ResumeThread(child.hThread);
  CloseHandle(child.hThread);
  c->process = child.hProcess;
  OVERLAPPED o{};
  o.hEvent = c->event;
  ResetEvent(c->event);
  DWORD bytes = 0;
  if (!Finish(c, &o, ConnectNamedPipe(c->pipe, &o), kMostStartMs, &bytes)) {
    StopChecker(c);
    return HRESULT_FROM_WIN32(ERROR_PIPE_NOT_CONNECTED);
  }
  return S_OK;
}

bool Transfer(Checker* c, bool write, void* data, DWORD size, DWORD timeoutMs) {
  for (DWORD done = 0; done < size;) {
    OVERLAPPED o{};
    o.hEvent = c->event;
    ResetEvent(c->event);
    DWORD bytes = 0;
    auto* at = static_cast<uint8_t*>(data) + done;
    const BOOL started = write ? WriteFile(c->pipe, at, size - done, nullptr, &o)
                               : ReadFile(c->pipe, at, size - done, nullptr, &o);
    if (!Finish(c, &o, started, timeoutMs, &bytes) || bytes == 0) return false;
    done += bytes;
  }
  return true;
}

// One file through the checker, started when none runs. A checker that gives
// no answer in time is ended (with whatever it holds): the next file gets a new one.
HRESULT AskChecker(const std::wstring& program, const wchar_t* path) {
  const DWORD guard = QzMf_CallTimeout();
  std::vector<uint8_t> request;
  const uint32_t chars = static_cast<uint32_t>(wcslen(path));
  try {
    request.resize(2 * sizeof(uint32_t) + chars * sizeof(wchar_t));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  std::memcpy(request.data(), &guard, sizeof(guard));
  std::memcpy(request.data() + sizeof(guard), &chars, sizeof(chars));
  std::memcpy(request.data() + 2 * sizeof(uint32_t), path, chars * sizeof(wchar_t));
  // Bounded: the checker's start, the request and the answer each have their time.
  const QzLongWaitScope bounded;
  EnterCriticalSection(CheckerLock());
  HRESULT answer = S_OK;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const bool fresh = !g_checker.process;
    if (fresh) {
      answer = StartChecker(program, &g_checker);
      if (FAILED(answer)) break;
    }
    if (!Transfer(&g_checker, true, request.data(), static_cast<DWORD>(request.size()), kMostStartMs)) {
      // A checker that went away since its last answer is replaced once.
      StopChecker(&g_checker);
      answer = HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE);
      if (fresh) break;
      continue;
    }
    // The answer and whether the checker ends after it (its decoders stalled).
    int32_t reply[2] = {};
    if (Transfer(&g_checker, false, reply, sizeof(reply), guard + (guard < kMostStartMs ? guard : kMostStartMs))) {
      answer = static_cast<HRESULT>(reply[0]);
      if (reply[1]) StopChecker(&g_checker);
    } else {
      // No answer: stalled (or ended by the file): it goes, the program's decoders stay whole.
      const bool ended = WaitForSingleObject(g_checker.process, 0) == WAIT_OBJECT_0;
      StopChecker(&g_checker);
      answer = ended ? QZ_E_DECODERCRASHED : QZ_E_DECODERSTALLED;
    }
    break;
  }
  LeaveCriticalSection(CheckerLock());
  return answer;
}

}  // namespace

HRESULT QzDecoderCheck_Run(const wchar_t* path) {
  if (!path || !*path) return E_INVALIDARG;
  const std::wstring checker = CheckerPath();
  if (checker.empty()) return S_FALSE;
  std::wstring key;
  const bool keyed = AnswerKey(path, &key);
  if (!keyed) return HRESULT_FROM_WIN32(GetLastError());
  HRESULT answer = S_OK;
  if (KnownAnswer(key, &answer)) return answer;
  ++g_filesAsked;
  answer = AskChecker(checker, path);
  // A child that could not be started or reached says nothing of the file.
  const bool aboutTheFile = answer == S_OK || answer == QZ_E_DECODERSTALLED || answer == QZ_E_DECODERCRASHED ||
                            HRESULT_FACILITY(answer) != FACILITY_WIN32;
  if (aboutTheFile) KeepAnswer(key, answer);
  return aboutTheFile ? answer : S_FALSE;
}

HRESULT QzDecoderCheck_ChildMain(const wchar_t* path) {
  QzMfSourceReader reader;
  HRESULT hr = reader.Open(path);
  if (FAILED(hr)) return hr;
  // The start of every stream: a stall there would as well stall the program.
  for (int s = 0; s < reader.StreamCount(); ++s) {
    QzDecodedStreamInfo info;
    if (reader.GetStreamInfo(s, &info) != S_OK) continue;
    HRESULT read;
    if (info.type == QZ_STREAMTYPE_VIDEO) {
      std::vector<uint8_t> frame;
      try {
        frame.resize(QzBgraFrameBytes(info.width, info.height));
      } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
      }
      read = reader.ReadVideoFrame(s, 0, frame.data(), frame.size());
    } else {
      std::vector<float> samples;
      try {
        samples.resize(static_cast<size_t>(kAudioFramesRead) * (info.channels > 0 ? info.channels : 1));
      } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
      }
      int64_t got = 0;
      read = reader.ReadAudio(s, 0, QzSampleLayout::Float32, samples.data(), kAudioFramesRead, &got);
    }
    // A stream that does not read is the program's to report; one that stalls is not to be opened.
    if (read == QZ_E_DECODERSTALLED) return read;
  }
  return S_OK;
}

HRESULT QzDecoderCheck_ServeChild(const wchar_t* pipeName) {
  HANDLE pipe = CreateFileW(pipeName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  auto readAll = [pipe](void* data, DWORD size) {
    for (DWORD done = 0; done < size;) {
      DWORD got = 0;
      if (!ReadFile(pipe, static_cast<uint8_t*>(data) + done, size - done, &got, nullptr) || got == 0) return false;
      done += got;
    }
    return true;
  };
  // One file after another, until the program closes its end; after a stall
  // the decoders here may be short of threads: this child then ends.
  for (;;) {
    uint32_t head[2] = {};
    if (!readAll(head, sizeof(head)) || head[1] > kMostPathChars) break;
    std::wstring path(head[1], L'\0');
    if (head[1] && !readAll(path.data(), head[1] * sizeof(wchar_t))) break;
    QzMf_SetCallTimeout(head[0]);
    const LONG stalled = QzMf_AbandonedCallCount();
    int32_t reply[2] = {static_cast<int32_t>(QzDecoderCheck_ChildMain(path.c_str())), 0};
    reply[1] = QzMf_AbandonedCallCount() != stalled;
    DWORD put = 0;
    if (!WriteFile(pipe, reply, sizeof(reply), &put, nullptr) || put != sizeof(reply)) break;
    if (reply[1]) break;
  }
  CloseHandle(pipe);
  return S_OK;
}

LONG QzDecoderCheck_ChildCount() { return g_children.load(); }
LONG QzDecoderCheck_FilesAsked() { return g_filesAsked.load(); }

std::vector<std::wstring> QzDecoderCheck_ReadPassedKeys(const uint8_t* bytes, size_t size) {
  std::vector<std::wstring> keys;
  if (!bytes) return keys;
  const size_t chars = size / sizeof(wchar_t);
  size_t start = 0;
  for (size_t i = 0; i < chars; ++i) {
    wchar_t c;
    std::memcpy(&c, bytes + i * sizeof(wchar_t), sizeof(c));
    if (c != L'\n') continue;
    const size_t length = i - start;
    if (length > kPassedMarkChars) {
      std::wstring line(length, L'\0');
      std::memcpy(line.data(), bytes + start * sizeof(wchar_t), length * sizeof(wchar_t));
      if (line.compare(length - kPassedMarkChars, kPassedMarkChars, kPassedMark) == 0) {
        line.resize(length - kPassedMarkChars);
        if (line.find(L'\0') == std::wstring::npos) keys.push_back(std::move(line));
      }
    }
    start = i + 1;
  }
  return keys;
}

void QzDecoderCheck_SetAnswerFile(const wchar_t* path) {
  std::vector<std::wstring> keys;
  std::wstring* file = nullptr;
  try {
    if (path && *path) {
      bool tooLarge = false;
      const std::vector<uint8_t> bytes = ReadAnswerFile(path, &tooLarge);
      keys = QzDecoderCheck_ReadPassedKeys(bytes.data(), bytes.size());
      const bool over = tooLarge || keys.size() > kQzDecoderCheckKeptPasses;
      if (keys.size() > kQzDecoderCheckKeptPasses) keys.erase(keys.begin(), keys.end() - kQzDecoderCheckKeptPasses);
      file = new std::wstring(path);
      // A file past its bound is written again with the newest passes.
      if (over) {
        std::wstring text;
        for (const std::wstring& key : keys) text += key + kPassedMark + L"\n";
        WriteAnswerFile(*file, text, false);
      }
    }
  } catch (const std::bad_alloc&) {
    keys.clear();
  }
  AcquireSRWLockExclusive(&g_answersLock);
  delete g_kept.file;
  g_kept.file = file;
  try {
    if (!keys.empty() && !g_kept.answers) g_kept.answers = new std::map<std::wstring, HRESULT>();
    for (const std::wstring& key : keys) (*g_kept.answers)[key] = S_OK;
  } catch (const std::bad_alloc&) {
    // Those not taken are asked again.
  }
  ReleaseSRWLockExclusive(&g_answersLock);
}

void QzDecoderCheck_ForgetAnswers() {
  AcquireSRWLockExclusive(&g_answersLock);
  if (g_kept.answers) g_kept.answers->clear();
  ReleaseSRWLockExclusive(&g_answersLock);
}
