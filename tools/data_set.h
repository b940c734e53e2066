// tools/data_set.h: the files the data tool makes, collected in memory and written at the end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct data_file {
    std::string name;            // "/"-separated, relative to the data folder
    std::vector<uint8_t> bytes;  // as stored (already gzip-compressed for ".gz" names)
};

struct data_set {
    std::vector<data_file> files;
};

// Adds a file; with gzip the bytes are compressed and the name gets ".gz". A name added
// twice replaces the earlier bytes.
void data_set_add(data_set *set, const std::string &name, const void *bytes, size_t size, int gzip = 0);
void data_set_add_text(data_set *set, const std::string &name, const std::string &text, int gzip = 0);
const data_file *data_set_find(const data_set *set, const std::string &name);
void data_set_sort(data_set *set);  // by name, plain bytes: the order of the archive
// Deterministic gzip: no name, no time, fixed system byte.
std::vector<uint8_t> data_gzip(const void *bytes, size_t size);
// printf into a std::string, in the C locale.
std::string data_format(const char *format, ...) __attribute__((format(printf, 1, 2)));
