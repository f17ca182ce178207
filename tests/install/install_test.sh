#!/usr/bin/env bash
# Installs the build into a fresh prefix, builds the encoder page's example
# library and a controller stub against the installed CMake package alone,
# records through the library, and runs the installed host, which must find
# its plug-in inside the prefix.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build=$1
source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix

run() {
  if ! "$@" >"$scratch/step.log" 2>&1; then
    cat "$scratch/step.log"
    echo "install test: failed: $*"
    exit 1
  fi
}

run cmake --install "$build" --prefix "$prefix"
for header in abi.h control_protocol.h encoder_api.h encoder_settings.h host_configuration.h; do
  [ -f "$prefix/include/zel5/$header" ] || { echo "install test: no include/zel5/$header"; exit 1; }
done

# The encoder is the minimal library of the encoder page, as printed there.
cp -r "$source/tests/install/encoder" "$scratch/encoder-source"
sed -n '/^```cpp/,/^```/{/^```/d;p}' "$source/docs/encoder-api.md" >"$scratch/encoder-source/raw_encoder.cpp"
run cmake -S "$scratch/encoder-source" -B "$scratch/encoder" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix"
run cmake --build "$scratch/encoder"
[ -f "$scratch/encoder/rawenc.so" ] || { echo "install test: the encoder library was not built"; exit 1; }
# The encoder writer is linked in: the library loads no module of ours.
if readelf -d "$scratch/encoder/rawenc.so" | grep NEEDED | grep -qi zel5; then
  echo "install test: the encoder library needs a Zel5Record module at run time"
  exit 1
fi
run "$scratch/encoder/raw_take" "$scratch/encoder/rawenc.so" "$scratch/take.pcm"
mkdir "$scratch/runtime"
ZEL5_RUNTIME_DIR=$scratch/runtime run "$scratch/encoder/find_window"

# Installed programs name no folder of the build: they find Zel5Conf and
# the plug-in inside the prefix.
if readelf -d "$prefix/bin/zel5-host" | grep -q "$build"; then
  echo "install test: zel5-host's run path names the build folder"
  exit 1
fi
ZEL5_RUNTIME_DIR=$scratch/runtime run "$prefix/bin/zel5-host" --seconds 0.05 noise
grep -q "plug-in loaded: $prefix/lib.*/Zel5Record.so" "$scratch/step.log" || {
  cat "$scratch/step.log"
  echo "install test: zel5-host did not load the installed plug-in"
  exit 1
}
echo "install test: passed"
