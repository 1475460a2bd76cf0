// Program entry: one start-up at a time (the named mutex), start-up, the
// main loop, shutdown.
#include <windows.h>
#include <omp.h>

#include "shell/app/appservices.h"
#include "shell/app/crashreport.h"
#include "shell/app/startuptrace.h"
#include "shell/frame/mainloop.h"
#include "shell/startup/programservices.h"
#include "shell/app/programstate.h"
#include "shell/startup/startup.h"

namespace {

// Returned before the program services are installed, so this exit has none to uninstall.
constexpr int kExitMutexFailed = 2;

void EnableLowFragmentationHeap() {
  using SetInformation = BOOL(WINAPI*)(HANDLE, HEAP_INFORMATION_CLASS, PVOID, SIZE_T);
  // Looked up at run time: where kernel32 lacks the function, the heap stays as it is and start-up
  // goes on.
  auto set = reinterpret_cast<SetInformation>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "HeapSetInformation")));
  if (!set) return;
  ULONG lowFragmentation = 2;
  set(GetProcessHeap(), HeapCompatibilityInformation, &lowFragmentation, sizeof(lowFragmentation));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  StartupTrace_Begin();
  EnableLowFragmentationHeap();
  omp_set_dynamic(1);
  HANDLE mutex = CreateMutexW(nullptr, FALSE, kStartupMutexName);
  if (!mutex) return kExitMutexFailed;
  // The wait also ends when an instance dies holding the mutex: ownership passes to this one,
  // which starts as usual.
  WaitForSingleObject(mutex, INFINITE);

  StartupTrace_Mark(L"start-up lock");
  ProgramServices_Install();
  StartupTrace_Mark(L"program services");
  HWND frame = App_InitInstance(instance);
  // Instances run side by side once initialised.
  ReleaseMutex(mutex);
  CloseHandle(mutex);

  SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  App_InstallProcessExceptionFilter();
  // Stands only when no frame came up; otherwise the main loop's result replaces it.
  int exitCode = App_StartupExitCode();
  if (frame) exitCode = App_Run();
  // Runs without a frame too, since a stopped start-up may leave subsystems to take down.
  exitCode = App_ExitInstance(instance, exitCode);
  ProgramServices_Uninstall();
  Crashnote_Shutdown();
  return exitCode;
}
