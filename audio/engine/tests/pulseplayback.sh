#!/bin/bash
# Plays a short project through the Windows system output under Wine into a
# private PulseAudio server with a null sink, records the sink's monitor and
# checks the recorded content against the engine's own mix.
# usage: pulseplayback.sh WINE_EXEC TEST_EXE WORK_DIR
# Exit 77 (skipped) when PulseAudio or parecord is not installed.
set -u
wine_exec=$1 test_exe=$2 work=$3
for tool in pulseaudio parecord pactl python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
rm -rf "$work"
mkdir -p "$work/home"
socket="$work/native"
server_pid="" recorder_pid=""
cleanup() {
  [ -n "$recorder_pid" ] && kill "$recorder_pid" 2>/dev/null
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT

HOME="$work/home" XDG_RUNTIME_DIR="$work" pulseaudio --daemonize=no --exit-idle-time=-1 -n \
  --load="module-native-protocol-unix socket=$socket auth-anonymous=1" \
  --load="module-null-sink sink_name=tavro_null rate=48000 channels=2" \
  --log-target=file:"$work/server.log" &
server_pid=$!
export PULSE_SERVER="unix:$socket"
for _ in $(seq 1 300); do
  pactl info >/dev/null 2>&1 && break
  kill -0 "$server_pid" 2>/dev/null || { echo "the sound server did not start"; cat "$work/server.log"; exit 1; }
  sleep 0.1
done
pactl info >/dev/null 2>&1 || { echo "the sound server does not answer"; exit 1; }

parecord --device=tavro_null.monitor --rate=48000 --channels=2 --format=float32le --file-format=wav \
  "$work/recorded.wav" &
recorder_pid=$!
# The recorder is connected once the server lists its stream.
for _ in $(seq 1 300); do
  [ "$(pactl list short source-outputs 2>/dev/null | wc -l)" -gt 0 ] && break
  sleep 0.1
done

TAVRO_PLAYBACK_REPORT="Z:$work/expected.txt" "$wine_exec" "$test_exe" \
  --gtest_filter='SystemOutputPlayback.*' --gtest_also_run_disabled_tests
result=$?
kill -INT "$recorder_pid" 2>/dev/null
wait "$recorder_pid" 2>/dev/null
recorder_pid=""
[ $result -eq 0 ] || { echo "the playback test failed ($result)"; exit 1; }
[ -s "$work/expected.txt" ] || { echo "the playback test wrote no figures"; exit 1; }

python3 - "$work/recorded.wav" "$work/expected.txt" <<'PY'
import math, struct, sys
wav, expected = sys.argv[1], sys.argv[2]
want = [float(x) for x in open(expected).read().split()]
data = open(wav, "rb").read()
# Find the data chunk (parecord may leave its size open).
at = 12
samples = None
while at + 8 <= len(data):
    tag, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
    if tag == b"data":
        body = data[at + 8:]
        if size and size != 0xFFFFFFFF: body = body[:size]
        samples = struct.unpack("<%df" % (len(body) // 4), body[:len(body) // 4 * 4])
        break
    at += 8 + size + (size & 1)
if samples is None:
    sys.exit("no data chunk in the recording")
frames = len(samples) // 2
left, right = samples[0:frames * 2:2], samples[1:frames * 2:2]
rate, window = 48000, 480
# The content, not its timing: the server may drop blocks on a loaded machine,
# so the level is the median of the 10 ms windows that sound fully, and the
# pitch the median period between rising zero crossings inside them.
def rms(x): return math.sqrt(sum(v * v for v in x) / len(x))
def median(x):
    x = sorted(x)
    return x[len(x) // 2]
failures = []
for side, x, level, hz in (("left", left, want[0], want[2]), ("right", right, want[1], want[3])):
    windows = [x[i:i + window] for i in range(0, len(x) - window, window)]
    sounding = [w for w in windows if rms(w) > level / 2 and min(abs(v) for v in w[::7]) < level * 2 and
                sum(1 for v in w if v == 0.0) < 4]
    if len(sounding) < 50:
        failures.append("%s: only %d sounding windows of 10 ms; the tone did not arrive" % (side, len(sounding)))
        continue
    got_level = median([rms(w) for w in sounding])
    periods = []
    for w in sounding:
        ups = [k + (-w[k]) / (w[k + 1] - w[k]) for k in range(len(w) - 1) if w[k] <= 0 < w[k + 1]]
        periods += [b - a for a, b in zip(ups, ups[1:])]
    got_hz = rate / median(periods)
    db = 20 * math.log10(got_level / level)
    print("%s: level %.6f (engine %.6f, %+.3f dB), %.2f Hz (engine %.2f Hz), %d sounding windows" %
          (side, got_level, level, db, got_hz, hz, len(sounding)))
    if abs(db) > 0.5: failures.append("%s level off by %.3f dB" % (side, db))
    if abs(got_hz - hz) > 2: failures.append("%s at %.2f Hz" % (side, got_hz))
if failures: sys.exit("; ".join(failures))
PY
