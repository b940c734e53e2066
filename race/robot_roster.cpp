// race/robot_roster.cpp: the computer riders' roster and its shuffle.
#include "race/robot_roster.h"
#include "core/random.h"
#include <cstring>

// Holds the fixed table of computer riders, puts its row numbers into a seeded random order, and
// translates short model names into the dated ones. Row i carries number 20 + i, so the shuffle
// hands out row indices and the table itself stays const. Rows 0 to 19 pair wren with 125 models,
// 20 to 39 finch with 250s, 40 to 59 wren with 250s and 60 to 79 rook with 250s. Many rows use
// short names such as crf250, which race_renamed_model turns into crf250(2008). A null skin leaves
// that part at the model's default.
const robot_entry robot_roster[ROBOT_ROSTER_ROWS] = {
    {"20", "wren", "kx125", "@rider_body-alt1.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"21", "wren", "kx125", "@rider_body-alt2.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"22", "wren", "kx125", "@rider_body-alt3.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"23", "wren", "kx125", "@rider_body-alt1.png", nullptr, "@kx125-alt1.png", "@wheels-alt1.png"},
    {"24", "wren", "kx125", "@rider_body-alt1.png", nullptr, nullptr, nullptr},
    {"25", "wren", "yz125", "@rider_body-alt2.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"26", "wren", "yz125", "@rider_body-alt3.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"27", "wren", "yz125", "@rider_body-alt1.png", "@rider_head-alt2.png", "@yz125-alt1.png", "@wheels-alt1.png"},
    {"28", "wren", "yz125", "@rider_body-alt1.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"29", "wren", "yz125", "@rider_body-alt2.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"30", "wren", "cr125", "@rider_body-alt3.png", nullptr, nullptr, nullptr},
    {"31", "wren", "cr125", "@rider_body-alt1.png", "@rider_head-alt1.png", "@cr125-alt1.png", "@wheels-alt1.png"},
    {"32", "wren", "cr125", "@rider_body-alt1.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"33", "wren", "cr125", "@rider_body-alt2.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"34", "wren", "cr125", "@rider_body-alt3.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"35", "wren", "rm125", "@rider_body-alt1.png", nullptr, "@rm125-alt1.png", "@wheels-alt1.png"},
    {"36", "wren", "rm125", "@rider_body-alt1.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"37", "wren", "rm125", "@rider_body-alt2.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"38", "wren", "rm125", "@rider_body-alt3.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"39", "wren", "rm125", nullptr, "@rider_head-alt1.png", nullptr, nullptr},
    {"40", "finch", "crf250", "@rider_body-alt1.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"41", "finch", "crf250", "@rider_body-alt2.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"42", "finch", "crf250", "@rider_body-alt3.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"43", "finch", "crf250", nullptr, nullptr, nullptr, nullptr},
    {"44", "finch", "crf250", "@rider_body-alt1.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"45", "finch", "kx250f", "@rider_body-alt2.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"46", "finch", "kx250f", "@rider_body-alt3.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"47", "finch", "kx250f", nullptr, "@rider_head-alt1.png", nullptr, nullptr},
    {"48", "finch", "kx250f", "@rider_body-alt1.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"49", "finch", "kx250f", "@rider_body-alt2.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"50", "finch", "rmz250", "@rider_body-alt3.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"51", "finch", "rmz250", nullptr, nullptr, nullptr, nullptr},
    {"52", "finch", "rmz250", "@rider_body-alt1.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"53", "finch", "rmz250", "@rider_body-alt2.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"54", "finch", "yz250f", "@rider_body-alt3.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"55", "finch", "yz250f", nullptr, "@rider_head-alt1.png", nullptr, nullptr},
    {"56", "finch", "yz250f", "@rider_body-alt1.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"57", "finch", "yz250f", "@rider_body-alt2.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"58", "finch", "yz250f", "@rider_body-alt3.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"59", "finch", "yz250f_se(2006)", nullptr, nullptr, nullptr, nullptr},
    {"60", "wren", "crf250", "@rider_body-alt1.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"61", "wren", "crf250", "@rider_body-alt2.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"62", "wren", "crf250", "@rider_body-alt3.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"63", "wren", "crf250", nullptr, "@rider_head-alt1.png", nullptr, nullptr},
    {"64", "wren", "crf250", "@rider_body-alt1.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"65", "wren", "kx250f", "@rider_body-alt2.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"66", "wren", "kx250f", "@rider_body-alt3.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"67", "wren", "kx250f", nullptr, nullptr, nullptr, nullptr},
    {"68", "wren", "kx250f", "@rider_body-alt1.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"69", "wren", "kx250f", "@rider_body-alt2.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"70", "wren", "rmz250", "@rider_body-alt3.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"71", "wren", "rmz250", nullptr, "@rider_head-alt1.png", nullptr, nullptr},
    {"72", "wren", "rmz250", "@rider_body-alt1.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"73", "wren", "rmz250", "@rider_body-alt2.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"74", "wren", "rmz250", "@rider_body-alt3.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"75", "wren", "yz250f", nullptr, nullptr, nullptr, nullptr},
    {"76", "wren", "yz250f", "@rider_body-alt1.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"77", "wren", "yz250f", "@rider_body-alt2.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"78", "wren", "yz250f", "@rider_body-alt3.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"79", "wren", "yz250f_se(2006)", nullptr, nullptr, nullptr, nullptr},
    {"80", "rook", "crf250", "@rider_body-alt1.png", "@rider_head-alt1.png", "@crf250-alt1.png", "@wheels-alt1.png"},
    {"81", "rook", "crf250", "@rider_body-alt2.png", "@rider_head-alt2.png", "@crf250-alt2.png", "@wheels-alt2.png"},
    {"82", "rook", "crf250", "@rider_body-alt1.png", "@rider_head-alt1.png", "@crf250-alt1.png", "@wheels-alt1.png"},
    {"83", "rook", "crf250", "@rider_body-alt2.png", "@rider_head-alt2.png", "@crf250-alt2.png", "@wheels-alt2.png"},
    {"84", "rook", "crf250", "@rider_body-alt1.png", "@rider_head-alt1.png", "@crf250-alt1.png", "@wheels-alt1.png"},
    {"85", "rook", "kx250f", "@rider_body-alt1.png", "@rider_head-alt1.png", "@kx250f-alt1.png", "@wheels-alt1.png"},
    {"86", "rook", "kx250f", "@rider_body-alt2.png", "@rider_head-alt2.png", "@kx250f-alt2.png", "@wheels-alt2.png"},
    {"87", "rook", "kx250f", "@rider_body-alt1.png", "@rider_head-alt1.png", "@kx250f-alt1.png", "@wheels-alt1.png"},
    {"88", "rook", "kx250f", "@rider_body-alt2.png", "@rider_head-alt2.png", "@kx250f-alt2.png", "@wheels-alt2.png"},
    {"89", "rook", "kx250f", "@rider_body-alt1.png", "@rider_head-alt1.png", "@kx250f-alt1.png", "@wheels-alt1.png"},
    {"90", "rook", "yz250f", "@rider_body-alt1.png", "@rider_head-alt1.png", "@yz250f-alt1.png", "@wheels-alt1.png"},
    {"91", "rook", "yz250f", "@rider_body-alt2.png", "@rider_head-alt2.png", "@yz250f-alt2.png", "@wheels-alt2.png"},
    {"92", "rook", "yz250f", "@rider_body-alt1.png", "@rider_head-alt1.png", "@yz250f-alt1.png", "@wheels-alt1.png"},
    {"93", "rook", "yz250f", "@rider_body-alt2.png", "@rider_head-alt2.png", "@yz250f-alt2.png", "@wheels-alt2.png"},
    {"94", "rook", "yz250f", "@rider_body-alt1.png", "@rider_head-alt1.png", "@yz250f-alt1.png", "@wheels-alt1.png"},
    {"95", "rook", "rmz250", "@rider_body-alt1.png", "@rider_head-alt1.png", "@rmz250-alt1.png", "@wheels-alt1.png"},
    {"96", "rook", "rmz250", "@rider_body-alt2.png", "@rider_head-alt2.png", "@rmz250-alt2.png", "@wheels-alt2.png"},
    {"97", "rook", "rmz250", "@rider_body-alt1.png", "@rider_head-alt1.png", "@rmz250-alt1.png", "@wheels-alt1.png"},
    {"98", "rook", "rmz250", "@rider_body-alt2.png", "@rider_head-alt2.png", "@rmz250-alt2.png", "@wheels-alt2.png"},
    {"99", "rook", "rmz250", "@rider_body-alt1.png", "@rider_head-alt1.png", "@rmz250-alt1.png", "@wheels-alt1.png"},
};

// Fills order with a permutation of the row indices by swapping from the top down. Each step
// settles order[j] for good, since later steps touch only lower places. With four rows and draws k
// = 1, 0, 0 the order goes 0 1 2 3, then 0 3 2 1, then 2 3 0 1, then 3 2 0 1: no index is left in
// its own place. The caller must supply room for all ROBOT_ROSTER_ROWS entries; what they held
// before does not matter.
void robot_roster_shuffle(int order[ROBOT_ROSTER_ROWS], int seed)
{
    // Starting from the identity makes the result depend on the draws alone, and as the steps
    // below only swap, each index stays in the array exactly once.
    for (int i = 0; i < ROBOT_ROSTER_ROWS; i++)
        order[i] = i;
    // Seeding here, before the first draw, is what makes the same seed give the same order again.
    // A negative seed is well defined too: the cast wraps it, so -1 becomes 4294967295.
    random_seed((uint32_t)seed);
    // j is never swapped with itself, so every row moves.
    for (int j = ROBOT_ROSTER_ROWS - 1; j >= 1; j--) {
        // One draw is taken per step, 79 in all, and its low 16 bits are dropped. Another draw
        // added inside this loop would change the order that every seed gives.
        uint32_t r = random_next() >> 16;
        // The remainder lies in 0..j - 1, so k stays below j; j is at least 1, so the division is
        // never by zero. For example r = 500 at j = 79 gives k = 26, and at j = 1 the only choice
        // is k = 0. Taking the remainder by j + 1 instead would let a row stay where it is.
        int k = (int)(r % (uint32_t)j);
        // Keeps the index from place j, which the next line overwrites; without it one index would
        // be lost and another doubled.
        int t = order[j];
        order[j] = order[k];
        order[k] = t;
    }
}

// Pairs of old name and the name to build with. No name on the right also stands on the left, so
// translating a name twice gives the same result as once. A new pair needs only a row here, as the
// lookup takes the length from the array.
static const char *const bike_name_renames[][2] = {
    {"crf250", "crf250(2008)"},
    {"kx250f", "kx250f(2008)"},
    {"rmz250", "rmz250(2008)"},
    {"yz250f", "yz250f(2008)"},
};

// Looks the name up by a linear search and returns either a string literal from the table or the
// very pointer passed in. Nothing is allocated: the caller must not free the result as a new
// string, and an unmatched name lives only as long as the caller's own text.
const char *race_renamed_model(const char *name)
{
    // A null name is handed back as null, because strcmp may not be given one.
    if (!name)
        return name;
    // The whole name has to match, case included: yz250f becomes yz250f(2008), while
    // yz250f_se(2006) shares only its beginning and passes unchanged.
    for (auto &r : bike_name_renames)
        if (strcmp(name, r[0]) == 0)
            return r[1];
    // Names without a pair, such as kx125, and names that already carry their year come back as
    // they were; an unknown name is not reported here.
    return name;
}
