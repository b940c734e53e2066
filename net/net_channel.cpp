// net/net_channel.cpp
#include "net/net_channel.h"
#include "core/mem.h"
#include <cstdlib>
#include <cstring>

// Keeps one connection's messages in sequence order over datagrams that may be lost, repeated or
// reordered. On the sending side net_channel_queue numbers and appends, net_channel_due offers the
// head alone and net_channel_acked removes it, so later messages wait behind an unacknowledged
// one. On the receiving side net_channel_arrive judges a sequence against the expected one, and
// net_channel_take then releases kept messages that have become due. Nodes belong to the channel
// until acknowledged, cleared or taken.
static void free_list(net_message *m)
{
    while (m) {
        net_message *next = m->next;
        net_message_free(m);
        m = next;
    }
}

void net_message_free(net_message *m) { free(m); }

void net_channel_clear(net_channel *ch)
{
    free_list(ch->send_queue);
    free_list(ch->receive_list);
    memset(ch, 0, sizeof *ch);
}

void net_channel_restart(net_channel *ch, int sequence_offset)
{
    free_list(ch->receive_list);
    ch->receive_list = nullptr;
    ch->receive_sequence = 0;
    ch->send_sequence = 0;
    // Node and packet must carry the same new number or the acknowledgment won't match: waiting
    // messages 7, 8, 9 become 0, 1, 2 and the next one queued gets 3.
    for (net_message *m = ch->send_queue; m; m = m->next) {
        m->sequence = ch->send_sequence++;
        m->resend_time = 0.0;
        if (sequence_offset >= 0 && sequence_offset + 4 <= m->length)
            net_put_u32(m->packet + sequence_offset, m->sequence);
    }
}

static net_message *message_new(uint32_t sequence, const uint8_t *packet, int length)
{
    net_message *m = (net_message *)mem_alloc(sizeof(net_message));
    if (length > NET_DATAGRAM_MAX)
        length = NET_DATAGRAM_MAX;
    if (length < 0)
        length = 0;
    m->resend_time = 0.0;
    m->next = nullptr;
    m->sequence = sequence;
    m->length = length;
    memcpy(m->packet, packet, (size_t)length);
    return m;
}

net_message *net_channel_queue(net_channel *ch, const uint8_t *packet, int length,
                               int sequence_offset)
{
    net_message *m = message_new(ch->send_sequence++, packet, length);
    if (sequence_offset >= 0 && sequence_offset + 4 <= m->length)
        net_put_u32(m->packet + sequence_offset, m->sequence);
    net_message **at = &ch->send_queue;
    while (*at)
        at = &(*at)->next;
    *at = m;
    return m;
}

net_message *net_channel_due(net_channel *ch, double now)
{
    net_message *head = ch->send_queue;
    if (!head || now < head->resend_time)
        return nullptr;
    head->resend_time = now + NET_RESEND_SECONDS;
    return head;
}

int net_channel_acked(net_channel *ch, uint32_t sequence)
{
    net_message *head = ch->send_queue;
    // A late or repeated acknowledgment names a sequence that is no longer the head's, so it can't
    // remove the message now waiting.
    if (!head || head->sequence != sequence)
        return 0;
    ch->send_queue = head->next;
    net_message_free(head);
    return 1;
}

int net_channel_arrive(net_channel *ch, uint32_t sequence, const uint8_t *packet, int length)
{
    // Unsigned subtraction survives the wrap: expecting 0xFFFFFFFF, an arriving 1 is 2 ahead.
    // Expecting 5, an arriving 4 gives 0xFFFFFFFF, which the upper half below treats as already
    // handled.
    uint32_t ahead = sequence - ch->receive_sequence;
    if (ahead == 0) {
        ch->receive_sequence++;
        return NET_ARRIVAL_HANDLE;
    }
    if (ahead >= 0x80000000u)
        return NET_ARRIVAL_REPEAT;
    if (ahead >= (uint32_t)NET_RECEIVE_WINDOW)
        return NET_ARRIVAL_REFUSED;
    // Sorted by distance from the expected sequence, which stays right across a wrap.
    net_message **at = &ch->receive_list;
    while (*at && (*at)->sequence - ch->receive_sequence < ahead)
        at = &(*at)->next;
    if (*at && (*at)->sequence == sequence)
        return NET_ARRIVAL_KEPT;  // a second copy: one is enough
    net_message *m = message_new(sequence, packet, length);
    m->next = *at;
    *at = m;
    return NET_ARRIVAL_KEPT;
}

net_message *net_channel_take(net_channel *ch)
{
    while (ch->receive_list) {
        net_message *m = ch->receive_list;
        uint32_t ahead = m->sequence - ch->receive_sequence;
        if (ahead != 0 && ahead < 0x80000000u)
            return nullptr;  // still waiting for an earlier one
        ch->receive_list = m->next;
        m->next = nullptr;
        if (ahead == 0) {
            ch->receive_sequence++;
            return m;
        }
        // A kept copy falls behind when another copy of the same message arrives in its turn
        // before this one is taken; it is discarded and the search goes on.
        net_message_free(m);
    }
    return nullptr;
}

int net_channel_kept(const net_channel *ch)
{
    int n = 0;
    for (const net_message *m = ch->receive_list; m; m = m->next)
        n++;
    return n;
}
