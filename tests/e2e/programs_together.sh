#!/usr/bin/env bash
# The program and the simulator as an operator runs them:
#  1. rombexzoz-sim --dir D, and rombexzoz --ports 'D/ttyRBX*' --screenshot,
#     leave a log with the four found-device lines;
#  2. rombexzoz --demo --screenshot does the same with its own units, writes
#     the firmware file and leaves no links behind.
# Each run uses a copy of the program in a temporary folder, so its Log
# folder and firmware file land there. Usage: programs_together.sh APP SIM
source "$(dirname "$0")/../../scripts/fail-loudly"
app=$1
simulator=$2
work=$(mktemp -d)
sim_pid=
cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Generous for a loaded machine; the units answer within milliseconds.
delay=3000
limit=120

check_log() {  # folder
  local logs=("$1"/Log/ZOZ_*.log)
  [ ${#logs[@]} -eq 1 ] && [ -f "${logs[0]}" ] || fail "expected one log in $1/Log"
  for n in 1 2 3 4; do
    grep -qF "找到设备$n ：Rombex200ZOZ V2.14!" "${logs[0]}" || { cat "${logs[0]}" >&2; fail "no found-device line $n"; }
  done
  [ -s "$1/s.png" ] || fail "no screenshot in $1"
}

# 1. The simulator executable and the program on its ports.
mkdir "$work/one"
cp "$app" "$work/one/rombexzoz"
"$simulator" make-firmware "$work/one/RombexZOZ.RFW" --version V2.14
"$simulator" --dir "$work/units" </dev/null >"$work/sim.out" &
sim_pid=$!
for _ in $(seq 200); do
  [ -e "$work/units/ttyRBX3" ] && break
  kill -0 "$sim_pid" 2>/dev/null || fail "the simulator ended early"
  sleep 0.1
done
[ -e "$work/units/ttyRBX3" ] || fail "the simulator published no ports"
timeout "$limit" "$work/one/rombexzoz" --ports "$work/units/ttyRBX*" \
  --screenshot "$work/one/s.png" --screenshot-delay "$delay" 2>"$work/one.err" \
  || { cat "$work/one.err" >&2; fail "the program failed on the simulator's ports"; }
! grep -q "RombexZOZ.RFW" "$work/one.err" || fail "the firmware file was reported missing"
check_log "$work/one"
kill "$sim_pid"
wait "$sim_pid" || true
sim_pid=
[ -z "$(ls -A "$work/units" 2>/dev/null)" ] || fail "the simulator left its links"

# 2. Demo mode: the units inside the program.
mkdir "$work/two" "$work/tmp"
cp "$app" "$work/two/rombexzoz"
TMPDIR="$work/tmp" timeout "$limit" "$work/two/rombexzoz" --demo \
  --screenshot "$work/two/s.png" --screenshot-delay "$delay" 2>"$work/two.err" \
  || { cat "$work/two.err" >&2; fail "the demo failed"; }
! grep -q "RombexZOZ.RFW" "$work/two.err" || fail "the demo's firmware file was reported missing"
check_log "$work/two"
[ ! -e "$work/two/RombexZOZ.RFW" ] || fail "the demo wrote its firmware file beside the program"
[ -z "$(ls -A "$work/tmp")" ] || fail "the demo left $(ls "$work/tmp")"
echo "ok"
