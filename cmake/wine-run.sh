#!/bin/sh
# Runs one Windows program under Wine for ctest: wine-run.sh COMMAND...
# The program's output passes through files rather than ctest's pipe. A
# program that happens to start one of Wine's own background processes
# hands them its output, and they keep a pipe open long after the program
# has ended, so ctest would wait for them and time the test out.
out=$(mktemp) || exit 1
err=$(mktemp) || { rm -f "$out"; exit 1; }
"$@" >"$out" 2>"$err"
status=$?
cat "$out"
cat "$err" >&2
rm -f "$out" "$err"
exit "$status"
