#!/usr/bin/env python3
"""Abusive clients for a load run: many slow clients sending one header byte every few
seconds, and clients sending oversized heads in a loop. Runs until killed; prints what the
service did to them when stopped (SIGTERM)."""
import signal, socket, sys, threading, time

host, port = "127.0.0.1", int(sys.argv[1])
slow_count = int(sys.argv[2]) if len(sys.argv) > 2 else 500
interval = float(sys.argv[3]) if len(sys.argv) > 3 else 3.0
stats = {"slow_dropped": 0, "big_answered": 0, "big_cut": 0}
stop = threading.Event()


def slow_clients():
    head = b"POST /player/register/ HTTP/1.1\r\nX-Slow: " + b"x" * 100000
    conns = []
    while not stop.is_set():
        while len(conns) < slow_count:
            s = socket.create_connection((host, port))
            s.setblocking(False)
            conns.append([s, 0])
        for entry in list(conns):
            s, at = entry
            try:
                s.send(head[at:at + 1])
                entry[1] = at + 1
            except OSError:  # cut by the service: open a new one in its place
                stats["slow_dropped"] += 1
                s.close()
                conns.remove(entry)
        stop.wait(interval)


def big_heads():
    request = b"GET /healthz HTTP/1.1\r\nX-Big: " + b"h" * (1 << 20) + b"\r\n\r\n"
    while not stop.is_set():
        try:
            s = socket.create_connection((host, port))
            s.sendall(request)
            answer = s.recv(64)
            stats["big_answered" if answer.startswith(b"HTTP/1.1 4") else "big_cut"] += 1
        except OSError:
            stats["big_cut"] += 1
        finally:
            s.close()
        time.sleep(0.05)


signal.signal(signal.SIGTERM, lambda *_: stop.set())
threads = [threading.Thread(target=slow_clients), threading.Thread(target=big_heads)]
for t in threads:
    t.start()
while not stop.is_set():
    stop.wait(1)
for t in threads:
    t.join()
print("abuse:", stats)
