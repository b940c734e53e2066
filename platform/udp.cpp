// platform/udp.cpp: the UDP layer over POSIX sockets.
#include "platform/udp.h"
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Opens non-blocking IPv4 sockets, turns server texts into addresses and moves datagrams,
// converting between udp_address and sockaddr_in at each system call. Ports stay in network byte
// order inside udp_address and are swapped only where a number enters or leaves. Opening,
// resolving, sending and receiving each clear udp_error_text on entry, so it must be read before
// the next such call. The socket calls report failure as -1, with the text set from errno.
int udp_started = 0;
const char *udp_error_text = nullptr;

static_assert(sizeof(udp_address) == 4 + sizeof(sockaddr_in), "udp_address holds a sockaddr_in");

static void start(void)
{
    udp_started = 1;  // nothing to start on POSIX; kept so shutdown reads the same
    udp_error_text = nullptr;
}

static const char *error_name(int e)
{
    switch (e) {
    case EINTR:
    case EAGAIN:  // EWOULDBLOCK on Linux
        // An empty queue on a non-blocking socket and an interrupted call are not errors: callers
        // see -1 with a null text and can simply try again later.
        return nullptr;
    case EFAULT: return "WSAEFAULT";
    case EINVAL: return "WSAEINVAL";
    case EINPROGRESS: return "WSAEINPROGRESS";
    case ENOTSOCK: case EBADF: return "WSAENOTSOCK";
    case EMSGSIZE: return "WSAEMSGSIZE";
    case EOPNOTSUPP: return "WSAEOPNOTSUPP";
    case ENETDOWN: case ENETUNREACH: return "WSAENETDOWN";
    case ENETRESET: return "WSAENETRESET";
    case ECONNRESET: case ECONNREFUSED: return "WSAECONNRESET";
    case EISCONN: return "WSAEISCONN";
    case ESHUTDOWN: return "WSAESHUTDOWN";
    case ETIMEDOUT: return "WSAETIMEDOUT";
    default: return "Programmer too lazy error";
    }
}

static void to_sockaddr(const udp_address *a, sockaddr_in *s)
{
    memset(s, 0, sizeof *s);
    s->sin_family = AF_INET;
    // Copied without htons, because udp_address already holds the port in network order.
    s->sin_port = a->port;
    memcpy(&s->sin_addr, a->host, 4);
}

static void from_sockaddr(const sockaddr_in *s, udp_address *a)
{
    memset(a, 0, sizeof *a);
    a->length = (int)sizeof *s;
    a->family = AF_INET;
    a->port = s->sin_port;
    memcpy(a->host, &s->sin_addr, 4);
}

static int all_digits(const char *s)
{
    // An empty string is refused, so "host:" is not taken as a host with a port; the colon then
    // stays in the name that is looked up.
    if (!*s)
        return 0;
    for (; *s; s++)
        if (*s < '0' || *s > '9')
            return 0;
    return 1;
}

int udp_resolve(udp_address *out, const char *text, int default_port)
{
    if (!udp_started)
        start();
    udp_error_text = nullptr;
    memset(out, 0, sizeof *out);
    out->length = 16;
    out->family = AF_INET;
    if (!text)
        return 0;
    char host[256];
    unsigned long port = (unsigned long)default_port;
    const char *colon = strrchr(text, ':');
    size_t n = strlen(text);
    if (colon && all_digits(colon + 1)) {
        n = (size_t)(colon - text);
        // Only the low 16 bits are kept; long digit runs stay finite.
        port = 0;
        // Masking at every digit gives the same result as reducing the whole number modulo 65536,
        // without overflow: "70000" reaches 7000, then 70000 & 0xFFFF = 4464.
        for (const char *d = colon + 1; *d; d++)
            port = (port * 10 + (unsigned long)(*d - '0')) & 0xFFFFu;
    }
    // Refuses a text with no host, such as ":19800", and one that leaves no room for the
    // terminator: 255 characters is the longest host accepted.
    if (n == 0 || n >= sizeof host)
        return 0;
    memcpy(host, text, n);
    host[n] = 0;
    addrinfo hints, *found = nullptr;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return 0;
    sockaddr_in s;
    // The hints ask for AF_INET, so the first result is a sockaddr_in. It is copied out because
    // freeaddrinfo releases the whole list.
    memcpy(&s, found->ai_addr, sizeof s);
    freeaddrinfo(found);
    s.sin_port = htons((uint16_t)(port & 0xFFFFu));
    from_sockaddr(&s, out);
    out->length = 16;
    return 1;
}

static int open_socket(void)
{
    if (!udp_started)
        start();
    udp_error_text = nullptr;
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) {
        udp_error_text = error_name(errno);
        return -1;
    }
    int flags = fcntl(s, F_GETFL, 0);
    // O_NONBLOCK is added to the flags already set. Without it a receive with nothing waiting
    // would stall the caller.
    if (flags < 0 || fcntl(s, F_SETFL, flags | O_NONBLOCK) < 0) {
        // The name is taken before close, which may change errno.
        udp_error_text = error_name(errno);
        close(s);
        return -1;
    }
    return s;
}

int udp_open(void) { return open_socket(); }

int udp_open_bound(int port)
{
    int s = open_socket();
    if (s < 0)
        return -1;
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    // With port 0 the system picks a free port, which udp_local_port can then report.
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(s, (sockaddr *)&a, sizeof a) < 0) {
        udp_error_text = error_name(errno);
        close(s);
        return -1;
    }
    return s;
}

int udp_local_port(int socket)
{
    sockaddr_in a;
    socklen_t n = sizeof a;
    if (getsockname(socket, (sockaddr *)&a, &n) < 0)
        return 0;
    return ntohs(a.sin_port);
}

int udp_send_to(int socket, const void *bytes, int length, const udp_address *to)
{
    udp_error_text = nullptr;
    sockaddr_in s;
    to_sockaddr(to, &s);
    ssize_t n = sendto(socket, bytes, (size_t)length, MSG_NOSIGNAL, (sockaddr *)&s, sizeof s);
    if (n < 0) {
        udp_error_text = error_name(errno);
        return -1;
    }
    return (int)n;
}

int udp_receive_from(int socket, void *buffer, int size, udp_address *from)
{
    udp_error_text = nullptr;
    sockaddr_in s;
    socklen_t n = sizeof s;
    memset(&s, 0, sizeof s);
    // With MSG_TRUNC the result is the datagram's full length even when the buffer was smaller. A
    // 1500-byte datagram read into 1024 bytes returns 1500, so a caller must compare the result
    // with size before using it as a count of valid bytes.
    ssize_t got = recvfrom(socket, buffer, (size_t)size, MSG_TRUNC, (sockaddr *)&s, &n);
    if (got < 0) {
        udp_error_text = error_name(errno);
        return -1;
    }
    // Reached only on success; after a failed receive, from keeps its earlier contents.
    from_sockaddr(&s, from);
    from->length = (int)n;
    return (int)got;
}

void udp_close(int socket)
{
    if (socket >= 0)
        close(socket);
}

void udp_cleanup(void) { udp_started = 0; }

int udp_address_equal(const udp_address *a, const udp_address *b)
{
    return a->port == b->port && memcmp(a->host, b->host, 4) == 0;
}

int udp_address_port(const udp_address *a) { return ntohs(a->port); }

void udp_address_text(const udp_address *a, char *text, int size)
{
    snprintf(text, (size_t)size, "%d.%d.%d.%d:%d", a->host[0], a->host[1], a->host[2], a->host[3],
             udp_address_port(a));
}
