// net/net_packet.cpp
#include "net/net_packet.h"
#include "core/ripemd160.h"
#include <cstring>

// Builds and unpacks the pieces of race datagrams. A sender calls net_packet_begin first, to reset
// the length and the overflow flag, and then appends; the u8, u32 and text writers all end in
// net_packet_bytes, which enforces the size limit. Integers travel lowest byte first, and the
// password proof feeds the challenge into its hash in that same order.
int net_server_packet_min(int kind)
{
    switch (kind) {
    case PKT_SERVER_FULL: return 1;
    case PKT_WELCOME: return 13;
    case PKT_TRACK: return 37;
    case PKT_RIDER_INFO: return 9;
    case PKT_RIDER_CONFIRM: return 9;
    case PKT_CLOCK: return 13;
    case PKT_WORLD_STATE: return NET_WORLD_HEAD_BYTES;
    case 13: return 5;
    case PKT_RESTART: return 5;
    case PKT_DISCONNECT: return 1;
    case PKT_SERVER_MESSAGE: return 1;
    case PKT_RELIABLE: return NET_SERVER_RELIABLE_HEAD_BYTES;
    case PKT_ACK: return 5;
    default: return 0;
    }
}

void net_packet_begin(net_packet *p, int kind)
{
    p->length = 0;
    p->overflow = 0;
    net_packet_u8(p, kind);
}

void net_packet_bytes(net_packet *p, const void *bytes, int n)
{
    if (n < 0)
        n = 0;
    // What fits is still written: at length 1020 a 4-byte value leaves 3 bytes and sets overflow.
    // The flag stays set until the next net_packet_begin, so one check after the last append
    // covers the whole packet.
    if (p->length + n > NET_DATAGRAM_MAX) {
        n = NET_DATAGRAM_MAX - p->length;
        p->overflow = 1;
    }
    if (n > 0)
        memcpy(p->bytes + p->length, bytes, (size_t)n);
    p->length += n;
}

void net_packet_u8(net_packet *p, int value)
{
    uint8_t b = (uint8_t)value;
    net_packet_bytes(p, &b, 1);
}

void net_packet_u32(net_packet *p, uint32_t value)
{
    uint8_t b[4];
    net_put_u32(b, value);
    net_packet_bytes(p, b, 4);
}

void net_packet_text(net_packet *p, const char *text, int max)
{
    // Null text and a zero or negative max both give n = 0, and net_packet_bytes then skips its
    // memcpy, so the null pointer is not read.
    int n = (int)strnlen(text ? text : "", (size_t)(max > 0 ? max : 0));
    net_packet_bytes(p, text, n);
}

uint32_t net_get_u32(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

void net_put_u32(uint8_t *p, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        p[i] = (uint8_t)(value >> (8 * i));
}

int net_field_ok(uint32_t value) { return value < NET_TICK_LIMIT; }

uint32_t net_password_proof(const char *password, uint32_t challenge)
{
    if (!password)
        return 0;
    ripemd160_state s;
    ripemd160_init(&s);
    ripemd160_update(&s, password, (int)strlen(password));
    uint8_t c[4];
    net_put_u32(c, challenge);
    ripemd160_update(&s, c, 4);
    ripemd160_final(&s);
    // On the wire: digest bytes 3, 2, 1, 0.
    return (uint32_t)s.digest[3] | (uint32_t)s.digest[2] << 8 | (uint32_t)s.digest[1] << 16 |
           (uint32_t)s.digest[0] << 24;
}
