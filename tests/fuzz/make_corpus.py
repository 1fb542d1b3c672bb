#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets: small valid inputs and a few near misses.

Run from anywhere: python3 tests/fuzz/make_corpus.py
"""
import os
import random
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def stuff(raw):
    out = bytearray()
    for b in raw:
        out.append(b)
        if b == 0xFF:
            out.append(0)
    return bytes(out)


def chunk(kind, data):
    return struct.pack(">HH", kind, len(data) + 2) + data + bytes(8)


def raw_byte(rng, dense):
    # Dense rows are full of 0xFE and 0xFF, the bytes the row merge treats specially.
    if dense and rng.randrange(4) == 0:
        return 0xFE + rng.randrange(2)
    return rng.randrange(256)


def rows(rng, count, size, first_row, dense=False):
    out = []
    for r in range(count):
        extra = 130 if first_row and r == 0 else 0
        raw = bytes(raw_byte(rng, dense) for _ in range(size + extra + rng.randrange(4)))
        out.append(chunk(0xFFFF if first_row and r == 0 else 0xFFF8, stuff(raw)))
    return out


def video_frame(chunks, sound):
    picture = b"".join(chunks)
    return struct.pack("<HH", len(picture), len(sound)) + picture + sound


def mix_file(frames, chunks_per_frame):
    header = bytearray(52)
    header[37] = chunks_per_frame
    entries = b""
    data = b""
    for chunks in frames:
        picture = b"".join(chunks)
        entries += struct.pack("<HHHHHH", len(picture), 3, 3, 1, 2, 2)
        data += picture + b"\x51\x52\x53" + b"\x61\x62"
    listing = bytes(header) + entries + struct.pack("<HH", 0, 5)
    listing += bytes(-len(listing) % 2048)
    return listing + data


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    rng = random.Random(2015)
    # Chunk walk: count, expected size (LE16), data.
    for count in (0, 1, 2, 13):
        chunks = rows(rng, count, 6, True)
        data = b"".join(chunks)
        write("fuzz_walk_jpeg_chunks", "walk_%d" % count,
              bytes([count]) + struct.pack("<H", len(data)) + data)
    write("fuzz_walk_jpeg_chunks", "bad_trailer",
          bytes([1, 13, 0]) + chunk(0xFFF8, b"\x01") [:-1] + b"\x01")

    # MIX section lists.
    for frames in (0, 1, 3):
        write("fuzz_mix_sections", "mix_%d" % frames,
              mix_file([rows(rng, 2, 4, False) for _ in range(frames)], 2)[:2048])
    write("fuzz_mix_sections", "no_end", bytes(52) + struct.pack("<HH", 4, 3) * 3)

    # Merger: mode, F, lengths, room, MIX files, video.
    for mode in (0, 1, 2):
        for frames in (1, 2):
            track = b"".join(
                video_frame(rows(rng, 13, 8, True), bytes(rng.randrange(256) for _ in range(12)))
                for _ in range(frames))
            first_chunks = 2 if mode == 1 else (11 if mode == 2 else 13)
            mix1 = mix_file([rows(rng, first_chunks, 6, mode != 1) for _ in range(frames)], first_chunks)
            mix2 = mix_file([rows(rng, 2, 6, False) for _ in range(frames)], 2) if mode == 2 else b""
            head = bytes([mode, frames - 1]) + struct.pack("<HHH", len(mix1), len(mix2), 0)
            write("fuzz_merge_frames", "m%d_f%d" % (mode, frames), head + mix1 + mix2 + track)
            tight = bytes([mode, frames - 1]) + struct.pack("<HHH", len(mix1), len(mix2), 300)
            write("fuzz_merge_frames", "m%d_f%d_tight" % (mode, frames), tight + mix1 + mix2 + track)
    # -m1 with long, dense track rows: every path of the row merge.
    track = video_frame(rows(rng, 13, 150, True, dense=True), bytes(16))
    mix1 = mix_file([rows(rng, 2, 6, False)], 2)
    write("fuzz_merge_frames", "m1_dense", bytes([1, 0]) + struct.pack("<HHH", len(mix1), 0, 0) + mix1 + track)


if __name__ == "__main__":
    main()
