// Opening a file with the system decoders in a child process before the
// program opens it in its own. Media Foundation under Wine can stall for good
// on a damaged file, and every stalled call holds one of the few threads of
// its shared work queues: after a handful, no file opens in that process any
// more. A stall in the child is cut off by ending the child, so the program's
// own decoders only ever see files that opened in a child.
//
// The child is the checker program (tavro_decodercheck.exe) beside the
// program's executable. It runs on, answering one file after another over a
// named pipe (the decoders start once per child, not once per file); one that
// stalled, crashed or gave no answer in time is ended and the next file gets
// a fresh one. Where there is no checker, the check answers S_FALSE and the
// caller opens in its own process as before.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// The checker program's file name.
constexpr wchar_t kQzDecoderCheckProgram[] = L"tavro_decodercheck.exe";

// S_OK when the file opened in the checker (and gave the first data of each
// of its streams); the checker's failure when it did not; QZ_E_DECODERSTALLED
// when it gave no answer within the guard's time (QzMf_SetCallTimeout);
// QZ_E_DECODERCRASHED when the checker ended on the file; S_FALSE when no
// checker is at hand or it could not be reached. The answer for a file (by
// path, size and time of last change) is kept: a second open of the same file
// asks no child.
HRESULT QzDecoderCheck_Run(const wchar_t* path);

// The check itself, in the child: opens the file with the system decoders and
// reads the start of each stream.
HRESULT QzDecoderCheck_ChildMain(const wchar_t* path);

// The checker program's work: answers the files the program names on the
// pipe `pipeName` until the program closes its end or the decoders stalled.
HRESULT QzDecoderCheck_ServeChild(const wchar_t* pipeName);

// Checker processes started, and files given to a checker, so far in this
// process (for tests).
LONG QzDecoderCheck_ChildCount();
LONG QzDecoderCheck_FilesAsked();
// Forgets the answers kept so far in this process (for tests that ask again);
// the answer file keeps its files.
void QzDecoderCheck_ForgetAnswers();

// The file that keeps, between runs of the program, the files the checker
// passed (by path, size and time of last change, as the answers in the
// process are kept): a file opened again in a later run asks no child. Its
// passes are read now and each new pass is added to it; only passes are kept
// (a file that failed or stalled is asked again in the next run), at most
// kQzDecoderCheckKeptPasses of them, the newest. Null stops keeping them.
// Without one, answers last for the process.
constexpr size_t kQzDecoderCheckKeptPasses = 512;
void QzDecoderCheck_SetAnswerFile(const wchar_t* path);

// The keys of the answer file's bytes: each whole line (UTF-16, ended by a
// line feed) that ends in the pass mark; anything else is passed over.
std::vector<std::wstring> QzDecoderCheck_ReadPassedKeys(const uint8_t* bytes, size_t size);
