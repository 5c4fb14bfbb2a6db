/* Multi-key hash table: fixed-size records kept under one to four string
 * keys, each key number with its own bucket array, walkable in order of
 * entry.  Works on the caller's TAB_table header and TAB_entry nodes; the
 * module keeps no state of its own. */
#include "zem.h"

#include <cstdlib>
#include <cstring>

namespace {

/* The hash modulus: a prime below 2^16 that spreads station identifiers
 * and keeps bucket indices stable for every table size in use. */
constexpr uint64_t HASH_MOD = 35177;

/* Largest number of keys one record can carry (the size of TAB_table.table). */
constexpr int MAX_KEYS = 4;

/* Bucket of a key: h = (h * 257 + c) mod 35177 over the key's characters,
 * read as signed bytes and summed in unsigned 64-bit arithmetic, so a
 * negative byte wraps before the reduction. */
int bucket_of(const TAB_table *tab, const char *key)
{
    uint64_t h = 0;
    for (const char *p = key; *p; p++) {
        const int64_t c = static_cast<signed char>(*p);
        h = (h * 257 + static_cast<uint64_t>(c)) % HASH_MOD;
    }
    return static_cast<int>(h % static_cast<uint64_t>(tab->tab_size));
}

char *copy_text(const char *text)
{
    const size_t n = std::strlen(text) + 1;
    char *copy = static_cast<char *>(std::malloc(n));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

/* Where one key of a record goes: an unused node of its chain (a bucket
 * head) or a new node still to be hung behind the chain's last node. */
struct Slot {
    TAB_entry *node = nullptr;   /* the node that receives key and data */
    TAB_entry *tail = nullptr;   /* last node of the chain when node is new */
    char *key = nullptr;         /* the key copy, owned until committed */
};

void release_slots(Slot *slots, int n)
{
    for (int k = 0; k < n; k++) {
        std::free(slots[k].key);
        if (slots[k].tail) std::free(slots[k].node);
    }
}

} // namespace

int TAB_init(TAB_table *tab)
{
    tab->data_ptr = nullptr;
    tab->head_ptr = nullptr;
    tab->last_ptr = nullptr;
    tab->num_entry = 0;
    tab->numkey = 0;
    return 0;
}

int TAB_create(TAB_table *tab, int tsize, int dsize, int nkey)
{
    TAB_init(tab);
    for (int k = 0; k < MAX_KEYS; k++) tab->table[k] = nullptr;
    /* Sizes outside the header's room leave the table unmade, so no later
     * search can index past table[] or divide by a zero size. */
    if (tsize < 1 || dsize < 0 || nkey < 1 || nkey > MAX_KEYS) {
        tab->tab_size = 0;
        tab->data_size = 0;
        return -1;
    }
    tab->tab_size = tsize;
    tab->data_size = dsize;
    tab->numkey = nkey;
    for (int k = 0; k < nkey; k++) {
        /* calloc gives every head a null key, link and next. */
        tab->table[k] = static_cast<TAB_entry *>(std::calloc(static_cast<size_t>(tsize), sizeof(TAB_entry)));
        if (!tab->table[k]) return -1;
    }
    return 0;
}

/* All-or-nothing: every node, key copy and the record copy is obtained
 * before anything is hung into the table, so a failed allocation leaves
 * the table exactly as it was. */
int TAB_enter(TAB_table *tab, const char *data, ...)
{
    const int nkey = tab->numkey;
    if (tab->tab_size <= 0 || nkey < 1) return -1;  /* unmade or cleared table */
    Slot slots[MAX_KEYS];

    va_list ap;
    va_start(ap, data);
    int ready = 0;
    bool failed = false;
    for (; ready < nkey && ready < MAX_KEYS; ready++) {
        const char *key = va_arg(ap, const char *);
        Slot &slot = slots[ready];
        TAB_entry *node = &tab->table[ready][bucket_of(tab, key)];
        while (node->key && node->link) node = node->link;
        if (node->key) {
            slot.tail = node;
            slot.node = static_cast<TAB_entry *>(std::calloc(1, sizeof(TAB_entry)));
        } else {
            slot.node = node;
        }
        slot.key = copy_text(key);
        if (!slot.node || !slot.key) {
            failed = true;
            ready++;
            break;
        }
    }
    va_end(ap);

    char *record = failed ? nullptr : static_cast<char *>(std::malloc(static_cast<size_t>(tab->data_size)));
    if (!record) {
        release_slots(slots, ready);
        return -1;
    }
    std::memcpy(record, data, static_cast<size_t>(tab->data_size));

    for (int k = 0; k < ready; k++) {
        Slot &slot = slots[k];
        if (slot.tail) slot.tail->link = slot.node;
        slot.node->key = slot.key;
        slot.node->data = record;
    }
    TAB_entry *first = slots[0].node;
    if (tab->num_entry == 0 || !tab->last_ptr)
        tab->head_ptr = first;
    else
        tab->last_ptr->next = first;
    tab->last_ptr = first;
    tab->num_entry++;
    return 0;
}

int TAB_searches(TAB_table *tab, int keynum, const char *key, char **ptrs, int max)
{
    if (!tab || tab->tab_size == 0 || keynum < 1 || keynum > tab->numkey || !key) return 0;
    int found = 0;
    for (TAB_entry *node = &tab->table[keynum - 1][bucket_of(tab, key)];
         node && node->key && found < max; node = node->link) {
        if (std::strcmp(node->key, key) == 0) ptrs[found++] = node->data;
    }
    return found;
}

char *TAB_search(TAB_table *tab, int keynum, const char *key)
{
    char *record = nullptr;
    return TAB_searches(tab, keynum, key, &record, 1) == 1 ? record : nullptr;
}

int TAB_first(TAB_table *tab)
{
    tab->data_ptr = tab->head_ptr;
    return 0;
}

char *TAB_next(TAB_table *tab)
{
    if (tab->tab_size == 0 || !tab->data_ptr) return nullptr;
    char *record = tab->data_ptr->data;
    tab->data_ptr = tab->data_ptr->next;
    return record;
}

/* Releases everything the table owns and resets the header, so a cleared
 * table behaves as one never made: searches and walks find nothing, and
 * a second TAB_clear frees nothing twice. */
int TAB_clear(TAB_table *tab)
{
    for (int k = 0; k < tab->numkey && k < MAX_KEYS; k++) {
        TAB_entry *heads = tab->table[k];
        if (!heads) continue;
        for (int b = 0; b < tab->tab_size; b++) {
            TAB_entry *head = &heads[b];
            if (k == 0) std::free(head->data);
            std::free(head->key);
            TAB_entry *node = head->link;
            while (node) {
                TAB_entry *link = node->link;
                if (k == 0) std::free(node->data);
                std::free(node->key);
                std::free(node);
                node = link;
            }
        }
        std::free(heads);
    }
    for (int k = 0; k < MAX_KEYS; k++) tab->table[k] = nullptr;
    TAB_init(tab);
    tab->tab_size = 0;
    tab->data_size = 0;
    return 0;
}
