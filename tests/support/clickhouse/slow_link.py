#!/usr/bin/env python3
"""A slow link in front of a server, on loopback, for tests of time-outs.

usage: slow_link.py LISTEN_PORT_FILE TARGET_PORT BYTES_PER_SECOND [STALL_AFTER]

Listens on a free loopback port (written to LISTEN_PORT_FILE once it
listens) and forwards every connection to TARGET_PORT on loopback: what the
client sends at BYTES_PER_SECOND, the answers at once. With STALL_AFTER, a
connection that has sent that many bytes is read no further: the link goes
silent. Ends by itself after two minutes at most.
"""
import os
import socket
import sys
import threading
import time

port_file, target, rate = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
stall_after = int(sys.argv[4]) if len(sys.argv) > 4 else None
PIECE = 4096


def upstream(client, server):
    sent = 0
    start = time.monotonic()
    try:
        while True:
            if stall_after is not None and sent >= stall_after:
                time.sleep(3600)
            data = client.recv(PIECE)
            if not data:
                server.shutdown(socket.SHUT_WR)
                return
            server.sendall(data)
            sent += len(data)
            # Paced from the start, so the link keeps its rate on average.
            ahead = start + sent / rate - time.monotonic()
            if ahead > 0:
                time.sleep(ahead)
    except OSError:
        pass


def downstream(server, client):
    try:
        while True:
            data = server.recv(65536)
            if not data:
                client.shutdown(socket.SHUT_WR)
                return
            client.sendall(data)
    except OSError:
        pass


def serve(client):
    server = socket.create_connection(("127.0.0.1", target))
    for s in (client, server):
        # Small buffers: the sender feels the link's pace, not the kernel's.
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 16384)
    threading.Thread(target=upstream, args=(client, server), daemon=True).start()
    threading.Thread(target=downstream, args=(server, client), daemon=True).start()


listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 16384)
listener.bind(("127.0.0.1", 0))
listener.listen(16)
listener.settimeout(1)
with open(port_file + ".tmp", "w") as f:
    f.write(str(listener.getsockname()[1]))
os.rename(port_file + ".tmp", port_file)
deadline = time.monotonic() + 120
while time.monotonic() < deadline:
    try:
        conn, _ = listener.accept()
    except socket.timeout:
        continue
    serve(conn)
