// platform/udp.h: one non-blocking IPv4 UDP socket, server texts ("host" or "host:port"),
// datagrams with their addresses, and the name of the last socket error. No protocol here.
#pragma once
#include <cstdint>

struct udp_address {
    int length;         // 16 for the IPv4 form; also what a receive reports
    uint16_t family;
    uint16_t port;      // network byte order
    uint8_t host[4];
    uint8_t zero[8];
};

extern int udp_started;
extern const char *udp_error_text;  // name of the last socket call's error; null = none

// "host" or "host:port" (the part after the last ':' all digits; a port above 65535 is
// taken modulo 65536). 1 on success.
int udp_resolve(udp_address *out, const char *text, int default_port);
int udp_open(void);                 // a socket, or -1 with udp_error_text set
int udp_local_port(int socket);     // the port the socket is bound to, 0 when unknown
int udp_send_to(int socket, const void *bytes, int length, const udp_address *to);
// The datagram's real length (it may exceed size: the rest is cut, MSG_TRUNC), or -1 with
// udp_error_text set (null when nothing is waiting).
int udp_receive_from(int socket, void *buffer, int size, udp_address *from);
void udp_close(int socket);
void udp_cleanup(void);
int udp_address_equal(const udp_address *a, const udp_address *b);  // host and port
void udp_address_text(const udp_address *a, char *text, int size);   // "1.2.3.4:5"

// Only the tests call these:
int udp_open_bound(int port);       // bound to the port on every address (0: any); servers
int udp_address_port(const udp_address *a);                          // host byte order
