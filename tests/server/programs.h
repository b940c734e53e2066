// tests/server/programs.h: the project's programs run as children with a user folder and a
// log of their own, their output in files.
#pragma once
#include "tests/test_env.h"
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <regex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

inline pid_t run(const std::vector<std::string> &args, const std::string &out, const std::string &home)
{
    std::vector<std::string> env_text;
    for (char **e = environ; *e; e++)
        if (strncmp(*e, "XDG_DATA_HOME=", 14) && strncmp(*e, "VORN_LOGFILE=", 13))
            env_text.push_back(*e);
    env_text.push_back("XDG_DATA_HOME=" + home);
    env_text.push_back("VORN_LOGFILE=" + home + "/log.txt");
    std::vector<char *> argv, envp;
    for (const std::string &a : args)
        argv.push_back((char *)a.c_str());
    argv.push_back(nullptr);
    for (std::string &e : env_text)
        envp.push_back((char *)e.c_str());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, (out + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    test_write_file(home + "/.keep", "");
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

// Seconds of processor time the running child has used; 0 once it is gone.
inline double cpu_seconds(pid_t pid)
{
    std::string stat = test_read_file("/proc/" + std::to_string(pid) + "/stat");
    size_t end = stat.rfind(')');  // the name in parentheses may hold spaces
    if (end == std::string::npos)
        return 0.0;
    unsigned long user = 0, system = 0;
    if (sscanf(stat.c_str() + end + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system) != 2)
        return 0.0;
    return (double)(user + system) / (double)sysconf(_SC_CLK_TCK);
}

// The exit code, or -1 after killing it (also when a signal ended it) when it takes longer than the seconds.
inline int finish(pid_t pid, double seconds)
{
    for (int i = 0; i < (int)(seconds * 10); i++) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

// Waits until the text shows in the file, however long a busy machine takes; 0 on a hang.
inline int wait_for(const std::string &file, const std::string &text)
{
    return test_wait_until([&] { return test_read_file(file).find(text) != std::string::npos; }, 50);
}

// The port in qv-server's first line, or -1.
inline int port_in(const std::string &text)
{
    std::smatch m;
    return std::regex_search(text, m, std::regex("on UDP port (\\d+)")) ? std::stoi(m[1]) : -1;
}

// From the head to the next "slot " line (qv-ride's classification), or "" without the head.
inline std::string block_after(const std::string &text, const std::string &head)
{
    size_t at = text.find(head);
    if (at == std::string::npos)
        return "";
    size_t end = text.find("\nslot ", at);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The number after the pattern and a space in the text, or -1.
inline int number_after(const std::string &text, const std::string &pattern)
{
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(pattern + " (\\d+)")))
        return -1;
    return std::stoi(m[1]);
}

// qv-server on a free port for a 1-lap race of testfield whose gates drop the seconds after
// the first rider joins, its output in the test's server.txt; -1 when it did not start. The
// programs run on real time: a busy machine may make a race take longer, but only a hang may
// end it before its end (each rider stops by itself once it has raced).
inline pid_t run_race_server(const char *start_delay, int *port)
{
    std::string out = test_path("server.txt");
    pid_t server = run({std::string(QV_TEST_DATA_DIR) + "/qv-server", "--port", "0", "--track", "testfield", "--laps",
                        "1", "--start-delay", start_delay, "--seconds", "900"},
                       out, test_path("server"));
    *port = -1;
    if (server > 0)
        test_wait_until([&] { return (*port = port_in(test_read_file(out))) > 0; }, 50);
    return server;
}

// The same server with the password as a host gives it. The host to connect to, "" when it did
// not start.
inline std::string start_password_server(pid_t *pid, const char *password, const char *start_delay)
{
    setenv("QV_SERVER_PASSWORD", password, 1);
    int port = -1;
    *pid = run_race_server(start_delay, &port);
    unsetenv("QV_SERVER_PASSWORD");
    if (*pid <= 0 || port <= 0)
        return "";
    return "127.0.0.1:" + std::to_string(port);
}
