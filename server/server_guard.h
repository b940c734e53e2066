// server/server_guard.h: password guessing. After a few wrong proofs from one address, its
// HELLOs and CLIENT_INFOs are ignored for a while, twice as long after each further wrong
// proof, up to several minutes; refused guesses make at most one log line per address a
// minute, within the log's bound. The whole server judges only a few proofs a second from
// addresses that have guessed wrong, however many they are; the first proof of an address
// not known to have guessed wrong is judged from a larger allowance of its own, so a storm of
// guesses from addresses that were all told "Wrong password" keeps no newcomer out. Beyond
// its allowance a proof is not judged at all; which allowance it draws on depends on its
// address alone, never on the proof.
#pragma once
#include "platform/udp.h"

constexpr int SERVER_FREE_GUESSES = 3;          // wrong proofs before an address is ignored
constexpr double SERVER_GUESS_BLOCK = 5.0;      // seconds it is ignored the first time
constexpr double SERVER_GUESS_BLOCK_MAX = 320.0;
constexpr double SERVER_GUESS_LOG_EVERY = 60.0;
constexpr int SERVER_GUESS_BURST = 8;            // wrong proofs of known guessers judged at once, server-wide
constexpr double SERVER_GUESSES_PER_SECOND = 2.0;  // and then at most this many
constexpr int SERVER_FIRST_GUESS_BURST = 512;    // first proofs of other addresses judged at once
constexpr double SERVER_FIRST_GUESSES_PER_SECOND = 32.0;  // and then at most this many
constexpr int SERVER_GUESS_HOSTS = 8192;         // addresses that guessed wrong, remembered
// What a rider whose proof is not judged for now is told (after a SERVER_FULL: it asks again).
constexpr const char *SERVER_GUESSES_WAIT = "Password not checked yet: the server is refusing a storm of wrong guesses; asking again\n";

void server_guard_clear(void);
int server_guard_blocked(const udp_address *from, double now);  // 1: ignore what it sends
int server_guard_may_judge(const udp_address *from, double now);  // 1: its proof may be judged now
void server_guard_wrong(const udp_address *from, double now);    // a wrong proof came from there
void server_guard_right(const udp_address *from);                // the right one: forgiven
