// terrain/terrain.h: the loaded track's ground as one height field, and the ground queries.
#pragma once
#include <cstdint>
#include "core/growable_array.h"

constexpr int MAX_TILE_TYPES = 256;
constexpr int MAX_CURVE_POINTS = 8;
constexpr int MAX_ROOST_KINDS = 4;

// Level counts a track may have (2^n tiles per side). The terrain files allow up to 15, but a
// ground of 13 levels (8192 x 8192 tiles, 16385^2 heights) would take about 2.8 GiB for its
// heights, lighting and quadtree before a texture is made, four times 12 levels' 711 MiB, and
// 15 would pass int sizes: such a track is refused with a line that says so, as its files are
// sound.
constexpr int TERRAIN_MIN_LEVELS = 6;
constexpr int TERRAIN_MAX_LEVELS = 12;
constexpr int TERRAIN_FILE_MAX_LEVELS = 15;
// 0 for a ground of n levels that no load takes; for one of 13 to 15 levels text gets the line
// that says so for the track named, else text is "".
int terrain_levels_fit(int n, const char *track, char *text, int size);

constexpr int CLIPMAP_RINGS = 6;
constexpr int CLIPMAP_RING_TILES = 16;
constexpr int DECAL_GRID = 8;  // decal cells per side of the field
constexpr int LOW_DETAIL_BLOCK = 448;  // cells per low-detail texture
// A 512 x 512 RGB picture with its whole mip chain.
constexpr int TERRAIN_SCRATCH_SIZE = 1048576;
constexpr int VIEWER_CELL_NONE = -1000000;

enum roost_mode { ROOST_NONE = 0, ROOST_NORMAL = 1, ROOST_SPLASH = 2 };

// One kind of dirt that a tile type throws (the emission reads most of it).
struct roost_kind {
    int mode;              // roost_mode
    unsigned int texture;  // GL texture id of the particles' billboards
    float count;           // particles per emission; the fraction is the chance of one more
    float dig;
    float slip_threshold;
    float slow_angle;      // radians
    float fast_angle;
    float slow_speed;
    float fast_speed;
    float size;            // initial billboard width, feet
    float grow;            // width growth per second
    float drag;            // fraction of the velocity lost per second
    float vscale;
    float randomize;
    uint8_t colour[4];     // initial tint r, g, b, a
    int8_t fade[4];        // change of r, g, b, a per tick
};

// Where an interrupted level-of-detail error pass resumes.
struct terrain_error_state {
    int counter;      // change counter of the last complete pass; its negative while one runs
    int budget;       // work left in this call
    int level;
    int node_x;
    int node_z;
    int phase;        // first or second triangle of the node
    int row;          // row within the phase
    float max_error;  // running maximum of the node
};

struct terrain {
    float *heights;                  // side x side, row by row (j * side + i)
    float *node_split_dist_sq;       // per quadtree node; read by the drawing
    float *node_split_dist_sq_next;  // filled by the time-sliced error pass, then swapped
    unsigned int *low_detail_textures;  // L x L GL ids, row by row
    uint8_t *shading;                // side x side x 3, lit colour at half intensity
    uint8_t *shadows;                // side x side, 0 lit .. 255 full shadow
    uint8_t *tile_map;               // N x N tile types (b * N + a)
    uint8_t *node_enabled;           // bit per node: split this frame
    uint8_t *low_detail_dirty;       // bit per low-detail texture
    uint8_t *coarse_tile_dirty;      // bit per coarse tile (M x M)
    growable_array decals;           // of decal; data null when the track has no "decals"
    growable_array decal_cells[DECAL_GRID * DECAL_GRID];  // sorted decal indices per cell
    growable_array decal_scratch[2];                        // merge buffers of decals_in_rect
    unsigned int clipmap_tiles[CLIPMAP_RINGS][CLIPMAP_RING_TILES];
    int clipmap_ready[CLIPMAP_RINGS][CLIPMAP_RING_TILES];
    int clipmap_dirty_stamp[CLIPMAP_RINGS][CLIPMAP_RING_TILES];  // frame_stamp of the change, 0 = clean
    unsigned int *coarse_tiles;      // M x M GL ids, one per 64 x 64 tiles
    int clipmap_tile_size;           // pixels per side of a clipmap tile (128 until a load)
    unsigned int framebuffer;        // GL frame buffer object, 0 = none
    int ground_tiles_drawn;          // a clipmap or coarse tile was drawn into since the load
    int ground_tiles_context;        // vorn_gl_context_serial when they were made
    float field_size;                // 2N x cell
    float cell_size;
    float tile_size;                 // 2 x cell
    float viewer_position[3];        // camera of the frame being drawn
    float view_direction[3];
    float detail;                    // error threshold, from terrain_detail at load
    float max_height;
    float min_height;
    float tile_friction[MAX_TILE_TYPES][MAX_CURVE_POINTS];
    float tile_friction_speed[MAX_TILE_TYPES][MAX_CURVE_POINTS];  // 0 = empty point
    float tile_roll[MAX_TILE_TYPES][MAX_CURVE_POINTS][2];
    float tile_roll_speed[MAX_TILE_TYPES][MAX_CURVE_POINTS];
    roost_kind tile_roost[MAX_TILE_TYPES][MAX_ROOST_KINDS];
    float low_detail_texcoord_scale;  // 1 / pixel width of the last column's textures
    int level_count;                 // n
    int side;                        // 2N + 1
    int viewer_cell_x;               // VIEWER_CELL_NONE makes the next clipmap update rebuild all
    int viewer_cell_z;
    unsigned int tile_texture[MAX_TILE_TYPES];  // 0 = none
    int tile_code[MAX_TILE_TYPES];
    int tile_type_count;             // 0..256
    int ground_triangle_count;
    int decal_draw_count;
    int view_octant;                 // x >= 0 | y >= 0 << 1 | z >= 0 << 2 of the view direction
    int low_detail_count;            // L
    int change_counter;              // bumped on every edit; 1 after a load
    terrain_error_state error_pass_state;
    uint8_t scratch[TERRAIN_SCRATCH_SIZE];
    int low_detail_cursor;
    int frame_stamp;                 // back to 1 after 2147483647
    int changed;                     // the heights differ from the loaded files
    int locked;                      // the heights must not change (network race)
};

extern terrain *track_terrain;  // the one record, for the whole run

// Detail globals derived from the settings at start-up; the values are the defaults' results.
extern float terrain_detail;        // 0.125 / "ground_detail"
extern int ground_texture_skip;     // clipmap rings below this are never rendered
extern int ground_texture_size;     // pixels per side of a ground texture
// 0: a load reads and checks every file but builds neither the level-of-detail errors nor
// the low-detail textures from what it read (the fuzz harnesses, done with a load at its end).
extern int terrain_build_derived;

float terrain_height_at(const terrain *t, float x, float z);
void terrain_normal_at(const terrain *t, float x, float z, float out[3]);  // not normalised; y = cell^2
// Stands an object on the ground of track_terrain. Heading >= 3.25: identity; <= -2 pi:
// turned but upright.
void terrain_orientation_at(float out[9], float x, float z, float heading);
float terrain_height_smoothed(const terrain *t, float x, float z, float radius);
int terrain_tile_at(const terrain *t, float x, float z);  // tile type under (x, z), edge tile outside

// Sizes derived from the level count.
int terrain_node_count(int level_count);           // 4 N^2 / 3
int terrain_low_detail_count(int level_count);     // L
int terrain_coarse_count(int level_count);         // M = N / 64
