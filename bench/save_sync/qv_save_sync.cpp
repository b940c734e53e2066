// bench/save_sync/qv_save_sync.cpp: what a save costs with its bytes and its name synced to
// the disk, against the same save renamed without the syncs, alternating, in one folder.
// qv-save-sync FOLDER COUNT BYTES prints the median and the slowest of each, in ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "core/stream.h"

static double now_ms(void)
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// The save as it was: the whole file under a temporary name, then the rename.
static int unsynced_save(const std::string &path, const std::string &bytes)
{
    std::string temporary = path + ".tmp";
    FILE *f = fopen(temporary.c_str(), "wb");
    if (!f)
        return 0;
    int ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok &= fclose(f) == 0;
    return ok && std::rename(temporary.c_str(), path.c_str()) == 0;
}

static int synced_save(const std::string &path, const std::string &bytes)
{
    stream *s = stream_open_replace(path.c_str());
    if (!s)
        return 0;
    stream_write(s, bytes.data(), (int)bytes.size());
    return stream_commit(s);
}

static void report(const char *name, std::vector<double> &ms)
{
    std::sort(ms.begin(), ms.end());
    printf("%s median_ms %.3f slowest_ms %.3f\n", name, ms[ms.size() / 2], ms.back());
}

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: qv-save-sync FOLDER COUNT BYTES\n");
        return 2;
    }
    std::string folder = argv[1];
    int count = std::max(1, atoi(argv[2]));
    std::string bytes((size_t)std::max(1, atoi(argv[3])), 'r');
    std::vector<double> synced, unsynced;
    for (int i = 0; i < count; i++) {
        double t0 = now_ms();
        if (!synced_save(folder + "/synced", bytes))
            return 1;
        double t1 = now_ms();
        if (!unsynced_save(folder + "/unsynced", bytes))
            return 1;
        double t2 = now_ms();
        synced.push_back(t1 - t0);
        unsynced.push_back(t2 - t1);
    }
    report("synced", synced);
    report("unsynced", unsynced);
    return 0;
}
