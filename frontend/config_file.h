// frontend/config_file.h: the configuration file "@config", key=value lines of every setting.
#pragma once

struct menu_binding;

// Reads the file into the settings; without a file nothing changes. Bad lines are reported
// on the console one by one and leave their settings alone. A file there that the user can't
// read is said and moved aside unread ("config.bad", numbered on past older ones); where it
// can't be moved it stays, and config_write saves nothing over it.
void config_read(void);
// Rewrites the file in the user folder; the old file stays until the new one is complete.
int config_write(void);  // 1, or 0 with the old file kept

constexpr int CONFIG_SHOWN_LENGTH = 40;
// A text from the file as a console line may show it: cut, control bytes as "?"; out holds
// CONFIG_SHOWN_LENGTH + 1 bytes.
const char *config_printable(const char *text, char *out);

// Only the tests call these:
// Every setting the file holds, copied as it stands (a new record), and put back from such a
// copy, which is then freed: a test leaves the settings as it found them.
struct config_saved;
config_saved *config_settings_save(void);
void config_settings_restore(config_saved *saved);
// A binding from its stored form: "(a,b)axis name", "(k)key name" or a bare key name.
int config_parse_binding(menu_binding *binding, const char *text);
