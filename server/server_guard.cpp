// server/server_guard.cpp
#include "server/server_guard.h"
#include "server/server_log.h"
#include <cstring>
#include <random>

// An address is looked for in a few places after the one its hash names; when they are all
// taken, the quietest of them is forgotten.
static const int GUARD_PROBES = 8;
// An address quiet this long after its last wrong proof starts afresh.
static const double GUARD_FORGET = 2 * SERVER_GUESS_BLOCK_MAX;

struct guess_record {
    int used;
    uint8_t host[4];
    int wrong;              // wrong proofs since it was last forgiven
    double last_wrong;
    double blocked_until;
    double block;           // seconds of the last block; 0 before the first
    double last_log;
};

// Proofs judged wrong that time has not given back yet, and when it last did.
struct guess_allowance {
    double spent, time;
    int burst;
    double per_second;
};

static guess_record records[SERVER_GUESS_HOSTS];
static guess_allowance known = {0, 0, SERVER_GUESS_BURST, SERVER_GUESSES_PER_SECOND};
static guess_allowance first = {0, 0, SERVER_FIRST_GUESS_BURST, SERVER_FIRST_GUESSES_PER_SECOND};
// Drawn at each start, so that no one can pick addresses that crowd one place of the table.
static uint32_t salt;

void server_guard_clear(void)
{
    memset(records, 0, sizeof records);
    known.spent = known.time = 0;
    first.spent = first.time = 0;
    salt = std::random_device{}();
}

static void give_back(guess_allowance *a, double now)
{
    if (now > a->time) {
        a->spent -= (now - a->time) * a->per_second;
        if (a->spent < 0)
            a->spent = 0;
        a->time = now;
    }
}

static int place_of(const uint8_t *host)
{
    uint32_t h = ((uint32_t)host[0] | host[1] << 8 | host[2] << 16 | (uint32_t)host[3] << 24) ^ salt;
    // Every bit of the address stirs every bit of the place.
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return (int)(h % SERVER_GUESS_HOSTS);
}

static guess_record *find(const udp_address *from, double now)
{
    int at = place_of(from->host);
    for (int k = 0; k < GUARD_PROBES; k++) {
        guess_record &r = records[(at + k) % SERVER_GUESS_HOSTS];
        if (r.used && memcmp(r.host, from->host, 4) == 0) {
            if (now - r.last_wrong > GUARD_FORGET && now >= r.blocked_until)
                r = guess_record{};  // forgotten
            else
                return &r;
        }
    }
    return nullptr;
}

// The allowance that a proof from there is judged from: by its address's past alone.
static guess_allowance *allowance_of(const udp_address *from, double now)
{
    guess_record *r = find(from, now);
    return r && r->wrong > 0 ? &known : &first;
}

int server_guard_blocked(const udp_address *from, double now)
{
    guess_record *r = find(from, now);
    return r && now < r->blocked_until;
}

int server_guard_may_judge(const udp_address *from, double now)
{
    guess_allowance *a = allowance_of(from, now);
    give_back(a, now);
    return a->spent <= a->burst - 1;
}

static guess_record *take_place(const udp_address *from)
{
    int at = place_of(from->host);
    guess_record *quietest = nullptr;
    for (int k = 0; k < GUARD_PROBES; k++) {
        guess_record *q = &records[(at + k) % SERVER_GUESS_HOSTS];
        if (!q->used)
            return q;
        if (!quietest || q->blocked_until < quietest->blocked_until ||
            (q->blocked_until == quietest->blocked_until && q->last_wrong < quietest->last_wrong))
            quietest = q;
    }
    return quietest;
}

void server_guard_wrong(const udp_address *from, double now)
{
    guess_allowance *a = allowance_of(from, now);
    give_back(a, now);
    a->spent += 1.0;
    guess_record *r = find(from, now);
    if (!r) {
        r = take_place(from);
        *r = guess_record{};
        r->used = 1;
        memcpy(r->host, from->host, 4);
        r->last_log = -1e18;
    }
    r->wrong++;
    r->last_wrong = now;
    if (r->wrong >= SERVER_FREE_GUESSES) {
        r->block = r->block > 0 ? r->block * 2 : SERVER_GUESS_BLOCK;
        if (r->block > SERVER_GUESS_BLOCK_MAX)
            r->block = SERVER_GUESS_BLOCK_MAX;
        r->blocked_until = now + r->block;
    }
    if (now - r->last_log < SERVER_GUESS_LOG_EVERY)
        return;
    const uint8_t *h = from->host;
    if (r->blocked_until > now)
        server_log_bounded(SERVER_LINES_PASSWORD, "Wrong password from %d.%d.%d.%d (%d so far): ignored for %.0f s\n",
                           h[0], h[1], h[2], h[3], r->wrong, r->block);
    else
        server_log_bounded(SERVER_LINES_PASSWORD, "Wrong password from %d.%d.%d.%d\n", h[0], h[1], h[2], h[3]);
    r->last_log = now;
}

void server_guard_right(const udp_address *from)
{
    int at = place_of(from->host);
    for (int k = 0; k < GUARD_PROBES; k++) {
        guess_record &r = records[(at + k) % SERVER_GUESS_HOSTS];
        if (r.used && memcmp(r.host, from->host, 4) == 0)
            r = guess_record{};
    }
}
