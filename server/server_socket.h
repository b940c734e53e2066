// server/server_socket.h: the server's one UDP socket, bound to a port on every IPv4 address,
// that learns which local address each datagram was sent to and replies from that address,
// as clients accept replies only from the address they sent to.
#pragma once
#include <cstdint>
#include "platform/udp.h"

int server_socket_open(int port);       // the socket, or -1 after a log line
int server_socket_port(int socket);
// The datagram's real length (it may exceed size: the rest is cut), its sender and the local
// address it came to (network order, 0 when unknown); -1 when nothing is waiting.
int server_socket_receive(int socket, uint8_t *buffer, int size, udp_address *from, uint32_t *local_host);
int server_socket_send(int socket, const void *bytes, int length, const udp_address *to, uint32_t local_host);
// Waits until a datagram arrives or the time has passed.
void server_socket_wait(int socket, double seconds);
void server_socket_close(int socket);
