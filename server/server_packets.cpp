// server/server_packets.cpp: every datagram from a client, checked before it is believed: its
// length against the kind's fixed part, and from the second packet on the slot and challenge
// against the sender's address. Anything else is dropped without an answer.
#include "server/server.h"
#include "server/server_checks.h"
#include "server/server_guard.h"
#include "server/server_log.h"
#include "core/ripemd160.h"
#include <cmath>
#include <cstring>
#include <random>

// A WELCOME holds no slot: its challenge is a keyed digest of the address, port, slot and
// time, so only a client that receives at its address can answer it, and a flood of HELLOs
// from any number of addresses takes nothing from the clients that do.
static uint8_t handshake_key[16];
static int handshake_keyed;

static uint32_t challenge_for(const udp_address *to, uint32_t slot, int64_t period)
{
    if (!handshake_keyed) {
        std::random_device device;  // the kernel's random source: a challenge must not be guessable
        for (int i = 0; i < (int)sizeof handshake_key; i += 4) {
            uint32_t r = device();
            memcpy(handshake_key + i, &r, 4);
        }
        handshake_keyed = 1;
    }
    uint8_t text[sizeof handshake_key + 4 + 2 + 4 + 8];
    memcpy(text, handshake_key, sizeof handshake_key);
    memcpy(text + 16, to->host, 4);
    memcpy(text + 20, &to->port, 2);
    net_put_u32(text + 22, slot);
    net_put_u32(text + 26, (uint32_t)period);
    net_put_u32(text + 30, (uint32_t)((uint64_t)period >> 32));
    ripemd160_state h;
    ripemd160_init(&h);
    ripemd160_update(&h, text, (int)sizeof text);
    ripemd160_final(&h);
    return net_get_u32(h.digest);
}

static int64_t challenge_period(double now) { return (int64_t)floor(now / SERVER_PENDING_SECONDS); }

// The WELCOME's challenge holds in its period and the next: 2 to 4 s.
static int challenge_holds(const udp_address *from, uint32_t slot, uint32_t challenge, double now)
{
    int64_t period = challenge_period(now);
    return challenge == challenge_for(from, slot, period) || challenge == challenge_for(from, slot, period - 1);
}

static void send_u32_packet(server_client *c, int kind, uint32_t value)
{
    net_packet p;
    net_packet_begin(&p, kind);
    net_packet_u32(&p, value);
    server_send_packet(c, &p);
}

static void send_text_to(const udp_address *to, uint32_t local_host, int kind, const char *text)
{
    net_packet p;
    net_packet_begin(&p, kind);
    net_packet_text(&p, text, NET_DATAGRAM_MAX);
    server_send_to(to, local_host, p.bytes, p.length);
}

static void send_welcome(const udp_address *to, uint32_t local_host, uint32_t slot, uint32_t challenge)
{
    net_packet p;
    net_packet_begin(&p, PKT_WELCOME);
    net_packet_u32(&p, slot);
    net_packet_u32(&p, challenge);
    net_packet_u32(&p, NET_PROTOCOL);
    server_send_to(to, local_host, p.bytes, p.length);
}

static server_client *client_at(const udp_address *from)
{
    for (server_client &c : server_clients)
        if (c.state != SERVER_CLIENT_FREE && udp_address_equal(&c.address, from))
            return &c;
    return nullptr;
}

// The client that the slot and challenge at bytes 1..8 name, when it is the sender.
static server_client *sender_of(const uint8_t *b, const udp_address *from)
{
    uint32_t slot = net_get_u32(b + 1);
    if (slot >= (uint32_t)SERVER_SLOTS)
        return nullptr;
    server_client *c = &server_clients[slot];
    if (c->state == SERVER_CLIENT_FREE || c->challenge != net_get_u32(b + 5) ||
        !udp_address_equal(&c->address, from))
        return nullptr;
    return c;
}

// The free slot a WELCOME offers: the one last offered to this address and port when no one
// has been offered it since (a repeated HELLO gets the same WELCOME); else the next one round
// from the last offered, so that clients welcomed close together are offered different slots.
// -1 when the server is full.
static int slot_for_hello(const udp_address *from)
{
    static udp_address offered_to[SERVER_SLOTS];
    static int last_offered = SERVER_SLOTS - 1;
    if (server_client_count() >= server_config.max_clients)
        return -1;
    for (int slot = 0; slot < SERVER_SLOTS; slot++)
        if (server_clients[slot].state == SERVER_CLIENT_FREE && udp_address_equal(&offered_to[slot], from))
            return slot;
    for (int k = 1; k <= SERVER_SLOTS; k++) {
        int slot = (last_offered + k) % SERVER_SLOTS;
        if (server_clients[slot].state == SERVER_CLIENT_FREE) {
            last_offered = slot;
            offered_to[slot] = *from;
            return slot;
        }
    }
    return -1;
}

static void hello(const uint8_t *b, const udp_address *from, uint32_t local, double now)
{
    if (server_client *c = client_at(from)) {
        // The client heard nothing after its CLIENT_INFO (the TRACKs were lost) and starts
        // over: the same slot and challenge again.
        if (c->state == SERVER_CLIENT_JOINING)
            send_welcome(&c->address, c->local_host, (uint32_t)server_slot_of(c), c->challenge);
        return;
    }
    if (server_guard_blocked(from, now))
        return;  // guessed wrong too often: not even a challenge for now
    if (server_config.password && b[1] == 0) {
        send_text_to(from, local, PKT_SERVER_MESSAGE, "This server needs a password\n");
        return;
    }
    int slot = slot_for_hello(from);
    if (slot < 0) {
        send_text_to(from, local, PKT_SERVER_FULL, "");
        return;
    }
    send_welcome(from, local, (uint32_t)slot, challenge_for(from, (uint32_t)slot, challenge_period(now)));
}

// The rider's name from the third line of its information text, printable characters only.
static void take_name(server_client *c)
{
    const char *t = c->info, *end = c->info + c->info_length;
    int lines = 0;
    while (t < end && lines < 2)
        lines += *t++ == '\n';
    int n = 0;
    for (; t < end && *t != '\n' && n < (int)sizeof c->name - 1; t++)
        c->name[n++] = (unsigned char)*t >= 32 && *t != 127 ? *t : '?';
    c->name[n] = 0;
}

static void store_info(server_client *c, const uint8_t *text, int length)
{
    if (length > NET_CLIENT_INFO_TEXT_MAX)
        length = NET_CLIENT_INFO_TEXT_MAX;
    memcpy(c->info, text, (size_t)length);
    c->info[length] = 0;
    c->info_length = length;
    take_name(c);
}

static int proof_matches(uint32_t proof, uint32_t challenge)
{
    if (!server_config.password)
        return 1;
    // Compared without an early exit, so the time taken tells nothing about the proof.
    uint32_t want = net_password_proof(server_config.password, challenge);
    return (want ^ proof) == 0;
}

// A CLIENT_INFO from a client without a slot: it answers a WELCOME, which it shows with the
// challenge; with the right proof it takes the slot that the WELCOME offered.
static void welcome_answered(const uint8_t *b, int length, const udp_address *from, uint32_t local, double now)
{
    uint32_t slot = net_get_u32(b + 1), challenge = net_get_u32(b + 5);
    if (slot >= (uint32_t)SERVER_SLOTS || client_at(from) || !challenge_holds(from, slot, challenge, now) ||
        server_guard_blocked(from, now))
        return;
    server_client *c = &server_clients[slot];
    if (server_client_count() >= server_config.max_clients) {
        send_text_to(from, local, PKT_SERVER_FULL, "");
        return;
    }
    if (c->state != SERVER_CLIENT_FREE)
        return;  // taken meanwhile by another newcomer: this one says HELLO again and is offered another
    if (server_config.password) {
        if (!server_guard_may_judge(from, now)) {
            // Too many wrong proofs of late: this one is not judged now, and the rider is told
            // why it waits (in words that say nothing of its proof). Only an address that
            // received its WELCOME gets this, one for each CLIENT_INFO.
            send_text_to(from, local, PKT_SERVER_FULL, SERVER_GUESSES_WAIT);
            return;
        }
        if (!proof_matches(net_get_u32(b + 9), challenge)) {
            send_text_to(from, local, PKT_SERVER_MESSAGE, "Wrong password\n");
            server_guard_wrong(from, now);  // the guard says it in the log
            return;
        }
        server_guard_right(from);
    }
    memset(c, 0, sizeof *c);
    c->state = SERVER_CLIENT_WELCOMED;
    c->address = *from;
    c->local_host = local;
    c->challenge = challenge;
    c->last_heard = now;
    c->start_position = SERVER_NO_POSITION;
    store_info(c, b + NET_CLIENT_INFO_HEAD_BYTES, length - NET_CLIENT_INFO_HEAD_BYTES);
    char where[32];
    udp_address_text(from, where, sizeof where);
    server_log_bounded(SERVER_LINES_JOIN, "Slot %d is %s, from %s\n", (int)slot,
                       c->name[0] ? c->name : "a rider without a name", where);
    if (server_config.no_arcade)
        server_queue_reliable(c, NET_MSG_OPTION, "no_arcade", 9);
    server_race_join(c, now);
}

// The next rider after slot `after` (-1: from the first) that this client is to be told of,
// or the confirmation when none is left.
static void send_next_rider(server_client *c, int after)
{
    int me = server_slot_of(c);
    for (int j = after + 1; j < SERVER_SLOTS; j++) {
        server_client *o = &server_clients[j];
        if (j == me || o->state < SERVER_CLIENT_JOINING || o->start_position == SERVER_NO_POSITION)
            continue;
        net_packet p;
        net_packet_begin(&p, PKT_RIDER_INFO);
        net_packet_u32(&p, c->race_id);
        net_packet_u32(&p, (uint32_t)j);
        net_packet_bytes(&p, o->info, o->info_length);
        server_send_packet(c, &p);
        c->announced |= 1ull << j;
        return;
    }
    net_packet p;
    net_packet_begin(&p, PKT_RIDER_CONFIRM);
    net_packet_u32(&p, c->race_id);
    net_packet_u32(&p, (uint32_t)c->start_position);
    net_packet_bytes(&p, c->info, c->info_length);
    server_send_packet(c, &p);
}

static void ready(server_client *c, uint32_t race)
{
    if (c->state != SERVER_CLIENT_JOINING && c->state != SERVER_CLIENT_RACING)
        return;
    if (race != server_race.id) {
        // Told of an older race: it starts over with the current one.
        c->state = SERVER_CLIENT_RESTARTING;
        c->last_repeat = -1e9;
        return;
    }
    if (c->state == SERVER_CLIENT_JOINING)
        server_log_bounded(SERVER_LINES_JOIN, "Slot %d ready, starting position %d\n", server_slot_of(c),
                           c->start_position);
    c->state = SERVER_CLIENT_RACING;
}

static void rider_state(server_client *c, const uint8_t *b, double now)
{
    if (c->state != SERVER_CLIENT_RACING || net_get_u32(b + 9) != server_race.id ||
        c->start_position == SERVER_NO_POSITION)
        return;
    uint32_t seen = net_get_u32(b + 13), tick = net_get_u32(b + 17);
    if (!net_field_ok(tick) || (c->has_state && tick <= c->state_tick))
        return;  // late, repeated or out of range
    c->echo = tick;
    if (seen > 0 && seen <= server_race.tick)
        c->ping = server_race.tick - seen;
    if (!server_check_state(c, tick, b + 21, server_clock(now)))
        return;
    c->has_state = 1;
    c->state_tick = tick;
    memcpy(c->frame, b + 21, NET_FRAME_BYTES);
}

// A RESTART_ACK names the race of the RESTART the client took. Until it has that race's TRACK
// and is READY it takes no newer RESTART, so when another restart came meanwhile it goes
// through the race it names first; its READY for that race then brings the newest RESTART.
static void restart_ack(server_client *c, uint32_t race, double now)
{
    if (c->state == SERVER_CLIENT_JOINING && race == c->race_id) {
        server_send_track(c);  // the TRACK was lost
        return;
    }
    // From a racing client it is a repeat of one already answered, held up on the way.
    if (c->state != SERVER_CLIENT_RESTARTING)
        return;
    if (race == server_race.id) {
        server_race_join(c, now);
    } else if (race > c->race_id && race < server_race.id) {
        c->state = SERVER_CLIENT_JOINING;
        c->race_id = race;
        c->announced = 0;
        server_send_track(c);
    } else {
        c->last_repeat = -1e9;  // not a race it was told of: the RESTART again
    }
}

static void reliable(server_client *c, const uint8_t *b, int length, double now)
{
    // Before the proof nothing of the client's is believed: unacknowledged, its messages come
    // again once it has joined.
    if (c->state == SERVER_CLIENT_WELCOMED)
        return;
    uint32_t sequence = net_get_u32(b + 9);
    int arrival = net_channel_arrive(&c->channel, sequence, b, length);
    if (arrival == NET_ARRIVAL_REFUSED)
        return;
    send_u32_packet(c, PKT_ACK, sequence);
    if (arrival != NET_ARRIVAL_HANDLE)
        return;
    const uint8_t *m = b;
    int n = length;
    net_message *kept = nullptr;
    for (;;) {
        int kind = m[13];
        const uint8_t *payload = m + NET_CLIENT_RELIABLE_HEAD_BYTES;
        int size = n - NET_CLIENT_RELIABLE_HEAD_BYTES;
        if (kind == NET_MSG_GATES)
            server_relay_gates(c, payload, size, now);
        else if (kind == NET_MSG_CHAT)
            server_relay_chat(c, payload, size, now);
        else if (kind == NET_MSG_RIDER_INFO && size > 0) {
            store_info(c, payload, size);  // the other riders see it from the next race on
        }
        if (kept)
            net_message_free(kept);
        if (c->state == SERVER_CLIENT_FREE || !(kept = net_channel_take(&c->channel)))
            return;
        m = kept->packet;
        n = kept->length;
    }
}

void server_handle(const uint8_t *b, int length, const udp_address *from, uint32_t local, double now)
{
    if (length < 1 || length > NET_DATAGRAM_MAX)
        return;  // empty, or cut by the receive (MSG_TRUNC)
    int kind = b[0];
    if (kind == PKT_HELLO) {
        if (length >= NET_HELLO_BYTES)
            hello(b, from, local, now);
        return;
    }
    if (kind == PKT_DISCONNECT) {
        if (length < NET_DISCONNECT_BYTES)
            return;
        // Answered also for a slot already dropped, as the client repeats until it hears this;
        // but not when the sender holds a slot that the datagram does not prove.
        server_client *c = sender_of(b, from);
        if (!c && client_at(from))
            return;
        send_text_to(from, local, PKT_DISCONNECT, "");
        if (c)
            server_client_free(c, "left");
        return;
    }
    static const struct { int kind, min; } FIXED[] = {
        {PKT_CLIENT_INFO, NET_CLIENT_INFO_HEAD_BYTES}, {PKT_TRACK_ACK, NET_ACK13_BYTES},
        {PKT_BIKE_ACK, NET_BIKE_ACK_BYTES},            {PKT_READY, NET_ACK13_BYTES},
        {PKT_RIDER_STATE, NET_RIDER_STATE_BYTES},      {PKT_RESTART_REQUEST, NET_ACK13_BYTES},
        {PKT_RESTART_ACK, NET_ACK13_BYTES},            {PKT_RELIABLE, NET_CLIENT_RELIABLE_HEAD_BYTES},
        {PKT_ACK, NET_ACK13_BYTES},
    };
    int min = 0;
    for (const auto &f : FIXED)
        if (f.kind == kind)
            min = f.min;
    if (min == 0 || length < min)
        return;
    server_client *c = sender_of(b, from);
    if (!c) {
        if (kind == PKT_CLIENT_INFO)
            welcome_answered(b, length, from, local, now);
        return;
    }
    c->last_heard = now;
    uint32_t race = net_get_u32(b + 9);
    switch (kind) {
    case PKT_CLIENT_INFO:
        if (c->state == SERVER_CLIENT_JOINING)
            server_send_track(c);  // the TRACK was lost
        break;
    case PKT_TRACK_ACK:
        if (c->state == SERVER_CLIENT_JOINING && race == c->race_id)
            send_next_rider(c, -1);
        break;
    case PKT_BIKE_ACK:
        if (c->state == SERVER_CLIENT_JOINING && race == c->race_id) {
            uint32_t last = net_get_u32(b + 13);
            send_next_rider(c, last < (uint32_t)SERVER_SLOTS ? (int)last : -1);
        }
        break;
    case PKT_READY:
        if (race == c->race_id)
            ready(c, race);
        break;
    case PKT_RIDER_STATE:
        rider_state(c, b, now);
        break;
    case PKT_RESTART_REQUEST:
        server_race_ask_restart(c, now);
        break;
    case PKT_RESTART_ACK:
        restart_ack(c, race, now);
        break;
    case PKT_RELIABLE:
        reliable(c, b, length, now);
        break;
    case PKT_ACK:
        net_channel_acked(&c->channel, race);
        break;
    }
}
