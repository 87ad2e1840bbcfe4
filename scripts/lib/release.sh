# Sourced by the scripts that build the shipped configuration. configure_release DIR [ARG...]
# configures DIR as the program is shipped: optimised, without automation or tests, with the
# build's default update and feed settings; extra ARGs are passed to CMake.
configure_release() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTONVELA_BUILD_TESTS=OFF "$@" >/dev/null
}
