// tools/archive_pack.cpp
#include "tools/archive_pack.h"
#include <cstdio>
#include <filesystem>

// Writes a data set to disk, either as one archive or as one file per member below a folder. Both
// ways end in write_bytes, which fills a ".new" file beside the target and renames it, so a failed
// write does not leave a half-written target.
std::vector<uint8_t> archive_pack(const data_set *set)
{
    std::string header;
    // The header gives sizes but no offsets, so both loops must keep the same order.
    for (const data_file &f : set->files)
        header += std::to_string(f.bytes.size()) + " " + f.name + "\n";
    header += "-\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    for (const data_file &f : set->files)
        out.insert(out.end(), f.bytes.begin(), f.bytes.end());
    return out;
}

static int write_bytes(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::string temp = path + ".new";
    FILE *f = fopen(temp.c_str(), "wb");
    if (!f) {
        fprintf(stderr, "qv-data: can't write '%s'\n", temp.c_str());
        return 0;
    }
    size_t done = fwrite(bytes.data(), 1, bytes.size(), f);
    // fclose comes first so that the file is closed even after a short write, and because buffered
    // bytes may fail only then.
    int ok = fclose(f) == 0 && done == bytes.size();
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
        fprintf(stderr, "qv-data: can't write '%s'\n", path.c_str());
        remove(temp.c_str());
        return 0;
    }
    return 1;
}

int archive_write(const data_set *set, const std::string &path) { return write_bytes(path, archive_pack(set)); }

int data_set_write_loose(const data_set *set, const std::string &folder)
{
    for (const data_file &f : set->files) {
        std::filesystem::path p = std::filesystem::path(folder) / f.name;
        std::error_code ec;
        std::filesystem::create_directories(p.parent_path(), ec);
        if (!write_bytes(p.string(), f.bytes))
            return 0;
    }
    return 1;
}
