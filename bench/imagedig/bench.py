#!/usr/bin/env python3
"""Benchmark of the imagedig program on a generated disc image of at least 2 GiB.

Measures, in one run and on the same file:
  - hashing: `imagedig --sha256 <digest>` against `openssl dgst -sha256` and `sha256sum`
    (imagedig is given a digest that does not match, so it hashes and stops);
  - extraction: `imagedig image dest` against `cp -r` of the same files, and `cp` of the image;
  - peak memory (maximum resident set size) of every imagedig run, through /usr/bin/time.
Each command runs --repeat times, the commands taking turns; the best time counts. Before every
timed copy, outside the timing, the previous copy is removed, dirty pages are flushed (sync) and
the command's source (the image, or the extracted files for cp -r) is read back into the page
cache.

Usage: bench.py --imagedig build/bin/imagedig [--size-gib 2.2] [--workdir DIR] [--repeat 5]
"""
import argparse
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

SECTOR = 2048
MAGIC = b"MICROSOFT*XBOX*MEDIA"


def entry(left, right, sector, size, directory, name):
    raw = name.encode()
    data = struct.pack("<HHIIBB", left, right, sector, size, 0x10 if directory else 0x80, len(raw))
    data += raw
    return data + b"\xff" * (-len(data) % 4)


def table(items):
    """items: sorted list of (name, sector, size, directory); a balanced binary tree, middle first."""
    out = bytearray()

    def place(lo, hi):
        mid = (lo + hi) // 2
        at = len(out)
        name, sector, size, directory = items[mid]
        out.extend(entry(0, 0, sector, size, directory, name))
        if mid > lo:
            struct.pack_into("<H", out, at, place(lo, mid))
        if mid + 1 < hi:
            struct.pack_into("<H", out, at + 2, place(mid + 1, hi))
        return at // 4

    place(0, len(items))
    return bytes(out)


def sectors(n):
    return (n + SECTOR - 1) // SECTOR


def make_image(path, total_bytes, files=832):
    """Writes an image with `files` files of mixed sizes, `total_bytes` of file data in all."""
    rng = random.Random(832)
    # A few large files carry most of the bytes, as on a game disc; the rest are small or mid-sized.
    small = [rng.randint(1, 256 * 1024) for _ in range(files - 40)]
    mid = [rng.randint(4 << 20, 24 << 20) for _ in range(32)]
    rest = total_bytes - sum(small) - sum(mid)
    large = [rest // 8] * 8
    large[-1] += rest - sum(large)
    sizes = small + mid + large
    rng.shuffle(sizes)
    names = ["default.xex"] + ["file%03d.bin" % i for i in range(1, files)]
    folders = ["Audio", "Cars", "Language", "Tracks", "UI"]
    layout = {f: [] for f in folders}
    root_files = []
    for i, (name, size) in enumerate(zip(names, sizes)):
        (root_files if i == 0 else layout[folders[i % len(folders)]]).append((name, size))

    pool = os.urandom(64 << 20)
    next_sector = 33

    def alloc(n):
        nonlocal next_sector
        s = next_sector
        next_sector += max(1, sectors(n))
        return s

    with open(path, "wb") as out:
        def put(sector, data):
            out.seek(sector * SECTOR)
            out.write(data)

        def put_file(sector, size):
            out.seek(sector * SECTOR)
            left = size
            while left:
                n = min(left, 8 << 20)
                start = rng.randrange(0, len(pool) - n + 1)
                out.write(pool[start:start + n])
                left -= n

        def folder(children):
            """children: list of (name, size) files or (name, [children]) folders."""
            items = sorted(children, key=lambda c: c[0])
            tsize = sum(len(entry(0, 0, 0, 0, False, c[0])) for c in items)
            tsector = alloc(tsize)
            placed = []
            for name, content in items:
                if isinstance(content, list):
                    sector, size = folder(content)
                    placed.append((name, sector, size, True))
                else:
                    sector = alloc(content)
                    put_file(sector, content)
                    placed.append((name, sector, content, False))
            data = table(placed)
            assert len(data) == tsize
            put(tsector, data)
            return tsector, len(data)

        root = root_files + [(f, layout[f]) for f in folders]
        rsector, rsize = folder(root)
        put(32, MAGIC + struct.pack("<II", rsector, rsize))
        out.truncate(next_sector * SECTOR)
    return sum(sizes)


def read_all(path):
    """Reads a file, or every file below a folder, through the page cache."""
    paths = [path] if os.path.isfile(path) else [
        os.path.join(folder, name) for folder, _, names in os.walk(path) for name in names]
    for name in paths:
        with open(name, "rb", buffering=0) as f:
            while f.read(8 << 20):
                pass


def run(cmd, measure_memory=False, ok_codes=(0,)):
    """Runs cmd; returns (seconds, stdout+stderr text, peak RSS in KiB or None)."""
    mem_file = None
    if measure_memory:
        fd, mem_file = tempfile.mkstemp()
        os.close(fd)
        cmd = ["/usr/bin/time", "-f", "%M", "-o", mem_file] + cmd
    start = time.perf_counter()
    proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    seconds = time.perf_counter() - start
    if proc.returncode not in ok_codes:
        sys.exit("failed (%d): %s\n%s" % (proc.returncode, " ".join(cmd),
                                          proc.stdout.decode(errors="replace")[-2000:]))
    peak = None
    if mem_file:
        with open(mem_file) as f:
            peak = int(f.read().strip().splitlines()[-1])
        os.remove(mem_file)
    return seconds, proc.stdout.decode(errors="replace"), peak


def best_of(repeat, jobs):
    """jobs: name -> (prepare, cmd, run options). The jobs take turns, so that a slow spell of
    the machine hits all of them alike; returns name -> (best seconds, last output, peak KiB)."""
    times = {name: [] for name in jobs}
    peaks = {name: [] for name in jobs}
    texts = {}
    for _ in range(repeat):
        for name, (prepare, cmd, kw) in jobs.items():
            prepare()
            seconds, texts[name], peak = run(cmd, **kw)
            times[name].append(seconds)
            if peak is not None:
                peaks[name].append(peak)
    return {name: (min(times[name]), texts[name], max(peaks[name]) if peaks[name] else None)
            for name in jobs}


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--imagedig", required=True)
    ap.add_argument("--size-gib", type=float, default=2.2)
    ap.add_argument("--workdir", default=None, help="folder on disk for the image (default: /tmp)")
    ap.add_argument("--repeat", type=int, default=5)
    args = ap.parse_args()
    imagedig = os.path.abspath(args.imagedig)
    for tool in ("openssl", "sha256sum", "cp", "/usr/bin/time"):
        if not shutil.which(tool):
            sys.exit("missing tool: " + tool)

    total = int(args.size_gib * (1 << 30))
    work = tempfile.mkdtemp(prefix="imagedig-bench-", dir=args.workdir)
    need = total * 5 + (256 << 20)  # image, two extracted trees, a cp copy of each kind
    free = shutil.disk_usage(work).free
    if free < need:
        shutil.rmtree(work)
        sys.exit("not enough disk space in %s: %.1f GiB free, %.1f GiB needed"
                 % (work, free / 2**30, need / 2**30))
    try:
        image = os.path.join(work, "image.iso")
        t0 = time.perf_counter()
        data = make_image(image, total)
        size = os.path.getsize(image)
        print("image: %s, %.2f GiB, 832 files, %.2f GiB of file data (made in %.0f s)"
              % (image, size / 2**30, data / 2**30, time.perf_counter() - t0))
        subprocess.run(["sync"])
        run(["cat", image], ok_codes=(0,))  # into the page cache

        nothing = lambda: None
        wrong = "0" * 64
        hashing = best_of(args.repeat, {
            "imagedig": (nothing, [imagedig, "--sha256", wrong, image, os.path.join(work, "unused")],
                         dict(measure_memory=True, ok_codes=(1,))),
            "openssl": (nothing, ["openssl", "dgst", "-sha256", image], {}),
            "sha256sum": (nothing, ["sha256sum", image], {}),
        })
        t_dig, text, mem_hash = hashing["imagedig"]
        got = re.search(r"got\s+([0-9a-f]{64})", text).group(1)
        t_ssl, text, _ = hashing["openssl"]
        ssl_digest = text.split("= ")[-1].strip()
        t_sum, text, _ = hashing["sha256sum"]
        sum_digest = text.split()[0]
        if not got == ssl_digest == sum_digest:
            sys.exit("digests differ: imagedig %s, openssl %s, sha256sum %s"
                     % (got, ssl_digest, sum_digest))

        dest = os.path.join(work, "game")
        reference = os.path.join(work, "reference")
        tree_copy = os.path.join(work, "game-cp")
        image_copy = os.path.join(work, "image-cp.iso")

        def clear(path, source):
            """Removes the previous run's copy, flushes it, and reads the source back into the
            page cache, so that every run starts alike whatever ran before it."""
            def prepare():
                if os.path.isdir(path):
                    shutil.rmtree(path)
                elif os.path.exists(path):
                    os.remove(path)
                subprocess.run(["sync"])
                read_all(source)
            return prepare

        # The files that cp copies: the same bytes, extracted once beforehand.
        run([imagedig, image, reference])
        copying = best_of(args.repeat, {
            "extract": (clear(dest, image), [imagedig, image, dest], dict(measure_memory=True)),
            "cp -r": (clear(tree_copy, reference), ["cp", "-r", reference, tree_copy], {}),
            "cp": (clear(image_copy, image), ["cp", image, image_copy], {}),
            "install": (clear(dest, image), [imagedig, "--sha256", got, image, dest],
                        dict(measure_memory=True)),
        })
        t_ext, text, mem_ext = copying["extract"]
        summary = text.strip().splitlines()[-1].split("\r")[-1]
        t_cpr = copying["cp -r"][0]
        t_cpi = copying["cp"][0]
        t_acc, _, mem_acc = copying["install"]

        gib = data / 2**30
        print("digest %s (imagedig, openssl and sha256sum agree)" % got)
        print("extraction: %s" % summary)
        print()
        print("%-44s %8s %10s" % ("best of %d runs" % args.repeat, "seconds", "GiB/s"))
        rows = [
            ("imagedig: hash (--sha256, no match)", t_dig, size),
            ("openssl dgst -sha256", t_ssl, size),
            ("sha256sum", t_sum, size),
            ("imagedig: extract", t_ext, data),
            ("cp -r of the extracted files", t_cpr, data),
            ("cp of the image file", t_cpi, size),
            ("imagedig: hash and extract (installer run)", t_acc, size),
        ]
        for label, seconds, nbytes in rows:
            print("%-44s %8.2f %10.2f" % (label, seconds, nbytes / 2**30 / seconds))
        print()
        print("hashing speed vs openssl:   %.2fx  (goal: at least 0.90x)" % (t_ssl / t_dig))
        print("hashing speed vs sha256sum: %.2fx" % (t_sum / t_dig))
        print("openssl vs sha256sum:       %.2fx" % (t_sum / t_ssl))
        print("extraction speed vs cp -r:  %.2fx  (goal: at least 0.90x)" % (t_cpr / t_ext))
        print("extraction speed vs cp of the image: %.2fx" % (t_cpi / t_ext))
        print("peak memory: hash %.1f MiB, extract %.1f MiB, both %.1f MiB  (goal: under 16 MiB)"
              % (mem_hash / 1024, mem_ext / 1024, mem_acc / 1024))
        print("(%.2f GiB of file data)" % gib)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
