// server/server.h: qv-server, a race server of our own: the client table, the race it hosts,
// and the step that answers datagrams and runs the race clock. The packets are
// net/PROTOCOL.md; this is the server's side of them.
#pragma once
#include <cstdint>
#include "net/net_channel.h"
#include "net/net_packet.h"
#include "platform/udp.h"

constexpr int SERVER_SLOTS = 40;              // one per rider slot of the game
constexpr int SERVER_NO_POSITION = 40;        // a starting position of 40: the client watches
constexpr double SERVER_TIMEOUT = 10.0;       // seconds of silence before a client is dropped
constexpr double SERVER_PROBE_AFTER = 3.0;    // seconds of silence before a watcher is asked
constexpr double SERVER_REPEAT = 1.0;         // a RESTART not yet answered is repeated this often
constexpr int SERVER_TICK_RATE = 128;
constexpr int SERVER_JOIN_MARGIN = 5 * 128;   // ticks a late joiner has before the gates drop
constexpr int SERVER_OUT_QUEUE_MAX = 512;     // reliable messages waiting for one client
constexpr double SERVER_CHAT_INTERVAL = 1.0;  // a client's chat lines closer than this are dropped
constexpr double SERVER_PENDING_SECONDS = 2.0;  // a WELCOME's challenge holds 1 to 2 times this
constexpr int SERVER_SPOTS = 256;             // accepted states kept per rider: 8 s of them
constexpr int SERVER_GATES_KEPT = 4;          // accepted crossings kept per rider
// A rider that has crossed no gate this long (from the drop on) is not waited for when the
// others ask for a restart: longer than the game waits for a stalled rider's results.
constexpr uint32_t SERVER_RESTART_IDLE = 90 * 128;  // ticks

enum server_client_state {
    SERVER_CLIENT_FREE = 0,
    SERVER_CLIENT_WELCOMED,    // its CLIENT_INFO answered a WELCOME with the right proof: joining now
    SERVER_CLIENT_JOINING,     // TRACK sent: the track, rider and confirm handshake
    SERVER_CLIENT_RACING,      // READY taken: clock and world state every tick
    SERVER_CLIENT_RESTARTING,  // RESTART sent, waiting for RESTART_ACK
};

// Where an accepted state put the rider.
struct server_spot {
    uint32_t tick;             // the client's
    uint32_t heard;            // the server's clock when it came
    float x, y, z;
    double way;                // ft ridden across the ground from state to state since the race began
    uint8_t pose[17];          // the frame's position and rotation bytes, as sent
};

struct server_client {
    int state;
    udp_address address;       // where the client sends from
    uint32_t local_host;       // the server address it sent to (network order); replies come from it
    uint32_t challenge;
    double last_heard;
    double last_repeat;        // when the RESTART was last sent
    char info[NET_CLIENT_INFO_TEXT_MAX + 1];  // rider information text
    int info_length;
    char name[32];             // for the log and chat; printable characters only
    uint32_t race_id;          // of the TRACK this client was given
    int start_position;        // SERVER_NO_POSITION: watching
    uint64_t announced;        // slots whose RIDER_INFO it was given in its race
    int has_state;
    uint32_t state_tick;       // the client's tick of its newest state
    uint8_t frame[NET_FRAME_BYTES];
    uint32_t echo;             // client tick to echo in the next clock (0: none)
    uint32_t ping;             // ticks
    uint32_t sent_tick[SERVER_SLOTS];  // newest state of each slot sent to this client
    uint32_t crossings;        // the newest accepted crossing + 1
    uint32_t gate_number[SERVER_GATES_KEPT], gate_tick[SERVER_GATES_KEPT];  // accepted, by number
    int gate_known;            // bit per entry of gate_number
    server_spot spots[SERVER_SPOTS];  // accepted states, a ring
    int spot_count, spot_next;
    int refusing;              // states refused since the last accepted one
    uint32_t refused_from;     // tick of the first of them
    uint32_t refused_heard;    // the server's clock when it came
    uint32_t anchored;         // the server's clock when the rider was last taken from where it is
    int inside_of;             // slot + 1 of the rider its newest state was inside (0: none)
    int refusals_logged;       // bit per kind of refusal logged in this race
    double last_chat;
    int restart_asked;         // asked for a new race in this race
    uint32_t crossed_at;       // the server's tick at its newest accepted crossing (0: none)
    double restart_told;       // when it was last answered about a restart
    net_channel channel;       // the reliable messages of this connection
};

struct server_settings {
    const char *track;         // folder name
    int port;
    int laps;
    int time_limit;            // ticks, 0 = laps only
    int start_delay;           // ticks from a race's first tick to the gate drop
    int max_clients;           // 1..40
    const char *password;      // null: none
    int no_arcade;
};

struct server_race_state {
    uint32_t id;               // grows with every new race; 0 before the first
    int running;               // the clock runs (a race has riders)
    uint32_t tick;             // server tick, 1 at the race's start
    uint32_t gate_drop;
    double origin;             // time of tick 1
};

extern server_client server_clients[SERVER_SLOTS];
extern server_race_state server_race;
extern server_settings server_config;
extern uint8_t server_track_hash[20];

// Opens the socket on the port (0: any free one), with the track's hash. 1 on success, else
// 0 after a log line.
int server_open(const server_settings *settings);
int server_port(void);           // the bound port
// Answers every waiting datagram, runs the race ticks due at time now (seconds, monotonic),
// repeats what is due and drops silent clients.
void server_step(double now);
double server_wait_seconds(double now);  // until the next tick is due
// The race clock's tick at time now: what the client's ticks are judged by (the newest tick
// run may lag it while datagrams are answered first).
uint32_t server_clock(double now);
void server_wait(double seconds);        // or until a datagram arrives
// Hands one datagram to the server as if it had arrived (the receive path calls it).
void server_handle(const uint8_t *bytes, int length, const udp_address *from, uint32_t local_host,
                   double now);
void server_close(void);         // a DISCONNECT to every client, then the socket closed
int server_client_count(void);

// Within the server's files.
void server_send(server_client *c, const void *bytes, int length);
void server_send_to(const udp_address *to, uint32_t local_host, const void *bytes, int length);
void server_send_packet(server_client *c, const net_packet *p);
void server_client_free(server_client *c, const char *why);  // why null: no log line
int server_slot_of(const server_client *c);
void server_queue_reliable(server_client *c, int kind, const void *payload, int length);
// Race: positions, restarts, the tick's world state, relays.
void server_race_join(server_client *c, double now);   // gives a position and sends TRACK
void server_send_track(server_client *c);
void server_race_restart(double now, int fresh_clock); // new race id; RESTART to the racing clients
void server_race_ask_restart(server_client *c, double now);  // a RESTART_REQUEST: counted, maybe a restart
void server_race_restart_if_agreed(double now);        // the riders who asked are enough by now
void server_race_left(double now);                     // after a client left
void server_race_check_announced(double now);
void server_race_tick(void);                           // one server tick's clocks and states
void server_relay_gates(server_client *from, const uint8_t *payload, int length, double now);
void server_relay_chat(server_client *from, const uint8_t *text, int length, double now);
