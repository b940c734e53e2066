// net/net_client.cpp: the client session: connecting, the handshake states, the race clock,
// the riders' states both ways, restarts and leaving.
#include "net/net_client.h"
#include "net/net_log.h"
#include "net/net_messages.h"
#include "net/net_packet.h"
#include "bike/bike.h"
#include "bike/physics_world.h"
#include "core/console.h"
#include "race/race.h"
#include "race/race_progress.h"
#include "race/race_reset.h"
#include "race/rider_frame.h"
#include "race/rider_history.h"
#include "track/track.h"
#include <cmath>
#include <cstdio>
#include <cstring>

// Runs the client's session as a state machine that net_tick advances. A tick connects if a host
// is set, takes in datagrams, then sends either the packet of the current handshake state,
// repeated about once a second, or the rider's own data while racing. handle admits a packet by
// state, slot and race id before a take_ function acts on it, and enter schedules the new state's
// packet. The handshake runs from hello through client info, track, riders and ready to racing; a
// restart goes back to the track step with the slot kept. net_drop returns to the offline state.
const char *net_host = nullptr;
const char *net_password = nullptr;
double net_fake_lag = 0.0;
int net_fake_loss = 0;
int net_socket = -1;
udp_address net_server_address = {};
int net_state = NET_STATE_HELLO;
// MAX_RIDERS stands for no slot, which makes has_slot fail and keeps race packets from being
// handled.
int net_slot = MAX_RIDERS;
uint32_t net_challenge = 0;
uint32_t net_race_id = 0;
int net_time_limit = 0, net_laps = 0, net_start_delay = 0;
const char *net_track = nullptr;
uint8_t net_track_hash[20];
// At MAX_RIDERS this client has no place at the start: racing_rider is false, so it sends neither
// rider states nor gates.
int net_start_position = MAX_RIDERS;
int net_last_info_slot = MAX_RIDERS;
int net_slot_kind[MAX_RIDERS];
// The newest tick heard from the server; 0 means none yet in this race, and clock_update then sets
// race_tick outright.
int net_server_tick = 0;
// Set from a newer server tick and counted on by net_tick in between, so it keeps moving when
// packets are late.
int net_target_tick = 0;
int net_gates_sent = 0;
int net_info_changed = 0;
int net_no_arcade = 0;
double net_resend_time = 0.0;
// The tick of the newest state accepted for the slot; take_track sets it to -1 so that even tick 0
// counts as newer.
int slot_last_tick[MAX_RIDERS];
int slot_ping[MAX_RIDERS];

// Silence from the server after which the player is told that the race goes on here alone.
static const double SERVER_SILENT_SECONDS = 5.0;
// A flood of datagrams must not hold the frame loop: the rest wait for the next tick.
static const int DATAGRAMS_PER_TICK = 1024;
static double last_heard = 0.0;
// A server that has not answered the client information this long may have freed the slot
// (qv-server keeps one only 2 s after its WELCOME): the handshake starts over from HELLO.
static const double CLIENT_INFO_PATIENCE = 3.0;
static double state_since = 0.0;  // when the state was entered
static int send_due = 0;  // the state was entered: its packet goes out at the next tick
static int silence_reported = 0;
static char ending[CONSOLE_LINE_LENGTH];  // what ended the connection; the first reason counts

static void keep_ending(const char *line)
{
    // An earlier reason stays, so the disconnect that follows an error doesn't overwrite it. The
    // copy stops at the first newline and is cut to fit with its terminating zero.
    if (ending[0])
        return;
    int n = (int)strcspn(line, "\n");
    n = n < (int)sizeof ending - 1 ? n : (int)sizeof ending - 1;
    memcpy(ending, line, (size_t)n);
    ending[n] = 0;
}

// The line that ends the connection, on the console and kept as its ending.
static void end_with(const char *line)
{
    console_print(line);
    keep_ending(line);
}

// A server text that ends the connection: made safe, through the bound, and kept.
static void end_with_text(const char *before, const uint8_t *bytes, int n, const char *after)
{
    char text[CONSOLE_LINE_LENGTH], line[3 * CONSOLE_LINE_LENGTH];
    net_log_clean(text, (int)sizeof text, bytes, n);
    snprintf(line, sizeof line, "%.40s%s%.40s", before, text, after);
    net_log_print(line);
    keep_ending(line);
}

const char *net_ending(void) { return ending; }

// A race reset reloads the track: a server that restarts races faster than a person could
// start them gets one reset a second, on the newest confirmation of the race.
static const double RESET_INTERVAL = 1.0;
static double last_reset = -1e9;  // net_clock of the last reset
static uint8_t waiting_confirm[NET_DATAGRAM_MAX];
static int waiting_length = 0;  // 0: none waits

// Server ticks from here on are refused: the race clock and the target tick count on from a
// tick below it for months (2^30 ticks) before an int could overflow.
static const uint32_t CLOCK_TICK_LIMIT = 1u << 30;

static int clock_tick_ok(uint32_t tick) { return tick < CLOCK_TICK_LIMIT; }

static int has_slot(void) { return race_slot_valid(net_slot); }

static bike *local_bike(void) { return has_slot() ? bike_slots[net_slot] : nullptr; }

static int racing_rider(void) { return net_start_position < MAX_RIDERS && local_bike() != nullptr; }

// Entering a state sets send_due, so its packet skips the one-second wait. A state entered while
// datagrams are being received is therefore answered by the end of the same tick.
static void enter(int state)
{
    net_state = state;
    send_due = 1;
    state_since = net_clock();
}

void net_enter(int state) { enter(state); }

// Returns 0 without a socket or when sending fails. A failure is logged but doesn't end the
// connection; handshake packets go out again about a second later anyway.
int net_send(const void *bytes, int length)
{
    if (net_socket < 0)
        return 0;
    if (udp_send_to(net_socket, bytes, length, &net_server_address) >= 0)
        return 1;
    if (udp_error_text)
        net_log_printf("sendto error (%.100s)", udp_error_text);
    return 0;
}

static void send_packet(const net_packet *p) { net_send(p->bytes, p->length); }

// Kind, slot, challenge, race id: the head of most client packets.
static void begin_13(net_packet *p, int kind)
{
    net_packet_begin(p, kind);
    net_packet_u32(p, (uint32_t)net_slot);
    net_packet_u32(p, net_challenge);
    net_packet_u32(p, net_race_id);
}

static void send_hello(void)
{
    net_packet p;
    net_packet_begin(&p, PKT_HELLO);
    net_packet_u8(&p, net_password ? 1 : 0);
    uint8_t zero[7] = {};
    net_packet_bytes(&p, zero, 7);
    net_packet_u32(&p, 8);
    send_packet(&p);
}

void net_send_client_info(void)
{
    net_packet p;
    net_packet_begin(&p, PKT_CLIENT_INFO);
    net_packet_u32(&p, (uint32_t)net_slot);
    net_packet_u32(&p, net_challenge);
    // The proof depends on the challenge, so it has to be computed from the one in the latest
    // WELCOME.
    net_packet_u32(&p, net_password_proof(net_password, net_challenge));
    uint8_t reserved[28] = {};
    net_packet_bytes(&p, reserved, 28);
    char text[NET_CLIENT_INFO_TEXT_MAX + 1];
    net_rider_info_format(text, sizeof text);
    net_packet_text(&p, text, NET_CLIENT_INFO_TEXT_MAX);
    send_packet(&p);
}

void net_send_state(void)
{
    bike *b = local_bike();
    if (!b)
        return;
    net_packet p;
    begin_13(&p, PKT_RIDER_STATE);
    net_packet_u32(&p, (uint32_t)net_server_tick);
    net_packet_u32(&p, (uint32_t)race_tick);
    uint8_t frame[RIDER_FRAME_BYTES];
    rider_frame_pack(b, frame);
    net_packet_bytes(&p, frame, RIDER_FRAME_BYTES);
    send_packet(&p);
}

// The state's packet. Its line goes through the bound: a server can move the state as often as
// it sends datagrams.
static void send_for_state(void)
{
    net_packet p;
    switch (net_state) {
    case NET_STATE_HELLO:
        send_hello();
        net_log_print("Contacting server\n");
        break;
    case NET_STATE_CLIENT_INFO:
        net_send_client_info();
        net_log_print("Sending client info\n");
        break;
    case NET_STATE_TRACK_ACK:
        begin_13(&p, PKT_TRACK_ACK);
        send_packet(&p);
        net_log_print("Sending track acknowledgment\n");
        break;
    case NET_STATE_BIKE_ACK:
        begin_13(&p, PKT_BIKE_ACK);
        net_packet_u32(&p, (uint32_t)net_last_info_slot);
        send_packet(&p);
        net_log_printf("Sending bike acknowledgment %d\n", net_last_info_slot);
        break;
    case NET_STATE_READY:
        begin_13(&p, PKT_READY);
        send_packet(&p);
        break;
    case NET_STATE_RESTART_ACK:
        begin_13(&p, PKT_RESTART_ACK);
        send_packet(&p);
        net_log_print("Sending restart\n");
        break;
    case NET_STATE_DISCONNECT:
        net_packet_begin(&p, PKT_DISCONNECT);
        net_packet_u32(&p, (uint32_t)net_slot);
        net_packet_u32(&p, net_challenge);
        send_packet(&p);
        net_log_print("Disconnecting\n");
        break;
    // Racing has no packet here: net_tick leaves that state's sending to send_racing.
    default:
        break;
    }
}

// Leaves the socket, the host and the ending alone. Because the ending survives, net_ending can
// still tell why the connection closed after net_drop; connect_now empties it for the next one.
static void clear_connection(void)
{
    net_challenge = 0;
    net_slot = MAX_RIDERS;
    net_start_position = MAX_RIDERS;
    net_last_info_slot = MAX_RIDERS;
    net_target_tick = net_server_tick = net_gates_sent = 0;
    net_state = NET_STATE_HELLO;
    net_resend_time = 0.0;
    send_due = 0;
    net_race_id = 0;
    net_time_limit = net_laps = net_start_delay = 0;
    net_info_changed = 0;
    net_no_arcade = 0;
    net_channel_clear(&net_reliable);
    silence_reported = 0;
    last_reset = -1e9;
    waiting_length = 0;
}

void net_drop(void)
{
    if (net_socket >= 0)
        udp_close(net_socket);
    net_socket = -1;
    // Without a host net_tick returns at once; if this stayed set, the next tick would connect
    // again.
    net_host = nullptr;
    clear_connection();
}

void net_disconnect(void)
{
    // The packet has to go before net_drop, which clears the slot and challenge it carries and
    // closes the socket. It is sent once, with no wait for an answer.
    if (net_socket >= 0) {
        net_packet p;
        net_packet_begin(&p, PKT_DISCONNECT);
        net_packet_u32(&p, (uint32_t)net_slot);
        net_packet_u32(&p, net_challenge);
        if (net_send(p.bytes, p.length))
            console_print("Disconnecting\n");
    }
    net_drop();
}

// Asks without changing the local state; the race restarts here when the server's PKT_RESTART
// arrives. The result tells whether the request could be sent, not whether it was granted.
int net_send_restart_request(void)
{
    net_packet p;
    net_packet_begin(&p, PKT_RESTART_REQUEST);
    net_packet_u32(&p, (uint32_t)net_slot);
    net_packet_u32(&p, net_challenge);
    net_packet_u32(&p, 1);
    return net_send(p.bytes, p.length);
}

void net_shutdown(void) { udp_cleanup(); }

static void take_welcome(const uint8_t *d)
{
    uint32_t slot = net_get_u32(d + 1), challenge = net_get_u32(d + 5), protocol = net_get_u32(d + 9);
    // Checked as unsigned before the slot is stored, since net_slot indexes the per-rider arrays.
    if (slot >= (uint32_t)MAX_RIDERS) {
        end_with("Server sent an invalid slot\n");
        net_drop();
        return;
    }
    // Another slot or challenge after a handshake that started over: the server's side of
    // the old one is gone, and so are its reliable sequences.
    if (has_slot() && ((int)slot != net_slot || challenge != net_challenge))
        net_channel_restart(&net_reliable, 9);
    // Stored before the protocol check so that the disconnect packet sent on a mismatch names this
    // slot and challenge.
    net_slot = (int)slot;
    net_challenge = challenge;
    if (protocol != (uint32_t)NET_PROTOCOL) {
        end_with("Server version does not match client version\n");
        enter(NET_STATE_DISCONNECT);
        return;
    }
    enter(NET_STATE_CLIENT_INFO);
}

static void take_track(const uint8_t *d, int n)
{
    uint32_t race = net_get_u32(d + 1), limit = net_get_u32(d + 5), laps = net_get_u32(d + 9),
             drop = net_get_u32(d + 13);
    // Id 0 accepts the first race offered. After PKT_RESTART the id is already that of the new
    // race, so a late packet for the previous one is ignored here.
    if (net_race_id != 0 && race != net_race_id)
        return;
    if (!net_field_ok(limit) || !net_field_ok(laps) || !net_field_ok(drop))
        return;
    net_race_id = race;
    net_time_limit = (int)limit;
    net_laps = (int)laps;
    net_start_delay = (int)drop;
    memcpy(net_track_hash, d + 17, 20);
    char id[256];
    int k = n - 37 < (int)sizeof id - 1 ? n - 37 : (int)sizeof id - 1;
    memcpy(id, d + 37, (size_t)k);
    id[k] = 0;
    // A zero byte inside the name would cut id short and could match a different track, so such a
    // name counts as not found.
    const char *found = memchr(d + 37, 0, (size_t)(n - 37)) ? nullptr : net_frontend_track_find(id);
    if (!found) {
        end_with_text("Can't find track '", d + 37, n - 37 < 150 ? n - 37 : 150, "'\n");
        enter(NET_STATE_DISCONNECT);
        return;
    }
    net_track = found;
    // From here the state of the previous race is dropped: riders, ticks, gate count, history and
    // a confirmation still waiting. Leftover ticks would make the new race's first states look
    // old, because its clock may start lower.
    net_slot_info_clear();
    for (int i = 0; i < MAX_RIDERS; i++) {
        net_slot_kind[i] = SLOT_EMPTY;
        slot_last_tick[i] = -1;
        slot_ping[i] = 0;
    }
    net_start_position = MAX_RIDERS;
    net_last_info_slot = MAX_RIDERS;
    net_target_tick = net_server_tick = net_gates_sent = 0;
    waiting_length = 0;
    rider_history_reset();
    enter(NET_STATE_TRACK_ACK);
}

static void take_rider_info(const uint8_t *d, int n)
{
    uint32_t slot = net_get_u32(d + 5);
    // Slots are taken in rising order. After slot 2, a repeat of 2 or 1 is ignored and 3 is
    // accepted. A lost acknowledgment is covered by net_tick, which sends net_last_info_slot
    // again.
    if (slot >= (uint32_t)MAX_RIDERS ||
        (net_last_info_slot < MAX_RIDERS && (int)slot <= net_last_info_slot))
        return;
    net_rider_info_parse((int)slot, (const char *)d + 9, n - 9);
    net_slot_kind[slot] = SLOT_NETWORK;
    net_last_info_slot = (int)slot;
    enter(NET_STATE_BIKE_ACK);
}

static void take_rider_confirm(const uint8_t *d, int n)
{
    double now = net_clock();
    // Too soon after a reset, the packet is put aside and replaces one already waiting: after a
    // reset at 10.0, a confirmation at 10.4 waits until 11.0. The first comparison lets it through
    // if the clock has gone back.
    if (now >= last_reset && now - last_reset < RESET_INTERVAL) {
        memcpy(waiting_confirm, d, (size_t)n);
        waiting_length = n;
        return;
    }
    last_reset = now;
    waiting_length = 0;
    uint32_t position = net_get_u32(d + 5);
    // The kinds have to be complete before race_reset reads them: the network riders were marked
    // as their information came in, and this client's own slot is marked here.
    net_slot_kind[net_slot] = SLOT_HUMAN;
    net_rider_info_parse(net_slot, (const char *)d + 9, n - 9);
    // A position out of range isn't an error: the client joins the race without a place at the
    // start.
    net_start_position = position < (uint32_t)MAX_RIDERS ? (int)position : MAX_RIDERS;
    int loaded = race_reset(net_slot_kind, 0, net_frontend_record_demo(), net_time_limit, net_laps, 0);
    enter(NET_STATE_READY);
    char line[CONSOLE_LINE_LENGTH] = "";
    if (!loaded)
        snprintf(line, sizeof line, "Can't load track '%.150s'\n", net_track ? net_track : "");
    else if (memcmp(track_hash, net_track_hash, 20) != 0)
        snprintf(line, sizeof line, "Client track modified - does not match server's track (%.100s)\n",
                 net_track ? net_track : "");
    if (line[0]) {
        end_with(line);
        enter(NET_STATE_DISCONNECT);
    }
}

static void take_ping(uint32_t echo)
{
    // The difference is the age of the echoed tick: race_tick 1050 and echo 1038 give a ping of
    // 12. An echo of 0 leaves the ping as it was.
    if (echo != 0 && net_field_ok(echo) && has_slot())
        slot_ping[net_slot] = race_tick - (int)echo;
}

static void clock_update(int tick)
{
    // The first tick of a race moves the local clock straight to the server's; later ones raise
    // the server and target ticks but leave race_tick alone.
    if (net_server_tick == 0)
        race_tick = tick;
    // Datagrams can arrive out of order, so an older tick must not turn the clock back.
    if (tick > net_server_tick) {
        net_server_tick = tick;
        net_target_tick = tick;
    }
    // The rest runs once per race: the first clock or world state received in the ready state
    // starts the racing.
    if (net_state == NET_STATE_RACING)
        return;
    // The limit is in ticks and is rounded to whole minutes: 30000 ticks of 0.01 seconds would
    // give 5.
    int minutes = (int)(net_time_limit * (double)tick_seconds / 60.0 + 0.5);
    if (net_time_limit && net_laps)
        net_log_printf("%d minutes + %d laps", minutes, net_laps);
    else if (net_time_limit)
        net_log_printf("%d minutes", minutes);
    else
        net_log_printf("%d laps", net_laps);
    enter(NET_STATE_RACING);
    last_heard = net_clock();
}

// A frame's rotations as unit quaternions: a hostile or damaged frame must not hand the
// physics a zero or stretched rotation.
static void normalise_frame(uint8_t *frame)
{
    // Byte offsets of the frame's two rotations, each four 16-bit numbers with the low byte first.
    static const int AT[2] = {9, 26};
    for (int k = 0; k < 2; k++) {
        uint8_t *p = frame + AT[k];
        double q[4], len = 0.0;
        for (int i = 0; i < 4; i++) {
            // Maps 0..65535 to -1..1. Eight zero bytes read as four times -1, length 2, and are
            // written back as -0.5 each, which is 16384.
            q[i] = (p[2 * i] | p[2 * i + 1] << 8) / 65535.0 * 2.0 - 1.0;
            len += q[i] * q[i];
        }
        len = std::sqrt(len);
        for (int i = 0; i < 4; i++) {
            // A length under 0.5 is too short to give a reliable direction, so the rotation
            // becomes the identity (1, 0, 0, 0) instead of being divided by something near zero.
            double v = len < 0.5 ? (i == 0 ? 1.0 : 0.0) : q[i] / len;
            long n = std::lround((v + 1.0) * 0.5 * 65535.0);
            n = n < 0 ? 0 : n > 65535 ? 65535 : n;
            p[2 * i] = (uint8_t)n;
            p[2 * i + 1] = (uint8_t)(n >> 8);
        }
    }
}

static void apply_record(const uint8_t *r)
{
    uint32_t word = net_get_u32(r), tick = net_get_u32(r + 4);
    // The low 6 bits are the slot and the rest is the ping: 773 is 12 * 64 + 5, so slot 5 with
    // ping 12.
    int slot = (int)(word & 63);
    // This client's own bike is skipped because it is driven here, and so are slots without a bike
    // under external control. The tick is checked against the limit before the cast, then has to
    // be newer than the last one accepted, which drops repeats and late records.
    if (slot >= MAX_RIDERS || slot == net_slot || !bike_slots[slot] ||
        slot_control[slot] != CONTROL_EXTERNAL || !clock_tick_ok(tick) || (int)tick <= slot_last_tick[slot])
        return;
    uint8_t frame[RIDER_FRAME_BYTES];
    // The rotations are rewritten in a copy, as the received datagram is read-only here.
    memcpy(frame, r + 8, RIDER_FRAME_BYTES);
    normalise_frame(frame);
    if (net_start_position < MAX_RIDERS) {
        // Ticks since the previous accepted state: 100 followed by 105 gives 5. The first state of
        // a race has nothing before it and gives 0.
        int gap = slot_last_tick[slot] >= 0 ? (int)tick - slot_last_tick[slot] : 0;
        rider_frame_apply(bike_slots[slot], frame, 5, gap);
    }
    slot_ping[slot] = (int)(word >> 6);
    slot_last_tick[slot] = (int)tick;
    // The history is filled even when this client has no start position and the frame wasn't
    // applied to the bike above.
    rider_history_append(slot, frame, (int)tick);
}

static void take_world_state(const uint8_t *d, int n)
{
    uint32_t tick = net_get_u32(d + 5);
    if (!clock_tick_ok(tick))
        return;
    uint32_t count = net_get_u32(d + 13);
    for (uint32_t i = 0; i < count; i++) {
        int at = NET_WORLD_HEAD_BYTES + (int)i * NET_WORLD_RECORD_BYTES;
        // count comes from the packet, so the real length decides. A short packet keeps the
        // records already applied but leaves ping and clock unchanged; returning at the first
        // misfit also keeps i small enough for the multiplication.
        if (at + NET_WORLD_RECORD_BYTES > n) {
            net_log_print("State packet too small");
            return;
        }
        apply_record(d + at);
    }
    // Before clock_update, which may move race_tick to the server's tick; measured after such a
    // jump, the ping would mix two clocks.
    take_ping(net_get_u32(d + 9));
    clock_update((int)tick);
}

static int in_race(const uint8_t *d) { return net_get_u32(d + 1) == net_race_id; }

// The confirmation may follow the track directly or come after rider information, so both states
// accept either packet.
static int rider_stage(void) { return net_state == NET_STATE_TRACK_ACK || net_state == NET_STATE_BIKE_ACK; }

// The confirmation that waited for the reset interval, once it is up and still the race's.
static void take_waiting_confirm(void)
{
    if (!waiting_length)
        return;
    // The session may have moved on while the confirmation waited. One for another race or state
    // is discarded, because applying it would reset the wrong race.
    if (!has_slot() || !rider_stage() || !in_race(waiting_confirm)) {
        waiting_length = 0;
        return;
    }
    double now = net_clock();
    if (now >= last_reset && now - last_reset < RESET_INTERVAL)
        return;
    // Passed on as a copy, since take_rider_confirm may write to waiting_confirm again and memcpy
    // must not be given overlapping buffers.
    uint8_t d[NET_DATAGRAM_MAX];
    int n = waiting_length;
    memcpy(d, waiting_confirm, (size_t)n);
    take_rider_confirm(d, n);
}

static void handle(const uint8_t *d, int n)
{
    int racing = net_state == NET_STATE_READY || net_state == NET_STATE_RACING;
    switch (d[0]) {
    case PKT_SERVER_FULL:
        // A text says why the server cannot take the client now; it asks again all the same.
        if (n > 1)
            net_log_text(d + 1, n - 1, "", "\n");
        else
            net_log_print("Server is full\n");
        break;
    case PKT_WELCOME:
        // Later copies of the welcome are ignored; otherwise a repeated datagram would throw a
        // running session back to the client information step.
        if (net_state == NET_STATE_HELLO)
            take_welcome(d);
        break;
    case PKT_TRACK:
        if (has_slot() && (net_state == NET_STATE_CLIENT_INFO || net_state == NET_STATE_RESTART_ACK))
            take_track(d, n);
        break;
    case PKT_RIDER_INFO:
        if (has_slot() && rider_stage() && in_race(d))
            take_rider_info(d, n);
        break;
    case PKT_RIDER_CONFIRM:
        if (has_slot() && rider_stage() && in_race(d))
            take_rider_confirm(d, n);
        break;
    case PKT_CLOCK:
        if (has_slot() && racing && in_race(d) && clock_tick_ok(net_get_u32(d + 5))) {
            take_ping(net_get_u32(d + 9));
            clock_update((int)net_get_u32(d + 5));
        }
        break;
    case PKT_WORLD_STATE:
        if (has_slot() && racing && in_race(d))
            take_world_state(d, n);
        break;
    case PKT_RESTART:
        // Race ids have to rise, so repeats of the same restart do nothing. Storing the new id at
        // once makes in_race refuse packets still arriving from the old race.
        if (has_slot() && racing && net_get_u32(d + 1) > net_race_id) {
            net_race_id = net_get_u32(d + 1);
            enter(NET_STATE_RESTART_ACK);
        }
        break;
    case PKT_DISCONNECT:
        console_print("Disconnected\n");
        // Kept before net_drop, while net_state still tells whether this client was already
        // leaving or the server ended the session.
        keep_ending(net_state == NET_STATE_DISCONNECT ? "Disconnected" : "The server ended the connection");
        net_drop();
        break;
    case PKT_SERVER_MESSAGE:
        end_with_text("", d + 1, n - 1, "\n");
        // The disconnect packet is then repeated about once a second until the server answers with
        // its own or the connection is dropped locally.
        enter(NET_STATE_DISCONNECT);
        break;
    case PKT_RELIABLE:
        net_handle_reliable(d, n);
        break;
    case PKT_ACK:
        net_handle_ack(d, n);
        break;
    default:
        break;
    }
}

void net_receive_all(void)
{
    // One byte more than the limit, so that an overlong datagram can be told from one of exactly
    // the greatest size.
    uint8_t d[NET_DATAGRAM_MAX + 1];
    // The socket is tested again on each pass because handling a datagram may close it.
    for (int taken = 0; net_socket >= 0 && taken < DATAGRAMS_PER_TICK; taken++) {
        udp_address from;
        int n = net_receive(net_socket, d, (int)sizeof d, &from);
        if (n < 0) {
            if (udp_error_text)
                net_log_printf("recvfrom error (%.100s)", udp_error_text);
            return;
        }
        // Datagrams from other addresses are passed over before last_heard is touched, so they
        // can't hide a silent server. They still count towards the tick's bound.
        if (!udp_address_equal(&from, &net_server_address) || n < 1 || n > NET_DATAGRAM_MAX)
            continue;
        // The handlers read their fixed fields without checking the length, so the minimum for the
        // kind has to be enforced here. A minimum of 0 rejects the kind altogether.
        int min = net_server_packet_min(d[0]);
        if (min == 0 || n < min)
            continue;
        last_heard = net_clock();
        if (silence_reported) {
            silence_reported = 0;
            console_print("Server is answering again\n");
        }
        handle(d, n);
    }
}

static void connect_now(void)
{
    if (!udp_resolve(&net_server_address, net_host, NET_DEFAULT_PORT)) {
        console_print("Can't resolve address\n");
        // Clearing the host after a failure gives up; otherwise name lookup would run again on the
        // next tick.
        net_host = nullptr;
        return;
    }
    int s = udp_open();
    if (s < 0) {
        console_print("Can't create socket\n");
        net_host = nullptr;
        return;
    }
    const char *host = net_host;
    clear_connection();
    ending[0] = 0;
    net_log_restart();
    net_host = host;
    net_socket = s;
    net_state = NET_STATE_HELLO;
    // The hello goes out right below with send_due still 0, so net_tick waits a full second before
    // it sends the next one.
    net_resend_time = net_clock();
    last_heard = net_resend_time;
    send_hello();
    console_print("Contacting server\n");
}

static void send_racing(void)
{
    bike *b = local_bike();
    if (racing_rider()) {
        int count = bike_gate_count(b);
        // Compared for inequality, so a count that drops is noted too, but nothing is sent for 0.
        // A jump from 2 to 4 reports index 3 alone, the newest gate.
        if (count != net_gates_sent) {
            net_gates_sent = count;
            if (count > 0) {
                uint8_t gates[12];
                net_put_u32(gates, net_race_id);
                net_put_u32(gates + 4, (uint32_t)(count - 1));
                net_put_u32(gates + 8, (uint32_t)bike_gate_tick(b, count - 1));
                net_queue_reliable(NET_MSG_GATES, gates, 12);
            }
        }
        // States go out unreliably at this interval; a lost one is made up for by the next, unlike
        // the gates, which go through the reliable channel.
        if (race_tick_mod(NET_STATE_EVERY) == 0)
            net_send_state();
    }
    // Waits until the appearance menu is closed, so a series of changes goes out as one message.
    // It lies outside the rider test because a client without a start position may change its look
    // too.
    if (net_info_changed && !net_frontend_appearance_menu_open()) {
        char text[NET_RIDER_INFO_MAX + 1];
        net_rider_info_format(text, sizeof text);
        net_queue_reliable(NET_MSG_RIDER_INFO, text, (int)strlen(text));
        net_info_changed = 0;
    }
}

void net_tick(void)
{
    if (!net_host)
        return;
    if (net_socket < 0) {
        connect_now();
        if (net_socket < 0)
            return;
    }
    net_log_tick();
    if (net_target_tick > 0 && net_target_tick < INT32_MAX)
        net_target_tick++;
    // Recorded under race_tick as it stands before the datagrams are handled, since those may set
    // the clock or reset the race.
    if (racing_rider()) {
        uint8_t frame[RIDER_FRAME_BYTES];
        rider_frame_pack(local_bike(), frame);
        rider_history_append(net_slot, frame, race_tick);
    }
    net_receive_all();
    // A disconnect or an invalid slot among the datagrams closes the socket, and nothing below may
    // run on the cleared session.
    if (net_socket < 0)
        return;
    take_waiting_confirm();
    net_reliable_resend();
    double now = net_clock();
    // A notice, shown once per silence: the socket stays open and sending continues, so
    // net_receive_all can report when the server is heard again.
    if (net_state == NET_STATE_RACING && !silence_reported && now - last_heard > SERVER_SILENT_SECONDS) {
        silence_reported = 1;
        console_print("Server not answering - the race goes on here\n");
    }
    if (net_state == NET_STATE_CLIENT_INFO && now - state_since >= CLIENT_INFO_PATIENCE)
        enter(NET_STATE_HELLO);  // slot and challenge kept: the server may give the same again
    if (net_state != NET_STATE_RACING) {
        // A newly entered state sends at once; otherwise its packet is repeated after a second,
        // which covers loss in either direction.
        if (!send_due && now - net_resend_time < 1.0)
            return;
        send_due = 0;
        net_resend_time = now;
        send_for_state();
        return;
    }
    net_resend_time = now;
    send_racing();
}

int net_rider_look(int slot, rider_look *out)
{
    // An empty model name means that no information has been taken for the slot, and out is left
    // untouched. Empty skin names are passed on as null.
    if (!race_slot_valid(slot) || !net_slot_info[slot].model[0])
        return 0;
    net_slot_info_entry *e = &net_slot_info[slot];
    auto skin = [](const char *s) { return s[0] ? s : nullptr; };
    *out = {e->number, e->model, skin(e->gear), skin(e->helmet), skin(e->bike), skin(e->wheels)};
    return 1;
}

static int q_online(void) { return net_socket >= 0; }
static int q_local_slot(void) { return net_slot; }
static int q_start_position(void) { return net_start_position; }
static int q_start_delay(int *ticks)
{
    *ticks = net_start_delay;
    return 1;
}
static const char *q_track(void) { return net_track; }

void net_init(void)
{
    // Static because its address is handed over and has to stay valid after net_init returns.
    static const race_net_queries q = {q_online, q_local_slot, q_start_position, q_start_delay,
                                       q_track, net_rider_look};
    race_set_net_queries(&q);
}
