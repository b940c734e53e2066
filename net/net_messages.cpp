// net/net_messages.cpp
#include "net/net_messages.h"
#include "net/net_client.h"
#include "net/net_frontend.h"
#include "net/net_log.h"
#include "net/net_packet.h"
#include "bike/bike.h"
#include "core/console.h"
#include "race/race_progress.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Turns messages into game state and back: rider information is built as text and parsed into the
// slot table, and reliable messages go through one shared channel. An arriving reliable packet is
// given to the channel, then acknowledged, then handled, followed by the held ones whose turn has
// come. Outgoing ones wait in the channel until the resend call finds them due. Datagrams can be
// read through a ring that delays or drops them to simulate a bad line.
net_slot_info_entry net_slot_info[MAX_RIDERS];
net_channel net_reliable = {};

struct lag_entry {
    double arrival;
    uint8_t bytes[NET_DATAGRAM_MAX + 1];
    int length;
    udp_address from;
};
static lag_entry *lag_queue = nullptr;  // NET_LAG_QUEUE entries, a ring
// The ring is allocated at the first receive with simulated lag or loss on. lag_head is the oldest
// entry; the next free one is lag_head + lag_count, modulo the size.
static int lag_head = 0, lag_count = 0;

void net_slot_info_clear(void) { memset(net_slot_info, 0, sizeof net_slot_info); }

void net_rider_info_format(char *buffer, int size)
{
    net_rider_settings s = {"", "", "", "", "", "", ""};
    net_frontend_rider_settings(&s);
    auto t = [](const char *x) { return x ? x : ""; };
    // The 6 are the separators, four bars and two line ends. The long form needs one byte more for
    // the terminator, hence less than size; when it does not fit, the skins are dropped to leave
    // room for number and name.
    int need = (int)(strlen(t(s.model)) + strlen(t(s.gear)) + strlen(t(s.bike)) + strlen(t(s.wheels)) +
                     strlen(t(s.helmet)) + strlen(t(s.number)) + strlen(t(s.name))) + 6;
    if (need < size)
        snprintf(buffer, (size_t)size, "%s|%s|%s|%s|%s\n%s\n%s", t(s.model), t(s.gear), t(s.bike),
                 t(s.wheels), t(s.helmet), t(s.number), t(s.name));
    else
        snprintf(buffer, (size_t)size, "%s\n%s\n%s", t(s.model), t(s.number), t(s.name));
}

// Copies [from, to) into a field of max characters, cut there.
static void field_copy(char *out, int max, const char *from, const char *to)
{
    int n = (int)(to - from);
    if (n > max)
        n = max;
    memcpy(out, from, (size_t)n);
    out[n] = 0;
}

// A skin name from outside names a file the game reads: only entries of the local lists or
// plain "@" names inside the data folders.
static int skin_acceptable(int list, const char *name)
{
    if (!name[0] || net_frontend_skin_known(list, name))
        return 1;
    // Outside the local lists, "@red" passes while "@../x" and "@a@b" do not.
    if (name[0] != '@' || strstr(name, "..") || strpbrk(name + 1, "/:\\@"))
        return 0;
    for (const char *c = name; *c; c++)
        if ((unsigned char)*c < 32 || (unsigned char)*c >= 127)
            return 0;
    return 1;
}

static void plain_text(char *s)
{
    for (; *s; s++)
        if ((unsigned char)*s < 32)
            *s = ' ';
}

// Fields the text does not reach keep their earlier value. "m|@x|\n7\nBob" sets model, gear, an
// empty bike, number and name but leaves wheels and helmet; the short form without bars leaves all
// four skins.
void net_rider_info_parse(int slot, const char *text, int length)
{
    if (!race_slot_valid(slot) || !text)
        return;
    net_slot_info_entry *e = &net_slot_info[slot];
    const char *end = text + (length < 0 ? 0 : length);
    const char *line1 = (const char *)memchr(text, '\n', (size_t)(end - text));
    const char *first_end = line1 ? line1 : end;
    char *fields[5] = {e->model, e->gear, e->bike, e->wheels, e->helmet};
    const char *p = text;
    for (int i = 0; i < 5 && p <= first_end; i++) {
        const char *bar = (const char *)memchr(p, '|', (size_t)(first_end - p));
        const char *stop = bar ? bar : first_end;
        char value[NET_SKIN_MAX + 1];
        field_copy(value, NET_SKIN_MAX, p, stop);
        if (i == 0) {
            plain_text(value);
            strcpy(fields[0], value);
        } else {
            static const int lists[5] = {0, NET_SKIN_GEAR, NET_SKIN_BIKE, NET_SKIN_WHEELS, NET_SKIN_HELMET};
            strcpy(fields[i], skin_acceptable(lists[i], value) ? value : "");
        }
        if (!bar)
            break;
        p = bar + 1;
    }
    if (!line1)
        return;
    const char *second = line1 + 1;
    const char *line2 = (const char *)memchr(second, '\n', (size_t)(end - second));
    field_copy(e->number, NET_NUMBER_MAX, second, line2 ? line2 : end);
    plain_text(e->number);
    if (!line2)
        return;
    const char *third = line2 + 1;
    const char *line3 = (const char *)memchr(third, '\n', (size_t)(end - third));
    field_copy(e->name, NET_NAME_MAX, third, line3 ? line3 : end);
    plain_text(e->name);
}

void net_queue_reliable(int kind, const void *payload, int length)
{
    net_packet p;
    net_packet_begin(&p, PKT_RELIABLE);
    net_packet_u32(&p, (uint32_t)net_slot);
    net_packet_u32(&p, net_challenge);
    net_packet_u32(&p, 0);  // the sequence, filled in by the channel
    net_packet_u8(&p, kind);
    net_packet_bytes(&p, payload, length);
    // 9 is where the sequence starts: one byte of packet kind, four of slot and four of challenge
    // come before it.
    net_channel_queue(&net_reliable, p.bytes, p.length, 9);
}

void net_reliable_resend(void)
{
    // Nothing the server could take before a WELCOME; and a message queued before it, or
    // before a handshake that started over, goes with the slot and challenge of now.
    if (!race_slot_valid(net_slot))
        return;
    net_message *m = net_channel_due(&net_reliable, net_clock());
    if (!m)
        return;
    net_put_u32(m->packet + 1, (uint32_t)net_slot);
    net_put_u32(m->packet + 5, net_challenge);
    net_send(m->packet, m->length);
}

void net_handle_ack(const uint8_t *packet, int length)
{
    if (length >= 5)
        net_channel_acked(&net_reliable, net_get_u32(packet + 1));
}

void net_apply_gate_events(const uint8_t *payload, int length)
{
    // After the final results a late crossing changes nothing of them.
    if (length < 8 || net_get_u32(payload) != net_race_id || results_final)
        return;
    uint32_t count = net_get_u32(payload + 4);
    // The count is the sender's claim and is held to the whole 12-byte records present: a 35-byte
    // payload has room for (35 - 8) / 12 = 2, so a count of 5 becomes 2.
    uint32_t present = (uint32_t)(length - 8) / 12;
    if (count > present)
        count = present;
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t *r = payload + 8 + 12 * i;
        uint32_t slot = net_get_u32(r), crossing = net_get_u32(r + 4), tick = net_get_u32(r + 8);
        if (slot >= (uint32_t)MAX_RIDERS || (int)slot == net_slot || !bike_slots[slot])
            continue;
        bike *b = bike_slots[slot];
        // Both values are checked while unsigned, before the casts to int. A crossing may lie at
        // most NET_GATE_LOOKAHEAD - 1 past the current count; when crossing 4 is taken, the count
        // becomes 5.
        if (!net_field_ok(crossing) || !net_field_ok(tick) ||
            crossing >= (uint32_t)(bike_gate_count(b) + NET_GATE_LOOKAHEAD))
            continue;
        if (bike_set_gate_tick(b, (int)crossing, (int)tick))
            bike_set_gate_count(b, (int)crossing + 1);
    }
    race_update_standings();
}

static void apply_option(const uint8_t *word, int length)
{
    if (length != 9 || memcmp(word, "no_arcade", 9) != 0)
        return;
    net_no_arcade = 1;
    if (net_frontend_arcade_setting())
        net_log_print("Arcade physics disabled");
    for (int i = 0; i < MAX_RIDERS; i++)
        if (bike_slots[i] && slot_control[i] == CONTROL_LOCAL)
            bike_set_arcade(bike_slots[i], 0);
}

static void handle_message(const uint8_t *packet, int length)
{
    // The length was checked before the packet reached the channel, so n is not negative here.
    // Byte 5, the message kind, follows the packet kind and the four-byte sequence.
    const uint8_t *payload = packet + NET_SERVER_RELIABLE_HEAD_BYTES;
    int n = length - NET_SERVER_RELIABLE_HEAD_BYTES;
    switch (packet[5]) {
    case NET_MSG_GATES:
        net_apply_gate_events(payload, n);
        break;
    case NET_MSG_CHAT:
        net_log_text(payload, n, "", "");
        break;
    case NET_MSG_OPTION:
        apply_option(payload, n);
        break;
    default:
        break;
    }
}

void net_handle_reliable(const uint8_t *packet, int length)
{
    if (length < NET_SERVER_RELIABLE_HEAD_BYTES)
        return;
    uint32_t sequence = net_get_u32(packet + 1);
    int arrival = net_channel_arrive(&net_reliable, sequence, packet, length);
    if (arrival == NET_ARRIVAL_REFUSED)
        return;
    // A packet the channel does not refuse is acknowledged even when it is not to be handled now.
    // The acknowledgement names the packet's own sequence and goes out before the handling.
    net_packet ack;
    net_packet_begin(&ack, PKT_ACK);
    net_packet_u32(&ack, (uint32_t)net_slot);
    net_packet_u32(&ack, net_challenge);
    net_packet_u32(&ack, sequence);
    net_send(ack.bytes, ack.length);
    if (arrival != NET_ARRIVAL_HANDLE)
        return;
    handle_message(packet, length);
    // A handled message may have dropped the connection (it cannot today, but keep it safe).
    while (net_socket >= 0) {
        net_message *m = net_channel_take(&net_reliable);
        if (!m)
            break;
        handle_message(m->packet, m->length);
        net_message_free(m);
    }
}

void net_lag_clear(void) { lag_head = lag_count = 0; }

int net_receive(int socket, uint8_t *buffer, int size, udp_address *from)
{
    if (net_fake_lag <= 0.0 && net_fake_loss <= 0)
        return udp_receive_from(socket, buffer, size, from);
    if (!lag_queue)
        lag_queue = (lag_entry *)calloc(NET_LAG_QUEUE, sizeof(lag_entry));
    double now = net_clock();
    // The socket is emptied into the ring before an entry is handed out, so arrival is the time of
    // this call, not of delivery. When the ring is full, the rest stays in the socket.
    while (lag_queue && lag_count < NET_LAG_QUEUE) {
        lag_entry *e = &lag_queue[(lag_head + lag_count) % NET_LAG_QUEUE];
        int n = udp_receive_from(socket, e->bytes, (int)sizeof e->bytes, &e->from);
        if (n < 0)
            break;
        // A 15-bit draw, as the percentage times 327 assumes.
        if ((rand() & 0x7FFF) < net_fake_loss * 327)
            continue;
        // At 10 percent, draws below 3270 of 32768 are dropped. A drop skips the count, so the
        // next datagram overwrites its entry.
        e->arrival = now;
        e->length = n;
        lag_count++;
    }
    if (!lag_queue || lag_count == 0)
        return -1;
    lag_entry *e = &lag_queue[lag_head];
    // Only the oldest entry is tried, which keeps the order. With a lag of 0.1, a datagram read at
    // 5.0 is held until the clock has passed 5.1; with loss alone it still waits for the clock to
    // move on.
    if (e->arrival + net_fake_lag >= now)
        return -1;
    int stored = e->length < (int)sizeof e->bytes ? e->length : (int)sizeof e->bytes;
    memcpy(buffer, e->bytes, (size_t)(stored < size ? stored : size));
    *from = e->from;
    int length = e->length;
    lag_head = (lag_head + 1) % NET_LAG_QUEUE;
    lag_count--;
    // The loop above may have ended on a failed receive, but this call succeeds, so no error text
    // may remain from it.
    udp_error_text = nullptr;
    return length;
}
