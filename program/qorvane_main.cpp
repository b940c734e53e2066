// program/qorvane_main.cpp: the game's executable. It stands on every floor: the editor, the
// top one, hands its hooks to the track load and the frame loop before the game starts.
#include "editor/editor_input.h"
#include "editor/editor_session.h"
#include "frontend/startup.h"

int main(int argc, char **argv)
{
    editor_install();
    editor_frame_install();
    return game_main(argc, argv);
}
