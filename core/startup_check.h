// core/startup_check.h: the very first call of the game: are the game data present?
#pragma once

// Creates the user folder, names the log file in it, and looks for a "zzzz.qva" whose first
// MiB has the digest this build carries. 1 when found.
int startup_data_check(void);
const char *data_digest_expected(void);  // 40 hex digits, made by the build from the data tool's archive
