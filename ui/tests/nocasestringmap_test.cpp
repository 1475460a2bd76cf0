/*
 * Checks a map from strings to integers that matches its keys without regard to case, from an
 * object never set up to hundreds of random changes. Init has to succeed before anything can be
 * stored. Insert, Lookup and Remove then work by key, while Begin, End and Next walk the same
 * tree's nodes in key order. The first two tests pin down results and return codes by example, and
 * the last compares the map with a plain list of lower-cased keys.
 */
#include "kernel/vocabulary/results.h"
#include "ui/nocasestringmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr HRESULT kNotFound = QZ_E_NOTFOUND;

TEST(NoCaseStringMap, MapNeverSetUpAnswersAsAbsent) {
  NoCaseStringMap map;
  // Starts at 99, and the iterator below at 1, to prove that a failing call still clears what it
  // was given.
  uintptr_t value = 99;
  EXPECT_EQ(E_FAIL, map.Lookup(L"x", &value));
  EXPECT_EQ(0u, value);
  NoCaseStringMap::Iterator it = reinterpret_cast<NoCaseStringMap::Iterator>(1);
  map.Begin(&it);
  EXPECT_EQ(nullptr, it);
  map.End(&it);
  EXPECT_EQ(nullptr, it);
  EXPECT_EQ(nullptr, map.Find(L"x"));
  EXPECT_EQ(E_FAIL, map.Insert(L"x", 1));
  EXPECT_EQ(E_FAIL, map.LookupNode(L"x", &it));
}

TEST(NoCaseStringMap, KeysMatchInAnyCaseAndIterateInOrder) {
  NoCaseStringMap map;
  ASSERT_EQ(S_OK, map.Init());
  NoCaseStringMap::Iterator begin, end;
  map.Begin(&begin);
  map.End(&end);
  EXPECT_EQ(begin, end) << "empty map begins at its end";
  // The keys go in unsorted, each with its length as value, so "apple" must later give 5.
  for (const wchar_t* key : {L"Zebra", L"apple", L"Mango", L"banana", L"CHERRY"})
    ASSERT_EQ(S_OK, map.Insert(key, wcslen(key)));
  // S_FALSE says the key was there already: the value becomes 42, the count stays 5 and the first
  // spelling, "Mango", is kept.
  EXPECT_EQ(S_FALSE, map.Insert(L"MANGO", 42));
  EXPECT_EQ(5u, map.Count());
  uintptr_t value = 0;
  EXPECT_EQ(S_OK, map.Lookup(L"mango", &value));
  EXPECT_EQ(42u, value);
  EXPECT_EQ(S_OK, map.Lookup(L"APPLE", &value));
  EXPECT_EQ(5u, value);
  EXPECT_EQ(kNotFound, map.Lookup(L"durian", &value));
  EXPECT_EQ(0u, value);
  NoCaseStringMap::Iterator node = nullptr;
  EXPECT_EQ(S_OK, map.LookupNode(L"zebra", &node));
  EXPECT_STREQ(L"Zebra", node->key);

  std::vector<std::wstring> seen;
  NoCaseStringMap::Iterator it;
  // The end was taken while the map was empty and still holds after five inserts.
  for (map.Begin(&it); it != end; NoCaseStringMap::Next(it)) seen.push_back(it->key);
  EXPECT_EQ((std::vector<std::wstring>{L"apple", L"banana", L"CHERRY", L"Mango", L"Zebra"}), seen);
  // The end stays the end; the post form hands back where it was.
  NoCaseStringMap::Next(it);
  EXPECT_EQ(end, it);
  NoCaseStringMap::Iterator null = nullptr;
  EXPECT_EQ(nullptr, NoCaseStringMap::Next(null));
  map.Begin(&it);
  NoCaseStringMap::Iterator was = NoCaseStringMap::PostNext(it);
  EXPECT_STREQ(L"apple", was->key);
  EXPECT_STREQ(L"banana", it->key);
  EXPECT_EQ(E_INVALIDARG, map.Insert(nullptr, 1));
}

// Random inserts and removals on a table of seeds: after each step the tree
// keeps every red-black rule and holds exactly the keys a reference set holds.
TEST(NoCaseStringMap, RandomInsertsAndRemovalsKeepTheTreeOnEverySeed) {
  // Fixed seeds make a failing step repeatable.
  for (uint32_t seed : {1u, 2u, 17u, 555u, 90210u}) {
    std::mt19937 random(seed);
    NoCaseStringMap map;
    ASSERT_EQ(S_OK, map.Init());
    std::vector<std::wstring> reference;
    auto lower = [](std::wstring s) {
      for (wchar_t& c : s) c = static_cast<wchar_t>(towlower(c));
      return s;
    };
    for (int step = 0; step < 600; ++step) {
      // Just 150 keys over 600 steps, so repeated inserts and successful removals are common. Half
      // the time the first letter is a capital, and K7 and k7 must be the same entry.
      std::wstring key = L"k" + std::to_wstring(random() % 150);
      if (random() % 2) key[0] = L'K';
      const auto found = std::find(reference.begin(), reference.end(), lower(key));
      // Two steps in three insert, so the tree fills up while removals keep reshaping it.
      if (random() % 3) {
        const HRESULT hr = map.Insert(key.c_str(), step);
        ASSERT_EQ(found == reference.end() ? S_OK : S_FALSE, hr) << "seed " << seed << " step " << step;
        if (found == reference.end()) reference.push_back(lower(key));
      } else {
        const HRESULT hr = map.Remove(key.c_str());
        ASSERT_EQ(found == reference.end() ? kNotFound : S_OK, hr) << "seed " << seed << " step " << step;
        if (found != reference.end()) reference.erase(found);
      }
      // Checked at every step, so the message names the very change that broke the tree.
      ASSERT_EQ(1, map.IsValidTree()) << "seed " << seed << " step " << step;
      ASSERT_EQ(reference.size(), map.Count()) << "seed " << seed << " step " << step;
    }
    map.Clear();
    EXPECT_EQ(0u, map.Count());
    EXPECT_EQ(1, map.IsValidTree());
  }
}

}  // namespace
