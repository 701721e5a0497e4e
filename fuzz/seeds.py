#!/usr/bin/env python3
"""Writes the seed scripts of the session fuzz targets (read as fuzz/SessionHarness.h
says) into fuzz/corpus/<target>/. Each seed takes the game a long way into a battle,
so that the fuzzer starts from there rather than from nothing."""
import os
import random
import struct

PUMP, CONNECT, BYTES, PACKET, CLOSE, FRAME, CLICK = 0, 1, 2, 4, 8, 9, 14
HERE = os.path.dirname(os.path.abspath(__file__))


def packet(peer, sel, a=0, b=0, c=0):
    return bytes([PACKET, peer, sel]) + struct.pack('<III', a & 0xFFFFFFFF, b & 0xFFFFFFFF, c & 0xFFFFFFFF)


def frame(held=0, pressed=0, whole=False):
    return bytes([FRAME, held | (0x80 if whole else 0), pressed | (0x80 if whole else 0)])


def raw(peer, data):
    return bytes([BYTES, peer, len(data)]) + data


# Host: packets a client sends, by template: 7 profile, 1 slot request, 6 choice,
# 3 ready, 4 input, 2 any choice, 5 any command.
def host_round(peers, rng, mischief):
    s = b''.join(bytes([CONNECT]) for _ in range(peers))
    for p in range(peers):
        s += packet(p, 7, p, 0xFF0080FF, 0x41 + p) + packet(p, 1)
    s += frame() * 3
    for p in range(peers):
        s += packet(p, 6, 0) + packet(p, 3)
    s += frame() + bytes([CLICK, 0]) + frame() + frame()  # menu, scatter, field grid
    for grid in range(2):
        for p in range(peers):
            s += packet(p, 3)
        s += frame()
    s += frame() * 33  # the start command 31 frames after the host's cmdReady
    for f in range(60):
        s += frame(rng.choice([0, 1, 2, 4, 8]), 0x10 if f % 9 == 0 else 0, whole=f % 20 == 0)
        for p in range(peers):
            s += packet(p, 4, rng.choice([0, 0x10]), rng.choice([1, 2, 4, 8, 0]), p)
        if mischief and f % 7 == 3:
            s += packet(f % peers, 7, 255, 0x12345678, 0xff) + packet(f % peers, 2, -1, 0x104)
    return s


# Client: packets a host sends, by template: 0 profile (C a slot), 1 slot reply, 2 field,
# 3 items, 4 choice, 5 ready, 6 start, 7 input set, 10 honest choice; +0x80 any slot.
def client_round(rng, field_mode, mischief):
    s = packet(0, 0, 0, 0xFFFFFFFF, 0) + packet(0, 0, 1, 0xFF00FF00, 2)
    s += frame() * 20 + packet(0, 0, 2, 0xFF00FF00, 2) + packet(0, 1, 1) + frame()
    s += packet(0, 0, 3, 0xFF808080, 3)
    s += bytes([CLICK, 0]) + frame() + frame()  # choice, acknowledgement
    s += packet(0, 10, 0, 0, 3)
    s += packet(0, 2, rng.randrange(1 << 31), 0, field_mode << 8)
    s += packet(0, 3, rng.randrange(1 << 31), 1, 1 << 8)
    s += packet(0, 5) + frame() + packet(0, 6)  # the frame waits for the start
    for f in range(80):
        s += frame(rng.choice([0, 1, 2, 4, 8]), 0x10 if f % 11 == 0 else 0, whole=f % 25 == 0)
        s += packet(0, 7, rng.randrange(1 << 31), 0x1F, 0x0F)
        if mischief and f % 13 == 5:
            s += packet(0, 0x80, 255, 0, 12) + packet(0, 4, 0, 4, 1) + raw(0, b'\x03\x00junk')
    return s + bytes([CLOSE, 0, 0])


def write(target, name, data):
    path = os.path.join(HERE, 'corpus', target, name)
    with open(path, 'wb') as f:
        f.write(data)


def main():
    rng = random.Random(8931)
    write('fuzz_host_session', 'round_two_clients', host_round(2, rng, False))
    write('fuzz_host_session', 'round_with_mischief', host_round(3, rng, True))
    write('fuzz_host_session', 'tenth_refused_then_leaving',
          bytes([CONNECT]) * 10 + frame() + packet(9, 7) + frame() +
          b''.join(bytes([CLOSE, p, p]) for p in range(10)) + frame())
    write('fuzz_host_session', 'junk', bytes([CONNECT]) + raw(0, bytes(rng.randrange(256) for _ in range(90))) + frame())
    write('fuzz_client_session', 'round', client_round(rng, 1, False))
    write('fuzz_client_session', 'every_tile_code', client_round(rng, 3, True))
    write('fuzz_client_session', 'random_field', client_round(rng, 0, True))


if __name__ == '__main__':
    main()
