// bench/net_flood.cpp
#include "bench/net_flood.h"
#include "net/net_packet.h"
#include <arpa/inet.h>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

static const int FLOOD_HOSTS = 200, FLOOD_EACH = 2;

static std::vector<int> sockets;
static long sent;
static double last_time = -1, due;

int net_flood_open(void)
{
    for (int h = 0; h < FLOOD_HOSTS; h++)
        for (int k = 0; k < FLOOD_EACH; k++) {
            int fd = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in a = {};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(0x7F020001u + (uint32_t)h);  // 127.2.0.1 on
            // The WELCOMEs are never read: the smallest buffer keeps the kernel from holding them.
            int small = 1;
            if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small) < 0 ||
                bind(fd, (sockaddr *)&a, sizeof a) < 0 || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) < 0) {
                fprintf(stderr, "qv-net-bench: can't open the flood's sockets\n");
                if (fd >= 0)
                    close(fd);
                net_flood_close();
                return 0;
            }
            sockets.push_back(fd);
        }
    return 1;
}

void net_flood_send(const udp_address *server, double now, double per_second)
{
    if (sockets.empty() || per_second <= 0)
        return;
    if (last_time >= 0)
        due += (now - last_time) * per_second;
    last_time = now;
    net_packet p;
    net_packet_begin(&p, PKT_HELLO);
    net_packet_u32(&p, 0);
    net_packet_u32(&p, 0);
    net_packet_u32(&p, 8);
    for (; due >= 1; due -= 1) {
        udp_send_to(sockets[(size_t)(sent % (long)sockets.size())], p.bytes, p.length, server);
        sent++;
    }
}

long net_flood_sent(void) { return sent; }

void net_flood_close(void)
{
    for (int fd : sockets)
        close(fd);
    sockets.clear();
}
