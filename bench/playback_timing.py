#!/usr/bin/python3
"""Live playback timing: plays FILE through frettle-cli with the recorder, renders it on the
manual clock (the exact due times), reads the file independently with mido (the tempo map's
ideal times) and prints lateness figures.

usage: bench/playback_timing.py CLI FILE [SECONDS]
"""
import json
import statistics
import subprocess
import sys
import tempfile
from collections import defaultdict

import mido


def recorded(path):
    with open(path) as f:
        return [json.loads(line) for line in f]


def percentile(values, p):
    s = sorted(values)
    return s[min(len(s) - 1, int(round(p / 100.0 * (len(s) - 1))))]


def figures(name, errors_us):
    n = len(errors_us)
    k = max(1, n // 20)
    drift = statistics.mean(errors_us[-k:]) - statistics.mean(errors_us[:k])
    print(f"{name}: n={n} median={statistics.median(errors_us):.0f} us p99={percentile(errors_us, 99):.0f} us "
          f"max={max(errors_us):.0f} us drift(end-start)={drift:.0f} us")


def main():
    cli, song = sys.argv[1], sys.argv[2]
    extra = ["--duration", sys.argv[3]] if len(sys.argv) > 3 else []
    tmp = tempfile.mkdtemp()
    live, exact = f"{tmp}/live.jsonl", f"{tmp}/render.jsonl"
    subprocess.run([cli, "play", song, "--device", "none", "--record", live] + extra, check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run([cli, "render", song, f"{tmp}/out.wav", "--quiet", "--record", exact] + extra, check=True,
                   stderr=subprocess.DEVNULL)
    a, b = recorded(live), recorded(exact)
    # Both end with what the stop sends (all notes off, the silencing controllers) at their own
    # stop times: compare only what was played from the queue before.
    def played(msgs):
        end = len(msgs)
        while end > 0 and msgs[end - 1]["msg"][0] & 0xF0 in (0x90, 0xB0) and \
                (msgs[end - 1]["msg"][0] & 0xF0 == 0xB0 and msgs[end - 1]["msg"][1] in (64, 123) and msgs[end - 1]["msg"][2] == 0
                 or msgs[end - 1]["msg"][0] & 0xF0 == 0x90 and msgs[end - 1]["msg"][2] == 0):
            end -= 1
        return msgs[:end]
    a, b = played(a), played(b)

    # Scheduling lateness: the same messages in the same order, live against their exact times.
    pairs = [(x["us"], y["us"]) for x, y in zip(a, b) if x["msg"] == y["msg"] and x["us"] >= 0]
    same = sum(1 for x, y in zip(a, b) if x["msg"] == y["msg"])
    print(f"{song}: {len(a)} messages live, {len(b)} rendered, {same} identical in order")
    late = [x - y for x, y in pairs]
    figures("live vs exact due time", late)
    worst = sorted(range(len(late)), key=lambda i: -late[i])[:5]
    print("  worst:", ", ".join(f"#{i} at {pairs[i][1] / 1e6:.3f} s: {late[i]} us" for i in worst))

    # Against the file's own tempo map: note-ons matched by channel, key and occurrence.
    ideal = defaultdict(list)
    t = 0.0
    for m in mido.MidiFile(song):
        t += m.time
        if m.type == "note_on" and m.velocity > 0:
            ideal[(m.channel, m.note)].append(t * 1e6)
    seen = defaultdict(int)
    errors = []
    for x in a:
        msg = x["msg"]
        if len(msg) == 3 and msg[0] & 0xF0 == 0x90 and msg[2] > 0:
            key = (msg[0] & 15, msg[1])
            i = seen[key]
            seen[key] += 1
            if i < len(ideal[key]):
                errors.append(x["us"] - ideal[key][i])
    if errors:
        base = statistics.median(errors)
        figures("live vs tempo map (median error as zero)", [e - base for e in errors])


if __name__ == "__main__":
    main()
