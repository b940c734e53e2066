// fuzz/fuzz_server.cpp: qv-server's core on testfield fed datagrams from four client addresses,
// with the clock moving between them. Input: per datagram one byte (client in the low two bits,
// clock steps in the rest), a little-endian 16-bit length, the bytes.
#include "fuzz/fuzz_env.h"
#include "server/server.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

static server_settings settings;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_setup(FUZZ_GAME_DATA);
    settings.track = "testfield";
    settings.port = 0;
    settings.laps = 3;
    settings.start_delay = 256;
    settings.max_clients = 3;
    settings.password = "fuzz";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!server_open(&settings)) {
        fprintf(stderr, "fuzz: the server does not open on testfield\n");
        exit(2);
    }
    udp_address from[4] = {};
    for (int i = 0; i < 4; i++) {
        from[i].length = 16;
        from[i].family = 2;  // IPv4
        from[i].port = (uint16_t)(40000 + i);
        from[i].host[0] = 127;
        from[i].host[3] = 1;
    }
    double now = 1000.0;
    size_t at = 0;
    while (at + 3 <= size) {
        int who = data[at] & 3, steps = data[at] >> 2;
        size_t n = data[at + 1] | data[at + 2] << 8;
        at += 3;
        if (n > size - at)
            n = size - at;
        server_handle(data + at, (int)n, &from[who], 0x0100007f, now);
        at += n;
        for (int s = 0; s < steps; s++) {
            now += 1.0 / SERVER_TICK_RATE;
            server_step(now);
        }
    }
    server_step(now + 0.5);
    server_close();
    return 0;
}
