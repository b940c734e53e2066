// bench/ride_connect.h: qv-ride as a client of a race server (--connect HOST[:PORT]): the
// gate driver rides the human slot of an online race until it is over, so that races between
// programs need no keyboard.
#pragma once
#include "bench/ride.h"
#include <string>

struct ride_connect_options {
    std::string host;          // --connect; empty: offline
    std::string name = "qv-ride";  // --name: the rider name the server is told
    std::string chat;          // --chat TEXT: said once the gates have dropped
    std::string password;      // --password TEXT; empty: QV_PASSWORD, or none
    int restart = 0;           // --restart: after the race ask for a new one and wait for it
    double fake_lag = 0;       // --fake-lag MS, kept in seconds
    int fake_loss = 0;         // --fake-loss P
};

extern ride_connect_options ride_connect;

// The connect mode's arguments: how many it takes, 0 when not ours, -1 when bad.
int ride_connect_option(int argc, char **argv, int i);
// The online race (exit code), or -1 without --connect.
int ride_connect_run(const ride_options *o, float pace, float seconds);
