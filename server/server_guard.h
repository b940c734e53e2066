// server/server_guard.h: password guessing. After a few wrong proofs from one address, its
// HELLOs and CLIENT_INFOs are ignored for a while, twice as long after each further wrong
// proof, up to several minutes; refused guesses make at most one log line per address a
// minute, within the log's bound. The whole server judges only a few wrong proofs a second,
// from however many addresses they come: beyond that a proof is not judged at all.
#pragma once
#include "platform/udp.h"

constexpr int SERVER_FREE_GUESSES = 3;          // wrong proofs before an address is ignored
constexpr double SERVER_GUESS_BLOCK = 5.0;      // seconds it is ignored the first time
constexpr double SERVER_GUESS_BLOCK_MAX = 320.0;
constexpr double SERVER_GUESS_LOG_EVERY = 60.0;
constexpr int SERVER_GUESS_BURST = 8;            // wrong proofs judged at once, server-wide
constexpr double SERVER_GUESSES_PER_SECOND = 2.0;  // and then at most this many

void server_guard_clear(void);
int server_guard_blocked(const udp_address *from, double now);  // 1: ignore what it sends
int server_guard_may_judge(double now);  // 1: a proof may be judged now
void server_guard_wrong(const udp_address *from, double now);    // a wrong proof came from there
void server_guard_right(const udp_address *from);                // the right one: forgiven
