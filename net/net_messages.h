// net/net_messages.h: the client's reliable messages both ways, the rider information text,
// and the receive path with its simulated lag and loss.
#pragma once
#include <cstdint>
#include "net/net_channel.h"
#include "platform/udp.h"
#include "race/race.h"

constexpr int NET_NUMBER_MAX = 3;    // characters of a rider number
constexpr int NET_NAME_MAX = 31;     // characters of a rider name from the server
constexpr int NET_SKIN_MAX = 63;     // characters of a model or skin name from the server
constexpr int NET_LAG_QUEUE = 1024;
constexpr int NET_GATE_LOOKAHEAD = 256;  // crossings accepted beyond a rider's count

// Fixed fields rather than interned texts: a server can send any number of them.
struct net_slot_info_entry {
    char model[NET_SKIN_MAX + 1];
    char gear[NET_SKIN_MAX + 1], bike[NET_SKIN_MAX + 1], wheels[NET_SKIN_MAX + 1],
        helmet[NET_SKIN_MAX + 1];  // "" = the default skin
    char number[NET_NUMBER_MAX + 1];
    char name[NET_NAME_MAX + 1];
};

extern net_slot_info_entry net_slot_info[MAX_RIDERS];
extern net_channel net_reliable;  // net_send_queue, net_receive_list and both sequences

void net_slot_info_clear(void);
// The local rider's information text (at most size - 1 bytes, terminated).
void net_rider_info_format(char *buffer, int size);
void net_rider_info_parse(int slot, const char *text, int length);
void net_queue_reliable(int kind, const void *payload, int length);
void net_reliable_resend(void);
void net_handle_reliable(const uint8_t *packet, int length);
void net_handle_ack(const uint8_t *packet, int length);
void net_apply_gate_events(const uint8_t *payload, int length);
// One datagram (its real length, which may exceed size) or -1; through the delay queue when
// lag or loss is simulated.
int net_receive(int socket, uint8_t *buffer, int size, udp_address *from);

// Only the tests call these:
void net_lag_clear(void);
