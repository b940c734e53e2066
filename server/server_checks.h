// server/server_checks.h: what the server believes of a rider before it relays it to the
// others: states within the field and at speeds a bike reaches, and crossings of the rider's
// next gate in lap order, no sooner than the gates' distance allows, with the rider's own
// states near that gate. Whatever is refused is not relayed; each kind is logged once per
// rider and race.
#pragma once
#include <cstdint>

struct server_client;

// Fastest a bike rides (with a margin): no crossing comes sooner than the gates' distance at it.
constexpr float SERVER_TOP_SPEED = 160.0f;     // ft/s
// Fastest a state may move from the last accepted one: a thrown rider flies.
constexpr float SERVER_FLYING_SPEED = 320.0f;  // ft/s
constexpr float SERVER_HEIGHT_MARGIN = 200.0f; // ft above the highest ground a state may be

int server_checks_load(const char *track);    // the field and the lap; 0 when unreadable
void server_checks_forget(server_client *c);  // a new race: nothing known of the rider yet
// 1 when the state is to be relayed; it then counts as the rider's newest.
int server_check_state(server_client *c, uint32_t tick, const uint8_t *frame);
// 1 when the crossing is to be relayed; it then counts as the rider's newest.
int server_check_crossing(server_client *c, uint32_t crossing, uint32_t tick);

// Only the tests call these:
void server_checks_field(float *size, float *low);  // the terrain's side and lowest ground (frames scale by them)
