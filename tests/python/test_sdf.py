"""sdf_to_conformer and conformer_to_sdf end to end.

The SDF files of the data directory are also read here by `expected_molecules`, a small reader that
splits atom and bond lines into words, so the module's documents are checked against an
independent reading rather than against numbers copied from its own output.
"""

import json
import struct
import unittest

import vyr_py

from support import is_panic, read_data

# Molecule counts as the data README gives them.
SDF_FILES = {"nci_aids_few.sdf": 16, "cdk2.sdf": 47}

CODE_CHARGES = {0: 0, 1: 3, 2: 2, 3: 1, 5: -1, 6: -2, 7: -3}


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]



def expected_molecules(text):
    """(title, symbols, geometry, bonds, charges) of each record, read word by word."""
    lines = text.split("\n")
    molecules = []
    i = 0
    while i < len(lines) and lines[i] != "":
        title = lines[i]
        atoms, bond_count = int(lines[i + 3][0:3]), int(lines[i + 3][3:6])
        i += 4
        symbols, geometry, charges, bonds = [], [], [], []
        for line in lines[i:i + atoms]:
            words = line.split()
            geometry += [f32(float(w)) for w in words[0:3]]
            symbols.append(words[3].capitalize())
            charges.append(CODE_CHARGES[int(words[5])])
        i += atoms
        for line in lines[i:i + bond_count]:
            a, b, kind = (int(w) for w in line.split()[0:3])
            bonds.append([a - 1, b - 1, 255 if kind == 4 else kind])
        i += bond_count
        reset = False
        while lines[i] != "$$$$":
            if lines[i].startswith("M  CHG"):
                if not reset:
                    charges = [0] * len(charges)
                    reset = True
                words = [int(w) for w in lines[i][6:].split()]
                for k in range(words[0]):
                    charges[words[1 + 2 * k] - 1] = words[2 + 2 * k]
            i += 1
        i += 1
        molecules.append((title, symbols, geometry, bonds, charges))
    return molecules


class SdfToConformerTest(unittest.TestCase):
    def test_data_files(self):
        for name, count in SDF_FILES.items():
            with self.subTest(name=name):
                text = read_data(name)
                expected = expected_molecules(text)
                self.assertEqual(len(expected), count)
                result = vyr_py.sdf_to_conformer(text)
                self.assertIsInstance(result, str)
                docs = json.loads(result)
                self.assertEqual(len(docs), count)
                for doc, (title, symbols, geometry, bonds, charges) in zip(docs, expected):
                    n = len(symbols)
                    top = doc["topology"]
                    self.assertEqual(top["version"], "V1")
                    self.assertEqual(top["symbols"], symbols)
                    self.assertEqual([f32(x) for x in top["geometry"]], geometry)
                    self.assertEqual(top["connectivity"], bonds)
                    self.assertEqual(top["formal_charges"], charges)
                    self.assertEqual(top["fragments"], [list(range(n))])
                    self.assertEqual(top["fragment_formal_charges"], [sum(charges)])
                    self.assertEqual(doc["residues"], [list(range(n))])
                    self.assertEqual(doc["residue_seq"], ["LIG"])
                    self.assertEqual(doc["residue_seq_ids"], [0])
                    self.assertEqual(doc["residue_labels"], [[0, title]])
                    self.assertEqual(
                        sorted(doc), ["residue_labels", "residue_seq", "residue_seq_ids",
                                      "residues", "topology"])

    def test_copper_and_charge_lines(self):
        docs = json.loads(vyr_py.sdf_to_conformer(read_data("nci_aids_few.sdf")))
        self.assertIn("Cu", docs[0]["topology"]["symbols"])
        self.assertTrue(any(min(d["topology"]["formal_charges"], default=0) < 0 for d in docs))

    def test_empty_text(self):
        self.assertEqual(vyr_py.sdf_to_conformer(""), "[]")

    def test_error_texts(self):
        header = "title\n  program\n\n"
        atom = "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0\n"
        cases = [
            ("title\n", "line 2 state HeaderBlock: missing header line"),
            (header + "  0  0  0  0  0  0  0  0  0  0999 V3000\n",
             "line 4 state CountsLine: unsupported format, only V2000 is supported by this parser"),
            (header + "  1  0\n" + atom.replace(" C ", " Q "),
             "line 5 state AtomBlock: could not parse symbol"),
            (header + "  2  1\n" + atom + atom + "  1  2  8  0\n",
             "line 7 state BondBlock: bond type not part of SDF standard"),
            (header + "  2  1\n" + atom + atom + "  1  3  1  0\n",
             "line 7 state BondBlock: second bond atom index out of range"),
            (header + "  1  0\n" + atom.replace("    0.0000 C", "       nan C"),
             "line 5 state AtomBlock: could not parse z coordinate"),
            (header + "  1  0\n" + atom + "M  CHG  9   1   1\n",
             "line 6 state PropertiesBlock: HG count out of range"),
            (header + "  1  0\n" + atom + "M  END\nnot a key\n",
             "line 7 state DataItems: could not parse data item key"),
        ]
        for text, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(RuntimeError) as caught:
                    vyr_py.sdf_to_conformer(text)
                self.assertEqual(caught.exception.args, (message,))

    def test_charge_code_4_is_an_internal_failure(self):
        text = "t\n\n\n  1  0\n    0.0000    0.0000    0.0000 C   0  4  0\n"
        with self.assertRaises(BaseException) as caught:
            vyr_py.sdf_to_conformer(text)
        self.assertTrue(is_panic(caught.exception), repr(caught.exception))
        self.assertEqual(caught.exception.args[0], "not implemented")


class ConformerToSdfTest(unittest.TestCase):
    def test_record_text(self):
        doc = {
            "topology": {"symbols": ["Cl", "C", "O"],
                         "geometry": [1.5, -0.25, 0, 10, -100.125, 2, 0, 0, -1],
                         "connectivity": [[0, 1, 1], [1, 2, 255]],
                         "formal_charges": [-1, 0, 1]},
            "residue_labels": [[0, "ligand"]],
        }
        self.assertEqual(
            vyr_py.conformer_to_sdf(json.dumps(doc)),
            "ligand\n     DAZE           3D\n\n"
            "  3  2  0  0  0  0  0  0  0  0999 V2000\n"
            "    1.5000   -0.2500    0.0000 Cl  0  5  0  0  0  0  0  0  0  0  0  0\n"
            "   10.0000 -100.1250    2.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
            "    0.0000    0.0000   -1.0000 O   0  3  0  0  0  0  0  0  0  0  0  0\n"
            "  1  2  1  0     0  0\n"
            "  2  3  4  0     0  0\n"
            "M  END\n$$$$")

    def test_charge_lines_beyond_three(self):
        doc = {"topology": {"symbols": ["N"] * 10, "geometry": [0] * 30,
                            "atom_charges": [0] * 9 + [4]}}
        lines = vyr_py.conformer_to_sdf(json.dumps(doc)).split("\n")
        self.assertEqual(lines[-4:], [
            "M  CHG  8   1   0   2   0   3   0   4   0   5   0   6   0   7   0   8   0",
            "M  CHG  2   9   0  10   4", "M  END", "$$$$"])

    def test_charges_past_the_last_atom(self):
        # The whole list picks the charge form; only the atoms' own entries are written.
        doc = {"topology": {"symbols": ["N"] * 9, "geometry": [0] * 27,
                            "formal_charges": [0] * 8 + [-1, 2, 5]}}
        text = vyr_py.conformer_to_sdf(json.dumps(doc))
        self.assertEqual(text.split("\n")[-4:], [
            "M  CHG  8   1   0   2   0   3   0   4   0   5   0   6   0   7   0   8   0",
            "M  CHG  1   9  -1", "M  END", "$$$$"])
        back = json.loads(vyr_py.sdf_to_conformer(text))
        self.assertEqual(back[0]["topology"]["formal_charges"], [0] * 8 + [-1])
        doc["topology"]["formal_charges"].append(16)
        with self.assertRaises(RuntimeError) as caught:
            vyr_py.conformer_to_sdf(json.dumps(doc))
        self.assertEqual(caught.exception.args, ("could not format charge",))

    def test_round_trip_through_the_data_files(self):
        for name in SDF_FILES:
            with self.subTest(name=name):
                docs = json.loads(vyr_py.sdf_to_conformer(read_data(name)))
                for doc in docs:
                    text = vyr_py.conformer_to_sdf(json.dumps(doc))
                    self.assertTrue(text.endswith("M  END\n$$$$"))
                    self.assertEqual(json.loads(vyr_py.sdf_to_conformer(text)), [doc])

    def test_error_texts(self):
        charged = {"topology": {"symbols": ["C"], "geometry": [0, 0, 0], "formal_charges": [16]}}
        with self.assertRaises(RuntimeError) as caught:
            vyr_py.conformer_to_sdf(json.dumps(charged))
        self.assertEqual(caught.exception.args, ("could not format charge",))
        with self.assertRaises(RuntimeError) as caught:
            vyr_py.conformer_to_sdf('{"topology":{"symbols":["C"]}}')
        self.assertEqual(caught.exception.args, ("missing field `geometry` at line 1 column 29",))

    def test_bond_without_sdf_type_is_an_internal_failure(self):
        doc = {"topology": {"symbols": ["C", "C"], "geometry": [0] * 6,
                            "connectivity": [[0, 1, 254]]}}
        with self.assertRaises(BaseException) as caught:
            vyr_py.conformer_to_sdf(json.dumps(doc))
        self.assertTrue(is_panic(caught.exception), repr(caught.exception))
        self.assertEqual(caught.exception.args[0], "not implemented")


class ConformerToSdfRefusalTest(unittest.TestCase):
    def test_what_a_record_cannot_hold(self):
        def doc(n=2, geometry=None, bonds=None, title="t"):
            return {"topology": {"symbols": ["C"] * n, "geometry": geometry or [0] * (3 * n),
                                 "connectivity": bonds or []},
                    "residue_labels": [[0, title]]}

        cases = [
            (doc(title="a\nb"), "title holds a line end"),
            (doc(n=1000), "too many atoms for V2000"),
            (doc(bonds=[[0, 1, 1]] * 1000), "too many bonds for V2000"),
            (doc(geometry=[0, 0, 0, 0, -10000, 0]), "coordinate does not fit in 10 columns"),
            # The nearest float is -10000.
            (doc(geometry=[0, 0, 0, 0, 0, -9999.9999]), "coordinate does not fit in 10 columns"),
            (doc(bonds=[[2, 0, 1]]), "first bond atom index out of range"),
            (doc(bonds=[[0, 2, 254]]), "second bond atom index out of range"),
            (doc(title="a\nb", n=1000), "title holds a line end"),
            # A last "\r" would be read back as part of the line end.
            (doc(title="aspirin\r"), "title holds a line end"),
            (doc(title="\r", n=1000), "title holds a line end"),
            # Their neighbours that fit.
            (doc(n=999, bonds=[[0, 998, 1]] * 999), None),
            (doc(geometry=[0, 0, 0, -9999.999, 99999.99, 0], bonds=[[1, 0, 255]]), None),
            (doc(title=" a\rb "), None),
        ]
        for document, message in cases:
            with self.subTest(message=message):
                text = json.dumps(document)
                if message is None:
                    back = json.loads(vyr_py.sdf_to_conformer(vyr_py.conformer_to_sdf(text)))
                    self.assertEqual(back[0]["residue_labels"], document["residue_labels"])
                    top, written = back[0]["topology"], document["topology"]
                    self.assertEqual(top["connectivity"], written["connectivity"])
                    self.assertEqual([f32(x) for x in top["geometry"]],
                                     [f32(x) for x in written["geometry"]])
                    continue
                with self.assertRaises(RuntimeError) as caught:
                    vyr_py.conformer_to_sdf(text)
                self.assertEqual(caught.exception.args, (message,))


if __name__ == "__main__":
    unittest.main()
