// race/series.h: points series read at start-up, their standings files and the results of
// the counted races.
#pragma once

constexpr int SERIES_MAX_RIDERS = 40;  // the opponents and the player
constexpr int SERIES_PAGE_ROWS = 20;
constexpr int SERIES_MAX_EVENTS = 4096;  // a longer count is a damaged file

struct series_event {
    const char *name;  // interned
    int track;         // index into the tracks found at start-up (track_ids)
    int minutes, laps;
    int moto_points[SERIES_MAX_RIDERS];    // by finishing position
    int series_points[SERIES_MAX_RIDERS];  // by round rank; first entry != 0: closes a round
    int positions[SERIES_MAX_RIDERS];      // finishing position (from 0) of each series rider
    int round_ranks[SERIES_MAX_RIDERS];    // rank (from 0) at the round's end; closing events only
};

struct series {
    const char *title;           // interned
    char *standings_path;        // "@" + file name + "_standings"
    int event_count;
    series_event *events;
    int completed;               // events with a stored result: the next one to ride
    int skill;                   // 0 Novice, 1 Amateur, 2 Expert
    int opponents;               // N; series rider N is the player
    int opponent_numbers[SERIES_MAX_RIDERS];
    int standings_stay;          // the standings file can't be read (or kept): never written over
};

extern series *series_list;
extern int series_count;
extern int series_selected;      // the series chosen in the list
extern int series_active;        // the series of the counted race being ridden; -1 = none
extern int series_event_active;  // its event; -1 = none
extern int series_page;

void series_load_all(void);
void series_record_result(void);

// Only the tests call these:
// Reads one ".series" file ("@" name) into *out; 0 after a console line when it is bad.
int series_read(const char *name, series *out);
// Sets completed and ranks the rounds. A standings file there that can't be read is said and
// left as it is (standings_stay: results are not saved over it); one damaged partway is read
// up to the damage and kept beside it as "<file>.bad" before a result is written over it.
void series_read_standings(series *s);
int series_write_standings(const series *s);  // 1, or 0 after a console line
void series_rank_rounds(series *s);
