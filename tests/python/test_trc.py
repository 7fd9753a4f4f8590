"""pdb_to_trc end to end.

The TRC document of each PDB file is compared with a conversion of our own, written here from the
conversion rules, of the first conformer that pdb_to_conformer gives for the same text (whose
reading is checked against an independent reader in test_pdb). Key order is compared too.
"""

import json
import re
import unittest

import vyr_py

from support import PDB_FILES, read_data

# Files that the PDB reader refuses; pdb_to_trc passes its message on unchanged.
REFUSED = {"1a8o.pdb"}

TOPOLOGY_KEYS = ("labels", "partial_charges", "formal_charges", "connectivity", "velocities",
                 "fragments", "fragment_formal_charges", "fragment_partial_charges",
                 "fragment_multiplicities")


def expected_trc(doc):
    """The TRC document of one parsed conformer document."""
    top = doc["topology"]
    topology = {"schema_version": "0.2.0", "symbols": top["symbols"], "geometry": top["geometry"]}
    for key in TOPOLOGY_KEYS:
        if top.get(key) is not None:
            topology[key] = top[key]

    def both(first, second):
        return (doc.get(first) or []) + (doc.get(second) or [])

    residues = both("amino_acids", "residues")
    seq_ns = both("amino_acid_seq_ids", "residue_seq_ids")
    codes = both("amino_acid_insertion_codes", "residue_insertion_codes")
    codes = (codes + [""] * len(seq_ns))[:len(seq_ns)]
    labeled, labels = [], []
    for position, (_, text) in enumerate(both("amino_acid_labels", "residue_labels")):
        if text:
            labeled.append(position)
            labels.append([text])
    if doc.get("subunits") is None:
        chains = [list(range(len(residues)))]
    else:
        chains = [[i for i, atoms in enumerate(residues) if atoms[0] in set(subunit)]
                  if subunit else [] for subunit in doc["subunits"]]
    return {
        "topology": topology,
        "residues": {"residues": residues, "seqs": both("amino_acid_seq", "residue_seq"),
                     "seq_ns": seq_ns, "insertion_codes": codes, "labeled": labeled,
                     "labels": labels},
        "chains": {"chains": chains, "alpha_helices": None, "beta_sheets": None,
                   "labeled": None, "labels": None},
    }


def ordered(value):
    """Objects as lists of (key, value) pairs, so that comparing also compares key order."""
    if isinstance(value, dict):
        return [(key, ordered(item)) for key, item in value.items()]
    if isinstance(value, list):
        return [ordered(item) for item in value]
    return value


def load_ordered(text):
    return json.loads(text, object_pairs_hook=lambda pairs: [(k, v) for k, v in pairs])


def array_text(text, key):
    """The text of the first array under key: how its numbers are spelled."""
    match = re.search('"' + key + r'":(\[[^\]]*\])', text)
    return match.group(1) if match else None


def atom_line(serial, name, res_name, res_seq, xyz, record="ATOM"):
    x, y, z = xyz
    return (f"{record:<6}{serial:>5} {name:<4} {res_name:>3} A{res_seq:>4}    "
            f"{x:>8}{y:>8}{z:>8}  1.00  0.00          {name[0]:>2}  ")


class PdbToTrcTest(unittest.TestCase):
    def assertTrc(self, text, keep=None, skip=None):
        documents = vyr_py.pdb_to_conformer(text, keep_residues=keep, skip_residues=skip)
        trc = vyr_py.pdb_to_trc(text, keep_residues=keep, skip_residues=skip)
        self.assertIsInstance(trc, str)
        first = json.loads(documents)[0]
        self.assertEqual(load_ordered(trc), ordered(expected_trc(first)))
        # Both documents spell every coordinate the same way.
        self.assertEqual(array_text(trc, "geometry"), array_text(documents, "geometry"))
        self.assertNotIn(" ", trc)
        self.assertNotIn("\n", trc)
        return first

    def test_data_files(self):
        self.assertTrue(set(PDB_FILES) - REFUSED)
        for name in PDB_FILES:
            with self.subTest(name):
                text = read_data(name)
                if name in REFUSED:
                    with self.assertRaises(RuntimeError) as reading:
                        vyr_py.pdb_to_conformer(text)
                    with self.assertRaises(RuntimeError) as caught:
                        vyr_py.pdb_to_trc(text)
                    self.assertIs(type(caught.exception), RuntimeError)
                    self.assertEqual(caught.exception.args, reading.exception.args)
                    continue
                first = self.assertTrc(text)
                self.assertTrue(first["topology"]["symbols"])

    def test_first_model_only(self):
        text = read_data("1d3z.pdb")
        documents = json.loads(vyr_py.pdb_to_conformer(text))
        self.assertEqual(len(documents), 10)
        trc = json.loads(vyr_py.pdb_to_trc(text))
        self.assertEqual(trc["topology"]["geometry"], documents[0]["topology"]["geometry"])
        self.assertNotEqual(trc["topology"]["geometry"], documents[1]["topology"]["geometry"])

    def test_chains_of_several_subunits(self):
        text = read_data("2beg.pdb")
        trc = json.loads(vyr_py.pdb_to_trc(text))
        chains = trc["chains"]["chains"]
        self.assertEqual(len(chains), 5)
        # Every residue of this file lies in exactly one chain.
        self.assertEqual(sorted(i for chain in chains for i in chain),
                         list(range(len(trc["residues"]["residues"]))))

    def test_residue_filters(self):
        text = read_data("2beg.pdb")
        for keep, skip in [({"GLY"}, None), (None, {"ALA", "LEU"}), (frozenset(), None),
                           ({"GLY", "LYS"}, {"LYS"})]:
            with self.subTest(keep=keep, skip=skip):
                self.assertTrc(text, keep, skip)

    def test_no_conformer(self):
        for text in ["", "REMARK   1 NOTHING\n", "END\n"]:
            with self.subTest(text=text):
                self.assertEqual(vyr_py.pdb_to_conformer(text), "[]")
                with self.assertRaises(RuntimeError) as caught:
                    vyr_py.pdb_to_trc(text)
                self.assertIs(type(caught.exception), RuntimeError)
                self.assertEqual(caught.exception.args, ("No conformer data found in the array",))

    def test_non_finite_coordinate(self):
        # The PDB text's own error, in the first model or a later one.
        good = atom_line(1, "N", "GLY", 1, ("1.0", "2.0", "3.0"))
        for bad in ["nan", "inf", "-inf", "1e39"]:
            line = atom_line(1, "N", "GLY", 1, (bad, "2.0", "3.0"))
            two = "\n".join(["MODEL        1", good, "ENDMDL", "MODEL        2", line,
                             "ENDMDL", ""])
            for text, number in ((line + "\n", 1), (two, 5)):
                with self.subTest(bad=bad, line=number):
                    for function in (vyr_py.pdb_to_conformer, vyr_py.pdb_to_trc):
                        with self.assertRaises(RuntimeError) as caught:
                            function(text)
                        self.assertEqual(caught.exception.args,
                                         (f"expected float at {number}:30-38",))

    def test_reader_errors_pass_unchanged(self):
        text = atom_line(1, "N", "GLY", 1, ("1.0", "2.0", "3.0")) + "\nCONECT    1    7\n"
        with self.assertRaises(RuntimeError) as reading:
            vyr_py.pdb_to_conformer(text)
        with self.assertRaises(RuntimeError) as caught:
            vyr_py.pdb_to_trc(text)
        self.assertEqual(caught.exception.args, reading.exception.args)


if __name__ == "__main__":
    unittest.main()
