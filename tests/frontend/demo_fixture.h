// tests/frontend/demo_fixture.h: a recorded demo whose computer riders' lines are their
// roster rows. In a process that drew in another window before, the skins a bike reports can
// be that window's, and a replay would not know its computer riders by them.
#pragma once
#include "bike/bike.h"
#include "race/race.h"
#include "race/robot_roster.h"
#include <cstring>
#include <string>

inline std::string robot_line(const char *number)
{
    auto text = [](const char *t) { return std::string(t ? t : ""); };
    for (const robot_entry &row : robot_roster)
        if (strcmp(row.number, number) == 0)
            return std::string(race_renamed_model(row.model)) + "|" + text(row.gear_skin) + "|" +
                   text(row.bike_skin) + "|" + text(row.wheel_skin) + "|" + text(row.helmet_skin) + "\n";
    return "";
}

// The demo's bytes with the look line of each of the first riders but the player's taken
// from the roster row of the number the bike in that slot wears.
inline std::string demo_with_roster_lines(const std::string &bytes, int riders, int player_slot)
{
    std::string fixed;
    size_t at = 0;
    for (int line = 0; line < 2 + 2 * riders; line++) {
        size_t end = bytes.find('\n', at) + 1;
        std::string text = bytes.substr(at, end - at);
        int rider = (line - 2) / 2;
        if (line >= 2 && rider != player_slot && (line - 2) % 2 == 0)
            text = robot_line(bike_get_number(bike_slots[rider]));
        fixed += text;
        at = end;
    }
    return fixed + bytes.substr(at);
}
