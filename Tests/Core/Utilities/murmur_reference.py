#!/usr/bin/env python3
"""Independent reference for the engine's two Murmur hashes.

Written from the published description of MurmurHash2A and MurmurHash64A,
used only to produce the expected values in HashTests.cpp. Run it to print
them again: python3 murmur_reference.py
"""
import struct

M32 = 0x5BD1E995
MASK32 = 0xFFFFFFFF
M64 = 0xC6A4A7935BD1E995
MASK64 = 0xFFFFFFFFFFFFFFFF


def mix32(h, k):
    k = (k * M32) & MASK32
    k ^= k >> 24
    k = (k * M32) & MASK32
    h = (h * M32) & MASK32
    return h ^ k


def murmur2a(data, seed):
    h = seed
    n = len(data) // 4
    for (k,) in struct.iter_unpack("<I", data[: 4 * n]):
        h = mix32(h, k)
    t = 0
    for i, b in enumerate(data[4 * n:]):
        t |= b << (8 * i)
    h = mix32(h, t)
    h = mix32(h, len(data) & MASK32)
    h ^= h >> 13
    h = (h * M32) & MASK32
    h ^= h >> 15
    return h


def murmur64a(data, seed):
    h = (seed ^ ((len(data) * M64) & MASK64)) & MASK64
    n = len(data) // 8
    for (k,) in struct.iter_unpack("<Q", data[: 8 * n]):
        k = (k * M64) & MASK64
        k ^= k >> 47
        k = (k * M64) & MASK64
        h ^= k
        h = (h * M64) & MASK64
    tail = data[8 * n:]
    if tail:
        for i, b in enumerate(tail):
            h ^= b << (8 * i)
        h = (h * M64) & MASK64
    h ^= h >> 47
    h = (h * M64) & MASK64
    h ^= h >> 47
    return h


INPUTS = [b"", b"a", b"ab", b"abc", b"abcd", b"abcde", b"abcdefg", b"abcdefgh",
          b"The quick brown fox jumps over the lazy dog", bytes(range(256))]

if __name__ == "__main__":
    for data in INPUTS:
        print("%-50r 2A(0x9747b28c)=0x%08x 2A(0)=0x%08x 64A(0xdeadbeef186726fe)=0x%016x 64A(0)=0x%016x" % (
            data[:40], murmur2a(data, 0x9747B28C), murmur2a(data, 0),
            murmur64a(data, 0xDEADBEEF186726FE), murmur64a(data, 0)))
