#!/usr/bin/env bash
# A run stopped from outside leaves a WAV file that plays to where it stopped. It runs a long patch
# and, once the file's header has counted some audio (it is kept up to date while the run goes),
# sends the signal:
#   TERM  the run ends at the next block: exit status 143, "stopped after N s of audio", a
#         header that counts exactly the N s of audio the file holds, and the --save file written;
#   KILL  nothing closes the file: its header counts audio the file holds, at most what it holds.
#   interrupted-run.sh TERM|KILL WORK_FOLDER [emulator ...] zazivi
set -uo pipefail
signal=$1 work=$2
shift 2
rm -rf "$work"
mkdir -p "$work/plugins"
cat >"$work/long.json" <<'PATCH'
{"modules": [
  {"id": 1, "plugin": "Core", "model": "CV", "data": {"outputs": [{"voltage": 1}]}},
  {"id": 2, "plugin": "Core", "model": "AudioOut", "data": {"path": "long.wav"}}],
 "cables": [{"outputModuleId": 1, "outputId": 0, "inputModuleId": 2, "inputId": 0}]}
PATCH
wav=$work/long.wav
rate=1000  # four bytes a millisecond of audio: a run of some seconds writes a small file

fail() { echo "FAIL: $*"; exit 1; }
u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }  # file, offset: a little-endian 32-bit word

# Sets data_at and data_size from the file's chunks; false while it has no data chunk.
find_data() {
    local at=12 size id length
    length=$(stat -c %s "$wav" 2>/dev/null) || return 1
    while [ $((at + 8)) -le "$length" ]; do
        id=$(dd if="$wav" bs=1 skip=$at count=4 2>/dev/null)
        size=$(u32 "$wav" $((at + 4)))
        if [ "$id" = data ]; then
            data_at=$((at + 8)) data_size=$size
            return 0
        fi
        at=$((at + 8 + size + size % 2))
    done
    return 1
}

# The plug-in folder is empty: the run needs Core only, and starts at once under an emulator too.
"$@" run "$work/long.json" --seconds 86400 --rate $rate --plugins "$work/plugins" --root "$work/root" \
    --save "$work/saved.json" >"$work/out.txt" 2>"$work/err.txt" &
pid=$!
for _ in $(seq 600); do
    if find_data && [ "$data_size" -gt 0 ]; then break; fi
    kill -0 $pid 2>/dev/null || fail "the run ended by itself: $(cat "$work/err.txt")"
    sleep 0.1
done
[ "${data_size:-0}" -gt 0 ] || { kill -KILL $pid; fail "the header counted no audio within a minute"; }
kill -"$signal" $pid
wait $pid
status=$?

length=$(stat -c %s "$wav")
find_data || fail "no data chunk"
riff=$(u32 "$wav" 4)
[ $((riff + 8)) -eq $((data_at + data_size)) ] || fail "RIFF size $riff does not end where the data does"
[ $((data_size % 4)) -eq 0 ] || fail "the data chunk of $data_size bytes holds no whole frames"
case $signal in
TERM)
    [ $status -eq 143 ] || fail "exit status $status, not 143"
    said=$(sed -n 's/^zazivi run: stopped after \([0-9.]*\) s of audio$/\1/p' "$work/err.txt")
    [ -n "$said" ] || fail "no \"stopped after N s of audio\": $(cat "$work/err.txt")"
    [ $((data_at + data_size)) -eq "$length" ] || fail "the header counts $data_size bytes of the $((length - data_at)) there are"
    # The time said to the hundredth of a second.
    off=$((data_size / 4 * 100 - 10#${said/./} * rate))
    [ ${off#-} -le $((rate / 2)) ] || fail "$((data_size / 4)) frames are not the $said s the run said"
    # The saved patch is the one the run played, its AudioOut's path and all.
    grep -q '"path": "long.wav"' "$work/saved.json" 2>/dev/null ||
        fail "no saved patch with the recording's path: $(cat "$work/saved.json" 2>&1)"
    ;;
KILL)
    [ $status -eq 137 ] || fail "exit status $status, not 137"
    [ $((data_at + data_size)) -le "$length" ] || fail "the header counts more than the file holds"
    [ ! -e "$work/saved.json" ] || fail "a killed run wrote its saved patch"
    ;;
esac
echo "$signal: the header counts $((data_size / 4)) frames; the file holds $(((length - data_at) / 4))"
