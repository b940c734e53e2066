// server/server_core.cpp: the socket, the client table and the step that runs it all: the
// datagrams waiting, the race ticks due, the reliable repeats and the silent clients.
#include "server/server.h"
#include "server/server_log.h"
#include "server/server_socket.h"
#include "server/server_track.h"
#include "server/server_checks.h"
#include "server/server_guard.h"
#include <cmath>
#include <cstring>

// A slot's index is its identity: server_slot_of derives it from the address within this table,
// and every client's announced mask keeps one bit per slot. Entries therefore never move; a
// leaving client only turns its own entry back to SERVER_CLIENT_FREE, which is what zeroed memory
// must read as.
server_client server_clients[SERVER_SLOTS];
server_race_state server_race;
server_settings server_config;
uint8_t server_track_hash[20];

// -1 while no socket is open; sending, waiting and the network part of server_step then do
// nothing.
static int server_fd = -1;
static double last_step_time;

// The pointer must point into server_clients; the result is meaningless for a copy of a client.
int server_slot_of(const server_client *c) { return (int)(c - server_clients); }

// The track is digested and read before the socket is opened, so a bad track returns 0 with no
// port taken.
int server_open(const server_settings *settings)
{
    // This copies the struct but not the texts it points to, so the caller's track name must stay
    // valid while the server runs.
    server_config = *settings;
    if (!server_track_digest(settings->track, server_track_hash)) {
        server_log("Can't find track '%.150s'\n", settings->track ? settings->track : "");
        return 0;
    }
    if (!server_checks_load(settings->track)) {
        server_log("Can't read the field and the lap of track '%.150s'\n", settings->track);
        return 0;
    }
    server_guard_clear();
    server_log_bound_reset();
    server_fd = server_socket_open(settings->port);
    if (server_fd < 0)
        return 0;
    // The channel is cleared before the memset because its queued messages hang off a linked list,
    // and zeroing the pointers first would lose them.
    for (server_client &c : server_clients) {
        net_channel_clear(&c.channel);
        memset(&c, 0, sizeof c);
    }
    memset(&server_race, 0, sizeof server_race);
    return 1;
}

int server_port(void) { return server_fd >= 0 ? server_socket_port(server_fd) : 0; }

void server_send_to(const udp_address *to, uint32_t local_host, const void *bytes, int length)
{
    if (server_fd >= 0)
        server_socket_send(server_fd, bytes, length, to, local_host);
}

void server_send(server_client *c, const void *bytes, int length)
{
    server_send_to(&c->address, c->local_host, bytes, length);
}

void server_send_packet(server_client *c, const net_packet *p) { server_send(c, p->bytes, p->length); }

int server_client_count(void)
{
    int n = 0;
    for (const server_client &c : server_clients)
        n += c.state != SERVER_CLIENT_FREE;
    return n;
}

// The client may be freed in here, so a caller must not count on c still being in use afterwards.
void server_queue_reliable(server_client *c, int kind, const void *payload, int length)
{
    // The limit is tested before the new message is added: with SERVER_OUT_QUEUE_MAX already
    // waiting, the client goes and this message is dropped with it.
    int waiting = 0;
    for (const net_message *m = c->channel.send_queue; m; m = m->next)
        waiting++;
    // A client that acknowledges nothing for this long is gone or hostile; it must not grow
    // the server's memory.
    if (waiting >= SERVER_OUT_QUEUE_MAX) {
        server_client_free(c, "too far behind");
        return;
    }
    net_packet p;
    net_packet_begin(&p, PKT_RELIABLE);
    net_packet_u32(&p, 0);  // the channel writes the sequence
    net_packet_u8(&p, kind);
    net_packet_bytes(&p, payload, length);
    // Nothing is sent at this point; resend_due sends the message once net_channel_due hands it
    // out.
    net_channel_queue(&c->channel, p.bytes, p.length, 1);
}

// Freeing a free slot does nothing, so two causes in one step can't log twice. A null why frees
// the slot without a log line. The client isn't told here: a caller that wants a goodbye sends it
// first, while the address is still known.
void server_client_free(server_client *c, const char *why)
{
    if (c->state == SERVER_CLIENT_FREE)
        return;
    // Slot, name and address are all read before the memset below wipes them.
    int slot = server_slot_of(c);
    char where[32];
    udp_address_text(&c->address, where, sizeof where);
    if (why)
        server_log_bounded(SERVER_LINES_LEAVE, "Slot %d (%s, %s) %s\n", slot, c->name[0] ? c->name : "no name", where,
                           why);
    net_channel_clear(&c->channel);
    memset(c, 0, sizeof *c);
    // Whoever saw this slot's rider must be told about the next one to take it.
    for (server_client &o : server_clients)
        o.announced &= ~(1ull << slot);
}

// A client that only watches sends nothing of its own until the next race. Asking it for an
// acknowledgement (an option word it ignores) tells whether it is still there.
static void probe_watchers(double now)
{
    // Only a client with an empty queue is asked, so an unanswered probe is repeated by the
    // channel instead of a new one piling up behind it at each step.
    for (server_client &c : server_clients)
        if (c.state == SERVER_CLIENT_RACING && c.start_position == SERVER_NO_POSITION &&
            !c.channel.send_queue && now - c.last_heard > SERVER_PROBE_AFTER)
            server_queue_reliable(&c, NET_MSG_OPTION, "watching", 8);
}

static void drop_silent(double now)
{
    for (server_client &c : server_clients)
        if (c.state != SERVER_CLIENT_FREE && now - c.last_heard > SERVER_TIMEOUT) {
            // The goodbye goes out before the slot is freed, since freeing zeroes the address it
            // is sent to.
            uint8_t bye = PKT_DISCONNECT;
            server_send(&c, &bye, 1);
            server_client_free(&c, "timed out");
        }
}

static void resend_due(double now)
{
    for (server_client &c : server_clients) {
        if (c.state == SERVER_CLIENT_FREE)
            continue;
        // At most one queued message per client goes out in a step, so a long queue is spread over
        // several steps.
        if (net_message *m = net_channel_due(&c.channel, now))
            server_send(&c, m->packet, m->length);
        // The restart notice bypasses the reliable channel: it is repeated every SERVER_REPEAT
        // seconds for as long as the client stays in this state, and always carries the current
        // race id.
        if (c.state == SERVER_CLIENT_RESTARTING && now - c.last_repeat >= SERVER_REPEAT) {
            c.last_repeat = now;
            net_packet p;
            net_packet_begin(&p, PKT_RESTART);
            net_packet_u32(&p, server_race.id);
            server_send_packet(&c, &p);
        }
    }
}

static void run_ticks(double now)
{
    if (!server_race.running)
        return;
    // Tick 1 is due at the origin itself. At 2.5 tick lengths after it, floor gives 2 and tick 3
    // is due.
    uint32_t due = 1 + (uint32_t)floor((now - server_race.origin) * SERVER_TICK_RATE);
    // A server that was stopped or starved does not flood its clients to catch up.
    if (due > server_race.tick + SERVER_TICK_RATE / 4)
        server_race.tick = due - SERVER_TICK_RATE / 4;
    while (server_race.tick < due) {
        // The number is raised first, so server_race_tick sees the tick it is running, not the one
        // before.
        server_race.tick++;
        server_race_tick();
    }
}

// The tick that real time has reached, which may be ahead of server_race.tick: server_step handles
// datagrams before run_ticks, so the stored tick can be old when a state is judged. The result
// never falls below the stored tick.
uint32_t server_clock(double now)
{
    if (!server_race.running || now < server_race.origin)
        return server_race.tick;
    // The count stays a double until it has been compared with the cap, because converting a value
    // too large for the integer type would be undefined.
    double due = 1.0 + floor((now - server_race.origin) * SERVER_TICK_RATE);
    return due > (double)server_race.tick ? (due < 2147483647.0 ? (uint32_t)due : 0x7FFFFFFFu) : server_race.tick;
}

// The order matters: waiting datagrams are taken in before silence is judged, and probes are
// queued before resend_due so that one can leave in the same step.
void server_step(double now)
{
    last_step_time = now;
    server_log_clock(now);
    if (server_fd < 0)
        return;
    uint8_t buffer[NET_DATAGRAM_MAX + 1];
    udp_address from;
    uint32_t local = 0;
    int n;
    // An empty datagram gives 0 and is still handled; only a negative result ends the loop.
    while ((n = server_socket_receive(server_fd, buffer, sizeof buffer, &from, &local)) >= 0)
        server_handle(buffer, n, &from, local, now);
    run_ticks(now);
    probe_watchers(now);
    resend_due(now);
    drop_silent(now);
    server_race_left(now);
    server_race_restart_if_agreed(now);
    server_race_check_announced(now);
}

double server_wait_seconds(double now)
{
    if (!server_race.running)
        return 0.1;
    // This mirrors run_ticks: once tick n has run, tick n + 1 is due n tick lengths after the
    // origin. With tick 3 done, the wait lasts until 3 / SERVER_TICK_RATE seconds after it.
    double next = server_race.origin + (double)server_race.tick / SERVER_TICK_RATE;
    return next > now ? next - now : 0.0;
}

void server_wait(double seconds)
{
    if (server_fd >= 0)
        server_socket_wait(server_fd, seconds);
}

void server_close(void)
{
    uint8_t bye = PKT_DISCONNECT;
    // Each client gets one goodbye, never repeated, as no step follows to resend it. One that
    // misses it has to notice the silence by itself.
    for (server_client &c : server_clients) {
        if (c.state == SERVER_CLIENT_FREE)
            continue;
        server_send(&c, &bye, 1);
        net_channel_clear(&c.channel);
        memset(&c, 0, sizeof c);
    }
    server_socket_close(server_fd);
    server_fd = -1;
}
