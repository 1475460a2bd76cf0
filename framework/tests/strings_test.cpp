#include "framework/strings.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(CQzStringTest, EmptyFormsShareTheStaticEmptyText) {
  CQzString a;
  CQzString b(static_cast<const wchar_t*>(nullptr));
  CQzString c(reinterpret_cast<const wchar_t*>(static_cast<uintptr_t>(0xFFFF)));  // a resource id
  CQzString d(L"");
  CQzString e(L'x', 0);
  CQzString f(L"abc", 0);
  CQzString g(static_cast<const char*>(nullptr));
  for (const CQzString* s : {&b, &c, &d, &e, &f, &g}) {
    EXPECT_EQ(static_cast<const wchar_t*>(a), static_cast<const wchar_t*>(*s));
    EXPECT_EQ(s->GetRefCount(), -1);
    EXPECT_EQ(s->GetLength(), 0);
  }
  CQzString copy(a);
  EXPECT_EQ(copy.GetRefCount(), -1);
  EXPECT_EQ(a + L"", L"");
  EXPECT_EQ((a + L"").GetRefCount(), -1);
}

TEST(CQzStringTest, ConstructorsCopyExactly) {
  CQzString repeated(L'z', 4);
  EXPECT_EQ(repeated, L"zzzz");
  CQzString counted(L"abcdef", 3);
  EXPECT_EQ(counted, L"abc");
  EXPECT_EQ(counted.GetCapacity(), 3);
  CQzString ansi("plain ANSI");
  EXPECT_EQ(ansi, L"plain ANSI");
  EXPECT_EQ(ansi.GetLength(), 10);
  CQzString withNul(L"a\0b", 3);
  EXPECT_EQ(withNul.GetLength(), 3);
  EXPECT_EQ(withNul.Find(L'b'), 2);
}

TEST(CQzStringTest, CopiesShareUntilOneSideChanges) {
  CQzString a(L"shared text");
  CQzString b(a);
  EXPECT_EQ(static_cast<const wchar_t*>(a), static_cast<const wchar_t*>(b));
  EXPECT_EQ(a.GetRefCount(), 2);

  b.SetAt(0, L'S');
  EXPECT_NE(static_cast<const wchar_t*>(a), static_cast<const wchar_t*>(b));
  EXPECT_EQ(a, L"shared text");
  EXPECT_EQ(b, L"Shared text");
  EXPECT_EQ(a.GetRefCount(), 1);
  EXPECT_EQ(b.GetRefCount(), 1);

  CQzString c;
  c = a;
  c += L"!";
  EXPECT_EQ(a, L"shared text");
  EXPECT_EQ(c, L"shared text!");

  CQzString d(a);
  d.GetBuffer(40)[0] = L'X';
  d.ReleaseBuffer();
  EXPECT_EQ(a, L"shared text");
  EXPECT_EQ(d, L"Xhared text");
}

TEST(CQzStringTest, SelfAssignmentAndAssignmentFromSharersChangeNothing) {
  CQzString a(L"value");
  const wchar_t* text = a;
  a = a;
  EXPECT_EQ(static_cast<const wchar_t*>(a), text);
  CQzString b(a);
  a = b;
  EXPECT_EQ(static_cast<const wchar_t*>(a), text);
  EXPECT_EQ(a.GetRefCount(), 2);
  a = static_cast<const wchar_t*>(a) + 2;  // text inside its own buffer
  EXPECT_EQ(a, L"lue");
  EXPECT_EQ(b, L"value");
}

TEST(CQzStringTest, AssigningEmptyKeepsAnUnsharedBuffersCapacity) {
  CQzString a(L"twelve chars");
  a = CQzString();
  EXPECT_EQ(a.GetLength(), 0);
  EXPECT_EQ(a.GetCapacity(), 12);
  EXPECT_EQ(a.GetRefCount(), 1);
  a = L"short";
  EXPECT_EQ(a.GetCapacity(), 12);
  a.Empty();
  EXPECT_EQ(a.GetRefCount(), -1);
}

TEST(CQzStringTest, AppendingReusesSpareCapacityAndSurvivesSelfAppend) {
  CQzString a(L"ab");
  a.GetBuffer(10);
  a.ReleaseBuffer(2);
  const wchar_t* text = a;
  a += L"cd";
  a += L'e';
  EXPECT_EQ(static_cast<const wchar_t*>(a), text);
  EXPECT_EQ(a, L"abcde");
  a += a;
  EXPECT_EQ(a, L"abcdeabcde");
  a += a;  // no spare room now: reallocated, old text read before release
  EXPECT_EQ(a, L"abcdeabcdeabcdeabcde");
  EXPECT_EQ(a.GetCapacity(), 20);
  a += static_cast<const wchar_t*>(nullptr);
  EXPECT_EQ(a.GetLength(), 20);

  CQzString joined = CQzString(L"left ") + CQzString(L"right") + L'!';
  EXPECT_EQ(joined, L"left right!");
  EXPECT_EQ(joined.GetCapacity(), joined.GetLength());
}

TEST(CQzStringTest, SearchFollowsItsBounds) {
  CQzString s(L"abcabc");
  struct {
    wchar_t ch;
    int start;
    int expected;
  } const charCases[] = {{L'b', 0, 1}, {L'b', 2, 4}, {L'a', -1, -1}, {L'c', 6, -1}, {L'z', 0, -1}};
  for (const auto& c : charCases) EXPECT_EQ(s.Find(c.ch, c.start), c.expected) << static_cast<int>(c.ch) << " from " << c.start;
  struct {
    const wchar_t* text;
    int start;
    int expected;
  } const textCases[] = {{L"bc", 0, 1},  {L"bc", 2, 4},  {L"abc", 1, 3}, {L"c", 6, -1},
                         {L"", 6, 6},    {L"cab", 3, -1}, {L"abcabcd", 0, -1}, {L"a", 7, -1}};
  for (const auto& c : textCases) EXPECT_EQ(s.Find(c.text, c.start), c.expected);
  EXPECT_EQ(s.ReverseFind(L'a'), 3);
  EXPECT_EQ(s.ReverseFind(L'q'), -1);
}

TEST(CQzStringTest, ExtractionClampsAndNeverShares) {
  CQzString s(L"0123456789AB");
  EXPECT_EQ(s.Mid(10, 5), L"AB");
  EXPECT_EQ(s.Mid(20, 5), L"");
  EXPECT_EQ(s.Mid(-4, 2), L"01");
  EXPECT_EQ(s.Mid(3), L"3456789AB");
  EXPECT_EQ(s.Left(-3), L"");
  EXPECT_EQ(s.Left(3), L"012");
  EXPECT_EQ(s.Right(2), L"AB");
  CQzString all = s.Right(99);
  EXPECT_EQ(all, s);
  EXPECT_NE(static_cast<const wchar_t*>(all), static_cast<const wchar_t*>(s));
  EXPECT_EQ(s.GetRefCount(), 1);
}

TEST(CQzStringTest, TrimmingKeepsCapacity) {
  CQzString blank(L" \t\r\n ");
  blank.TrimRight();
  EXPECT_EQ(blank.GetLength(), 0);
  EXPECT_EQ(blank.GetCapacity(), 5);
  CQzString blank2(L"   ");
  blank2.TrimLeft();
  EXPECT_EQ(blank2.GetLength(), 0);
  EXPECT_EQ(blank2.GetCapacity(), 3);

  CQzString s(L"  padded text \t");
  CQzString sharer(s);
  s.TrimLeft();
  s.TrimRight();
  EXPECT_EQ(s, L"padded text");
  EXPECT_EQ(sharer, L"  padded text \t");
}

TEST(CQzStringTest, ReplaceCountsAndRebuilds) {
  CQzString banana(L"banana");
  EXPECT_EQ(banana.Replace(L"a", L""), 3);
  EXPECT_EQ(banana, L"bnn");

  CQzString s(L"nothing here");
  CQzString sharer(s);
  EXPECT_EQ(s.Replace(L"xyz", L"abc"), 0);
  EXPECT_EQ(s, L"nothing here");
  EXPECT_NE(static_cast<const wchar_t*>(s), static_cast<const wchar_t*>(sharer));  // rebuilt

  CQzString grow(L"a-b-c");
  EXPECT_EQ(grow.Replace(L"-", L"<->"), 2);
  EXPECT_EQ(grow, L"a<->b<->c");
  EXPECT_EQ(grow.GetCapacity(), grow.GetLength());
  CQzString overlap(L"aaaa");
  EXPECT_EQ(overlap.Replace(L"aa", L"b"), 2);
  EXPECT_EQ(overlap, L"bb");
  CQzString all(L"xx");
  EXPECT_EQ(all.Replace(L"x", nullptr), 2);
  EXPECT_EQ(all.GetLength(), 0);
  EXPECT_EQ(s.Replace(L"", L"q"), 0);
  EXPECT_EQ(s.Replace(nullptr, L"q"), 0);
}

TEST(CQzStringTest, LowerCaseUsesTheSystemMapping) {
  CQzString s(L"MiXeD \x00C4\x00D6");
  s.MakeLower();
  EXPECT_EQ(s, L"mixed \x00E4\x00F6");
}

TEST(CQzStringTest, GetBufferAndReleaseBuffer) {
  CQzString s;
  wchar_t* p = s.GetBuffer(8);
  lstrcpyW(p, L"written");
  s.ReleaseBuffer(-1);
  EXPECT_EQ(s, L"written");
  EXPECT_EQ(s.GetCapacity(), 8);
  s.ReleaseBuffer(3);
  EXPECT_EQ(s, L"wri");
  // Asking for less than the length keeps the text.
  CQzString t(L"longer text");
  CQzString sharer(t);
  t.GetBuffer(2);
  EXPECT_EQ(t.GetCapacity(), 11);
  t.ReleaseBuffer();
  EXPECT_EQ(t, L"longer text");
}

TEST(CQzStringTest, LoadStringLoadsLongTexts) {
  CQzString s;
  EXPECT_TRUE(s.LoadString(nullptr, 2));
  EXPECT_EQ(s, L"Short text");
  for (int id : {3, 4, 5}) {
    const int expected = id == 3 ? 300 : id == 4 ? 255 : 511;
    EXPECT_TRUE(s.LoadString(nullptr, id)) << id;
    EXPECT_EQ(s.GetLength(), expected) << id;
    EXPECT_EQ(s[expected - 1], static_cast<wchar_t>((id == 3 ? L'a' : L'A') + (expected - 1) % 26));
  }
  EXPECT_FALSE(s.LoadString(nullptr, 999));
  EXPECT_EQ(s.GetLength(), 0);
}

TEST(CQzStringTest, FormattingBoundsAndShrinks) {
  CQzString s;
  s.Format(64, L"%d-%s", 42, L"x");
  EXPECT_EQ(s, L"42-x");
  EXPECT_EQ(s.GetCapacity(), 4);
  s.Format(5, L"%s", L"0123456789");
  EXPECT_EQ(s, L"01234");
  s.Format(260, L"%s and %s", static_cast<const wchar_t*>(s), static_cast<const wchar_t*>(s));
  EXPECT_EQ(s, L"01234 and 01234");
  s.FormatResource(260, nullptr, 1, 7, L"nine");
  EXPECT_EQ(s, L"Value 7 of nine");
  s.FormatMessage(L"%2 before %1", L"one", L"two");
  EXPECT_EQ(s, L"two before one");
  s.FormatMessage(L"");
  EXPECT_EQ(s.GetLength(), 0);
}

// Copies of one buffer made, changed and dropped on many threads: the shared
// text never changes and every count returns to its start.
TEST(CQzStringTest, BuffersSharedAcrossThreads) {
  const CQzString original(L"a text shared by every thread");
  CQzString sharedSlot(original);
  constexpr int kThreads = 8;
  constexpr int kRounds = 20000;
  std::vector<std::thread> threads;
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      CQzString local;
      for (int i = 0; i < kRounds; ++i) {
        CQzString copy(original);
        local = copy;
        CQzString another = local;
        if (i % 3 == 0) another += L'!';
        if (i % 5 == 0) another.SetAt(0, L'A');
        if (i % 7 == 0) another.Replace(L"text", L"string");
        if (copy != L"a text shared by every thread") ++failures[t];
        if (another.GetRefCount() < 1) ++failures[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
  EXPECT_EQ(original, L"a text shared by every thread");
  EXPECT_EQ(original.GetRefCount(), 2);
  sharedSlot.Empty();
  EXPECT_EQ(original.GetRefCount(), 1);
}

}  // namespace
