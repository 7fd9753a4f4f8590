"""What the Python binding costs: per call, and per megabyte on large texts.

Run with a launcher of the Python build, e.g.
    build/python3.12/python bench/bench_binding.py [--data-dir DIR] [--atoms N]
Every figure is the best of several repeats (time.perf_counter_ns).
"""

import argparse
import json
import os
import resource
import sys
import time

import vyr_py

TINY_DOC = '{"topology":{"symbols":[],"geometry":[]}}'


def best_ns(function, repeats):
    best = None
    for _ in range(repeats):
        start = time.perf_counter_ns()
        function()
        elapsed = time.perf_counter_ns() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def peak_rss_mb():
    # ru_maxrss is in KiB on Linux.
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024


def per_call(loops, repeats):
    doc, length = TINY_DOC, len

    def trivial(a, b):
        return a

    def empty_loop():
        for _ in range(loops):
            pass

    def builtin():
        for _ in range(loops):
            length(doc)

    def python_function():
        for _ in range(loops):
            trivial(doc, 1)

    def binding():
        find = vyr_py.find_amino_acid
        for _ in range(loops):
            find(doc, 1)

    rows = []
    for name, function in (("empty loop", empty_loop), ("len(doc)", builtin),
                           ("trivial Python function", python_function),
                           ("find_amino_acid(tiny doc, 1)", binding)):
        rows.append((name, best_ns(function, repeats) / loops))
    return rows


def make_document(n, offset):
    symbols = ("N", "C", "C", "O", "H")
    labels = ("N", "CA", "C", "O", "H")
    geometry = []
    for i in range(n):
        geometry += (round(offset + 1.37 * (i % 97), 3), round(0.61 * (i % 89) - 20.5, 3),
                     round(i * 0.013, 3))
    document = {
        "topology": {
            "version": "V1",
            "symbols": [symbols[i % 5] for i in range(n)],
            "geometry": geometry,
            # Two bonds per atom, to the next two atoms (wrapping at the end).
            "connectivity": [[i, (i + k) % n, 1] for i in range(n) for k in (1, 2)],
            "formal_charges": [1 if i % 50 == 0 else -1 if i % 70 == 0 else 0 for i in range(n)],
            "labels": [labels[i % 5] for i in range(n)],
            "fragments": [list(range(i, min(i + 10, n))) for i in range(0, n, 10)],
        },
    }
    return json.dumps(document, separators=(",", ":"))


def large_pdb(data_dir, target_atoms):
    """The ATOM lines of 1d3z.pdb's first model, repeated with fresh serials and residue
    numbers. Serials wrap within their five columns; residue numbers stay within four columns
    by moving to a new chain every 130 copies, so every residue keeps its own key."""
    with open(os.path.join(data_dir, "1d3z.pdb"), encoding="utf-8") as f:
        model = []
        for line in f:
            if line.startswith("ENDMDL"):
                break
            if line.startswith("ATOM  "):
                model.append(line.rstrip("\n").ljust(80))
    first_res = int(model[0][22:26])
    span = int(model[-1][22:26]) - first_res + 1
    chains = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
    per_chain = 9999 // span
    copies = -(-target_atoms // len(model))
    out = []
    serial = 0
    for copy in range(copies):
        chain = chains[copy // per_chain]
        offset = (copy % per_chain) * span
        for line in model:
            serial = serial % 99999 + 1
            res_seq = int(line[22:26]) - first_res + 1 + offset
            out.append(f"{line[:6]}{serial:>5}{line[11:21]}{chain}{res_seq:>4}{line[26:]}\n")
    return "".join(out), copies * len(model)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data-dir", default=os.environ.get(
        "VYR_DATA_DIR",
        os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data")))
    parser.add_argument("--atoms", type=int, default=1_000_000,
                        help="atoms of the large PDB text (default 1,000,000)")
    parser.add_argument("--concat-atoms", type=int, default=500_000,
                        help="atoms of each concat input (default 500,000)")
    parser.add_argument("--repeats", type=int, default=5)
    args = parser.parse_args()

    print(f"Python {sys.version.split()[0]}, vyr_py {vyr_py.__version__}")
    print(f"peak RSS at start: {peak_rss_mb():.0f} MB\n")

    loops = 200_000
    print(f"Per call (best of {args.repeats} x {loops:,} calls, loop included)")
    print(f"  {'call':<32}{'ns/call':>10}")
    for name, ns in per_call(loops, args.repeats):
        print(f"  {name:<32}{ns:>10.1f}")
    print()

    repeats = max(1, min(args.repeats, 3))
    rows = []
    first = make_document(args.concat_atoms, 0.0)
    second = make_document(args.concat_atoms, 500.0)
    result = vyr_py.concat(first, second)
    ns = best_ns(lambda: vyr_py.concat(first, second), repeats)
    rows.append((f"concat 2 x {args.concat_atoms:,} atoms", "out", len(result), ns))
    del first, second, result

    rss_before = peak_rss_mb()
    pdb, atoms = large_pdb(args.data_dir, args.atoms)
    documents = vyr_py.pdb_to_conformer(pdb)
    ns = best_ns(lambda: vyr_py.pdb_to_conformer(pdb), repeats)
    rows.append((f"pdb_to_conformer {atoms:,} atoms", "in", len(pdb), ns))
    del documents
    # PDB text holds at most 100,000 atoms: the writer gets the atoms in documents of that size.
    lines = pdb.splitlines(keepends=True)
    block = 100_000
    documents = [vyr_py.pdb_to_conformer("".join(lines[i:i + block]))[1:-1]
                 for i in range(0, len(lines), block)]
    written = [vyr_py.conformer_to_pdb(d) for d in documents]
    ns = best_ns(lambda: [vyr_py.conformer_to_pdb(d) for d in documents], repeats)
    rows.append((f"conformer_to_pdb {atoms:,} atoms, {len(documents)} docs", "out",
                 sum(map(len, written)), ns))
    lines_written = sum(text.count("\n") for text in written)
    if lines_written != atoms:
        sys.exit(f"conformer_to_pdb wrote {lines_written} lines for {atoms} atoms")

    print(f"Throughput (best of {repeats})")
    print(f"  {'call':<36}{'text':>5}{'MB':>9}{'ms':>10}{'MB/s':>9}")
    for name, direction, size, ns in rows:
        mb = size / 1e6
        print(f"  {name:<36}{direction:>5}{mb:>9.1f}{ns / 1e6:>10.1f}{mb / (ns / 1e9):>9.1f}")
    print()
    print(f"peak RSS before the PDB runs: {rss_before:.0f} MB, after: {peak_rss_mb():.0f} MB")


if __name__ == "__main__":
    main()
