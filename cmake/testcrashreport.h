// The last words of a test program that faults where nothing catches it (a
// worker thread, a window procedure, a static destructor): the running test,
// the thread, the fault and its address as a module and offset, and the
// return addresses of the stack as far as it unwinds. Resolve the offsets
// with the same commit's build: `x86_64-w64-mingw32-addr2line -f -e MODULE
// 0x<image base + offset>` or `nm -C MODULE`.
#pragma once

void TavroTest_InstallCrashReport();
// A test that runs longer than TAVRO_TEST_STALL_SECONDS (600 unless set; 0
// turns the watch off) ends the program with the test's name and the test
// thread's stack, as above.
void TavroTest_InstallStallWatch();
