#!/bin/sh
# quorvel-px4's command line as a process: help, refused values and a start without a
# display. Usage: program_command_line_test.sh <quorvel-px4>
prog="$1"
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Help anywhere: the seven usage lines and an empty line on standard output, status 0,
# nothing else (no version line, no App).
"$prog" --connect --help >"$dir/out" 2>"$dir/err"; rc=$?
[ "$rc" -eq 0 ] || fail "--help exited $rc"
[ "$(wc -l <"$dir/out")" -eq 8 ] || fail "--help printed $(wc -l <"$dir/out") lines"
head -1 "$dir/out" | grep -qx 'Usage: quorvel-px4 \[options\]' || fail "usage first line"
tail -1 "$dir/out" | grep -qx '' || fail "no empty last line"
[ ! -s "$dir/err" ] || fail "--help wrote to standard error"

# What is refused: the reason on the first line and the usage on standard error, status 2,
# before any window is tried (run without a display, where a start would end in status 1).
# Each case: the arguments, then a text its reason holds.
while IFS='|' read -r args reason; do
  # shellcheck disable=SC2086
  env -u DISPLAY -u WAYLAND_DISPLAY "$prog" $args >"$dir/out" 2>"$dir/err"; rc=$?
  [ "$rc" -eq 2 ] || fail "$args exited $rc"
  head -1 "$dir/err" | grep -q "^quorvel-px4: .*$reason" || fail "$args: no reason given"
  grep -q "^Usage: quorvel-px4" "$dir/err" || fail "$args: no usage"
  [ ! -s "$dir/out" ] || fail "$args wrote to standard output"
done <<'CASES'
--port 70000|invalid --port '70000'
--port abc|invalid --port 'abc'
--port 0|invalid --port '0'
--window-s 0|invalid --window-s '0'
--window-s nan|invalid --window-s 'nan'
--window-s -1|invalid --window-s '-1'
--bogus|unknown option '--bogus'
--ulog|--ulog needs a value
--window-s|--window-s needs a value
--connect --port|--port needs a value
--host|--host needs a value
notes.txt|unexpected argument 'notes.txt'
CASES

# Without a display the viewer says so and ends with status 1, after reporting the log it
# could not open.
env -u DISPLAY -u WAYLAND_DISPLAY QUORVEL_AUTO_SOCKET="$dir/auto.sock" \
  "$prog" --ulog "$dir/no-such-file.ulg" >"$dir/out" 2>"$dir/err"; rc=$?
[ "$rc" -eq 1 ] || fail "no display: exited $rc"
grep -qx "quorvel-px4 0.2.0" "$dir/out" || fail "no version line"
grep -q "quorvel-px4: failed to open ULog: ULogReader: cannot open file: $dir/no-such-file.ulg" "$dir/err" \
  || fail "open failure not reported"
grep -q "quorvel-px4: cannot open a window.*needs a display" "$dir/err" || fail "no display error"
echo "quorvel-px4 command line: ok"
