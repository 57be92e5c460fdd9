#!/usr/bin/env python3
"""Launch to an interactive lobby: the time from starting the game (a window, no intro, the
player service up) to the lobby both drawn (the line written once its first frame is) and
hearing its keys (the line its Start writes), whichever comes later. Each run is a first launch
on a fresh data folder, so it includes the registration round trip. Given several builds, the
runs are interleaved so that a busy machine weighs on them alike. With --stages, also the
median time of each start-up stage the game notes (its "Launch (ms)" line, counted from the
program's start just after the dynamic loader), and of that start itself.

    launch_to_lobby.py --service SERVICE [--runs N] [--json] [--stages] GAME [GAME...]

Without a display, an Xvfb server of its own is started (and stopped) for the window."""

import argparse
import json
import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import time

LOBBY_READY = ("Regist Back-button.Lobby", "####> Lobby drawn")
STAGES = re.compile(r"####> Launch \(ms\): (.*)")
RUN_TIMEOUT_S = 20


def start_display(workdir):
    if os.environ.get("DISPLAY"):
        return None, os.environ["DISPLAY"]
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1400x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=workdir)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        number = numbers.readline().strip()
    if not number:
        server.kill()
        sys.exit("launch_to_lobby: Xvfb did not start")
    return server, ":" + number


def start_service(binary, workdir):
    service = subprocess.Popen(
        [binary, "--port", "0", "--db", os.path.join(workdir, "players.sqlite")],
        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    for line in service.stderr:
        found = re.search(r"listening on [^:]+:(\d+)", line)
        if found:
            return service, int(found.group(1))
    sys.exit("launch_to_lobby: the player service did not start")


def launch_once(game, env, url, workdir):
    data = tempfile.mkdtemp(prefix="data-", dir=workdir)
    started = time.perf_counter()
    process = subprocess.Popen(
        [game, "--no-intro", "--service-url", url, "--data-dir", data, "--log-level", "debug"],
        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, env=env)
    elapsed = None
    stages = {}
    deadline = started + RUN_TIMEOUT_S
    waiting = set(LOBBY_READY)
    for line in process.stderr:
        noted = STAGES.search(line)
        if noted:
            stages = dict((name, float(ms)) for name, ms in
                          (item.rsplit(" ", 1) for item in noted.group(1).split(", ")))
            # The line comes just after the lobby's: what is left of its arrival is the
            # time before the program's own clock began (exec, the loader).
            stages = {"exec and loader": (time.perf_counter() - started) * 1000 -
                      stages.get("lobby drawn", 0), **stages}
        waiting = {marker for marker in waiting if marker not in line}
        if not waiting:
            elapsed = time.perf_counter() - started
            break
        if time.perf_counter() > deadline:
            break
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    return elapsed, stages


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--service", required=True, help="the player service program")
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--json", action="store_true", help="print one JSON object")
    parser.add_argument("--stages", action="store_true", help="also each start-up stage")
    parser.add_argument("games", nargs="+")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="reefdash-launch-") as workdir:
        display, name = start_display(workdir)
        service, port = start_service(args.service, workdir)
        env = dict(os.environ, DISPLAY=name, SDL_AUDIODRIVER="dummy",
                   XDG_CONFIG_HOME=os.path.join(workdir, "config"))
        env.pop("SDL_VIDEODRIVER", None)
        times = {game: [] for game in args.games}
        stages = {game: {} for game in args.games}
        try:
            launch_once(args.games[0], env, f"http://127.0.0.1:{port}", workdir)  # warm caches
            for run in range(args.runs):
                order = args.games if run % 2 == 0 else list(reversed(args.games))
                for game in order:
                    elapsed, noted = launch_once(game, env, f"http://127.0.0.1:{port}", workdir)
                    if elapsed is None:
                        sys.exit(f"launch_to_lobby: {game} never showed the lobby")
                    times[game].append(elapsed * 1000)
                    for stage, ms in noted.items():
                        stages[game].setdefault(stage, []).append(ms)
        finally:
            service.terminate()
            service.wait()
            if display:
                display.terminate()
                display.wait()

    result = {game: {"median_ms": statistics.median(t), "min_ms": min(t), "max_ms": max(t),
                     "runs": len(t)} for game, t in times.items()}
    if args.stages:
        for game in args.games:
            result[game]["stages_ms"] = {stage: statistics.median(ms)
                                         for stage, ms in stages[game].items()}
    if args.json:
        print(json.dumps(result))
    else:
        for game, r in result.items():
            print(f"{r['median_ms']:7.1f} ms median  ({r['min_ms']:.1f} to {r['max_ms']:.1f},"
                  f" {r['runs']} runs)  {game}")
            if r.get("stages_ms"):
                print("         stages (median ms): " +
                      ", ".join(f"{s} {ms:.0f}" for s, ms in r["stages_ms"].items()))


if __name__ == "__main__":
    main()
