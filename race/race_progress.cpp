// race/race_progress.cpp: crossings and laps of each rider, the running order, the finish rule.
#include "race/race_progress.h"
#include <climits>
#include "race/demo.h"
#include "track/lap_structure.h"
#include "race/race.h"
#include "race/series.h"
#include "race/results_file.h"
#include "race/rider_history.h"
#include "bike/bike.h"
#include "bike/physics_world.h"
#include "core/heap_sort.h"

standings_entry standings[MAX_RIDERS];
int standings_count = 0;
standings_entry final_standings[MAX_RIDERS];
int final_standings_count = 0;
int results_final = 0;

int bike_gate_count(const bike *b) { return b->gate_count; }

int bike_gate_tick(const bike *b, int n)
{
    if (n < 0 || n >= b->gate_ticks.count)
        return -1;
    return ((const int *)b->gate_ticks.data)[n];
}

int bike_set_gate_tick(bike *b, int n, int tick)
{
    if (n < 0 || n >= GATE_TICKS_LIMIT)
        return 0;
    const int skipped = -1;
    while (b->gate_ticks.count <= n)
        if (!growable_array_append(&b->gate_ticks, &skipped))
            return 0;
    ((int *)b->gate_ticks.data)[n] = tick;
    return 1;
}

void bike_set_gate_count(bike *b, int n)
{
    if (n < 0)
        n = 0;
    if (n < b->gate_count)
        b->finished = 0;
    if (b->gate_ticks.count > n)
        b->gate_ticks.count = n;
    b->gate_count = n;
    b->crashed = 0;
}

int race_laps_of(int crossings)
{
    if (lap_gates <= 0 || crossings < first_lap_gates)
        return 0;
    return (crossings - first_lap_gates) / lap_gates + 1;
}

// A race server may ask for any lap count below 2^31; the crossing of a lap past what an int
// can number is one that no rider ever reaches.
static int crossing_clamp(long long c) { return c > INT_MAX ? INT_MAX : c < INT_MIN ? INT_MIN : (int)c; }

static int race_lap_end_crossing(int lap)
{
    return crossing_clamp(first_lap_gates - 1 + (long long)(lap - 1) * lap_gates);
}

int bike_lap_and_gate(const bike *b)
{
    return timing_gate_count > 0 ? race_laps_of(b->gate_count) : 0;
}

float bike_lap_time(const bike *b, int k)
{
    if (timing_gate_count <= 0)
        return 0.0f;
    int done = race_laps_of(b->gate_count);
    if (k < 0)
        k = done;
    if (k == 0 || k > done)
        return 0.0f;
    int start = k == 1 ? race_start_tick : bike_gate_tick(b, race_lap_end_crossing(k - 1));
    int end = bike_gate_tick(b, race_lap_end_crossing(k));
    if (start < 0 || end < 0)
        return 0.0f;
    return (float)(end - start) * tick_seconds;
}

int bike_check_finished(bike *b)
{
    if (b->finished)
        return 1;
    if (timing_gate_count <= 0 || standings_count <= 0)
        return 0;
    int f = race_last_lap > 0 ? race_lap_end_crossing(race_last_lap) : 0;
    bike *leader = race_slot_valid(standings[0].slot) ? bike_slots[standings[0].slot] : nullptr;
    if (!leader)
        return 0;
    int leader_tick = bike_gate_tick(leader, f);
    if (leader_tick == -1)
        return 0;
    int reference = 0;
    if (b->gate_count >= first_lap_gates)
        reference = race_lap_end_crossing(race_laps_of(b->gate_count));
    int tick = bike_gate_tick(b, reference);
    if (tick == -1 || tick < leader_tick)
        return 0;
    b->finished = 1;
    return 1;
}

int standings_compare(const void *pa, const void *pb)
{
    const standings_entry *a = (const standings_entry *)pa;
    const standings_entry *b = (const standings_entry *)pb;
    if (a->crossings != b->crossings)
        return a->crossings < b->crossings ? 1 : -1;
    if (a->newest_tick != b->newest_tick)
        return a->newest_tick > b->newest_tick ? 1 : -1;
    return a->slot > b->slot ? 1 : a->slot < b->slot ? -1 : 0;
}

// Ticks from crossing start to crossing end when every crossing in between was made; -1 otherwise.
static int section_ticks(const bike *b, int start, int end)
{
    int t0 = start < 0 ? 0 : bike_gate_tick(b, start);
    int t1 = bike_gate_tick(b, end);
    if (t0 == -1 || t1 == -1)
        return -1;
    for (int i = start + 1; i < end; i++)
        if (bike_gate_tick(b, i) == -1)
            return -1;
    return t1 >= t0 ? t1 - t0 : -1;
}

int race_section_time(int start, int end)
{
    long long sum = 0;
    int counted = 0;
    for (int i = 0; i < standings_count; i++) {
        const bike *b = bike_slots[standings[i].slot];
        if (!b)
            continue;
        if (start < first_lap_gates) {
            int t = section_ticks(b, start, end);
            if (t >= 0) {
                sum += t;
                counted++;
            }
            continue;
        }
        if (lap_gates <= 0)
            continue;
        int s = first_lap_gates + (start - first_lap_gates) % lap_gates;
        int e = s + (end - start);
        long long lap_sum = 0;
        int laps = 0;
        for (; e < b->gate_count; s += lap_gates, e += lap_gates) {
            int t = section_ticks(b, s, e);
            if (t >= 0) {
                lap_sum += t;
                laps++;
            }
        }
        if (laps > 0) {
            sum += lap_sum / laps;
            counted++;
        }
    }
    return counted > 0 ? (int)(sum / counted) : SECTION_TIME_DEFAULT;
}

static standings_entry entry_of(int slot, const bike *b)
{
    standings_entry e;
    e.slot = slot;
    e.crossings = b->gate_count;
    e.newest_tick = b->gate_count > 0 ? bike_gate_tick(b, b->gate_count - 1) : 0;
    if (e.newest_tick < 0)
        e.newest_tick = 0;
    return e;
}

// A client that only watches has a bike of its own, parked off the course: no rider of the
// race, and in no other client's table.
static int in_race(int slot)
{
    return bike_slots[slot] && !(race_online() && slot == race_local_slot() && !race_has_start_position());
}

static int build_running_order(standings_entry *out)
{
    int n = 0;
    for (int slot = 0; slot < MAX_RIDERS; slot++)
        if (in_race(slot))
            out[n++] = entry_of(slot, bike_slots[slot]);
    return n;
}

// The race length of a timed race follows the leader once the clock passes half and full time.
static void update_race_length(int leader_crossings)
{
    if (race_time_limit <= 0)
        return;
    while (race_halfway_lap == RACE_LAP_UNKNOWN && race_tick >= race_time_limit / 2)
        race_halfway_lap = race_laps_of(leader_crossings) + 1;
    if (race_tick < race_time_limit)
        return;
    if (race_last_lap == RACE_LAP_UNKNOWN) {
        race_last_lap = crossing_clamp(race_laps_of(leader_crossings) + 1LL + race_laps);
        return;
    }
    if (race_last_lap == INT_MAX)
        return;  // a lap count past any race (see crossing_clamp)
    // A crossing of the lap that decided the length, reported before the time ran out, means
    // the leader was a lap further on when it did.
    int k = race_last_lap - race_laps;
    int c = k > 0 ? race_lap_end_crossing(k) : 0;
    for (int i = 0; i < standings_count; i++) {
        int t = bike_gate_tick(bike_slots[standings[i].slot], c);
        if (t > 0 && t < race_time_limit) {
            race_last_lap++;
            return;
        }
    }
}

// The best lap from lap 2 on: its number (0 without one) and its length in ticks.
static int best_lap(const bike *b, int *ticks)
{
    int done = race_laps_of(b->gate_count);
    int best = 0;
    float best_time = 0.0f;
    for (int k = 2; k <= done; k++) {
        float t = bike_lap_time(b, k);
        if (t != 0.0f && (best == 0 || t < best_time)) {
            best = k;
            best_time = t;
        }
    }
    if (best)
        *ticks = bike_gate_tick(b, race_lap_end_crossing(best)) -
                 bike_gate_tick(b, race_lap_end_crossing(best - 1));
    return best;
}

// Cutting the course: time won over a skipped stretch against the field's typical time is paid
// back, whole best laps of it as laps.
static void apply_cutting_penalty(standings_entry *e, const bike *b)
{
    long long penalty = 0;
    int previous = 0, skipped = 0;
    for (int i = 0; i < b->gate_count; i++) {
        int t = bike_gate_tick(b, i);
        if (t == -1) {
            skipped++;
            continue;
        }
        if (skipped >= 1) {
            int expected = race_section_time(i - skipped - 1, i) + 128;
            if (t - previous < expected)
                penalty += expected - (t - previous);
        }
        previous = t;
        skipped = 0;
    }
    int lap_ticks = 0;
    if (best_lap(b, &lap_ticks) && lap_ticks > 0 && penalty > lap_ticks &&
        e->crossings > first_lap_gates) {
        while (penalty > lap_ticks && e->crossings > first_lap_gates) {
            penalty -= lap_ticks;
            e->crossings -= lap_gates;
        }
    }
    e->newest_tick += (int)penalty;
}

int race_best_lap(const bike *b, int *ticks)
{
    int t = 0;
    int k = best_lap(b, &t);
    if (ticks)
        *ticks = t;
    return k;
}

// A replay alone is no race: its results would overwrite those of the last race ridden.
static int race_was_ridden(void)
{
    if (!demo_play_file)
        return 1;
    for (int slot = 0; slot < MAX_RIDERS; slot++)
        if (bike_slots[slot] && slot_control[slot] == CONTROL_LOCAL)
            return 1;
    return 0;
}

// Practice (no computer riders) waits for its riders whatever they do; online the judged end
// decides (race_end_online). A replay ends as its race did: by the riders the demo names.
static int stall_rule_applies(void)
{
    if (race_online())
        return 0;
    if (demo_has_computer_rider())
        return 1;
    for (int slot = 0; slot < MAX_RIDERS; slot++)
        if (bike_slots[slot] && slot_control[slot] == CONTROL_ROBOT)
            return 1;
    return 0;
}

// No crossing for RACE_STALLED_TICKS up to the tick, of the first made crossings, counted
// from the drop before the first.
static int stalled_at(const bike *b, int made, int tick)
{
    int newest = made > 0 ? bike_gate_tick(b, made - 1) : -1;
    int since = newest > race_start_tick ? newest : race_start_tick;
    return tick - since >= RACE_STALLED_TICKS;
}

static int rider_stalled(const bike *b) { return stalled_at(b, b->gate_count, race_tick); }

int final_standings_compare(const void *pa, const void *pb)
{
    const standings_entry *a = (const standings_entry *)pa, *b = (const standings_entry *)pb;
    const bike *ba = race_slot_valid(a->slot) ? bike_slots[a->slot] : nullptr;
    const bike *bb = race_slot_valid(b->slot) ? bike_slots[b->slot] : nullptr;
    int fa = ba && ba->finished, fb = bb && bb->finished;
    if (fa != fb)
        return fa ? -1 : 1;
    return standings_compare(pa, pb);
}

// The running order of now, and the race length it decides.
static void order_riders(void)
{
    standings_count = build_running_order(standings);
    heap_sort(standings, standings_count, sizeof(standings_entry), standings_compare);
    update_race_length(standings_count > 0 ? standings[0].crossings : 0);
}

static void classify_final(void)
{
    final_standings_count = build_running_order(final_standings);
    for (int i = 0; i < final_standings_count; i++)
        apply_cutting_penalty(&final_standings[i], bike_slots[final_standings[i].slot]);
    heap_sort(final_standings, final_standings_count, sizeof(standings_entry), final_standings_compare);
    if (final_standings_count > 0 && bike_slots[final_standings[0].slot]->finished && race_was_ridden())
        results_file_write(final_standings, final_standings_count);
    results_final = 1;
    series_record_result();
}

void race_update_standings(void)
{
    if (results_final)
        return;
    order_riders();
    // Online a rider who has gone or stands still ends the race only through the judged end
    // below, which every client decides alike.
    int over = 1, finished = 0, stalled = 0, stall_rule = stall_rule_applies();
    for (int i = 0; i < standings_count; i++) {
        int slot = standings[i].slot;
        if (bike_check_finished(bike_slots[slot]))
            finished++;
        else if (stall_rule && rider_stalled(bike_slots[slot]))
            stalled++;
        else
            over = 0;
    }
    // A watcher's race before the riders are known has no one to classify yet.
    if (!over || (stalled > 0 && finished == 0) || (standings_count == 0 && race_online()))
        return;
    classify_final();
}

// Crossings made by the tick: the list up to its last crossing at or before it.
static int crossings_by(const bike *b, int tick)
{
    int n = b->gate_count;
    while (n > 0) {
        int t = bike_gate_tick(b, n - 1);
        if (t != -1 && t <= tick)
            break;
        n--;
    }
    return n;
}

// Online, at the judged tick: finished by then, gone a second before it, or no crossing for
// RACE_STALLED_TICKS up to it.
static int rider_done_by(int slot, int judged, int *finished)
{
    const bike *b = bike_slots[slot];
    int made = crossings_by(b, judged);
    if (b->finished && made == b->gate_count) {
        (*finished)++;
        return 1;
    }
    if (slot != race_local_slot()) {
        int newest = rider_history_newest_tick(slot);
        if (newest < 0 || judged - newest >= RIDER_GONE_TICKS)
            return 1;
    }
    return stalled_at(b, made, judged);
}

// Every client judges on what all of them share: the server's clock, the crossings it relays
// and the riders whose states it stopped relaying. A crossing reaches the other clients a
// round trip and a resend or two after it was made, so the race is judged as it stood
// RACE_END_GRACE_TICKS ago, and whatever came after that tick is not counted.
static void race_end_online(void)
{
    int judged = race_tick - RACE_END_GRACE_TICKS, finished = 0;
    for (int slot = 0; slot < MAX_RIDERS; slot++)
        if (in_race(slot) && !rider_done_by(slot, judged, &finished))
            return;
    if (finished == 0)
        return;
    for (int slot = 0; slot < MAX_RIDERS; slot++) {
        bike *b = bike_slots[slot];
        int made = b ? crossings_by(b, judged) : 0;
        if (b && made < b->gate_count)
            bike_set_gate_count(b, made);  // a crossing after the judged tick: not finished either
    }
    order_riders();
    classify_final();
}

void race_end_if_only_stalled_left(void)
{
    if (results_final)
        return;
    if (race_online()) {
        race_end_online();
        return;
    }
    if (!stall_rule_applies())
        return;
    int finished = 0;
    for (int slot = 0; slot < MAX_RIDERS; slot++) {
        const bike *b = bike_slots[slot];
        if (!b)
            continue;
        if (b->finished)
            finished++;
        else if (!rider_stalled(b))
            return;
    }
    if (finished > 0)
        race_update_standings();
}

void race_progress_clear(void)
{
    standings_count = 0;
    final_standings_count = 0;
    results_final = 0;
}

int standings_gap_ticks(const standings_entry *self, const standings_entry *other)
{
    int mine, theirs;
    if (self->crossings == other->crossings) {
        mine = self->newest_tick;
        theirs = other->newest_tick;
    } else {
        int m = self->crossings < other->crossings ? self->crossings : other->crossings;
        bike *a = race_slot_valid(self->slot) ? bike_slots[self->slot] : nullptr;
        bike *b = race_slot_valid(other->slot) ? bike_slots[other->slot] : nullptr;
        mine = a ? bike_gate_tick(a, m - 1) : -1;
        theirs = b ? bike_gate_tick(b, m - 1) : -1;
    }
    return mine < 1 || theirs < 1 ? 0 : theirs - mine;
}
