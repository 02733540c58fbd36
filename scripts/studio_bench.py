#!/usr/bin/env python3
"""How long a change on the studio page takes to come back as a filtered frame.

Starts `vesko-film --studio` on a clip (by default a generated 960x540 one), then makes
20 changes one after another, as a person moving sliders would: each is a preview
request with one more setting moved, timed from sending it to having the whole
filtered frame. Prints each change's latency, then the median and the worst, with the
processor time the studio spent on each (all its threads), a figure that other work
on a busy machine does not inflate.
Usage: scripts/studio_bench.py [--clip FILE] [--changes N]"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FILM = os.path.join(ROOT, "tools", "vesko-film")


def make_clip(path):
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "testsrc2=size=960x540:rate=25", "-t", "2", "-c:v", "libx264",
                    "-pix_fmt", "yuv420p", path], check=True)


def post(url, body):
    request = urllib.request.Request(url, data=json.dumps(body).encode(),
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=120) as response:
        return response.status, response.read()


def cpu_seconds(pid):
    """User and system time of a process so far, from /proc."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def changes(table, count):
    """Settings after each of `count` slider moves: each number setting in turn moved
    to a point of its range that differs from the last."""
    numbers = [s for s in table["settings"] if s["type"] == "number" and s.get("range")]
    settings, steps = {}, []
    for i in range(count):
        s = numbers[i % len(numbers)]
        low, high = s["range"]
        settings[s["key"]] = round(low + (high - low) * (0.3 + 0.4 * (i % 3) / 2), 4)
        steps.append((s["key"], dict(settings)))
    return steps


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--clip", help="the clip to open (default: a generated 960x540 one)")
    parser.add_argument("--changes", type=int, default=20)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="vesko-studio-bench-") as work:
        clip = args.clip or os.path.join(work, "clip.mp4")
        if not args.clip:
            make_clip(clip)
        studio = subprocess.Popen([sys.executable, FILM, "--studio", clip, "--port", "0"],
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True)
        try:
            url = studio.stdout.readline().strip()
            if not url:
                sys.exit("the studio did not start")
            base, token = url.split("/?token=")
            with urllib.request.urlopen(f"{base}/api/state?token={token}") as response:
                state = json.load(response)
            clip_info = state["clip"]
            preview = f"{base}/api/preview?token={token}"
            frame = clip_info["frames"] // 2
            post(preview, {"index": frame, "params": {}})  # the frame decoded, the GPU up
            print(f"preview {clip_info['previewWidth']}x{clip_info['previewHeight']}, "
                  f"frame {frame}, {args.changes} changes")
            latencies, cpu = [], []
            for key, settings in changes(state["table"], args.changes):
                used, started = cpu_seconds(studio.pid), time.perf_counter()
                status, pixels = post(preview, {"index": frame, "params": settings})
                latencies.append(time.perf_counter() - started)
                cpu.append(cpu_seconds(studio.pid) - used)
                if status != 200:
                    sys.exit(f"a preview came back with status {status}")
                print(f"  {key:32s} {latencies[-1] * 1000:7.0f} ms   (studio CPU {cpu[-1] * 1000:4.0f} ms)")
            print(f"median {statistics.median(latencies) * 1000:.0f} ms, "
                  f"worst {max(latencies) * 1000:.0f} ms   (studio CPU median "
                  f"{statistics.median(cpu) * 1000:.0f} ms, worst {max(cpu) * 1000:.0f} ms; "
                  f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores)")
        finally:
            studio.terminate()
            studio.wait()


if __name__ == "__main__":
    main()
