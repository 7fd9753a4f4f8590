"""fragment_legacy end to end: bonds inferred from distances within the input fragments, new
fragments cut along the backbone, and their charge sums.

The bonds of a real protein are checked against `expected_bonds`, a small reading of the
distance rules of our own in single-precision arithmetic, and the backbone cuts against the
residues that the PDB text names.
"""

import json
import math
import struct
import unittest

import vyr_py

from support import PDB_FILES, CapturedFd, is_panic, read_data


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]




# Bond lengths (minimum, order, maximum) for the elements of a protein without hydrogens.
LENGTHS = {
    ("C", "C"): [(1.37, 1, 1.725), (1.243, 2, 1.382), (1.187, 3, 1.268), (1.37, 255, 1.432)],
    ("C", "N"): [(1.347, 1, 1.569), (1.207, 2, 1.332), (1.14, 3, 1.177), (1.328, 255, 1.35)],
    ("C", "O"): [(1.32, 1, 1.5), (1.146, 2, 1.272), (1.128, 3, 1.145)],
    ("C", "S"): [(1.714, 1, 1.863), (1.553, 2, 1.647), (1.478, 3, 1.535)],
    ("N", "N"): [(1.181, 1, 1.864), (1.139, 2, 1.252), (1.098, 3, 1.133), (1.332, 255, 1.332)],
    ("N", "O"): [(1.184, 1, 1.507), (1.066, 2, 1.258)],
    ("N", "S"): [(1.44, 1, 1.719), (1.448, 3, 1.448)],
    ("O", "O"): [(1.116, 1, 1.516), (1.2, 2, 1.208)],
    ("O", "S"): [(1.405, 2, 1.5)],
    ("S", "S"): [(1.89, 1, 2.155), (1.825, 2, 1.898)],
}


def order_of(a, b, d, t):
    ranges = LENGTHS.get((a, b)) or LENGTHS[(b, a)]
    widened = [o for lo, o, hi in ranges if f32(d + t) >= f32(lo) and f32(d - t) <= f32(hi)]
    if widened:
        return max(widened)
    return max([o for lo, o, _ in ranges if f32(lo) >= d], default=0)


def expected_bonds(topology, tolerance):
    symbols = topology["symbols"]
    xyz = [f32(v) for v in topology["geometry"]]
    t = f32(tolerance)
    found = {}
    for fragment in topology["fragments"]:
        for j, a in enumerate(fragment):
            for b in fragment[j + 1:]:
                sq = [f32(f32(xyz[3 * a + k] - xyz[3 * b + k]) ** 2) for k in range(3)]
                d = f32(math.sqrt(f32(f32(sq[0] + sq[1]) + sq[2])))
                order = order_of(symbols[a], symbols[b], d, t)
                if order:
                    found[(min(a, b), max(a, b))] = order
    bonds = []
    double = True
    for (a, b), order in sorted(found.items()):
        if order == 255:
            order, double = (2 if double else 1), not double
        bonds.append([a, b, order])
    return bonds


class FragmentLegacyTest(unittest.TestCase):
    def call(self, *args, **kwargs):
        with CapturedFd(2) as fd2:
            text = vyr_py.fragment_legacy(*args, **kwargs)
        self.assertIsInstance(text, str)
        return text, fd2.text

    def test_exact_text(self):
        doc = ('{"topology":{"symbols":["C","C","O","C"],'
               '"geometry":[0,0,0,1.5,0,0,2.7,0,0,0,1.5,0],"connectivity":[[0,2,1]],'
               '"formal_charges":[0,0,-1,1],"fragments":[[3,0,1,2]]}}')
        text, err = self.call(doc, 0.0, 1, 0)
        # C0-C1 single, C1=O2, C0-C3 single, the input bond 0-2 gone. The path from 0 to 3 is
        # the direct bond, so nothing is cut; the fill meets 3 before 1 (newer bond first).
        self.assertEqual(
            text,
            '{"topology":{"symbols":["C","C","O","C"],"geometry":[0.0,0.0,0.0,1.5,0.0,0.0,'
            '2.7,0.0,0.0,0.0,1.5,0.0],"connectivity":[[0,1,1],[0,3,1],[1,2,2]],'
            '"formal_charges":[0,0,-1,1],"fragments":[[0,3,1,2]],"fragment_formal_charges":[0]}}')
        self.assertEqual(err, "")

    def test_cuts_and_replaces_all_bonds(self):
        # Six carbons in a row: a chain 0-1-2-3-4-5 whatever bonds the input held.
        def row(spacing):
            return [c for i in range(6) for c in (spacing * i, 0, 0)]

        doc = {"topology": {"symbols": ["C"] * 6, "geometry": row(1.5),
                            "connectivity": [[0, 3, 2], [1, 2, 3]],
                            "formal_charges": [1, 0, -1, -1, 0, 2],
                            "fragments": [[0, 1, 2, 3, 4, 5]]}}
        text, err = self.call(json.dumps(doc), 0.0, 2, terminal_fragment_sidechain_size=0)
        top = json.loads(text)["topology"]
        self.assertEqual(top["connectivity"], [[i, i + 1, 1] for i in range(5)])
        self.assertEqual(top["fragments"], [[0, 1, 2], [3, 4], [5]])
        self.assertEqual(top["fragment_formal_charges"], [0, -1, 2])
        self.assertEqual(err, "")
        # The default tail of 5 path positions leaves the six-atom path uncut from step 2 on.
        for kwargs in ({}, {"terminal_fragment_sidechain_size": None}):
            with self.subTest(kwargs=kwargs):
                text, _ = self.call(json.dumps(doc), 0.0, 2, **kwargs)
                self.assertEqual(json.loads(text)["topology"]["fragments"], [list(range(6))])
        # 1.8 apart is beyond the single range; only a tolerance makes it a bond.
        doc["topology"]["geometry"] = row(1.8)
        text, err = self.call(json.dumps(doc), 0.0, 2)
        top = json.loads(text)["topology"]
        self.assertEqual(top["connectivity"], [])
        self.assertEqual(top["fragments"], [[5], [4], [3], [2], [1], [0]])
        self.assertEqual(err, "WARNING: Backbone broken into 6 sections!\n")
        text, err = self.call(json.dumps(doc), 0.1, 2)
        self.assertEqual(len(json.loads(text)["topology"]["connectivity"]), 5)
        self.assertEqual(err, "")

    def test_charge_sums_under_the_version_name(self):
        base = {"symbols": ["C", "C"], "geometry": [0, 0, 0, 9, 0, 0], "fragments": [[0], [1]]}
        cases = [
            # (extra topology keys, expected charge keys, version written)
            ({"atom_charges": [1, 2], "fragment_charges": [7, 7]},
             {"fragment_charges": [2, 1]}, None),
            ({"version": "V0", "atom_charges": [1, 2]}, {"fragment_charges": [2, 1]}, "V0"),
            ({"version": "V0", "fragment_charges": [7, 7]}, {}, "V0"),
            ({"fragment_charges": [7, 7]}, {}, None),
            ({"formal_charges": [1, 2], "fragment_formal_charges": [7, 7]},
             {"fragment_formal_charges": [2, 1]}, None),
            ({"version": "V1", "fragment_formal_charges": [7, 7]}, {}, "V1"),
        ]
        for extra, charges, version in cases:
            with self.subTest(extra=extra):
                text, err = self.call(json.dumps({"topology": {**base, **extra}}), 0.1, 3)
                top = json.loads(text)["topology"]
                self.assertEqual(top.get("version"), version)
                self.assertEqual(top["fragments"], [[1], [0]])
                for key in ("fragment_charges", "fragment_formal_charges"):
                    self.assertEqual(top.get(key), charges.get(key), key)
                self.assertEqual(err, "WARNING: Backbone broken into 2 sections!\n")

    def test_pairs_without_a_row_form_no_bond(self):
        # Two phosphorus atoms bridged by an oxygen, a zinc beside a carbon, a bromine beside a
        # hydrogen, all in one fragment: only P-O and C-Br have rows, and only they bond.
        doc = {"topology": {"symbols": ["P", "O", "P", "C", "Zn", "Br", "H"],
                            "geometry": [0, 0, 0, 1.6, 0, 0, 3.2, 0, 0, 0, 5, 0, 2, 5, 0,
                                         0, 6.9, 0, 1.4, 6.9, 0],
                            "formal_charges": [0, -1, 0, 0, 2, 0, 0],
                            "fragments": [list(range(7))]}}
        text, err = self.call(json.dumps(doc), 0.1, 3)
        top = json.loads(text)["topology"]
        self.assertEqual(top["connectivity"], [[0, 1, 2], [1, 2, 2], [3, 5, 1]])
        self.assertEqual(top["fragments"], [[6], [4], [3, 5], [0, 1, 2]])
        self.assertEqual(top["fragment_formal_charges"], [0, 2, 0, -1])
        self.assertEqual(err, "WARNING: Backbone broken into 4 sections!\n")

    def test_internal_failures(self):
        cases = [
            ('{"topology":{"symbols":["C"],"geometry":[0,0,0]}}', "must be fragmented"),
            ('{"topology":{"symbols":["C","C"],"geometry":[0,0,0,1],"fragments":[]}}',
             "index out of bounds: the len is 1 but the index is 1"),
        ]
        for doc, message in cases:
            with self.subTest(message=message):
                with CapturedFd(2) as fd2:
                    with self.assertRaises(BaseException) as caught:
                        vyr_py.fragment_legacy(doc, 0.1, 3)
                self.assertTrue(is_panic(caught.exception), repr(caught.exception))
                self.assertEqual(caught.exception.args[0], message)
                self.assertIn(message, fd2.text)
        with self.assertRaises(RuntimeError):
            vyr_py.fragment_legacy('{"topology":{}}', 0.1, 3)


class CrambinTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.doc = json.loads(vyr_py.pdb_to_conformer(read_data("1crn.pdb")))[0]

    def run_legacy(self, doc, tolerance, steps):
        with CapturedFd(2) as fd2:
            text = vyr_py.fragment_legacy(json.dumps(doc), tolerance, steps)
        return json.loads(text), fd2.text

    def test_fragments_of_the_reader_keep_residues_apart(self):
        # The reader gives one fragment per residue, so no bond joins two residues and every
        # residue is a molecule of its own.
        out, err = self.run_legacy(self.doc, 0.1, 3)
        top = out["topology"]
        self.assertEqual(top["connectivity"], expected_bonds(self.doc["topology"], 0.1))
        residues = self.doc["amino_acids"]
        self.assertEqual(err, "WARNING: Backbone broken into %d sections!\n" % len(residues))
        self.assertEqual(sorted(map(sorted, top["fragments"])), sorted(map(sorted, residues)))
        self.assertEqual(top["fragment_formal_charges"], [0] * len(residues))

    def test_whole_chain_is_cut_once_per_residue(self):
        doc = json.loads(json.dumps(self.doc))
        n = len(doc["topology"]["symbols"])
        doc["topology"]["fragments"] = [list(range(n))]
        out, err = self.run_legacy(doc, 0.1, 3)
        top = out["topology"]
        bonds = top["connectivity"]
        self.assertEqual(bonds, expected_bonds(doc["topology"], 0.1))
        labels = doc["topology"]["labels"]
        # Peptide bonds and the three disulfide bridges are found.
        self.assertEqual(sum(labels[a] == "SG" and labels[b] == "SG" for a, b, _ in bonds), 3)
        self.assertEqual(sum(labels[a] == "C" and labels[b] == "N" for a, b, _ in bonds), 45)
        self.assertEqual(err, "")

        # The path runs N, CA, C along the chain to the last atom (OXT). With step 3 every
        # residue from the second on loses its CA-C bond, except the last, whose carbonyl
        # carbon lies in the uncut tail; each later fragment begins at a carbonyl carbon.
        fragments = top["fragments"]
        residue_of = {a: r for r, atoms in enumerate(doc["amino_acids"]) for a in atoms}
        self.assertEqual(fragments[0][0], 0)
        self.assertEqual([labels[f[0]] for f in fragments[1:]], ["C"] * (len(fragments) - 1))
        self.assertEqual([residue_of[f[0]] for f in fragments[1:]],
                         list(range(1, len(doc["amino_acids"]) - 1)))
        # The cuts leave a partition of all atoms.
        self.assertEqual(sorted(a for f in fragments for a in f), list(range(n)))
        for f in fragments[1:]:
            r = residue_of[f[0]]
            self.assertEqual({residue_of[a] for a in f}, {r, r + 1}, f)


class RealFilesTest(unittest.TestCase):
    def test_every_atom_stands_in_one_fragment(self):
        # With the reader's fragments (one per residue) the hydrogens of 1d3z put the highest
        # atom of an aromatic side chain past its ring, so the path runs round the ring and a cut
        # falls on a ring bond. One fragment of all atoms puts the phosphorus atoms and the
        # magnesium ions of 4tna among pairs without a row. Every atom carries charge 1, so a
        # fragment's charge is its size.
        read = []
        for name in PDB_FILES:
            try:
                doc = json.loads(vyr_py.pdb_to_conformer(read_data(name)))[0]
            except RuntimeError:
                continue
            read.append(name)
            top = doc["topology"]
            n = len(top["symbols"])
            top["formal_charges"] = [1] * n
            top.pop("fragment_formal_charges", None)
            for whole in (False, True):
                with self.subTest(name=name, whole=whole):
                    if whole:
                        top["fragments"] = [list(range(n))]
                    with CapturedFd(2):
                        out = json.loads(vyr_py.fragment_legacy(json.dumps(doc), 0.1, 3))
                    fragments = out["topology"]["fragments"]
                    self.assertEqual(sorted(a for f in fragments for a in f), list(range(n)))
                    self.assertNotIn([], fragments)
                    self.assertEqual(out["topology"]["fragment_formal_charges"],
                                     [len(f) for f in fragments])
        self.assertIn("1d3z.pdb", read)
        self.assertIn("4tna.pdb", read)


if __name__ == "__main__":
    unittest.main()
