// editor/editor_markers.h: what the current mode draws over the ground: the brush, the snap
// block, gradient handles and the profile graph, and the markers of gates, billboards,
// statues and decals.
#pragma once

// In the view's world transform, with the cursor's world point w (x, z).
void editor_markers_draw(const float w[2]);
