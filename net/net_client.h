// net/net_client.h: the game's side of an online race: the connection to one race server,
// its handshake, the race clock kept in step with the server's, the riders' states both ways.
// The packets are in net/PROTOCOL.md.
#pragma once
#include <cstdint>
#include "platform/udp.h"
#include "race/race.h"
#include "net/net_frontend.h"

enum net_state_kind {
    NET_STATE_HELLO = 0,
    NET_STATE_CLIENT_INFO = 3,
    NET_STATE_TRACK_ACK = 5,
    NET_STATE_BIKE_ACK = 7,
    NET_STATE_READY = 9,
    NET_STATE_RACING = 11,
    NET_STATE_RESTART_ACK = 14,
    NET_STATE_DISCONNECT = 15,
};


extern const char *net_host;      // the server to join or joined; null: no network
extern const char *net_password;  // "--password"; null for none
extern double net_fake_lag;       // simulated lag, seconds 0..1 ("--fake-lag")
extern int net_fake_loss;         // simulated loss, percent 0..100 ("--fake-loss")
extern int net_socket;            // -1 = offline
extern udp_address net_server_address;
extern int net_state;
extern int net_slot;              // MAX_RIDERS = none
extern uint32_t net_challenge;
extern uint32_t net_race_id;      // 0 = none yet
extern int net_time_limit, net_laps, net_start_delay;
extern const char *net_track;
extern uint8_t net_track_hash[20];
extern int net_start_position;    // MAX_RIDERS = none: the client only watches
extern int net_last_info_slot;    // MAX_RIDERS = none
extern int net_slot_kind[MAX_RIDERS];
extern int net_server_tick;       // newest received; 0 = none yet
extern int net_target_tick;       // where the local race should be; 0 = not yet paced
extern int net_gates_sent;
extern int net_info_changed;      // the rider information must be sent again
extern int net_no_arcade;         // the server forbade arcade physics
extern double net_resend_time;
extern int slot_last_tick[MAX_RIDERS];
extern int slot_ping[MAX_RIDERS];  // ticks

void net_tick(void);
void net_receive_all(void);
void net_send_client_info(void);
void net_send_state(void);
void net_disconnect(void);        // one DISCONNECT when connected, then dropped
void net_drop(void);              // dropped without a word to the server
void net_enter(int state);        // a connection state whose packet goes out at the next tick
int net_send_restart_request(void);  // 1 when sent
// What ended the newest connection, or is ending it ("Wrong password", "Can't find track
// 'x'", "The server ended the connection"): its console line without the line end; "" while
// nothing has.
const char *net_ending(void);
int net_send(const void *bytes, int length);  // to the server; 0 after "sendto error" on failure
void net_shutdown(void);          // the socket library, at the very end
// The reset's rider of a network slot from the server's rider information; 0 for none.
struct rider_look;
int net_rider_look(int slot, rider_look *out);
void net_init(void);              // hands the race its online queries
