// net/net_channel.h: the sequence-numbered reliable channel of one connection, both halves:
// the send queue (the head is repeated until acknowledged) and the receive list (messages
// that came ahead of their turn). The client has one; qv-server has one per client.
#pragma once
#include <cstdint>
#include "net/net_packet.h"

struct net_message {
    double resend_time;  // game_time at which the node is sent next; 0 = at the next tick
    net_message *next;
    uint32_t sequence;
    int length;
    uint8_t packet[NET_DATAGRAM_MAX];  // the whole datagram, as sent or as received
};

struct net_channel {
    net_message *send_queue;    // not yet acknowledged, oldest first
    net_message *receive_list;  // arrived ahead of their turn, by increasing sequence
    uint32_t send_sequence;     // of the next message queued
    uint32_t receive_sequence;  // of the message expected next
};

enum net_arrival {
    NET_ARRIVAL_HANDLE = 0,  // the expected one: acknowledge and handle it now
    NET_ARRIVAL_KEPT = 1,    // ahead of its turn and kept: acknowledge
    NET_ARRIVAL_REPEAT = 2,  // handled before: acknowledge only
    NET_ARRIVAL_REFUSED = 3, // too far ahead: neither kept nor acknowledged
};

void net_channel_clear(net_channel *ch);  // frees both lists, sequences 0
// For a new connection: the receive list freed and its sequence 0; what waits to be sent is
// kept, numbered again from 0 (written as a u32 at sequence_offset) and due at once.
void net_channel_restart(net_channel *ch, int sequence_offset);
// Appends a message; its sequence (send_sequence, then incremented) is written as a u32 at
// sequence_offset of the packet. The packet is cut to NET_DATAGRAM_MAX.
net_message *net_channel_queue(net_channel *ch, const uint8_t *packet, int length,
                               int sequence_offset);
// The head when it is due at time now (it is then due again NET_RESEND_SECONDS later); null
// when nothing is to be sent.
net_message *net_channel_due(net_channel *ch, double now);
int net_channel_acked(net_channel *ch, uint32_t sequence);  // 1 when it removed the head
// Sorts an arrived message in; for NET_ARRIVAL_HANDLE the expected sequence has advanced.
int net_channel_arrive(net_channel *ch, uint32_t sequence, const uint8_t *packet, int length);
// The kept message whose turn it now is (the expected sequence advances), or null. Hand it
// back with net_message_free once handled.
net_message *net_channel_take(net_channel *ch);
void net_message_free(net_message *m);

// Only the tests call these:
int net_channel_kept(const net_channel *ch);  // messages in the receive list
