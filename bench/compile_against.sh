# bench/compile_against.sh, sourced: bench_compile BUILD SOURCE OUT compiles a bench program
# against a build folder: its sources' headers, its libraries.
bench_compile() {
    local build="$1" source="$2" out="$3" src
    src=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
    local libs=()
    for l in frontend/libqv_frontend.a core/libqv_core.a tools/libqv_data_digest.a net/libqv_net.a \
             ai/libqv_ai.a race/libqv_race.a bike/libqv_bike.a track/libqv_track.a \
             terrain/libqv_terrain.a gfx/libqv_gfx.a platform/libqv_platform.a; do
        libs+=("$build/$l")
    done
    # shellcheck disable=SC2046
    nice g++ -std=c++20 -O2 -I"$src" -I"$build/generated" $(pkg-config --cflags ode sdl2) \
        "$source" -Wl,--start-group "${libs[@]}" -Wl,--end-group \
        $(pkg-config --libs ode sdl2) -lGL -lpng -lz -o "$out"
}
