// server/server_race.cpp: the race the server hosts: its id and clock, who gets a starting
// position, restarts, and what every racing client is sent each tick.
//
// Policy: the clock starts when the first rider joins, and the gates drop the start delay
// later. A client that joins before the drop gets a position, and every rider who was not yet
// told of it goes through a restart of the same race (a new id, the clock kept), so that all
// riders know each other; one who joins after the drop watches until the next race. A rider
// may ask for a restart once the gates have dropped; its request counts once in the race, and
// a new race on a fresh clock with every client on the grid starts when more than half of the
// riders have asked, leaving out riders who have crossed no gate for SERVER_RESTART_IDLE, or
// when every rider has finished (a race of laps alone) and one asks. So one rider alone cannot
// keep the others' race from ending, and a rider alone in its race gets one at once.
#include "server/server.h"
#include "server/server_checks.h"
#include "server/server_log.h"
#include "track/lap_structure.h"
#include <cstdio>
#include <cstring>

static int in_race(const server_client &c)
{
    return c.state >= SERVER_CLIENT_JOINING && c.start_position != SERVER_NO_POSITION;
}

static int riders_in_race(void)
{
    int n = 0;
    for (const server_client &c : server_clients)
        n += in_race(c);
    return n;
}

static int free_position(void)
{
    uint64_t used = 0;
    for (const server_client &c : server_clients)
        if (c.state >= SERVER_CLIENT_JOINING && c.start_position != SERVER_NO_POSITION)
            used |= 1ull << c.start_position;
    for (int p = 0; p < SERVER_SLOTS; p++)
        if (!(used & (1ull << p)))
            return p;
    return SERVER_NO_POSITION;
}

static void forget_states(void)
{
    for (server_client &c : server_clients) {
        c.has_state = 0;
        c.state_tick = 0;
        c.echo = 0;
        server_checks_forget(&c);
        memset(c.sent_tick, 0, sizeof c.sent_tick);
        c.restart_asked = 0;
        c.crossed_at = 0;
    }
}

static void start_clock(double now)
{
    server_race.running = 1;
    server_race.origin = now;
    server_race.tick = 1;
    server_race.gate_drop = 1 + (uint32_t)server_config.start_delay;
}

void server_send_track(server_client *c)
{
    net_packet p;
    net_packet_begin(&p, PKT_TRACK);
    net_packet_u32(&p, c->race_id);
    net_packet_u32(&p, (uint32_t)server_config.time_limit);
    net_packet_u32(&p, (uint32_t)server_config.laps);
    net_packet_u32(&p, server_race.gate_drop);
    net_packet_bytes(&p, server_track_hash, 20);
    net_packet_text(&p, server_config.track, NET_DATAGRAM_MAX);
    server_send_packet(c, &p);
}

// What a late joiner gets before the drop: the join margin, or the whole start delay when the
// host asked for a shorter one.
static uint32_t join_margin(void)
{
    return (uint32_t)(server_config.start_delay < SERVER_JOIN_MARGIN ? server_config.start_delay : SERVER_JOIN_MARGIN);
}

void server_race_join(server_client *c, double now)
{
    int fresh = !server_race.running || riders_in_race() == 0;
    if (fresh) {
        server_race.id++;
        start_clock(now);
        forget_states();
    }
    if (c->state == SERVER_CLIENT_WELCOMED || c->start_position == SERVER_NO_POSITION) {
        if (server_race.tick < server_race.gate_drop && server_race.tick + join_margin() > server_race.gate_drop) {
            // Time to join before the drop. The drop is part of the race as its TRACK told it,
            // so whoever was told the old one starts over with a new race id.
            server_race.gate_drop = server_race.tick + join_margin();
            if (!fresh)
                server_race_restart(now, 0);
        }
        c->start_position = server_race.tick < server_race.gate_drop ? free_position() : SERVER_NO_POSITION;
    }
    if (fresh)
        server_log_bounded(SERVER_LINES_RACE, "Race %u on '%s': %d laps%s, gates drop at tick %u\n", server_race.id,
                           server_config.track, server_config.laps,
                           server_config.time_limit ? " after the time limit" : "", server_race.gate_drop);
    c->state = SERVER_CLIENT_JOINING;
    c->race_id = server_race.id;
    c->announced = 0;
    c->has_state = 0;
    server_checks_forget(c);
    memset(c->sent_tick, 0, sizeof c->sent_tick);
    c->restart_asked = 0;
    c->crossed_at = 0;
    server_send_track(c);
}

void server_race_restart(double now, int fresh_clock)
{
    server_race.id++;
    if (fresh_clock) {
        start_clock(now);
        int p = 0;
        for (server_client &c : server_clients)
            if (c.state >= SERVER_CLIENT_JOINING)
                c.start_position = p++;
    }
    forget_states();
    server_log_bounded(SERVER_LINES_RACE, "Race %u: %s, gates drop at tick %u\n", server_race.id,
                       fresh_clock ? "restarted" : "riders joined", server_race.gate_drop);
    for (server_client &c : server_clients)
        if (c.state == SERVER_CLIENT_RACING || c.state == SERVER_CLIENT_RESTARTING) {
            c.state = SERVER_CLIENT_RESTARTING;
            c.last_repeat = -1e9;  // sent at the end of this step
        }
}

// All the laps of a race of laps alone, as the server credited them.
static int finished(const server_client &c)
{
    if (server_config.time_limit || lap_gates <= 0 || server_config.laps <= 0)
        return 0;
    return (long long)c.crossings >= first_lap_gates + (long long)(server_config.laps - 1) * lap_gates;
}

static int idle(const server_client &c)
{
    uint32_t since = c.crossed_at > server_race.gate_drop ? c.crossed_at : server_race.gate_drop;
    return server_race.tick >= since && server_race.tick - since >= SERVER_RESTART_IDLE;
}

struct restart_count {
    int asked, counted;  // riders who asked; riders counted (those who asked among them)
    int all_finished;
};

static restart_count count_restart(void)
{
    restart_count n = {0, 0, 1};
    int riders = 0;
    for (const server_client &c : server_clients) {
        if (!in_race(c))
            continue;
        riders++;
        n.all_finished &= finished(c);
        if (c.restart_asked)
            n.asked++;
        if (c.restart_asked || !idle(c))
            n.counted++;
    }
    n.all_finished &= riders > 0;
    return n;
}

static int agreed(const restart_count &n)
{
    return n.asked > 0 && (2 * n.asked > n.counted || n.all_finished);
}

static void tell(server_client *c, const char *text)
{
    server_queue_reliable(c, NET_MSG_CHAT, text, (int)strlen(text));
}

static void restart_status(char *text, int size, const restart_count &n)
{
    snprintf(text, (size_t)size, "%d of %d riders ask for a restart; a new race starts when more than half ask", n.asked,
             n.counted);
}

void server_race_ask_restart(server_client *c, double now)
{
    if (c->state != SERVER_CLIENT_RACING || !server_race.running)
        return;
    // A client that asks again and again is answered once a second at most.
    int answer = now - c->restart_told >= SERVER_CHAT_INTERVAL;
    if (c->start_position == SERVER_NO_POSITION || server_race.tick <= server_race.gate_drop) {
        if (answer)
            tell(c, c->start_position == SERVER_NO_POSITION ? "A restart is for the riders of this race to ask"
                                                            : "No restart before the gates drop");
        c->restart_told = answer ? now : c->restart_told;
        return;
    }
    int first = !c->restart_asked;
    c->restart_asked = 1;
    if (first)
        server_log_bounded(SERVER_LINES_RACE, "Slot %d (%s) asks for a restart\n", server_slot_of(c), c->name);
    restart_count n = count_restart();
    if (agreed(n)) {
        server_race_restart(now, 1);
        return;
    }
    char text[160];
    if (first) {
        // Everyone hears of the first request, so the others can agree.
        char status[120];
        restart_status(status, sizeof status, n);
        snprintf(text, sizeof text, "%s: %s", c->name[0] ? c->name : "?", status);
        for (server_client &o : server_clients)
            if (o.state >= SERVER_CLIENT_JOINING)
                tell(&o, text);
    } else if (answer) {
        restart_status(text, sizeof text, n);
        tell(c, text);
    }
    c->restart_told = first || answer ? now : c->restart_told;
}

void server_race_restart_if_agreed(double now)
{
    if (server_race.running && agreed(count_restart()))
        server_race_restart(now, 1);
}

void server_race_left(double now)
{
    if (!server_race.running)
        return;
    int clients = 0;
    for (const server_client &c : server_clients)
        clients += c.state >= SERVER_CLIENT_JOINING;
    if (clients == 0) {
        server_race.running = 0;  // the next rider starts a race of its own
        return;
    }
    if (riders_in_race() == 0)
        server_race_restart(now, 1);  // only watchers are left: they ride the next one
}

void server_race_check_announced(double now)
{
    uint64_t riders = 0;
    for (int j = 0; j < SERVER_SLOTS; j++) {
        const server_client &o = server_clients[j];
        if (o.state >= SERVER_CLIENT_JOINING && o.start_position != SERVER_NO_POSITION)
            riders |= 1ull << j;
    }
    for (int i = 0; i < SERVER_SLOTS; i++) {
        const server_client &c = server_clients[i];
        if (c.state != SERVER_CLIENT_RACING || c.race_id != server_race.id)
            continue;
        if (riders & ~c.announced & ~(1ull << i)) {
            server_race_restart(now, 0);
            return;
        }
    }
}

static void begin_state(net_packet *p, server_client *c, int count)
{
    net_packet_begin(p, count ? PKT_WORLD_STATE : PKT_CLOCK);
    net_packet_u32(p, server_race.id);
    net_packet_u32(p, server_race.tick);
    net_packet_u32(p, c->echo);
    c->echo = 0;
    if (count)
        net_packet_u32(p, (uint32_t)count);
}

// The newest state of every other rider not yet sent to this client, in as many datagrams as
// it takes; a bare CLOCK when there is none.
static void send_world(server_client *c, int me)
{
    int slots[SERVER_SLOTS], n = 0;
    for (int j = 0; j < SERVER_SLOTS; j++) {
        const server_client &o = server_clients[j];
        if (j != me && o.has_state && o.state == SERVER_CLIENT_RACING && o.state_tick > c->sent_tick[j])
            slots[n++] = j;
    }
    net_packet p;
    if (n == 0) {
        begin_state(&p, c, 0);
        server_send_packet(c, &p);
        return;
    }
    for (int first = 0; first < n; first += NET_WORLD_RECORDS_MAX) {
        int count = n - first < NET_WORLD_RECORDS_MAX ? n - first : NET_WORLD_RECORDS_MAX;
        begin_state(&p, c, count);
        for (int k = first; k < first + count; k++) {
            const server_client &o = server_clients[slots[k]];
            uint32_t ping = o.ping < (1u << 26) ? o.ping : (1u << 26) - 1;
            net_packet_u32(&p, (uint32_t)slots[k] | ping << 6);
            net_packet_u32(&p, o.state_tick);
            net_packet_bytes(&p, o.frame, NET_FRAME_BYTES);
            c->sent_tick[slots[k]] = o.state_tick;
        }
        server_send_packet(c, &p);
    }
}

void server_race_tick(void)
{
    for (int i = 0; i < SERVER_SLOTS; i++) {
        server_client *c = &server_clients[i];
        if (c->state == SERVER_CLIENT_RACING && c->race_id == server_race.id)
            send_world(c, i);
    }
}

static const int GATES_HEAD = 8;      // race id, count
static const int GATES_RECORD = 12;   // slot, crossing, tick
static const int GATES_RECORDS_MAX = (NET_DATAGRAM_MAX - NET_SERVER_RELIABLE_HEAD_BYTES - GATES_HEAD) / GATES_RECORD;

// A crossing for one client: added to the newest GATES message when that one has not been
// sent yet (only the head of the queue is on its way), so a busy race needs few round trips.
static void queue_gate(server_client *c, uint32_t slot, uint32_t crossing, uint32_t tick)
{
    uint8_t record[GATES_RECORD];
    net_put_u32(record, slot);
    net_put_u32(record + 4, crossing);
    net_put_u32(record + 8, tick);
    net_message *tail = c->channel.send_queue;
    while (tail && tail->next)
        tail = tail->next;
    if (tail && tail != c->channel.send_queue && tail->packet[5] == NET_MSG_GATES &&
        net_get_u32(tail->packet + 6) == server_race.id) {
        uint32_t count = net_get_u32(tail->packet + 10);
        if (count < (uint32_t)GATES_RECORDS_MAX) {
            memcpy(tail->packet + tail->length, record, GATES_RECORD);
            tail->length += GATES_RECORD;
            net_put_u32(tail->packet + 10, count + 1);
            return;
        }
    }
    uint8_t payload[GATES_HEAD + GATES_RECORD];
    net_put_u32(payload, server_race.id);
    net_put_u32(payload + 4, 1);
    memcpy(payload + GATES_HEAD, record, GATES_RECORD);
    server_queue_reliable(c, NET_MSG_GATES, payload, sizeof payload);
}

void server_relay_gates(server_client *from, const uint8_t *payload, int length, double now)
{
    if (length < 12 || from->start_position == SERVER_NO_POSITION || from->race_id != server_race.id)
        return;
    uint32_t race = net_get_u32(payload), crossing = net_get_u32(payload + 4), tick = net_get_u32(payload + 8);
    if (race != server_race.id || !net_field_ok(crossing) || !net_field_ok(tick) ||
        !server_check_crossing(from, crossing, tick, server_clock(now)))
        return;
    from->crossed_at = server_clock(now);
    int slot = server_slot_of(from);
    for (int i = 0; i < SERVER_SLOTS; i++) {
        server_client *c = &server_clients[i];
        if (i != slot && c->state >= SERVER_CLIENT_JOINING && c->race_id == server_race.id)
            queue_gate(c, (uint32_t)slot, crossing, tick);
    }
}

void server_relay_chat(server_client *from, const uint8_t *text, int length, double now)
{
    if (length <= 0 || now - from->last_chat < SERVER_CHAT_INTERVAL)
        return;
    from->last_chat = now;
    if (length > NET_CHAT_MAX)
        length = NET_CHAT_MAX;
    char line[NET_DATAGRAM_MAX];
    int n = snprintf(line, sizeof line, "%s: ", from->name[0] ? from->name : "?");
    // One console line each: no line ends or other control characters from a client.
    for (int i = 0; i < length && n < (int)sizeof line - 1; i++)
        line[n++] = text[i] >= 32 && text[i] != 127 ? (char)text[i] : ' ';
    line[n] = 0;
    server_log_bounded(SERVER_LINES_CHAT, "Chat %s\n", line);
    for (server_client &c : server_clients)
        if (c.state >= SERVER_CLIENT_JOINING)
            server_queue_reliable(&c, NET_MSG_CHAT, line, n);
}
