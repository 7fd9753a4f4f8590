"""formal_charge, fragment and fragment_by_label end to end: real proteins from the data
directory, small documents for the template errors, the strictness argument, the warnings on
standard error and the internal failures.

Expectations on real proteins come from our own reading of them: the charged side chains named
by the sequence, the ring count of the chain, and connected groups found by a union-find.
"""

import json
import unittest

import vyr_py

from support import CapturedFd, is_panic, read_data


def first_model(name):
    return json.loads(vyr_py.pdb_to_conformer(read_data(name)))[0]


def element_of(label):
    letter = label.lstrip("0123456789")[:1].upper()
    return {"H": "H", "N": "N", "O": "O", "S": "S"}.get(letter, "C")


def protein(*amino_acids, charges=True):
    """A V1 document of the given (code, number, labels) amino acids, atoms 10 Å apart."""
    symbols, labels, groups, geometry = [], [], [], []
    for _, _, names in amino_acids:
        group = []
        for label in names.split():
            group.append(len(symbols))
            geometry += [10.0 * len(symbols), 0.0, 0.0]
            symbols.append(element_of(label))
            labels.append(label)
        groups.append(group)
    topology = {"symbols": symbols, "geometry": geometry, "labels": labels}
    if charges:
        topology["formal_charges"] = [0] * len(symbols)
    return {
        "topology": topology,
        "amino_acids": groups,
        "amino_acid_seq": [code for code, _, _ in amino_acids],
        "amino_acid_seq_ids": [number for _, number, _ in amino_acids],
    }


def to_v0(doc):
    top = doc["topology"]
    for v1, v0 in (("formal_charges", "atom_charges"), ("labels", "atom_labels"),
                   ("fragment_formal_charges", "fragment_charges")):
        if v1 in top:
            top[v0] = top.pop(v1)
    top["version"] = "V0"
    return doc


def connected_groups(n, bonds):
    """Sorted groups of bonded atoms; atoms without bonds belong to none."""
    parent = list(range(n))

    def find(a):
        while parent[a] != a:
            parent[a] = parent[parent[a]]
            a = parent[a]
        return a

    bonded = set()
    for a, b, _ in bonds:
        bonded.update((a, b))
        parent[find(a)] = find(b)
    groups = {}
    for a in sorted(bonded):
        groups.setdefault(find(a), []).append(a)
    return sorted(groups.values())


RINGS = {"PHE": 1, "TYR": 1, "TYD": 1, "HIS": 1, "HID": 1, "HIE": 1, "HIP": 1, "HIN": 1,
         "PRO": 1, "HYP": 1, "TRP": 2}

GLY = "N CA C O H HA2 HA3"
ALA = "N CA C O CB H HA HB1 HB2 HB3"


class ChemistryTest(unittest.TestCase):
    def call(self, function, *args):
        """The parsed result and what was written to standard error meanwhile."""
        with CapturedFd(2) as fd2:
            text = function(*args)
        self.assertIsInstance(text, str)
        self.assertNotIn(" ", text)
        return json.loads(text), fd2.text

    def runtime_error(self, function, *args):
        with self.assertRaises(RuntimeError) as caught:
            function(*args)
        self.assertEqual(len(caught.exception.args), 1)
        return caught.exception.args[0]


class FormalChargeTest(ChemistryTest):
    def test_ubiquitin(self):
        doc = first_model("1d3z.pdb")
        out, stderr = self.call(vyr_py.formal_charge, json.dumps(doc), "All")
        self.assertEqual(stderr, "")
        top = out["topology"]
        self.assertEqual(top["version"], "V1")
        n = len(top["symbols"])
        rings = sum(RINGS.get(code, 0) for code in out["amino_acid_seq"])
        # One chain: a spanning tree of the atoms plus one bond per ring.
        self.assertEqual(len(top["connectivity"]), n - 1 + rings)
        self.assertTrue(all(a < b for a, b, _ in top["connectivity"]))
        self.assertEqual(connected_groups(n, top["connectivity"]), [list(range(n))])

        want = {}
        last = len(out["amino_acids"]) - 1
        for i, code in enumerate(out["amino_acid_seq"]):
            seq = out["amino_acid_seq_ids"][i]
            side = {"LYS": ("NZ", 1), "ARG": ("NH2", 1), "ASP": ("OD2", -1),
                    "GLU": ("OE2", -1)}.get(code)
            if side:
                want[(seq, side[0])] = side[1]
            if i == 0:
                want[(seq, "N")] = 1
            if i == last:
                want[(seq, "OXT")] = -1
        got = {}
        for i, atoms in enumerate(out["amino_acids"]):
            for a in atoms:
                if top["formal_charges"][a] != 0:
                    got[(out["amino_acid_seq_ids"][i], top["labels"][a])] = top["formal_charges"][a]
        self.assertEqual(got, want)
        self.assertEqual(top["fragment_formal_charges"],
                         [sum(top["formal_charges"][a] for a in f) for f in top["fragments"]])

    def test_v0_document_stays_v0(self):
        doc = first_model("1d3z.pdb")
        v1, _ = self.call(vyr_py.formal_charge, json.dumps(doc), "Heavy")
        v0, _ = self.call(vyr_py.formal_charge, json.dumps(to_v0(doc)), "Heavy")
        self.assertEqual(v0["topology"]["version"], "V0")
        self.assertNotIn("formal_charges", v0["topology"])
        self.assertNotIn("fragment_formal_charges", v0["topology"])
        self.assertEqual(v0, to_v0(v1))

    def test_strictness_argument(self):
        doc = json.dumps(protein(("GLY", 1, GLY)))
        cases = [
            ("heavy", "unknown variant `heavy`, expected one of `None`, `Heavy`, `All` "
                      "at line 1 column 7"),
            ("Heavy ", "unknown variant `Heavy `, expected one of `None`, `Heavy`, `All` "
                       "at line 1 column 8"),
            ("", "unknown variant ``, expected one of `None`, `Heavy`, `All` at line 1 column 2"),
            ('Heavy"', "trailing characters at line 1 column 8"),
            ("x\\q", "invalid escape at line 1 column 4"),
        ]
        for function in (vyr_py.formal_charge, vyr_py.fragment_by_label):
            for text, message in cases:
                with self.subTest(function=function.__name__, text=text):
                    self.assertEqual(self.runtime_error(function, doc, text), message)
        for text, message in cases:
            self.assertEqual(self.runtime_error(vyr_py.fragment, doc, text, 2), message)
        # Escapes are decoded before the name is matched.
        out, _ = self.call(vyr_py.formal_charge, doc, "H\\u0065avy")
        self.assertEqual(out["topology"]["connectivity"][0], [0, 1, 1])
        # The conformer is read first.
        self.assertEqual(self.runtime_error(vyr_py.formal_charge, "{", "heavy"),
                         "EOF while parsing an object at line 1 column 1")

    def test_template_errors(self):
        crambin = json.dumps(first_model("1crn.pdb"))
        unprotonated = "amino acid THR @ 1 is unprotonated, but protonation is required for this task"
        cases = [
            # Charges always check at "All", whatever the level of perception.
            (crambin, "None", unprotonated),
            (crambin, "Heavy", unprotonated),
            (json.dumps(protein(("UNK", 1, "N CA"))), "None", "missing template for UNK"),
            (json.dumps(protein(("GLY", 1, "N CA C O H HA2 ha3"))), "None",
             'bad atom label: "ha3"'),
            (json.dumps(protein(("ALA", 4, ALA + " CE"))), "All",
             'wrong atoms in ALA @ 4: ["CE"] should not be present'),
            (json.dumps(protein(("ALA", 7, ALA + " CA"))), "Heavy",
             'duplicate atoms in ALA @ 7: ["CA"] appear more than once'),
            (json.dumps(protein(("GLY", 2, GLY), ("LEU", 3, "N CA C O CG CD2"))), "Heavy",
             'missing heavy atoms in LEU @ 3: ["CB", "CD1"] are missing'),
            (json.dumps(protein(("LYS", 9, "N CA C O CB CG CD CE NZ H HA HB2 HB3 HG2 HG3 HD2 "
                                           "HD3 HE2 HE3 HZ3"))), "Heavy",
             'bad protonation state for LYS @ 9: ["H", "HA", "HB2", "HB3", "HD2", "HD3", '
             '"HE2", "HE3", "HG2", "HG3", "HZ3"] doesn\'t match a known state'),
        ]
        for doc, level, message in cases:
            with self.subTest(message=message, level=level):
                self.assertEqual(self.runtime_error(vyr_py.formal_charge, doc, level), message)

    def test_serine_clash(self):
        doc = protein(("SER", 3, "N CA C O CB OG H HA HB2 HB3 HG"))
        top = doc["topology"]
        top["geometry"][15:18] = [0.0, 0.0, 0.0]  # OG at the origin
        top["symbols"].append("O")
        top["labels"].append("O")
        top["formal_charges"].append(0)
        top["geometry"] += [2.5, 0.0, 0.0]
        doc.update(residues=[[11]], residue_seq=["HOH"])
        with CapturedFd(2) as fd2:
            message = self.runtime_error(vyr_py.formal_charge, json.dumps(doc), "Heavy")
        self.assertEqual(message, 'on SER @ 3: the atom(s) ["HG"] clash with a covalent binder')
        self.assertEqual(fd2.text, "[0.0, 0.0, 0.0] :: [2.5, 0.0, 0.0] :: 2.5\n")

    def test_warnings(self):
        doc = protein(("ACE", 1, "CH3 C O H1 H2 H3 OXT"))
        doc["topology"]["connectivity"] = [[1, 6, 1]]
        out, stderr = self.call(vyr_py.formal_charge, json.dumps(doc), "All")
        self.assertEqual(stderr.splitlines(), [
            "WARNING: didn't add previously-existing bond during perception: C (C) - OXT (O) "
            "[single bond] @ 1 (ACE). Adding it now.",
            "WARNING: atom OXT  (O), charge: +0 @ 1 (ACE) has unexpectedly large magnitude of "
            "charge: -128.",
            "WARNING: total charge of all amino acids has unexpectedly large magnitude: -128.",
        ])
        self.assertEqual(out["topology"]["formal_charges"], [0, 0, 0, 0, 0, 0, -128])
        self.assertEqual(out["topology"]["connectivity"],
                         [[0, 1, 1], [1, 2, 2], [0, 3, 1], [0, 4, 1], [0, 5, 1], [1, 6, 1]])

    def test_bad_terminus_is_an_internal_failure(self):
        doc = json.dumps(protein(("GLY", 1, "N CA C O H H1 H2 H3 HA2 HA3")))
        with CapturedFd(1) as fd1, CapturedFd(2) as fd2:
            with self.assertRaises(BaseException) as caught:
                vyr_py.formal_charge(doc, "All")
        self.assertTrue(is_panic(caught.exception), repr(caught.exception))
        message = 'BadTerminusError(["N", "CA", "C", "O", "H", "HA2", "HA3", "H1", "H2", "H3"])'
        self.assertEqual(caught.exception.args, (message,))
        self.assertEqual(fd1.text, "4")
        self.assertIn(message, fd2.text)


class FragmentTest(ChemistryTest):
    def test_ubiquitin_fragments_cover_every_atom_once(self):
        doc = first_model("1d3z.pdb")
        doc["topology"]["formal_charges"] = [1] * len(doc["topology"]["symbols"])
        out, stderr = self.call(vyr_py.fragment, json.dumps(doc), "All", 3, None)
        self.assertEqual(stderr, "")
        top = out["topology"]
        fragments = top["fragments"]
        self.assertEqual(sorted(a for f in fragments for a in f), list(range(len(top["symbols"]))))
        # The charges the document holds are summed, none are computed.
        self.assertEqual(top["fragment_formal_charges"], [len(f) for f in fragments])
        self.assertEqual(out["amino_acids"], doc["amino_acids"])

    def test_crambin_keeps_its_disulfides_in_front(self):
        doc = first_model("1crn.pdb")
        disulfides = doc["topology"]["connectivity"]
        del doc["topology"]["formal_charges"]
        out, stderr = self.call(vyr_py.fragment, json.dumps(doc), "Heavy", 4, 2)
        self.assertEqual(stderr, "")
        top = out["topology"]
        self.assertEqual(top["connectivity"][:len(disulfides)], disulfides)
        self.assertNotIn("fragment_formal_charges", top)
        self.assertEqual(sorted(a for f in top["fragments"] for a in f),
                         list(range(len(top["symbols"]))))

    def test_template_error(self):
        doc = json.dumps(protein(("UNK", 1, "N CA")))
        self.assertEqual(self.runtime_error(vyr_py.fragment, doc, "None", 2),
                         "missing template for UNK")


class FragmentByLabelTest(ChemistryTest):
    def test_ubiquitin_split_at_ca_c(self):
        doc = first_model("1d3z.pdb")
        out, stderr = self.call(vyr_py.fragment_by_label, json.dumps(doc), "All")
        self.assertEqual(stderr, "")
        top = out["topology"]
        labels = top["labels"]
        kept = [b for b in top["connectivity"] if {labels[b[0]], labels[b[1]]} != {"CA", "C"}]
        groups = connected_groups(len(top["symbols"]), kept)
        self.assertEqual(top["fragments"], groups)
        self.assertEqual(len(groups), len(out["amino_acids"]) + 1)
        self.assertEqual(top["fragment_formal_charges"],
                         [sum(top["formal_charges"][a] for a in g) for g in groups])
        # The first fragment holds the charged N-terminus (N +1) and nothing else charged.
        self.assertEqual(top["fragment_formal_charges"][0], 1)

    def test_invalid_result_is_an_internal_failure(self):
        doc = first_model("1d3z.pdb")
        doc["topology"]["fragment_multiplicities"] = [1]
        with CapturedFd(2) as fd2:
            with self.assertRaises(BaseException) as caught:
                vyr_py.fragment_by_label(json.dumps(doc), "All")
        self.assertTrue(is_panic(caught.exception), repr(caught.exception))
        self.assertEqual(caught.exception.args, ("assertion failed: conformer.is_valid()",))
        self.assertTrue(fd2.text.startswith(
            "Fragment multiplicities length must be the same as the number of fragments (77) "
            "but is 1\n"), fd2.text)

    def test_template_error(self):
        doc = json.dumps(protein(("GLY", 1, "N CA C O")))
        self.assertEqual(
            self.runtime_error(vyr_py.fragment_by_label, doc, "None"),
            "amino acid GLY @ 1 is unprotonated, but protonation is required for this task")


if __name__ == "__main__":
    unittest.main()
