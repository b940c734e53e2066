// bench/net_flood.h: qv-net-bench's flood of bare HELLOs, from 200 loopback addresses of two
// sockets each, at a rate in datagrams per second; what the server sends back is dropped.
#pragma once
#include "platform/udp.h"

int net_flood_open(void);                                       // 1, or 0 after a line on stderr
void net_flood_send(const udp_address *server, double now, double per_second);  // what is due by now
long net_flood_sent(void);
void net_flood_close(void);
