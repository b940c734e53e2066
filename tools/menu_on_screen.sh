#!/usr/bin/env bash
# tools/menu_on_screen.sh FRAMEBUFFER: status 0 when the virtual screen (an Xvfb -fbdir XWD
# file) shows the game's main menu: the highlighted first menu item is a bar of one light grey
# at least 200 pixels long near the top of the screen.
set -u
fb=${1:?usage: menu_on_screen.sh FRAMEBUFFER}
header=$(od -An -tu4 --endian=big -N4 "$fb") || exit 1
colours=$(od -An -tu4 --endian=big -j76 -N4 "$fb")
bpl=$(od -An -tu4 --endian=big -j48 -N4 "$fb")
# Rows 0 to 199, four bytes a pixel (blue, green, red, unused).
od -An -v -tu1 -w4 -j $((header + colours * 12)) -N $((bpl * 200)) "$fb" |
    awk -v per_row=$((bpl / 4)) '
        { x = (NR - 1) % per_row
          grey = ($1 == $2 && $2 == $3 && $1 >= 150) ? $1 : -1
          if (x == 0 || grey != last) run = 0
          if (grey >= 0) run++
          last = grey
          if (run >= 200) { found = 1; exit } }
        END { exit !found }'
