// server/server_socket.cpp: IP_PKTINFO tells each datagram's local address, and the reply
// names it as its source, so a server on a host with several addresses answers from the one
// the client knows.
#include "server/server_socket.h"
#include "server/server_log.h"
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// Opens a non-blocking IPv4 datagram socket and moves datagrams through recvmsg and sendmsg, with
// the local address carried beside the data as a control message. The local_host that
// server_socket_receive fills in goes back unchanged into server_socket_send for the reply; it,
// the ports and the hosts stay in network byte order all the way. As receiving never blocks,
// server_socket_wait is where a caller sleeps between datagrams.
int server_socket_open(int port)
{
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) {
        server_log("Can't create socket (%s)\n", strerror(errno));
        return -1;
    }
    int on = 1;
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    // The chain stops at the first failure, so errno still belongs to that call when it is logged;
    // close comes after the log line because it may change errno.
    if (setsockopt(s, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) < 0 || bind(s, (sockaddr *)&a, sizeof a) < 0 ||
        fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK) < 0) {
        server_log("Can't open UDP port %d (%s)\n", port, strerror(errno));
        close(s);
        return -1;
    }
    return s;
}

int server_socket_port(int socket) { return udp_local_port(socket); }

// One datagram's header: the peer's address, one piece of data and room for the packet info.
static void message_prepare(msghdr *m, sockaddr_in *peer, iovec *io, char *control, size_t control_size)
{
    memset(m, 0, sizeof *m);
    m->msg_name = peer;
    m->msg_namelen = sizeof *peer;
    m->msg_iov = io;
    m->msg_iovlen = 1;
    m->msg_control = control;
    m->msg_controllen = control_size;
}

int server_socket_receive(int socket, uint8_t *buffer, int size, udp_address *from, uint32_t *local_host)
{
    sockaddr_in sender;
    memset(&sender, 0, sizeof sender);
    iovec io = {buffer, (size_t)size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
    msghdr m;
    message_prepare(&m, &sender, &io, control, sizeof control);
    // MSG_TRUNC: the real length, so that an overlong datagram is seen as one.
    ssize_t n = recvmsg(socket, &m, MSG_TRUNC);
    // An empty queue and a real error both end here, and from and local_host are then left
    // unwritten.
    if (n < 0)
        return -1;
    memset(from, 0, sizeof *from);
    from->length = (int)sizeof sender;
    from->family = AF_INET;
    from->port = sender.sin_port;
    memcpy(from->host, &sender.sin_addr, 4);
    *local_host = 0;
    for (cmsghdr *c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            in_pktinfo info;
            // Copied out rather than read through a cast pointer, as CMSG_DATA promises no
            // alignment for the struct.
            memcpy(&info, CMSG_DATA(c), sizeof info);
            *local_host = info.ipi_addr.s_addr;
        }
    return (int)n;
}

int server_socket_send(int socket, const void *bytes, int length, const udp_address *to, uint32_t local_host)
{
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = to->port;
    memcpy(&a.sin_addr, to->host, 4);
    iovec io = {(void *)bytes, (size_t)length};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
    memset(control, 0, sizeof control);
    msghdr m;
    // With local_host 0 no control message is attached and the system picks the source address by
    // its routing.
    message_prepare(&m, &a, &io, local_host ? control : nullptr, local_host ? sizeof control : 0);
    if (local_host) {
        cmsghdr *c = CMSG_FIRSTHDR(&m);
        c->cmsg_level = IPPROTO_IP;
        c->cmsg_type = IP_PKTINFO;
        c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info;
        memset(&info, 0, sizeof info);
        // On sending, ipi_spec_dst is the source address; the interface index stays 0, so routing
        // still chooses the interface.
        info.ipi_spec_dst.s_addr = local_host;
        memcpy(CMSG_DATA(c), &info, sizeof info);
    }
    ssize_t n = sendmsg(socket, &m, 0);
    return n < 0 ? -1 : (int)n;
}

void server_socket_wait(int socket, double seconds)
{
    pollfd p = {socket, POLLIN, 0};
    // The added millisecond makes up for truncation: 0.0004 s becomes 1 ms, not a poll that
    // returns at once. Zero or less only looks and does not sleep.
    int ms = seconds <= 0 ? 0 : (int)(seconds * 1000.0) + 1;
    poll(&p, 1, ms);
}

// Takes the -1 of a failed open and does nothing with it.
void server_socket_close(int socket)
{
    if (socket >= 0)
        close(socket);
}
