// fuzz/fuzz_client.cpp: the game's network client fed server datagrams over loopback, through
// every state of its session on testfield. Input: per datagram one byte (client ticks to run
// after it, low three bits), a little-endian 16-bit length, the bytes.
#include "core/string_table.h"
#include "fuzz/fuzz_track_env.h"
#include "net/net_client.h"
#include "net/net_frontend.h"
#include "net/net_packet.h"
#include "race/race_reset.h"
#include "track/track.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static double now = 100.0;
static int server = -1;
static char host[64];
static udp_address client;

static double clock_now(void) { return now; }
static void rider(net_rider_settings *s) { *s = {"crf250(2009)", "", "", "", "", "12", "Fuzz"}; }
static int no_skin(int, const char *) { return 0; }
static const char *track_find(const char *id)
{
    return strcmp(id, "testfield") == 0 || strcmp(id, "rabbithill") == 0 ? string_intern(id) : nullptr;
}

// One client tick; the client's own datagrams tell where it sends from.
static void tick(void)
{
    now += 1.0 / 128.0;
    net_tick();
    uint8_t d[2048];
    udp_address from;
    while (udp_receive_from(server, d, sizeof d, &from) >= 0)
        client = from;
}

static std::string datagram(int ticks, const std::string &body)
{
    std::string out(1, (char)ticks);
    out += (char)(body.size() & 255);
    out += (char)(body.size() >> 8);
    return out + body;
}

static std::string packet(int kind, std::initializer_list<uint32_t> fields, const std::string &rest = "")
{
    std::string out(1, (char)kind);
    for (uint32_t v : fields)
        for (int i = 0; i < 4; i++)
            out += (char)(v >> (8 * i));
    return out + rest;
}

// A whole session as a server would hold it: welcome, track with its real hash, a rider, the
// confirm, clock and world state, a restart and the goodbye.
static void write_seed(void)
{
    current_track = "testfield";
    track_load();
    std::string hash((const char *)track_hash, 20);
    track_unload();
    current_track = nullptr;
    std::string frame(NET_FRAME_BYTES, '\x40');
    std::string record = packet(0, {1, 20}).substr(1) + std::string(NET_WORLD_RECORD_BYTES - 8 - NET_FRAME_BYTES, 0) + frame;
    std::string s = datagram(2, packet(2, {0, 77, 4})) +
                    datagram(2, packet(4, {1, 0, 3, 700}, hash + "testfield")) +
                    datagram(2, packet(6, {1, 1}, "crf250(2009)||||7|Other")) +
                    datagram(2, packet(8, {1, 0}, "crf250(2009)||||12|Fuzz")) +
                    datagram(4, packet(10, {1, 10, 0})) + datagram(4, packet(11, {1, 20, 0, 1}, record)) +
                    datagram(2, packet(14, {2})) + datagram(2, packet(15, {}));
    std::string path = std::string(fuzz_seed_folder()) + "/session";
    FILE *f = fopen(path.c_str(), "wb");
    if (f) {
        fwrite(s.data(), 1, s.size(), f);
        fclose(f);
    }
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_track_setup();
    race_chosen_track = "testfield";
    static const net_frontend answers = {clock_now, rider, no_skin, track_find, nullptr, nullptr, nullptr};
    net_set_frontend(&answers);
    net_init();
    server = udp_open_bound(0);
    if (server < 0) {
        fprintf(stderr, "fuzz: no loopback socket\n");
        exit(2);
    }
    snprintf(host, sizeof host, "127.0.0.1:%d", udp_local_port(server));
    if (fuzz_seed_folder()) {
        write_seed();
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    net_host = host;
    tick();  // HELLO
    size_t at = 0;
    while (at + 3 <= size && net_socket >= 0) {
        int ticks = data[at] & 7;
        size_t n = data[at + 1] | data[at + 2] << 8;
        at += 3;
        if (n > size - at)
            n = size - at;
        udp_send_to(server, data + at, (int)n, &client);
        at += n;
        for (int t = 0; t <= ticks; t++)
            tick();
    }
    net_drop();
    uint8_t d[2048];
    udp_address from;
    while (udp_receive_from(server, d, sizeof d, &from) >= 0) {
    }
    return 0;
}
