// One output over several: each message, at once or at a time, reaches every
// port in order; a port that fails does not keep the others from it, and its
// failure is the answer; the ports are held while the output lives.
#include "kernel/midi/qzmidioutfan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/midi/qzmidiout.h"

namespace {

// A port that writes down what it gets ("name:what") into a shared log.
class LoggingPort final : public QzMidiOutBase {
 public:
  LoggingPort(const char* name, std::vector<std::string>* log, HRESULT answer = S_OK)
      : name_(name), log_(log), answer_(answer) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid != IID_IUnknown && iid != IID_IMIDIOut) return E_NOINTERFACE;
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // Never deletes: the ports live on the test's stack. The count starts at 1 for the test itself,
  // so a change in `refs` is the fan's doing.
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE SendShortNow(DWORD message, DWORD) override { return Log("now", message); }
  HRESULT STDMETHODCALLTYPE SendShortAt(DWORD message, int64_t time) override { return Log("at", message, time); }
  // Only the first byte is logged, F0 as 240, and an empty message as 0 without reading `data`.
  HRESULT STDMETHODCALLTYPE SendLongNow(const BYTE* data, DWORD size) override { return Log("long", size ? data[0] : 0); }
  HRESULT STDMETHODCALLTYPE SendLongAt(const BYTE* data, DWORD size, int64_t time) override {
    return Log("longat", size ? data[0] : 0, time);
  }
  ULONG refs = 1;

 private:
  // A time of -1 marks the calls that carry none. The entry is written before the answer is
  // returned, so a failing port still shows that it was reached.
  HRESULT Log(const char* what, DWORD value, int64_t time = -1) {
    log_->push_back(std::string(name_) + ":" + what + ":" + std::to_string(value) + ":" + std::to_string(time));
    return answer_;
  }
  const char* name_;
  std::vector<std::string>* log_;
  HRESULT answer_;
};

TEST(MidiOutFan, EachMessageReachesEveryPortInOrder) {
  std::vector<std::string> log;
  LoggingPort a("a", &log), failing("b", &log, E_FAIL), c("c", &log);
  // The null entry counts towards the 4 but is passed over, as the log holds only a, b and c. The
  // failing port stands before c, so c's entries prove that sending goes on after a failure.
  IMIDIOut* ports[] = {&a, nullptr, &failing, &c};
  IMIDIOut* fan = nullptr;
  ASSERT_EQ(S_OK, QzMidiOutFan_Create(ports, 4, &fan));
  EXPECT_EQ(2u, a.refs) << "each port is held";
  EXPECT_EQ(E_FAIL, fan->SendShortNow(0x643C90, 0)) << "the failing port's answer";
  const BYTE sysEx[] = {0xF0, 0x7D, 0xF7};
  EXPECT_EQ(E_FAIL, fan->SendShortAt(0x7F4D99, 12345));
  EXPECT_EQ(E_FAIL, fan->SendLongNow(sysEx, 3));
  EXPECT_EQ(E_FAIL, fan->SendLongAt(sysEx, 3, 7));
  // Messages are logged in decimal: 0x643C90 is 6569104 and 0x7F4D99 is 8342937.
  const std::vector<std::string> expected = {
      "a:now:6569104:-1",  "b:now:6569104:-1",  "c:now:6569104:-1",  "a:at:8342937:12345", "b:at:8342937:12345",
      "c:at:8342937:12345", "a:long:240:-1",     "b:long:240:-1",     "c:long:240:-1",      "a:longat:240:7",
      "b:longat:240:7",     "c:longat:240:7"};
  EXPECT_EQ(expected, log);
  fan->Release();
  EXPECT_EQ(1u, a.refs) << "let go with the output";
  EXPECT_EQ(1u, c.refs);

  IMIDIOut* empty = nullptr;
  ASSERT_EQ(S_OK, QzMidiOutFan_Create(nullptr, 0, &empty));
  EXPECT_EQ(S_OK, empty->SendShortNow(0x90, 0)) << "no port: nothing to fail";
  empty->Release();
  // A null array is accepted only with a count of zero. `empty` still holds the released output's
  // address here, so the null check below shows that the failing call cleared it.
  EXPECT_EQ(E_POINTER, QzMidiOutFan_Create(nullptr, 2, &empty));
  EXPECT_EQ(nullptr, empty);
  EXPECT_EQ(E_POINTER, QzMidiOutFan_Create(ports, 1, nullptr));
}

}  // namespace
