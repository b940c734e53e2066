// net/net_packet.h: the race protocol's packet kinds, lengths and field packing, shared by the
// game's client and qv-server. net/PROTOCOL.md is the table of every packet.
#pragma once
#include <cstdint>

constexpr int NET_DEFAULT_PORT = 19800;
constexpr int NET_PROTOCOL = 4;
constexpr int NET_DATAGRAM_MAX = 1023;      // longer datagrams are dropped
constexpr int NET_RECEIVE_WINDOW = 256;     // reliable sequences kept ahead of the expected one
constexpr double NET_RESEND_SECONDS = 0.5;  // reliable head repeated this often
constexpr int NET_STATE_EVERY = 4;          // RIDER_STATE on every 4th tick
constexpr int NET_FRAME_BYTES = 39;         // type-5 rider frame
constexpr int NET_WORLD_RECORD_BYTES = 47;
constexpr int NET_WORLD_HEAD_BYTES = 17;
constexpr int NET_WORLD_RECORDS_MAX = (NET_DATAGRAM_MAX - NET_WORLD_HEAD_BYTES) / NET_WORLD_RECORD_BYTES;
constexpr int NET_RIDER_INFO_MAX = 465;     // reliable RIDER_INFO payload
constexpr int NET_CHAT_MAX = 466;           // reliable CHAT payload from a client
constexpr int NET_CLIENT_INFO_TEXT_MAX = 981;
constexpr uint32_t NET_TICK_LIMIT = 0x80000000u;  // ticks, laps, limits at or above are refused

enum net_packet_kind {
    PKT_HELLO = 0,
    PKT_SERVER_FULL = 1,
    PKT_WELCOME = 2,
    PKT_CLIENT_INFO = 3,
    PKT_TRACK = 4,
    PKT_TRACK_ACK = 5,
    PKT_RIDER_INFO = 6,
    PKT_BIKE_ACK = 7,
    PKT_RIDER_CONFIRM = 8,
    PKT_READY = 9,
    PKT_CLOCK = 10,
    PKT_RIDER_STATE = 11,  // client to server
    PKT_WORLD_STATE = 11,  // server to client
    PKT_RESTART_REQUEST = 13,
    PKT_RESTART = 14,      // server to client
    PKT_RESTART_ACK = 14,  // client to server
    PKT_DISCONNECT = 15,
    PKT_SERVER_MESSAGE = 16,
    PKT_RELIABLE = 17,
    PKT_ACK = 18,
};

enum net_message_kind {
    NET_MSG_RIDER_INFO = 3,
    NET_MSG_CHAT = 19,
    NET_MSG_GATES = 21,
    NET_MSG_OPTION = 24,
};

// Fixed lengths of what the client sends (texts and payloads come on top).
constexpr int NET_HELLO_BYTES = 13;
constexpr int NET_CLIENT_INFO_HEAD_BYTES = 41;
constexpr int NET_ACK13_BYTES = 13;          // TRACK_ACK, READY, RESTART_ACK, RESTART_REQUEST, ACK
constexpr int NET_BIKE_ACK_BYTES = 17;
constexpr int NET_RIDER_STATE_BYTES = 60;
constexpr int NET_DISCONNECT_BYTES = 9;
constexpr int NET_CLIENT_RELIABLE_HEAD_BYTES = 14;
constexpr int NET_SERVER_RELIABLE_HEAD_BYTES = 6;

// The fixed part of a server packet kind: shorter datagrams are dropped; 0 for kinds the
// client does not know.
int net_server_packet_min(int kind);

// One datagram being built; writes past NET_DATAGRAM_MAX are cut and flagged.
struct net_packet {
    uint8_t bytes[NET_DATAGRAM_MAX + 1];
    int length;
    int overflow;
};

void net_packet_begin(net_packet *p, int kind);
void net_packet_u8(net_packet *p, int value);
void net_packet_u32(net_packet *p, uint32_t value);
void net_packet_bytes(net_packet *p, const void *bytes, int n);
void net_packet_text(net_packet *p, const char *text, int max);  // at most max bytes, no terminator

uint32_t net_get_u32(const uint8_t *p);
void net_put_u32(uint8_t *p, uint32_t value);
// 1 when a tick, lap count or limit from outside fits the game's signed ticks (below 2^31).
int net_field_ok(uint32_t value);

// The 32-bit password proof of the client information packet for a server challenge.
uint32_t net_password_proof(const char *password, uint32_t challenge);
