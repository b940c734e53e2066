// gfx/view_state.cpp
#include "gfx/view_state.h"

camera_view camera = {{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};
float view_half_width = 0.5f;
float view_half_height = 0.375f;
int screen_width = 640;
int screen_height = 480;
int cursor_x = 0;
int cursor_y = 0;
float lod_scale = 1.0f;
float lod_bias = 0.0f;
float draw_alpha = 1.0f;

static constexpr menu_number model_detail_record(void)
{
    menu_number n{};
    n.label = "Model Geometric Detail";
    n.value = 50;
    n.step = 1;
    n.minimum = 0;
    n.maximum = 100;
    n.rect = {-1, -1, -1, -1};
    return n;
}
menu_number cfg_model_detail = model_detail_record();
