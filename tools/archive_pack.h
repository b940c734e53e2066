// tools/archive_pack.h: writes the game's ".qva" archives and loose data folders.
#pragma once
#include "tools/data_set.h"
#include <string>

// The header ("<size> <name>\n" per member, then "-\n") and the members back to back.
std::vector<uint8_t> archive_pack(const data_set *set);
int archive_write(const data_set *set, const std::string &path);     // 1 on success
int data_set_write_loose(const data_set *set, const std::string &folder);
