#!/usr/bin/env bash
# Measures what monitoring costs: CPU (% of one core, the whole process tree) and PSS of the
# program against pavucontrol's input meter for the same virtual microphone, in the same time
# windows, while espeak-ng speech plays into that microphone. Phases: idle main view, main view
# while monitoring, mini bar, hidden window. Before them, the time from a start to the
# calibration wizard's first painted frame. Run by hand; the machine should be otherwise quiet.
#
#   bash scripts/measure-cpu.sh [options]
#
#   --bin PATH          measure this binary instead of building build/release
#   --display N         X display number (default 60)
#   --seconds S         length of one measuring window (default 15)
#   --repeats N         windows per phase; the report gives medians (default 3)
#   --settle S          pause after each switch before measuring (default 4)
#   --screenshots DIR   save the window in each phase as PNG (and the report) there
#   --perf DIR          record perf profiles of the program, one extra window per phase
#   --paints            count what is drawn into the window (paints a second, pixels each),
#                       one extra window per shown monitoring phase
#   --env VAR=VALUE     extra environment for the program only (repeatable)
#   --signal tone       a steady 1 kHz tone instead of speech (for comparable screenshots)
#   --phases LIST       measure only these of idle,main,mini,hidden (default: all); "startup"
#                       alone times only the starts, without speech or pavucontrol
#   --launches N        starts timed to the wizard's first painted frame before the phases;
#                       the first fills the caches, the others are the warm starts (default 6)
#   --floor             after the program, measure the reference page (ui/bench/floor, built
#                       into build/floor): the least any page costs for each phase here; and
#                       after the program's timed starts, as many of a bare web view showing a
#                       static page (scripts/bare-view.c): the least any start costs here
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/lib/apt.sh

bin=""
floor=""
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) bin="$2"; shift 2 ;;
    --display | --seconds | --repeats | --settle | --screenshots | --perf | --env | --signal | --phases | --launches)
      args+=("$1" "$2"); shift 2 ;;
    --floor) args+=("$1"); floor=1; shift ;;
    --paints) args+=("$1"); shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

# Only this measurement needs these; the build and the tests do not.
install_missing pavucontrol linux-perf xvfb dbus pulseaudio pulseaudio-utils \
  xdotool python3-xlib sox espeak-ng

if [ -z "$bin" ]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTONVELA_BUILD_TESTS=OFF >&2
  cmake --build build/release >&2
  bin=build/release/src/tonvela
fi

floor_bin=""
bare_bin=""
if [ -n "$floor" ]; then
  cmake -S . -B build/floor -G Ninja -DCMAKE_BUILD_TYPE=Release -DTONVELA_BUILD_TESTS=OFF \
    -DTONVELA_UI_ROOT=bench/floor >&2
  cmake --build build/floor >&2
  floor_bin="$(realpath build/floor/src/tonvela)"
  # shellcheck disable=SC2046 # pkg-config gives several words on purpose
  cc -O2 -o build/floor/bare-view scripts/bare-view.c $(pkg-config --cflags --libs webkit2gtk-4.1 gtk+-3.0)
  bare_bin="$(realpath build/floor/bare-view)"
fi

TONVELA_BIN="$(realpath "$bin")" TONVELA_FLOOR_BIN="$floor_bin" TONVELA_BARE_BIN="$bare_bin" \
  exec node scripts/measure-cpu.mjs "${args[@]}"
