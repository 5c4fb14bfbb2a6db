// Multi-key hash table: hashing, duplicate keys, several keys per record,
// walks, and release.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "zem.h"

namespace {

struct Station {
    char id[8];
    int wmo;
};

Station make(const char *id, int wmo)
{
    Station s{};
    std::snprintf(s.id, sizeof s.id, "%s", id);
    s.wmo = wmo;
    return s;
}

int wmo_of(const char *record) { return reinterpret_cast<const Station *>(record)->wmo; }

} // namespace

TEST(Table, KeysLandInTheBucketOfTheirHash)
{
    // A table wider than the modulus shows the hash itself as the bucket;
    // bytes above 127 count negative and wrap in 64 bits.
    struct Row { const char *key; int bucket; } rows[] = {
        {"",      0},
        {"ab",    25027},
        {"KDEN",  10155},
        {"72530", 2669},
        {"\xff",  11739},
        {"a\xe9" "b", 33903},
    };
    TAB_table tab{};
    ASSERT_EQ(TAB_create(&tab, 40000, sizeof(Station), 1), 0);
    for (const Row &row : rows) {
        Station s = make("x", row.bucket);
        ASSERT_EQ(TAB_enter(&tab, reinterpret_cast<char *>(&s), row.key), 0);
        ASSERT_NE(tab.table[0][row.bucket].key, nullptr) << row.bucket;
        EXPECT_STREQ(tab.table[0][row.bucket].key, row.key);
        EXPECT_EQ(wmo_of(TAB_search(&tab, 1, row.key)), row.bucket);
    }
    TAB_clear(&tab);

    // The bucket is the hash modulo the table size.
    ASSERT_EQ(TAB_create(&tab, 100, sizeof(Station), 1), 0);
    Station s = make("x", 1);
    TAB_enter(&tab, reinterpret_cast<char *>(&s), "ab");
    EXPECT_STREQ(tab.table[0][27].key, "ab");
    TAB_clear(&tab);
}

TEST(Table, DuplicateKeysAreAllKeptAndTheFirstEnteredIsFound)
{
    TAB_table tab{};
    ASSERT_EQ(TAB_create(&tab, 800, sizeof(Station), 1), 0);
    Station a = make("KDEN", 1), b = make("KDEN", 2), c = make("kden", 3);
    ASSERT_EQ(TAB_enter(&tab, reinterpret_cast<char *>(&a), "KDEN"), 0);
    ASSERT_EQ(TAB_enter(&tab, reinterpret_cast<char *>(&b), "KDEN"), 0);
    ASSERT_EQ(TAB_enter(&tab, reinterpret_cast<char *>(&c), "kden"), 0);
    EXPECT_EQ(tab.num_entry, 3);

    EXPECT_EQ(wmo_of(TAB_search(&tab, 1, "KDEN")), 1);
    EXPECT_EQ(wmo_of(TAB_search(&tab, 1, "kden")), 3);  // case counts
    EXPECT_EQ(TAB_search(&tab, 1, "Kden"), nullptr);

    char *found[4] = {};
    ASSERT_EQ(TAB_searches(&tab, 1, "KDEN", found, 4), 2);
    EXPECT_EQ(wmo_of(found[0]), 1);
    EXPECT_EQ(wmo_of(found[1]), 2);
    EXPECT_EQ(TAB_searches(&tab, 1, "KDEN", found, 1), 1);
    EXPECT_EQ(TAB_searches(&tab, 1, "KDEN", found, 0), 0);

    TAB_first(&tab);
    std::string order;
    while (char *rec = TAB_next(&tab)) order += std::to_string(wmo_of(rec));
    EXPECT_EQ(order, "123");
    TAB_clear(&tab);
}

TEST(Table, ThreeKeysShareOneRecordCopy)
{
    TAB_table tab{};
    ASSERT_EQ(TAB_create(&tab, 50, sizeof(Station), 3), 0);
    Station den = make("KDEN", 72565), bou = make("KBOU", 72469);
    ASSERT_EQ(TAB_enter(&tab, reinterpret_cast<char *>(&den), "KDEN", "72565", "DEN"), 0);
    ASSERT_EQ(TAB_enter(&tab, reinterpret_cast<char *>(&bou), "KBOU", "72469", "BOU"), 0);

    char *by_id = TAB_search(&tab, 1, "KDEN");
    char *by_wmo = TAB_search(&tab, 2, "72565");
    char *by_short = TAB_search(&tab, 3, "DEN");
    ASSERT_NE(by_id, nullptr);
    EXPECT_EQ(by_id, by_wmo);
    EXPECT_EQ(by_id, by_short);
    EXPECT_NE(by_id, reinterpret_cast<char *>(&den));  // the table holds its own copy

    reinterpret_cast<Station *>(by_wmo)->wmo = 99999;
    EXPECT_EQ(wmo_of(TAB_search(&tab, 3, "DEN")), 99999);

    // Each key number has its own buckets: a key is found only under its number.
    EXPECT_EQ(TAB_search(&tab, 1, "72565"), nullptr);
    EXPECT_EQ(TAB_search(&tab, 4, "KDEN"), nullptr);
    EXPECT_EQ(TAB_search(&tab, 0, "KDEN"), nullptr);
    TAB_clear(&tab);
}

TEST(Table, OneBucketChainsEveryRecord)
{
    TAB_table tab{};
    ASSERT_EQ(TAB_create(&tab, 1, sizeof(Station), 2), 0);
    const char *ids[] = {"A", "B", "C", "D", "E"};
    for (int i = 0; i < 5; i++) {
        Station s = make(ids[i], i);
        ASSERT_EQ(TAB_enter(&tab, reinterpret_cast<char *>(&s), ids[i], std::to_string(i).c_str()), 0);
    }
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(wmo_of(TAB_search(&tab, 1, ids[i])), i);
        EXPECT_EQ(wmo_of(TAB_search(&tab, 2, std::to_string(i).c_str())), i);
    }
    EXPECT_EQ(TAB_search(&tab, 1, "F"), nullptr);
    TAB_clear(&tab);
}

TEST(Table, WalksStartOnlyAtFirstAndSeeLaterEntries)
{
    TAB_table tab{};
    ASSERT_EQ(TAB_create(&tab, 10, sizeof(Station), 1), 0);
    EXPECT_EQ(TAB_next(&tab), nullptr);  // no TAB_first yet
    TAB_first(&tab);
    EXPECT_EQ(TAB_next(&tab), nullptr);  // empty table

    Station a = make("A", 1), b = make("B", 2);
    TAB_enter(&tab, reinterpret_cast<char *>(&a), "A");
    EXPECT_EQ(TAB_next(&tab), nullptr);  // cursor stays where TAB_first left it
    TAB_first(&tab);
    EXPECT_EQ(wmo_of(TAB_next(&tab)), 1);
    EXPECT_EQ(TAB_next(&tab), nullptr);

    TAB_first(&tab);
    EXPECT_EQ(wmo_of(TAB_next(&tab)), 1);
    TAB_enter(&tab, reinterpret_cast<char *>(&b), "B");
    TAB_first(&tab);
    EXPECT_EQ(wmo_of(TAB_next(&tab)), 1);
    EXPECT_EQ(wmo_of(TAB_next(&tab)), 2);
    EXPECT_EQ(TAB_next(&tab), nullptr);
    TAB_clear(&tab);
}

TEST(Table, UnmadeAndClearedTablesFindNothing)
{
    TAB_table unmade{};
    char *found[2];
    EXPECT_EQ(TAB_search(&unmade, 1, "A"), nullptr);
    EXPECT_EQ(TAB_searches(&unmade, 1, "A", found, 2), 0);
    EXPECT_EQ(TAB_next(&unmade), nullptr);
    EXPECT_EQ(TAB_search(nullptr, 1, "A"), nullptr);

    TAB_table tab{};
    ASSERT_EQ(TAB_create(&tab, 10, sizeof(Station), 2), 0);
    Station a = make("A", 1);
    TAB_enter(&tab, reinterpret_cast<char *>(&a), "A", "1");
    TAB_first(&tab);
    EXPECT_EQ(TAB_clear(&tab), 0);

    // The header is reset: nothing dangles and a second clear is harmless.
    EXPECT_EQ(tab.tab_size, 0);
    EXPECT_EQ(tab.num_entry, 0);
    EXPECT_EQ(tab.head_ptr, nullptr);
    EXPECT_EQ(tab.table[0], nullptr);
    EXPECT_EQ(TAB_search(&tab, 1, "A"), nullptr);
    EXPECT_EQ(TAB_next(&tab), nullptr);
    EXPECT_EQ(TAB_enter(&tab, reinterpret_cast<char *>(&a), "A", "1"), -1);
    EXPECT_EQ(TAB_clear(&tab), 0);

    // And the table can be made again.
    ASSERT_EQ(TAB_create(&tab, 10, sizeof(Station), 1), 0);
    EXPECT_EQ(TAB_enter(&tab, reinterpret_cast<char *>(&a), "A"), 0);
    EXPECT_EQ(wmo_of(TAB_search(&tab, 1, "A")), 1);
    TAB_clear(&tab);
}

TEST(Table, CreateRefusesSizesTheHeaderCannotHold)
{
    struct Row { int tsize, dsize, nkey; } rows[] = {
        {0, 8, 1}, {-5, 8, 1}, {10, -1, 1}, {10, 8, 0}, {10, 8, 5},
    };
    for (const Row &row : rows) {
        TAB_table tab{};
        EXPECT_EQ(TAB_create(&tab, row.tsize, row.dsize, row.nkey), -1) << row.tsize << " " << row.nkey;
        EXPECT_EQ(tab.tab_size, 0);
        EXPECT_EQ(TAB_search(&tab, 5, "A"), nullptr);
        EXPECT_EQ(TAB_enter(&tab, "record", "A", "B", "C", "D", "E"), -1);
        EXPECT_EQ(TAB_clear(&tab), 0);
    }
}

TEST(Table, InitEmptiesTheCountsButKeepsTheBuckets)
{
    TAB_table tab{};
    ASSERT_EQ(TAB_create(&tab, 10, sizeof(Station), 1), 0);
    TAB_entry *buckets = tab.table[0];
    TAB_init(&tab);
    EXPECT_EQ(tab.tab_size, 10);
    EXPECT_EQ(tab.data_size, static_cast<int>(sizeof(Station)));
    EXPECT_EQ(tab.numkey, 0);
    EXPECT_EQ(tab.table[0], buckets);
    tab.numkey = 1;
    TAB_clear(&tab);
}

// The sanitizer build refuses allocations above 16 MB instead of aborting,
// which lets a test run TAB_enter out of memory at the record copy.
#if defined(__SANITIZE_ADDRESS__)
#define TABLE_TEST_ASAN 1
extern "C" const char *__asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=16"; }
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TABLE_TEST_ASAN 1
extern "C" const char *__asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=16"; }
#endif
#endif

TEST(Table, FailedEnterLeavesTheTableAsItWas)
{
#ifndef TABLE_TEST_ASAN
    GTEST_SKIP() << "needs the sanitizer build's allocation limit";
#else
    // Records of 32 MB: the record copy is the allocation that fails, after
    // the nodes and key copies of both key numbers were taken.
    // (The copy is never made, so a small caller's record is enough.)
    const int big = 32 << 20;
    TAB_table tab{};
    ASSERT_EQ(TAB_create(&tab, 1, big, 2), 0);
    Station a = make("A", 1), b = make("B", 2);

    // One bucket: the first record's keys take both heads, so a second
    // record needs a new node on each chain.
    tab.data_size = sizeof(Station);
    ASSERT_EQ(TAB_enter(&tab, reinterpret_cast<char *>(&a), "A", "1"), 0);
    tab.data_size = big;
    EXPECT_EQ(TAB_enter(&tab, reinterpret_cast<char *>(&b), "B", "2"), -1);

    EXPECT_EQ(tab.num_entry, 1);
    EXPECT_EQ(tab.table[0][0].link, nullptr);
    EXPECT_EQ(tab.table[1][0].link, nullptr);
    EXPECT_EQ(TAB_search(&tab, 1, "B"), nullptr);
    EXPECT_EQ(TAB_search(&tab, 2, "2"), nullptr);
    TAB_first(&tab);
    EXPECT_EQ(wmo_of(TAB_next(&tab)), 1);
    EXPECT_EQ(TAB_next(&tab), nullptr);

    // With memory again the same record goes in whole.
    tab.data_size = sizeof(Station);
    EXPECT_EQ(TAB_enter(&tab, reinterpret_cast<char *>(&b), "B", "2"), 0);
    EXPECT_EQ(TAB_search(&tab, 1, "B"), TAB_search(&tab, 2, "2"));
    TAB_clear(&tab);
#endif
}
