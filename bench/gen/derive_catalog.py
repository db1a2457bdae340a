#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Derives a newer delivery from a catalog written by gen_catalog, for the comparison benchmark.

    derive_catalog.py SOURCE_DIR TARGET_DIR

Reads DATANORM.001 and DATPREIS.001 of SOURCE_DIR and writes both to TARGET_DIR with 5 % of the
articles differing, chosen by their position among the article records (A): of every hundred
articles the first is left out (with its text lines and price), the second gets a new sibling
(its A and price records again under the number with "N" appended), the third and fourth get
a list price 10 % lower to 10 % higher, the fifth a changed short text. The generator's own
output stays as it is; the same source always gives the same result.
"""
import os
import sys


def main():
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    src, dst = sys.argv[1], sys.argv[2]
    os.makedirs(dst, exist_ok=True)
    removed, added, repriced = set(), set(), {}
    index = 0
    with open(os.path.join(src, "DATANORM.001"), "rb") as fin, \
            open(os.path.join(dst, "DATANORM.001"), "wb") as fout:
        skip = None
        for line in fin:
            if line.startswith(b"A;"):
                f = line.split(b";")
                nr = f[2]
                slot = index % 100
                step = index // 100
                index += 1
                skip = None
                if slot == 0:
                    removed.add(nr)
                    skip = nr
                    continue
                if slot == 1:
                    added.add(nr)
                    g = list(f)
                    g[2] = nr + b"N"
                    fout.write(line)
                    fout.write(b";".join(g))
                    continue
                if slot in (2, 3):
                    repriced[nr] = 1.0 + ((step % 21) - 10) / 100.0
                elif slot == 4:
                    f[3] = f[3][:30] + b" neu"
                    line = b";".join(f)
            elif line.startswith(b"D;") and skip is not None and line.split(b";", 3)[2] == skip:
                continue
            fout.write(line)
    with open(os.path.join(src, "DATPREIS.001"), "rb") as fin, \
            open(os.path.join(dst, "DATPREIS.001"), "wb") as fout:
        for line in fin:
            if line.startswith(b"P;"):
                f = line.split(b";")
                nr = f[1]
                if nr in removed:
                    continue
                if nr in repriced and f[4].strip().isdigit():
                    f[4] = str(max(1, round(int(f[4]) * repriced[nr]))).encode()
                    line = b";".join(f)
                if nr in added:
                    g = list(f)
                    g[1] = nr + b"N"
                    fout.write(line)
                    fout.write(b";".join(g))
                    continue
            fout.write(line)
    print("%d articles: %d left out, %d added, %d repriced, %d short texts changed"
          % (index, len(removed), len(added), len(repriced), index // 100))
    return 0


if __name__ == "__main__":
    sys.exit(main())
