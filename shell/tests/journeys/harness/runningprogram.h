// The program as a user starts it: tavro.exe in a process of its own, with a
// notify window of the test's, driven by command lines, by files dragged
// onto it and by keys typed into it, and watched through what it tells the
// notify window, the boxes it shows, the window texts it shows and the files
// it writes. Every wait is bounded and waits for a condition.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace journey {

// The longest any single step may take before the journey fails: a render
// or a start-up of the program on two cores shared with the rest of the
// suite has taken more than 30 s.
constexpr DWORD kStepTimeoutMs = 60000;
// The longest a step of a mouse drag waits for the program to take it in.
constexpr DWORD kInputStepMs = 250;

// One WM_COPYDATA the notify window heard.
struct Notice {
  ULONG_PTR code;
  std::wstring text;
  std::vector<uint8_t> data;  // the bytes of a record notice (the preview's or the frame's picture)
};

// The folder this test program lies in and the program beside it.
std::wstring ProgramPath();
// The path in quotes, as a command line takes it.
std::wstring Quoted(const std::wstring& path);
// The media the fixture step made on the host (TAVRO_JOURNEY_MEDIA), or empty.
std::wstring MediaFolder();
// A fresh folder for one journey's own files (emptied first).
std::wstring WorkFolder(const std::wstring& name);
bool FileExists(const std::wstring& path);
// The files of a drag from the shell, as the shell offers them (CF_HDROP
// only); the caller releases the object.
IDataObject* NewShellFileDrag(const std::vector<std::wstring>& paths);

class RunningProgram {
 public:
  RunningProgram();
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // Starts the program with its notify window and the arguments. False when
  // the process cannot be made.
  bool Start(const std::wstring& arguments);
  // Waits until the notify window heard a status text that begins with the
  // word ("Init Complete", "Idle") after `from` notices; false on time-out or
  // when the program showed a box or ended first (Failure() says which).
  bool WaitForStatus(const wchar_t* word, size_t from = 0);
  // Starts the program and waits until it has told "Init Complete" and then
  // "Idle", as a user sees it ready; false when a step failed (Failure()
  // says which: the start, a time-out, a box, or the program's end).
  bool StartIdle(const std::wstring& arguments);
  // Waits until the notify window heard the code (after `from` notices).
  bool WaitForCode(ULONG_PTR code, size_t from = 0);
  // Pumps until the condition holds; false on time-out or when a box of the
  // program opened (unless boxes are allowed) or the process ended.
  bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs = kStepTimeoutMs);
  // Waits for the process to end and returns its exit code (0xDEAD on time-out:
  // Failure() then names an open box and the dump of the programs' threads).
  DWORD WaitForExit();
  // Closes the frame as the user does (WM_CLOSE) and waits for the end
  // (0xDEAD when it did not come: Failure() then names the dump of the
  // programs' threads, unless a box stays open).
  DWORD Close();

  // A second instance started with the arguments: it hands them to this one
  // and ends; its exit code (0xDEAD when it did not end in time: Failure()
  // then names the dump of the programs' threads, also told on stderr). A box
  // the second instance shows is answered by AnswerBoxes' answer, if any.
  DWORD HandOver(const std::wstring& arguments);
  // The same hand-over, then the wait until this instance has run the line
  // and the jobs it started: the second instance ends as soon as the line is
  // handed over, before a save it asks for is written. False when the hand-over
  // failed or the line did not end in time.
  bool HandOverAndWait(const std::wstring& arguments);
  // The next time the program tells that a command line has ended, this
  // side hands these arguments over (a second instance, waited for here)
  // before it answers: the line comes while the program's word waits.
  void HandOverAtNextLineEnd(const std::wstring& arguments);

  // Drags the files from the shell onto the frame's window at a point of the
  // window (client coordinates of `window`) and drops them there.
  // With `tapKey`, that key is tapped once the window has taken the drag,
  // before the drop.
  HRESULT DropFiles(HWND window, POINT at, const std::vector<std::wstring>& paths, WORD tapKey = 0);
  // The same drag and drop of any data object (a plug-in drag, for one):
  // S_OK dropped, S_FALSE refused by the window (the drag ends, cancelled,
  // when the window has not taken it after `giveUpMs`).
  HRESULT DropData(HWND window, POINT at, IDataObject* data, DWORD giveUpMs = kStepTimeoutMs, WORD tapKey = 0);

  // Typed keys: the frame comes to the front and the keys go through the
  // system's input queue, modifiers first.
  void PressKeys(const std::vector<WORD>& keys);
  // The same keys typed into the window that is in front now (a floating
  // tool window of the program keeps the keyboard).
  void PressKeysHere(const std::vector<WORD>& keys);
  // The keys of a command that runs as a job (Undo, Redo), then the wait
  // until the jobs have all run: keys typed while a modal job runs go to it,
  // not to the window they were meant for.
  bool PressKeysAndWaitForJobs(const std::vector<WORD>& keys);

  // The mouse as the user moves it: presses the left button at a point of the
  // window (client coordinates), moves it in steps to another and lets go.
  // With `letGo` false the button stays down at `to`, until LetGo.
  void Drag(HWND window, POINT from, POINT to, bool letGo = true);
  // The same drag with the right button, let go at `to`.
  void RightDrag(HWND window, POINT from, POINT to);
  void LetGo(HWND window, POINT at);
  void Click(HWND window, POINT at);
  // The mouse moved over a point of a window (client coordinates), no button down.
  void MoveMouse(HWND window, POINT at);
  // Two presses at one place, quickly, as the hand makes a double click.
  void DoubleClick(HWND window, POINT at);
  void RightClick(HWND window, POINT at);
  void MiddleClick(HWND window, POINT at);

  // Asks the frame for the record of what the preview shows
  // (preview/previewwindow/previewpicture.h) and waits for it; empty when
  // none came or the program has no preview picture.
  std::vector<uint8_t> AskPreviewPicture();
  // The frame's answer to the last ask (PreviewPictureAnswer: the record
  // made or the condition it missed); 0 when it did not answer.
  LRESULT PreviewPictureAnswer() const { return previewPictureAnswer_; }
  // What the frame's window shows in a part of its client area, as the
  // program reads it (a small part: one message carries it): 0x00RRGGBB
  // pixels, top row first; empty when the program did not answer.
  std::vector<uint32_t> AskFramePart(const RECT& part);
  // Keeps the program's window thread busy until this side next waits: the
  // frame is asked for a pixel of its picture, whose notice the thread then
  // sends and waits for while this side takes none. Keys typed meanwhile
  // queue up as for a busy program. False when the frame took no ask.
  bool HoldWindowThread();

  // A window of the program's own (not a child) whose title begins with the
  // text, or null.
  HWND FindOwnWindow(const std::wstring& title) const;

  // The message box the program shows, or null.
  HWND OpenBox() const;
  std::wstring BoxText(HWND box) const;
  // Clicks the box's button as the user does.
  void ClickBoxButton(HWND box, int id);
  // Sends a message of one of the program's windows whose lParam points at a
  // RECT, in the program's own memory: `*rect` goes in (some messages read
  // its left member) and comes back as the window wrote it. False when the
  // message answered 0 or the memory could not be used.
  bool AskRect(HWND window, UINT message, WPARAM wParam, RECT* rect) const;

  HWND Frame() const { return frame_; }
  HANDLE Process() const { return process_; }
  const std::vector<Notice>& Notices() const { return notices_; }
  bool HeardStatus(const wchar_t* word, size_t from = 0) const;
  bool HeardCode(ULONG_PTR code, size_t from = 0) const;
  // Boxes stop waits unless allowed (a journey that expects a box allows it).
  void AllowBoxes(bool allow) { allowBoxes_ = allow; }
  bool BoxesAllowed() const { return allowBoxes_; }
  // Boxes the user answers while a wait goes on: the button to click for a
  // box's text, 0 for a box that stops the wait.
  void AnswerBoxes(std::function<int(const std::wstring& text)> answer) { answer_ = std::move(answer); }
  // Why the last wait failed, for the test's message.
  const std::string& Failure() const { return failure_; }

  // The window of the program that has the keyboard focus, or null.
  HWND FocusWindow() const;
  // True while the keyboard focus is in an edit box (an in-place entry).
  bool FocusIsEdit() const;
  // The window that owns the program's caret (null when it has none) and
  // the caret's rectangle in that window's client coordinates.
  HWND CaretWindow(RECT* caret) const;
  // The child window of the frame whose class is `className`, or null.
  HWND FindChild(const wchar_t* className) const;

  static LRESULT CALLBACK ListenerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  // Waits for the programs an earlier journey left running, and ends those
  // that do not end by themselves.
  void EndLeftoverPrograms();
  void Pump();
  // A process of the program with the arguments. Wine now and then refuses a
  // start (the new process ends before any code of the program's ran, while
  // another is torn down on a loaded machine): it is tried again, since
  // nothing of the program ran. Null when every try was refused: `refused`
  // then says so with the system's errors.
  HANDLE Launch(const std::wstring& arguments, std::string* refused = nullptr);
  void DragWith(HWND window, POINT from, POINT to, DWORD down, DWORD up);

  HWND listener_ = nullptr;
  HANDLE process_ = nullptr;
  HWND frame_ = nullptr;
  std::vector<Notice> notices_;
  std::vector<HANDLE> others_;
  std::wstring atLineEnd_;  // handed over when a line's end is told, then cleared
  bool allowBoxes_ = false;
  std::function<int(const std::wstring&)> answer_;
  std::string failure_;
  LRESULT previewPictureAnswer_ = 0;
};

std::string Narrow(const std::wstring& text);
// A window's text, asked across processes.
std::wstring WindowText(HWND window);
// A pop-up menu (of any program) is shown.
bool PopupMenuUp();

}  // namespace journey
