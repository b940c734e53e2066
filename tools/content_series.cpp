// tools/content_series.cpp: the default points series over the default tracks.
#include <string>
#include "tools/content.h"
#include "tools/data_set.h"

namespace {

// Builds the text of one series from the table below: a header, the event count, then four lines
// for each event, namely its quoted name, its track, minutes with laps, and two lines of points.
// Both points lines come from one helper, and the text joins the data set in one call.
struct default_event {
    const char *name;
    const char *track;
    int minutes, laps;
    int closes_round;
};

// Moto points for places 1..40, the same for every event; series points only on round ends.
const int MOTO_POINTS[10] = {25, 22, 20, 18, 16, 15, 14, 13, 12, 11};
const int SERIES_POINTS[10] = {50, 44, 40, 36, 32, 30, 28, 26, 24, 22};

const default_event CUP_EVENTS[] = {
    {"Rabbit Hill Opener", "rabbithill", 0, 3, 1},
    {"Test Field Moto 1", "testfield", 0, 3, 0},
    {"Test Field Moto 2", "testfield", 0, 3, 1},
    {"Rabbit Hill Moto 1", "rabbithill", 0, 4, 0},
    {"Rabbit Hill Moto 2", "rabbithill", 0, 4, 1},
    {"Rabbit Hill Final", "rabbithill", 5, 0, 1},
};

// Writes 40 numbers whatever the flag: with closes 0 they are all zeros, otherwise places 11 to 40
// are. top must hold ten values.
std::string points_line(const int *top, int closes)
{
    std::string line;
    for (int i = 0; i < 40; i++) {
        int v = closes && i < 10 ? top[i] : 0;
        line += std::to_string(v) + (i == 39 ? "\n" : " ");
    }
    return line;
}

}  // namespace

void content_series_write(data_set *set)
{
    std::string text = "\"Rabbit Hill Cup\"\n5 Amateur\n20 31 42 57 68\n";
    text += std::to_string(sizeof CUP_EVENTS / sizeof CUP_EVENTS[0]) + "\n";
    for (const default_event &e : CUP_EVENTS) {
        text += "\"" + std::string(e.name) + "\"\n" + e.track + "\n";
        text += std::to_string(e.minutes) + " " + std::to_string(e.laps) + "\n";
        text += points_line(MOTO_POINTS, 1);
        text += points_line(SERIES_POINTS, e.closes_round);
    }
    data_set_add_text(set, "rabbithill_cup.series", text);
}
