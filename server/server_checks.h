// server/server_checks.h: what the server believes of a rider before it relays it to the
// others: states within the field, starting at the rider's place on the grid, at speeds a
// bike reaches and on neither another rider's place nor its frames; crossings of the rider's
// next gate in lap order, after the gates drop and no sooner than the gates' distance allows,
// with the rider's own states near that gate. The client's ticks are judged by the server's
// clock: none may run ahead of it by more than the client's round trip, states may fall
// behind it by no more than the round trip and a margin, nor run at under half its rate, and
// a crossing may come no later after its tick than the reliable channel's resends explain.
// A state's way must fit the server's time since the rider's earlier states came as well as
// the ticks the client claims. Whatever is refused is not relayed; each kind is logged once
// per rider and race.
#pragma once
#include <cstdint>

struct server_client;

// Fastest a bike rides across the ground: 146 ft/s on the flat with the tallest gearing the
// setup allows (bench/top_speed.sh), and a little more; a fall from the highest of the
// rider's kept states adds what gravity can give (a downhill), and a jump carries no faster
// across the ground than the bike left it.
constexpr float SERVER_TOP_SPEED = 150.0f;     // ft/s
// Fastest a state may move from the last accepted one in the client's ticks: a thrown rider
// flies.
constexpr float SERVER_FLYING_SPEED = 320.0f;  // ft/s
constexpr float SERVER_HEIGHT_MARGIN = 200.0f; // ft above the highest ground a state may be
// A client's tick may run ahead of the server's clock by its round trip (counted up to a
// second: a longer one buys a liar no more) and this margin.
constexpr uint32_t SERVER_AHEAD_MARGIN = 16;          // ticks
constexpr uint32_t SERVER_ROUND_TRIP_COUNTED = 128;   // ticks
// A state may trail the server's clock by the round trip (counted as above) and this: a game
// that stalled catches up at an eighth faster than the clock.
constexpr uint32_t SERVER_BEHIND_MARGIN = 192;        // ticks
// A crossing waits in the client's queue while earlier messages are repeated every 0.5 s.
constexpr uint32_t SERVER_RESEND_ALLOWANCE = 512;     // ticks
// States that were on their way together (a stalled server or line) arrive at once: the
// server's time between two states counts this much more.
constexpr uint32_t SERVER_BUNCHING = 128;             // ticks

int server_checks_load(const char *track);    // the field and the lap; 0 when unreadable
void server_checks_forget(server_client *c);  // a new race: nothing known of the rider yet
// 1 when the state is to be relayed; it then counts as the rider's newest. clock: the server's
// tick as the state came (server_clock).
int server_check_state(server_client *c, uint32_t tick, const uint8_t *frame, uint32_t clock);
// 1 when the crossing is to be relayed; it then counts as the rider's newest.
int server_check_crossing(server_client *c, uint32_t crossing, uint32_t tick, uint32_t clock);

// Only the tests call these:
void server_checks_field(float *size, float *low);  // the terrain's side and lowest ground (frames scale by them)
