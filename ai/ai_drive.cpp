// ai/ai_drive.cpp: target speed, aim point, lean target and steering of a computer rider.
#include "ai/ai_drive.h"
#include "core/helpers.h"
#include "ai/ai_helpers.h"
#include "ai/line_stats.h"
#include "track/racing_lines.h"
#include "bike/bike.h"
#include "bike/drivetrain.h"
#include "bike/dynamics.h"
#include "bike/physics_world.h"
#include "race/race.h"
#include "terrain/terrain.h"
#include <cmath>

static const float NO_JUMP = 1000000.0f;
static const float MIN_AIM_SPEED = 0.5f;      // ft/s: a rider at rest still has a time to the jump
static const float MAX_LIMITING_LEAN = 1.5f;  // rad: nearer the horizontal no lean limits speed

static const float PASS_MARGIN = 10.0f;   // ft/s faster than the bike passed, at most
static const float PASS_CLEARANCE = 6.0f; // ft between the frames of two bikes side by side
static const float PASS_REACH = 10.0f;    // ft beyond the bike passed that must be clear
static const float STANDING_SPEED = 3.0f;   // ft/s: two riders slower than that stand ...
static const float STANDING_SECONDS = 1.5f; // ... and after this long the one behind goes round
static const int JUMP_POINTS = 20;          // path points (5 s) searched for a jump
static const int ROUGH_POINTS = 12;         // path points (3 s) searched for ground that throws the bike up
static const int ROUGH_BEHIND = 4;          // path points (1 s) back over which the whoops' steering holds
static const float ROUGH_ROLL_RATE = PI / 8.0f;  // rad/s: the roll rate of a jump's approach
static const float HUMP_RISE = 0.25f;       // ft from sample to sample that marks a hump
static const float ROUGH_LEAN = 0.45f;      // rad: the most lean aimed at there
// Over whoops the front wheel touches the ground only now and then, a moment at each hump: the
// roll steering's full lock there threw the bike into a roll of 3 rad/s as the wheels landed.
// The rider steers for its lean as the gate drivers that taught the lines do.
static const float ROUGH_LEAN_GAIN = 1.5f;     // steer per radian of lean short of the target
static const float ROUGH_ROLL_DAMPING = 0.35f; // steer per rad/s of roll
static const float TAKE_OFF_HOLD = 0.5f;    // s before a take-off in which the lean is held
static const int LANDING_POINTS = 12;       // path points (3 s) from a take-off over its landing
static const float LANDING_REACH = 10.0f;   // ft from them a rider blocks the landing ...
static const float LANDING_STILL_SPEED = 8.0f;  // ... when down or slower than this, ft/s
static const float ROLL_OVER_SPEED = 12.0f;     // ft/s over a jump with its landing blocked
static const float ROLL_OVER_BRAKING = 24.0f;   // ft/s^2 a rider counts on to slow to it
static const int LANDING_BEHIND = 6;        // path points (1.5 s) after a jump in which it lands
static const float LANDING_BEFORE_JUMP = 1.0f;  // s to the next take-off: no landing, its approach
static const float ROW_LEAN = PI / 16.0f;   // rad: the most lean between the jumps of a row

static vec3 point_position(const line_point *p) { return {p->x, p->y, p->z}; }

static vec3 path_at(const bike *b, float p)
{
    int k = (int)std::floor(p);
    float u = p - (float)k;
    vec3 a = point_position(ai_path_point(b, k)), c = point_position(ai_path_point(b, k + 1));
    return a + (c - a) * u;
}

float ai_lean_radius(float v, float lambda, float g)
{
    float r = -v * v / (32.0f * g * std::tan(lambda));
    if (!std::isfinite(r) || std::fabs(r) > AI_STRAIGHT_RADIUS)
        return std::tan(lambda) > 0.0f ? -AI_STRAIGHT_RADIUS : AI_STRAIGHT_RADIUS;
    return r;
}

float ai_lean_speed_limit(float lean, float g, float radius)
{
    // The bounds of a tumbling bike can lie past the horizontal, where the tangent turns
    // negative and the root would be no number: there the lean limits no speed.
    float a = std::fabs(lean);
    if (a >= MAX_LIMITING_LEAN)
        return AI_NO_SPEED_LIMIT;
    return std::sqrt(std::tan(a) * g * std::fabs(radius) * 32.0f);
}

static float tile_grip(float x, float z)
{
    const terrain *t = track_terrain;
    if (!t || !t->heights)
        return 1.0f;
    int type = terrain_tile_at(t, x, z);
    return type >= 0 && type < MAX_TILE_TYPES ? t->tile_friction[type][0] : 1.0f;
}

void ai_lean_bounds(const bike *b, float x, float y, float z, float lean, float *lo, float *hi)
{
    (void)y;
    float beta = 0.0f;
    if (track_terrain && track_terrain->heights) {
        float n[3];
        terrain_normal_at(track_terrain, x, z, n);
        vec3 local = body_from_world(b->bodies[BODY_FRAME], v3(n));
        beta = std::atan2(local.x, local.y);
    }
    float phi = std::atan(tile_grip(x, z));
    if (phi > 3.0f * PI / 8.0f)
        phi = 3.0f * PI / 8.0f;
    *lo = lean - beta - phi;
    *hi = lean - beta + phi;
}

static float vertical_load(const wheel *w)
{
    return w->contact_depth > 0.0f ? (float)w->contact_feedback.f1[1] : 0.0f;
}

// Convex quadrilaterals in the ground plane overlap unless one of their edges separates
// them: any overlap counts, a rider straight ahead on the same heading too.
int ai_footprints_overlap(const vec3 a[4], const vec3 b[4])
{
    const vec3 *shapes[2] = {a, b};
    for (int s = 0; s < 2; s++)
        for (int k = 0; k < 4; k++) {
            vec3 p = shapes[s][k], q = shapes[s][(k + 1) % 4];
            float nx = q.z - p.z, nz = p.x - q.x;  // across the edge
            float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
            for (int t = 0; t < 2; t++)
                for (int c = 0; c < 4; c++) {
                    float d = shapes[t][c].x * nx + shapes[t][c].z * nz;
                    lo[t] = d < lo[t] ? d : lo[t];
                    hi[t] = d > hi[t] ? d : hi[t];
                }
            if (hi[0] < lo[1] || hi[1] < lo[0])
                return 0;
        }
    return 1;
}

static void footprint_of(const bike *o, vec3 out[4])
{
    vec3 vel = body_velocity(o->bodies[BODY_FRAME]);
    vec3 pos = body_position(o->bodies[BODY_FRAME]);
    pos.y = 0.0f;
    velocity_frame axes = velocity_frame_of(vel);
    float v = length(vel);
    ai_footprint_corners(out, pos, &axes, -2.0f, -(4.0f + v), 2.0f, 4.0f);
}

int ai_bike_down(const bike *o)
{
    dBodyID frame = o->bodies[BODY_FRAME];
    return o->crash_timer > 0 || o->finished ||
           ai_fallen_over(length(body_velocity(frame)), body_lean_angle(frame));
}

const bike *ai_rider_in_the_way(const bike *b)
{
    vec3 mine[4];
    footprint_of(b, mine);
    vec3 own = body_position(b->bodies[BODY_FRAME]);
    vec3 own_dir = normalise(body_velocity(b->bodies[BODY_FRAME]));
    const bike *nearest = nullptr;
    float best = 0.0f;
    for (int s = 0; s < MAX_RIDERS; s++) {
        const bike *o = bike_slots[s];
        if (!o || o == b || !o->bodies[BODY_FRAME] || race_rider_parked(s))
            continue;
        vec3 theirs[4];
        footprint_of(o, theirs);
        if (!ai_footprints_overlap(mine, theirs))
            continue;
        vec3 d = body_position(o->bodies[BODY_FRAME]) - own;
        vec3 their_dir = normalise(body_velocity(o->bodies[BODY_FRAME]));
        if (dot(d, own_dir + their_dir) <= 0.0f)
            continue;
        float g = d.x * d.x + d.z * d.z;
        if (!nearest || g < best) {
            nearest = o;
            best = g;
        }
    }
    return nearest;
}

// Whether the lane at lateral offset `lane` (in the rider's velocity frame) is clear of every
// rider but `passed` from just behind the rider to `reach` ft ahead.
static int lane_is_free(const bike *b, const velocity_frame *axes, const bike *passed, float lane,
                        float reach)
{
    vec3 own = body_position(b->bodies[BODY_FRAME]);
    for (int s = 0; s < MAX_RIDERS; s++) {
        const bike *o = bike_slots[s];
        if (!o || o == b || o == passed || !o->bodies[BODY_FRAME] || race_rider_parked(s))
            continue;
        vec3 d = body_position(o->bodies[BODY_FRAME]) - own;
        float ahead = -dot(d, axes->z), across = dot(d, axes->x);
        if (ahead > -PASS_CLEARANCE && ahead < reach && std::fabs(across - lane) < PASS_CLEARANCE)
            return 0;
    }
    return 1;
}

int ai_pass_shift(const bike *b, const velocity_frame *axes, vec3 aim, const bike *other,
                  float *shift)
{
    vec3 own = body_position(b->bodies[BODY_FRAME]);
    vec3 d = body_position(other->bodies[BODY_FRAME]) - own;
    float across = dot(d, axes->x), ahead = -dot(d, axes->z);
    float at = dot(aim - own, axes->x);
    float left = across - PASS_CLEARANCE - at, right = across + PASS_CLEARANCE - at;
    float sides[2] = {left < 0.0f ? left : 0.0f, right > 0.0f ? right : 0.0f};
    if (std::fabs(sides[1]) < std::fabs(sides[0])) {
        float t = sides[0];
        sides[0] = sides[1];
        sides[1] = t;
    }
    for (float side : sides)
        if (lane_is_free(b, axes, other, at + side, ahead + PASS_CLEARANCE + PASS_REACH)) {
            *shift = side;
            return 1;
        }
    return 0;
}

// Index of the first of `run` airborne samples in a row that starts within `points` points
// from k, or -1. Two in a row mark a jump; whoops leave single ones, the bike leaving the
// ground for a moment at a time.
static int airborne_ahead(const bike *b, int k, int points, int run)
{
    int n = ai_path_length(b);
    int end = k + points < n ? k + points : n;
    for (int j = k; j < end; j++) {
        int r = 0;
        while (r < run && line_point_airborne(ai_path_point(b, j + r)))
            r++;
        if (r == run)
            return j;
    }
    return -1;
}

// Whether the path's heights rise and fall from sample to sample twice in a row from j on:
// whoops too gentle to throw a novice's bike up leave no sample in the air, only that.
static int heights_zigzag(const bike *b, int j)
{
    float d[3];
    for (int i = 0; i < 3; i++)
        d[i] = ai_path_point(b, j + i + 1)->y - ai_path_point(b, j + i)->y;
    for (int i = 0; i < 3; i++)
        if (std::fabs(d[i]) < HUMP_RISE)
            return 0;
    return d[0] * d[1] < 0.0f && d[1] * d[2] < 0.0f;
}

// Index of the first point within `points` points from k where whoops begin (a single sample
// in the air, or heights that zigzag), or -1.
static int whoops_ahead(const bike *b, int k, int points)
{
    int n = ai_path_length(b);
    int end = k + points < n ? k + points : n;
    for (int j = k; j < end; j++)
        if (line_point_airborne(ai_path_point(b, j)) || (j + 3 < n && heights_zigzag(b, j)))
            return j;
    return -1;
}

// Whether whoops began within the last 1 s of path: the last humps lie past them.
static int past_whoops(const bike *b, int k)
{
    return whoops_ahead(b, k > ROUGH_BEHIND ? k - ROUGH_BEHIND : 0, ROUGH_BEHIND) >= 0;
}

static float rough_steer(float target, float lean, float roll_rate)
{
    return clampf(ROUGH_LEAN_GAIN * (lean - target) + ROUGH_ROLL_DAMPING * roll_rate, -1.0f, 1.0f);
}

// Whether a rider that is down, or barely moves, lies within reach of the path's points from
// `from` on (a jump's take-off over its landing, whoops).
static int path_blocked(const bike *b, int from, int points)
{
    for (int s = 0; s < MAX_RIDERS; s++) {
        const bike *o = bike_slots[s];
        if (!o || o == b || !o->bodies[BODY_FRAME] || race_rider_parked(s))
            continue;
        if (!ai_bike_down(o) && length(body_velocity(o->bodies[BODY_FRAME])) >= LANDING_STILL_SPEED)
            continue;
        vec3 q = body_position(o->bodies[BODY_FRAME]);
        for (int j = from; j < from + points; j++) {
            vec3 a = point_position(ai_path_point(b, j));
            float dx = q.x - a.x, dz = q.z - a.z;
            if (dx * dx + dz * dz < LANDING_REACH * LANDING_REACH)
                return 1;
        }
    }
    return 0;
}

// Whether the rider can slow to the speed of rolling over the jump at J before its take-off.
// One that cannot left the face at 20 to 30 ft/s, too slow to clear the jump and too fast to
// roll into it, and landed on the far face: it takes the jump as its line does.
static int can_roll_over(const bike *b, int J, float v, vec3 pos)
{
    vec3 d = point_position(ai_path_point(b, J)) - pos;
    float room = std::sqrt(d.x * d.x + d.z * d.z);
    return v * v - ROLL_OVER_SPEED * ROLL_OVER_SPEED <= 2.0f * ROLL_OVER_BRAKING * room;
}

// Whether the rider's path left the ground in a jump within the last 1.5 s.
static int jump_behind(const bike *b, int k)
{
    int from = k - LANDING_BEHIND > 0 ? k - LANDING_BEHIND : 0;
    return airborne_ahead(b, from, k - from, 2) >= 0;
}

// Whether the rider is landing from a jump that its path left within the last 1.5 s: one of
// its wheels is still off the ground.
static int landing_from_jump(const bike *b, int k)
{
    if (b->front_wheel.contact_depth > 0.0f && b->rear_wheel.contact_depth > 0.0f)
        return 0;
    return jump_behind(b, k);
}

// Between the jumps of a row (rollers) the bike is on the ground for a moment only: rolled
// into a lean there to make up a few feet, riders left the next crest still rolling, landed
// leaned over and ran 30 ft off the course. The rider leans little and rolls slowly, as in the
// last second before a take-off.
static void between_jumps(const bike *b, int k, float T, float *target, float *roll_rate)
{
    if (T < LANDING_BEFORE_JUMP || !jump_behind(b, k))
        return;
    *target = clampf(*target, -ROW_LEAN, ROW_LEAN);
    *roll_rate = ROUGH_ROLL_RATE;
}

void ai_drive(bike *b)
{
    if ((float)(race_tick - b->ai_progress_tick) * tick_seconds > 3.0f) {
        b->ai_mode = 3;
        return;
    }
    dBodyID frame = b->bodies[BODY_FRAME];
    vec3 pos = body_position(frame);
    vec3 vel = body_velocity(frame);
    float v = length(vel);
    velocity_frame axes = velocity_frame_of(vel);
    float lambda = body_lean_angle(frame);
    vec3 omega = body_from_world(frame, body_angular_velocity(frame));

    // Below the speed at which the rider stops leaning into turns it puts a foot down: held
    // up in a crowd a bike would topple, and one that lies on its side is stood up again
    // instead of lying there until the rider counts as lost.
    b->dab = v < AI_UPRIGHT_SPEED && b->crash_timer == 0 ? 1.0f : 0.0f;
    float p = ai_path_progress(b);
    int k = (int)p;
    float s0 = line_point_speed(ai_path_point(b, k)), s1 = line_point_speed(ai_path_point(b, k + 1));
    float S = s0 + (s1 - s0) * (p - (float)k);

    int J = airborne_ahead(b, k, JUMP_POINTS, 2);
    float T = NO_JUMP;
    if (J >= 0) {
        float speed = v > MIN_AIM_SPEED ? v : MIN_AIM_SPEED;
        T = (float)(J - k) * 0.25f + length(point_position(ai_path_point(b, k)) - pos) / speed;
    }

    // A rider down or stopped beyond a jump's face is hidden behind it: riders that took off
    // landed on it, and the pile on the double's landing grew with each of them. The rider
    // rolls over the jump slowly instead.
    if (J >= 0 && T < 3.0f && path_blocked(b, J, LANDING_POINTS) && can_roll_over(b, J, v, pos)) {
        T = NO_JUMP;
        S = S < ROLL_OVER_SPEED ? S : ROLL_OVER_SPEED;
    }
    // So is one down or stopped in whoops ahead: riders came over the humps at race speed,
    // found it within a second's reach, and braking or swerving there fell onto it, one by one.
    // Past the line's last sample in the air the last humps still lie ahead, and the pile lay
    // just beyond them.
    int W = J < 0 ? whoops_ahead(b, k, ROUGH_POINTS) : -1;
    int pile = W >= 0 ? path_blocked(b, W, ROUGH_POINTS)
                      : J < 0 && past_whoops(b, k) && path_blocked(b, k, ROUGH_POINTS);
    if (pile)
        S = S < ROLL_OVER_SPEED ? S : ROLL_OVER_SPEED;

    float G = (vertical_load(&b->front_wheel) + vertical_load(&b->rear_wheel)) /
              (32.0f * b->total_mass);
    float g = G - 1.0f > 1.0f ? G - 1.0f : 1.0f;
    float r_lean = ai_lean_radius(v, lambda, g);
    float L = PI / g, K = 4.0f;

    vec3 aim;
    if (b->gate_count < 1) {
        aim = path_at(b, p + 4.0f);
    } else {
        int n = ai_path_length(b);
        int end = k + 7 < n ? k + 7 : n;
        int m = 0;
        for (int j = k + 1; j < end; j++) {
            vec3 d = point_position(ai_path_point(b, j)) - pos;
            d.y = 0.0f;
            float f = -dot(d, axes.z);
            if (!(f > 0.0f && std::fabs(dot(d, axes.x)) <= 0.125f * f))
                break;
            m++;
        }
        float straight = clampf((20.0f - (float)m) / 17.0f, 0.0f, 1.0f);
        K = 4.0f * straight;
        L *= straight;
        if (T >= 2.0f) {
            aim = path_at(b, p + (m > 4 && std::fabs(lambda) < PI / 8.0f ? 3.0f : 2.0f));
        } else {
            // Near a jump the aim turns towards its take-off direction.
            float w = clampf((2.0f - T) * 2.0f, 0.0f, 1.0f);
            vec3 base = point_position(ai_path_point(b, k + 3));
            vec3 take_off = pos + point_position(ai_path_point(b, J + 3)) -
                            point_position(ai_path_point(b, J));
            aim = base + (take_off - base) * w;
        }
    }

    // A rider in the way is followed at its speed; one that is down (thrown, fallen over or
    // finished) is passed on the side with room: standing behind it holds up everyone behind.
    const bike *other = ai_rider_in_the_way(b);
    if (other) {
        float shift;
        // So is one that stands, once the rider has stood behind it for a moment: in a crowd
        // every rider would wait for the one ahead.
        float held = (float)(race_tick - b->ai_progress_tick) * tick_seconds;
        int standing = v < STANDING_SPEED && held > STANDING_SECONDS &&
                       length(body_velocity(other->bodies[BODY_FRAME])) < STANDING_SPEED;
        if ((ai_bike_down(other) || standing) && ai_pass_shift(b, &axes, aim, other, &shift)) {
            aim = aim + axes.x * shift;
            float most = length(body_velocity(other->bodies[BODY_FRAME])) + PASS_MARGIN;
            S = S < most ? S : most;
        } else {
            S = ai_follow_speed_limit(b, r_lean, &axes, v, S, other);
        }
    }

    float R = ai_steer_to_point(b, aim, r_lean, &axes);
    float target = std::atan2(-v * v / R, 32.0f * g);
    float wanted = target;
    for (int j = 4; j >= -1; j--) {
        vec3 q;
        if (j >= 0) {
            q = point_position(ai_path_point(b, k + j));
        } else {
            q = body_position(b->front_wheel.body) + body_velocity(b->front_wheel.body) * 0.25f;
        }
        float lo, hi;
        ai_lean_bounds(b, q.x, q.y, q.z, lambda, &lo, &hi);
        target = clampf(target, lo, hi);
    }
    if (target != wanted) {
        float fastest = ai_lean_speed_limit(target, g, R);
        S = S < fastest ? S : fastest;
        b->ai_lean_limit_tick = race_tick;
    }

    float u = length(v3(b->front_wheel.contact_velocity));
    float F = 1.0f;
    if (b->front_wheel.contact_depth >= 0.0f)
        F = clampf((16.0f - u) / 16.0f, 0.0f, 1.0f);

    if (v < AI_UPRIGHT_SPEED) {
        target = 0.0f;
        F = 1.0f;
        if (ai_fallen_over(v, lambda))
            S = 0.0f;
    } else if (v < 10.0f) {
        float h = clampf((v - 7.5f) * 0.4f, 0.0f, 1.0f);
        target *= h;
        F = 1.0f - (1.0f - F) * h;
    }

    float stand_up_rate = L;  // the roll rate standing the bike up, before the limits below
    int rough = 0;
    if (T >= LANDING_BEFORE_JUMP && landing_from_jump(b, k)) {
        // Touching down on the front wheel alone, the roll steering turned it to full lock
        // towards the lean of the turn beyond, and the bike bounced off rolling and landed on
        // its side: until both wheels are down the rider holds its lean, as before a take-off.
        // Down on the rear wheel alone it shuts the throttle: driven, the rear wheel held the
        // front up, and the bike rolled over on one wheel down the landing. A take-off close
        // ahead (a row of jumps) keeps its approach: shut there, the rider cased the next.
        target = lambda;
        if (b->rear_wheel.contact_depth > 0.0f)
            F = 0.0f;
    } else if (T < 3.0f) {
        float q = clampf((3.0f - T) * 0.5f, 0.0f, 1.0f);
        F += (1.0f - F) * q;
        float take_off = line_point_speed(ai_path_point(b, k)) + 2.0f;
        S += ((v > take_off ? v : take_off) - S) * q;
        float bound = PI / 2.0f - 7.0f * PI / 16.0f * q;
        target = clampf(target, -bound, bound);
        L += (PI / 8.0f - L) * clampf((3.0f - T) / 3.0f, 0.0f, 1.0f);
        between_jumps(b, k, T, &target, &L);
        stand_up_rate = L;
        // Leaving the face still rolling, the bike rolls on in the air and lands leaned over,
        // on the far side's face or on the landing: the last moments before it, the rider
        // holds its lean, and the roll control only stops the roll.
        if (T < TAKE_OFF_HOLD)
            target = lambda;
    } else if (whoops_ahead(b, k, ROUGH_POINTS) >= 0) {
        // A bike rolling fast when the ground throws it up rolls on in the air and lands on
        // its side: over whoops the rider leans little and rolls slowly, as on a jump's approach.
        // Leaning no further, it turns no tighter than that lean allows at its speed: it slows
        // to make the turn, where it ran wide of its line out of the corner into the whoops.
        if (std::fabs(target) > ROUGH_LEAN) {
            float fastest = ai_lean_speed_limit(ROUGH_LEAN, g, R);
            S = S < fastest ? S : fastest;
        }
        target = clampf(target, -ROUGH_LEAN, ROUGH_LEAN);
        L = L < ROUGH_ROLL_RATE ? L : ROUGH_ROLL_RATE;
        rough = 1;
    } else if (past_whoops(b, k)) {
        // The last humps lie past the last airborne sample of a line: riders thrown at the
        // whoops' end were steered at full lock there again.
        rough = 1;
    }

    float e = (target - lambda) * K;
    // Standing the bike up may go faster. Over whoops it is not slowed: the humps roll a bike
    // in the air, and one that lands leaned over the wrong way, standing up slowly, ran on
    // across its line and off the course.
    if ((lambda >= 0.0f && e < 0.0f) || (lambda < 0.0f && e >= 0.0f))
        L = stand_up_rate * 2.0f;
    float rho = clampf(e, -L, L);
    float dc = clampf(rho - omega.z, -0.125f, 0.125f);
    float roll = (omega.z - rho + dc) * 4.0f;

    float servo = bike_steering_servo(b, bike_front_slip_angle(b));
    if (b->front_wheel.contact_depth > 0.0f && rough)
        b->steer = rough_steer(target, lambda, omega.z);
    else if (b->front_wheel.contact_depth > 0.0f)
        b->steer = clampf(servo + (roll - servo) * clampf((4.0f - u) / 4.0f, 0.0f, 1.0f), -1.0f, 1.0f);
    else
        b->steer = clampf(servo, -1.0f, 1.0f);

    ai_speed_control(b, v, S);

    float t = F * b->throttle;
    if ((float)race_tick * tick_seconds >= (float)b->ai_lean_limit_tick * tick_seconds + 0.125f)
        t = clampf(t, b->ai_smoothed_throttle - 1.0f / 32.0f, 1.0f);
    else
        t = clampf(t, 0.0f, b->ai_smoothed_throttle + 1.0f / 32.0f);
    b->ai_smoothed_throttle = t;
    b->throttle = b->crash_timer != 0 ? 0.0f : clampf(t, 0.0f, 1.0f);
}
