// frontend/billboard_outline.h: the part of a billboard's quad that its texture can show, so
// that the texels of alpha 0 around a tree or a spectator are not shaded for nothing.
#pragma once

constexpr int OUTLINE_CORNERS = 8;  // a fan of six triangles at most
constexpr int OUTLINE_LEAST_CORNERS = 4;

// A convex polygon in the quad's texture coordinates (s across, t down from the top), in
// order around it.
struct billboard_outline {
    int count;
    float st[OUTLINE_CORNERS][2];
};

// The outline round every sample that can take colour from a texel of alpha above 0 at the
// levels that a billboard of at least span[0] x span[1] pixels can sample (a bilinear sample
// reaches one texel of its level past its own), with the number of corners that saves the
// most; 0 when the whole quad is best (no alpha, animated, repeating edges, or nothing saved).
// Kept per texture and level until the next track load.
int billboard_outline_get(unsigned texture, const float span[2], billboard_outline *out);

// The outline of an RGBA chain of levels (level 0 first, each halved down to 1 x 1), cut to
// at most corners (4 to OUTLINE_CORNERS); 0 when it would not be smaller than the quad.
int billboard_outline_of(const unsigned char *levels, int width, int height, int coarsest, int corners,
                         billboard_outline *out);

float billboard_outline_area(const billboard_outline *o);  // of the unit quad

// The pixels an outline saves on a billboard spanning span[0] x span[1] pixels, less what its
// corners past the quad's four cost; below 0 when the quad is cheaper.
float billboard_outline_saving(const billboard_outline *o, const float span[2]);

// The coarsest level that a billboard of texture size width x height spanning at least
// span[0] x span[1] pixels can sample, with room for a turned view and the level's rounding.
int billboard_outline_level(int width, int height, const float span[2]);
