// frontend/program/qorvane_main.cpp: the game's executable.
#include "frontend/startup.h"

int main(int argc, char **argv) { return game_main(argc, argv); }
