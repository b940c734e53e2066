// tests/test_env.h: each test process gets its own temporary user folder, QV_HOME and log.
#pragma once
#include <string>

const std::string &test_dir(void);        // the process's temporary folder, with no trailing "/"
std::string test_path(const char *name);  // test_dir() + "/" + name
void test_use_game_data(void);            // QV_HOME becomes the built data folder
void test_write_file(const std::string &path, const std::string &bytes);  // creates parent folders
std::string test_read_file(const std::string &path);
