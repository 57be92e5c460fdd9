#!/usr/bin/env python3
"""Prints bench/run's one table from the JSON files it collected in FOLDER: each figure beside
its reference (a bare replay, a bare server, the same measure early in the run, a budget) and
the ratio of the two.

    table.py FOLDER"""

import json
import os
import sys

FRAME_BUDGET_MS = 1000 / 60
LAUNCH_TARGET_MS = 200


def load(folder, name):
    path = os.path.join(folder, name + ".json")
    if not os.path.exists(path):
        return {}
    with open(path) as f:
        data = json.load(f)
    if name == "launch":
        return data
    return {b["name"]: b for b in data.get("benchmarks", []) if "error_message" not in b}


def number(value):
    return f"{value:,.0f}" if abs(value) >= 100 else f"{value:.3g}"


def ms(bench):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1e3}[bench["time_unit"]]
    return bench["real_time"] * scale


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    startup, storage, server = (load(folder, n) for n in ("startup", "storage", "server"))
    launch = load(folder, "launch")
    rows = []

    def row(measure, figure, unit, reference=None, reference_name="", notes="", ratio=None):
        if figure is None:
            rows.append((measure, "missing", "", "", notes))
            return
        ref = "" if reference is None else f"{number(reference)} {unit} {reference_name}".strip()
        if ratio is None and reference:
            ratio = figure / reference
        ratio = "" if ratio is None else f"{ratio:.2f}x"
        rows.append((measure, f"{number(figure)} {unit}", ref, ratio, notes))

    def allocs(bench):
        most = bench.get("allocs_most_in_a_frame", 0)
        return f"{bench['allocs_per_frame']:.2f} allocations/frame, at most {most:.0f}"

    busy = startup.get("BM_BusyRun/iterations:600")
    if busy:
        same = "same picture" if busy["same_picture"] == 1 else "PICTURE DIFFERS"
        # The ratio pairs each replay with the engine's frame it recorded.
        row("busy-run frame", ms(busy), "ms", busy["bare_ms"], "bare replay",
            f"{allocs(busy)}; {same}; engine {busy.get('engine_ms', 0):.2f} ms on the replayed frames",
            busy["vs_bare"])
    else:
        row("busy-run frame", None, "ms")

    # A steady frame allocates nothing: any busy-run or fever frame that does is a fault, said
    # loudly.
    def allocating_frames(label, bench):
        if bench and "allocating_frames" in bench:
            frames, most = bench["allocating_frames"], bench["allocs_most_in_a_frame"]
            verdict = "none" if frames == 0 else f"FAULT: {most:.0f} allocations in the worst frame"
            rows.append((f"{label} frames that allocate", f"{frames:.0f} of {bench['iterations']}",
                         "0", "", verdict))
        else:
            rows.append((f"{label} frames that allocate", "missing", "0", "", ""))

    allocating_frames("busy-run", busy)

    early = startup.get("BM_RunAfterObstacles/10/iterations:600")
    late = startup.get("BM_RunAfterObstacles/1000/iterations:600")
    for label, bench in (("10", early), ("1,000", late)):
        if not bench:
            row(f"frame after {label} obstacles", None, "ms")
            continue
        first = bench is late and early
        fevers = ""
        if "fever_frames" in bench:
            fevers = (f"; {bench['fever_frames']:.0f} frames under a fever, the others"
                      f" {bench['plain_frame_ms']:.2f} ms")
        row(f"frame after {label} obstacles", ms(bench), "ms",
            ms(early) if first else None, "after 10" if first else "",
            f"{allocs(bench)}; {bench['path_dots']:.0f} path dots{fevers}")
        row(f"logic after {label} obstacles", bench["logic_ms"], "ms",
            early["logic_ms"] if first else None, "after 10" if first else "")
        row(f"tap hit test after {label} obstacles", bench["tap_us"], "us",
            early["tap_us"] if first else None, "after 10" if first else "")
    if late:
        row("resident memory growth, 10 to 1,000", late["rss_growth_mb"], "MB")

    fever = startup.get("BM_FeverFrame/iterations:600")
    if fever:
        row("fever frame", ms(fever), "ms", ms(busy) if busy else None,
            "busy-run frame" if busy else "",
            f"{allocs(fever)}; worst {fever['worst_ms']:.1f} ms")
    else:
        row("fever frame", None, "ms")
    allocating_frames("fever", fever)

    session = startup.get("BM_LongSession/iterations:1")
    if session:
        row("worst frame of a 10-minute session", session["worst_ms"], "ms", FRAME_BUDGET_MS,
            "budget", f"at {session['worst_at_s']:.0f} s; {session['late_frames']:.0f} frames"
            f" over budget; mean {session['mean_ms']:.2f} ms")
        if "worst_cpu_ms" in session:
            row("the same by processor time", session["worst_cpu_ms"], "ms", FRAME_BUDGET_MS,
                "budget", f"{session['late_cpu_frames']:.0f} frames over budget, "
                f"{session.get('over_12ms_cpu_frames', 0):.0f} over 12 ms")
    else:
        row("worst frame of a 10-minute session", None, "ms")

    if launch:
        result = next(iter(launch.values()))
        row("launch to an interactive lobby", result["median_ms"], "ms", LAUNCH_TARGET_MS,
            "target", f"median of {result['runs']}, {result['min_ms']:.0f} to"
            f" {result['max_ms']:.0f} ms")
    else:
        row("launch to an interactive lobby", None, "ms")

    write = storage.get("BM_UserDataWrite")
    row("one user-data write", ms(write) * 1000 if write else None, "us")

    for operation in ("register", "get_meta", "set_meta_changed"):
        name = f"{operation}/%s/min_time:0.500/real_time/threads:4"
        ours, bare = server.get(name % "ours"), server.get(name % "bare")
        if ours and bare:
            row(f"player service {operation}, 4 clients", ours["req_per_s"], "req/s",
                bare["req_per_s"], "bare server")
        else:
            row(f"player service {operation}, 4 clients", None, "req/s")

    headers = ("measure", "figure", "reference", "ratio", "notes")
    widths = [max(len(str(r[i])) for r in rows + [headers]) for i in range(len(headers))]
    line = lambda r: "| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |"
    print(line(headers))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))


if __name__ == "__main__":
    main()
