// server/server_track.cpp: the game's track hash is RIPEMD-160 over "terrain.hf",
// "terrain.png", "texturelist", "tilemap", "tileinfo", "timing_gates" and "statues", then each
// distinct statue shape file that loads, in statue order with the starting gates first. The
// server reads the two lists the same way the track load does, without GL.
#include "server/server_track.h"
#include "core/collision_shape.h"
#include "core/file_index.h"
#include "core/ripemd160.h"
#include "core/stream.h"
#include "core/search_path.h"
#include "track/track.h"
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The starting gates' statue shape (see the timing-gate reader).
static const char START_GATE_SHAPE[] = "@startgate.shp";

int server_track_installed(const char *track)
{
    if (!path_name_is_safe(track) || strstr(track, ".."))
        return 0;
    int gzip = 0;
    return file_index_find((std::string(track) + "/terrain.hf").c_str(), &gzip) != nullptr;
}

static int has_start_gates(const std::string &folder)
{
    stream *s = stream_open((folder + "/timing_gates").c_str(), "rb");
    if (!s)
        return 0;
    char keyword[81] = "";
    float x, y, z, h;
    int found = stream_scanf(s, " %80s ", keyword) == 1 && strcmp(keyword, "startinggate:") == 0 &&
                stream_scanf(s, " [ %f %f %f ] %f ", &x, &y, &z, &h) == 4;
    stream_close(s);
    return found;
}

static void add_shape(std::vector<std::string> *shapes, const char *name)
{
    for (const std::string &s : *shapes)
        if (s == name)
            return;
    // Only a shape that loads is part of a statue, so only such a file is hashed.
    if (collision_shape_load(name))
        shapes->push_back(name);
}

int server_track_digest(const char *track, uint8_t hash[20])
{
    if (!server_track_installed(track))
        return 0;
    std::string folder = std::string("@") + track;
    track_folder_settle(folder.c_str());  // the files as a client's load reads them
    ripemd160_state digest;
    ripemd160_init(&digest);
    for (const char *file : {"/terrain.hf", "/terrain.png", "/texturelist", "/tilemap", "/tileinfo",
                             "/timing_gates", "/statues"})
        track_digest_file(&digest, (folder + file).c_str());
    std::vector<std::string> shapes;
    if (has_start_gates(folder))
        add_shape(&shapes, START_GATE_SHAPE);
    if (stream *s = stream_open((folder + "/statues").c_str(), "rb")) {
        float x, y, z, heading;
        char model[1024], texture[1024], shape[1024];
        while (stream_scanf(s, "[ %f %f %f ] %f %1023s %1023s %1023s ", &x, &y, &z, &heading, model, texture,
                            shape) == 7)
            if (strcmp(shape, "null") != 0)
                add_shape(&shapes, shape);
        stream_close(s);
    }
    for (const std::string &name : shapes)
        track_digest_file(&digest, name.c_str());
    ripemd160_final(&digest);
    memcpy(hash, digest.digest, 20);
    return 1;
}
