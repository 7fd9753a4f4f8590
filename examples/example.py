"""Reads a PDB file into conformer documents, summarises them, and writes the first back as PDB.

Usage: python examples/example.py [PDB_FILE]
"""
import json
import os
import sys

import vyr_py

DEFAULT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "1crn.pdb")


def main() -> None:
    path = sys.argv[1] if len(sys.argv) > 1 else DEFAULT
    with open(path, encoding="utf-8") as f:
        pdb = f.read()

    documents = json.loads(vyr_py.pdb_to_conformer(pdb))
    print(f"{os.path.basename(path)}: {len(documents)} model(s)")
    first = documents[0]
    topology = first["topology"]
    print(f"  atoms:       {len(topology['symbols'])}")
    print(f"  bonds:       {len(topology.get('connectivity') or [])} (from CONECT records)")
    print(f"  amino acids: {len(first.get('amino_acids') or [])}")
    print(f"  residues:    {len(first.get('residues') or [])} {sorted(set(first.get('residue_seq') or []))}")
    print(f"  chains:      {len(first.get('subunits') or [])}")

    text = json.dumps(first)
    pdb_again = vyr_py.conformer_to_pdb(text)
    lines = pdb_again.splitlines()
    print(f"  written back as {len(lines)} PDB lines; the first:")
    for line in lines[:3]:
        print("   ", line)

    doubled = json.loads(vyr_py.concat(text, text))
    print(f"  concatenated with itself: {len(doubled['topology']['symbols'])} atoms")


if __name__ == "__main__":
    main()
