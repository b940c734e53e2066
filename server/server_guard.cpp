// server/server_guard.cpp
#include "server/server_guard.h"
#include "server/server_log.h"
#include <cstring>

// Addresses that gave wrong proofs; when the table is full, the quietest one is forgotten.
static const int GUARD_HOSTS = 64;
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

static guess_record records[GUARD_HOSTS];
// Wrong proofs judged that time has not given back yet, server-wide; and when it last did.
static double guesses_spent, guesses_time;

void server_guard_clear(void)
{
    memset(records, 0, sizeof records);
    guesses_spent = 0;
    guesses_time = 0;
}

static void give_back_guesses(double now)
{
    if (now > guesses_time) {
        guesses_spent -= (now - guesses_time) * SERVER_GUESSES_PER_SECOND;
        if (guesses_spent < 0)
            guesses_spent = 0;
        guesses_time = now;
    }
}

int server_guard_may_judge(double now)
{
    give_back_guesses(now);
    return guesses_spent <= SERVER_GUESS_BURST - 1;
}

static guess_record *find(const udp_address *from, double now)
{
    for (guess_record &r : records)
        if (r.used && memcmp(r.host, from->host, 4) == 0) {
            if (now - r.last_wrong > GUARD_FORGET && now >= r.blocked_until)
                r = guess_record{};  // forgotten, but kept in its place
            else
                return &r;
        }
    return nullptr;
}

int server_guard_blocked(const udp_address *from, double now)
{
    guess_record *r = find(from, now);
    return r && r->used && now < r->blocked_until;
}

void server_guard_wrong(const udp_address *from, double now)
{
    guess_record *r = find(from, now);
    if (!r || !r->used) {
        guess_record *quietest = &records[0];
        for (guess_record &q : records) {
            if (!q.used) {
                quietest = &q;
                break;
            }
            if (q.blocked_until < quietest->blocked_until ||
                (q.blocked_until == quietest->blocked_until && q.last_wrong < quietest->last_wrong))
                quietest = &q;
        }
        r = quietest;
        *r = guess_record{};
        r->used = 1;
        memcpy(r->host, from->host, 4);
        r->last_log = -1e18;
    }
    give_back_guesses(now);
    guesses_spent += 1.0;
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
    for (guess_record &r : records)
        if (r.used && memcmp(r.host, from->host, 4) == 0)
            r = guess_record{};
}
