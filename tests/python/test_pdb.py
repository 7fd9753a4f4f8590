"""pdb_to_conformer and conformer_to_pdb end to end.

Every PDB file of the data directory is also read by `expected_conformers`, a small reader of
our own written from the reading rules (records, residue filters, alternate locations, groups,
chains, CONECT bonds), so the module's result is checked against an independent count rather
than against numbers copied from its own output.
"""

import json
import struct
import unittest

import vyr_py

from support import PDB_FILES, read_data

AMINO_ACIDS = frozenset(
    "GLY ALA VAL LEU ILE PRO SER THR ASN GLN CYS CYD CYX MET PHE TYR TYD TRP ASP ASH GLU GLH "
    "HIS HIN HID HIE HIP LYS LYD LYN ARG ARN HYP ACE NME NMA UNK".split())

STANDARD_AMINO_ACIDS = frozenset(
    "ALA ARG ASN ASP CYS GLN GLU GLY HIS ILE LEU LYS MET PHE PRO SER THR TRP TYR VAL".split())

# Files whose CONECT records name serials that no atom carries.
REFUSED = {
    "1a8o.pdb": "invalid connection for atom index 1, references and atom that does not exist",
}


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


class ExpectedError(Exception):
    pass


def text_lines(text):
    lines = text.split("\n")
    last = lines.pop()  # a line feed at the very end starts no further line
    lines = [line[:-1] if line.endswith("\r") else line for line in lines]
    return lines + [last] if last else lines


def charge_of(column):
    column = column.strip()
    if not column:
        return 0
    if column[-1] in "+-":
        return int(column[:-1]) * (1 if column[-1] == "+" else -1)
    return int(column)


def conect_serials(line):
    serials = []
    start = 6
    while start + 5 <= len(line):
        field = line[start:start + 5].strip()
        if not field:
            break
        serials.append(int(field))
        start += 5
    return serials


def resolve(listings, serials, dropped):
    """Bond listings against one model's serials: {(ia, ib): order} in first-recorded form.
    A listing that names an atom line the reader left out (its serial in dropped) is skipped."""
    recorded = {}
    for a, b in listings:
        pair = []
        for serial in (a, b):
            if serial in serials:
                pair.append(serials.index(serial))
            elif serial in dropped:
                pair.append(None)
            else:
                raise ExpectedError(f"invalid connection for atom index {serial}, "
                                    "references and atom that does not exist")
        if None in pair:
            continue
        ia, ib = pair
        if (ib, ia) in recorded:
            continue
        recorded[(ia, ib)] = (recorded.get((ia, ib), 0) + 1) % 256
    return recorded


def bonds_of(recorded):
    return [[min(ia, ib), max(ia, ib), order] for (ia, ib), order in sorted(recorded.items())]


def expected_conformers(text, keep=None, skip=None):
    """Conformer documents as parsed JSON, each with "_own_bonds": the number of bonds that
    come from its own CONECT records (the rest, from CONECT records outside any model, are
    compared without regard to order). Raises ExpectedError for an unknown CONECT serial.
    Assumes that every line is well-formed."""
    result = []  # (document, serials)
    file_listings = []
    model = None

    def close():
        atoms, listings = model["atoms"], model["listings"]
        serials = [atom["serial"] for atom in atoms]
        groups = {True: {}, False: {}}
        chains = {}
        for index, atom in enumerate(atoms):
            key = (atom["chain"].encode(), atom["res_seq"], (atom["i_code"] or "~").encode(),
                   atom["res_name"].encode())
            group = groups[atom["res_name"] in AMINO_ACIDS].setdefault(key, [])
            group.append(index)
            chains.setdefault(atom["chain"].encode(), []).append(index)

        def lists(amino):
            keys = sorted(groups[amino])
            lasts = [atoms[groups[amino][key][-1]] for key in keys]
            return ([groups[amino][key] for key in keys],
                    [atom["res_name"] for atom in lasts],
                    [atom["res_seq"] for atom in lasts],
                    [atom["i_code"] for atom in lasts],
                    [[i, str(atom["res_seq"]) + atom["i_code"]] for i, atom in enumerate(lasts)])

        aa, aa_seq, aa_ids, aa_codes, aa_labels = lists(True)
        res, res_seq, res_ids, res_codes, res_labels = lists(False)
        charges = [atom["charge"] for atom in atoms]
        dropped = set(model["dropped"])
        bonds = bonds_of(resolve(listings, serials, dropped))
        document = {
            "topology": {
                "version": "V1",
                "symbols": [atom["element"] for atom in atoms],
                "geometry": [c for atom in atoms for c in atom["xyz"]],
                "connectivity": bonds,
                "formal_charges": charges,
                "labels": [atom["name"] for atom in atoms],
                "fragments": aa + res,
                "fragment_formal_charges": [sum(charges[i] for i in f) for f in aa + res],
            },
            "amino_acids": aa, "amino_acid_seq": aa_seq, "amino_acid_seq_ids": aa_ids,
            "amino_acid_insertion_codes": aa_codes, "amino_acid_labels": aa_labels,
            "residues": res, "residue_seq": res_seq, "residue_seq_ids": res_ids,
            "residue_insertion_codes": res_codes, "residue_labels": res_labels,
            "subunits": [chains[chain] for chain in sorted(chains)],
            "_own_bonds": len(bonds),
        }
        result.append((document, serials, dropped))

    for line in text_lines(text):
        assert len(line) >= 6 or line in ("END", "TER"), repr(line)
        line = line.ljust(80)
        record = line[:6]
        if record in ("ATOM  ", "HETATM", "MODEL "):
            if model is None:
                model = {"atoms": [], "listings": [], "dropped": []}
            if record == "MODEL ":
                continue
            res_name = line[17:20].strip()
            alt_loc = line[16].strip()
            if (keep is not None and res_name not in keep
                    or skip is not None and res_name in skip
                    or alt_loc not in ("", "A")):
                model["dropped"].append(int(line[6:11]))
                continue
            model["atoms"].append({
                "serial": int(line[6:11]),
                "name": line[12:16].strip(),
                "res_name": res_name,
                "chain": line[21].strip(),
                "res_seq": int(line[22:26]),
                "i_code": line[26].strip(),
                "xyz": [f32(float(line[c:c + 8])) for c in (30, 38, 46)],
                "element": line[76:78].strip().capitalize(),
                "charge": charge_of(line[78:80]),
            })
        elif record == "CONECT":
            serials = conect_serials(line)
            listings = [(serials[0], b) for b in serials[1:]]
            (model["listings"] if model is not None else file_listings).extend(listings)
        elif record == "ENDMDL":
            if model is not None:
                close()
            model = None
    if model is not None:
        close()
    for document, serials, dropped in result:
        document["topology"]["connectivity"] += bonds_of(resolve(file_listings, serials, dropped))
    return [document for document, _, _ in result]


def atom_line(serial, name, res_name, chain, res_seq, x, y, z, element, charge="",
              alt=" ", i_code=" ", record="ATOM"):
    return (f"{record:<6}{serial:>5} {name:<4}{alt}{res_name:>3} {chain}{res_seq:>4}{i_code}   "
            f"{x:>8}{y:>8}{z:>8}  1.00  0.00          {element:>2}{charge:>2}")


# Insertion codes, chain order, charges, caps and an ACE HETATM, alternate locations, two models,
# a CONECT pair listed twice from one side and once back, file-level CONECT, a repeated serial
# (CONECT takes the first atom that carries it), CRLF line ends.
MIXED = "\r\n".join([
    "HEADER    TEST",
    "MODEL        1",
    atom_line(1, "N", "ALA", "B", 52, "1.5", "-2.25", "0.125", "N", i_code="A"),
    atom_line(2, "CA", "ALA", "B", 52, "-11.875", "3.333", "1000.001", "C"),
    atom_line(3, "C", "ALA", "B", 52, "0.1", "0.2", "0.3", "C", i_code="B"),
    atom_line(4, "O", "HOH", "A", 7, "4.0", "4.0", "4.0", "O", charge="1-", record="HETATM"),
    atom_line(5, "CH3", "ACE", " ", 0, "5.0", "5.0", "5.0", "C", record="HETATM"),
    atom_line(6, "N", "NME", "B", 60, "6.0", "6.0", "6.0", "N", charge="1+"),
    atom_line(7, "CA", "UNK", "B", 61, "7.0", "7.0", "7.0", "C", alt="A"),
    atom_line(8, "CA", "UNK", "B", 61, "8.0", "8.0", "8.0", "C", alt="B"),
    atom_line(9, "CL1", "LIG", "A", 8, "9.0", "9.0", "9.0", "CL"),
    "TER       10      LIG A   8",
    "CONECT    4    9    9",
    "CONECT    9    4",
    "ENDMDL",
    "MODEL        2",
    atom_line(1, "N", "GLY", "A", 1, "0.0", "0.0", "0.0", "N"),
    atom_line(2, "CA", "GLY", "A", 1, "1.0", "0.0", "0.0", "C"),
    atom_line(2, "O", "HOH", "A", 2, "2.0", "0.0", "0.0", "O", record="HETATM"),
    "ENDMDL",
    "CONECT    1    2",
    "END",
]) + "\r\n"

# A ligand with two alternate locations and CONECT records for both, as archive files list them.
ALTERNATE_LIGAND = "\n".join([
    atom_line(1, "C1", "LIG", "A", 1, "0.0", "0.0", "0.0", "C", alt="A", record="HETATM"),
    atom_line(2, "C1", "LIG", "A", 1, "0.0", "0.5", "0.0", "C", alt="B", record="HETATM"),
    atom_line(3, "O1", "LIG", "A", 1, "1.2", "0.0", "0.0", "O", alt="A", record="HETATM"),
    atom_line(4, "O1", "LIG", "A", 1, "1.2", "0.5", "0.0", "O", alt="B", record="HETATM"),
    atom_line(5, "N1", "LIG", "A", 1, "-1.2", "0.0", "0.0", "N", record="HETATM"),
    "CONECT    1    3    5",
    "CONECT    2    4    5",
    "CONECT    3    1",
    "CONECT    4    2",
    "CONECT    5    1    2",
]) + "\n"

SYNTHETIC = {
    "empty": "",
    "alternate ligand": ALTERNATE_LIGAND,
    "remarks only": "REMARK   1 NOTHING\nREMARK   2\n",
    "empty model": "MODEL        1\nENDMDL\n",
    "mixed": MIXED,
}


class ReadTest(unittest.TestCase):
    def assertRead(self, text, keep=None, skip=None):
        """The module's reading of text equals the independent one, error included."""
        try:
            expected = expected_conformers(text, keep, skip)
        except ExpectedError as error:
            with self.assertRaises(RuntimeError) as caught:
                vyr_py.pdb_to_conformer(text, keep, skip)
            self.assertIs(type(caught.exception), RuntimeError)
            self.assertEqual(caught.exception.args, (error.args[0],))
            return None
        written = vyr_py.pdb_to_conformer(text, keep_residues=keep, skip_residues=skip)
        self.assertNotIn(" ", written)
        actual = json.loads(written)
        self.assertEqual(len(actual), len(expected))
        for model, (got, want) in enumerate(zip(actual, expected)):
            with self.subTest(model=model):
                own = want.pop("_own_bonds")
                top = got["topology"]
                top["geometry"] = [f32(c) for c in top["geometry"]]
                for bonds in (top["connectivity"], want["topology"]["connectivity"]):
                    bonds[own:] = sorted(bonds[own:])
                self.assertEqual(got, want)
        return actual

    def test_data_files(self):
        self.assertIn("1a8o.pdb", PDB_FILES)
        for name in PDB_FILES:
            with self.subTest(file=name):
                text = read_data(name)
                if name in REFUSED:
                    with self.assertRaises(RuntimeError) as caught:
                        vyr_py.pdb_to_conformer(text)
                    self.assertEqual(caught.exception.args, (REFUSED[name],))
                    with self.assertRaises(ExpectedError) as ours:
                        expected_conformers(text)
                    self.assertEqual(ours.exception.args, (REFUSED[name],))
                else:
                    self.assertTrue(self.assertRead(text))

    def test_data_file_counts(self):
        # Counts that the independent reader must reproduce too: a check on it.
        counts = {  # models, atoms of the first model, amino acids, residues, chains
            "1crn.pdb": (1, 327, 46, 0, 1),
            "1d3z.pdb": (10, 1231, 76, 0, 1),
            "2beg.pdb": (1, 1855, 130, 0, 5),
            "disordered.pdb": (1, 47, 6, 0, 1),
        }
        for name, (models, atoms, amino_acids, residues, chains) in counts.items():
            with self.subTest(file=name):
                for docs in (expected_conformers(read_data(name)),
                             json.loads(vyr_py.pdb_to_conformer(read_data(name)))):
                    self.assertEqual(len(docs), models)
                    first = docs[0]
                    self.assertEqual(len(first["topology"]["symbols"]), atoms)
                    self.assertEqual(len(first["amino_acids"]), amino_acids)
                    self.assertEqual(len(first["residues"]), residues)
                    self.assertEqual(len(first["subunits"]), chains)

    def test_synthetic_texts(self):
        for name, text in SYNTHETIC.items():
            with self.subTest(text=name):
                self.assertRead(text)

    def test_mixed_text_details(self):
        first, second = json.loads(vyr_py.pdb_to_conformer(MIXED))
        top = first["topology"]
        self.assertEqual(top["symbols"], ["N", "C", "C", "O", "C", "N", "C", "Cl"])
        self.assertEqual(top["labels"], ["N", "CA", "C", "O", "CH3", "N", "CA", "CL1"])
        self.assertEqual(first["amino_acid_seq"], ["ACE", "ALA", "ALA", "ALA", "NME", "UNK"])
        self.assertEqual(first["amino_acid_labels"],
                         [[0, "0"], [1, "52A"], [2, "52B"], [3, "52"], [4, "60"], [5, "61"]])
        self.assertEqual(first["amino_acid_insertion_codes"], ["", "A", "B", "", "", ""])
        self.assertEqual(first["residue_seq"], ["HOH", "LIG"])
        self.assertEqual(first["subunits"], [[4], [3, 7], [0, 1, 2, 5, 6]])
        self.assertEqual(top["fragment_formal_charges"], [0, 0, 0, 0, 1, 0, -1, 0])
        self.assertEqual(top["connectivity"], [[3, 7, 2], [0, 1, 1]])
        self.assertEqual([f32(c) for c in top["geometry"][3:6]],
                         [f32(-11.875), f32(3.333), f32(1000.001)])
        self.assertEqual(second["topology"]["connectivity"], [[0, 1, 1]])

    def test_alternate_ligand(self):
        # Location "B" is left out together with its bonds; "A" keeps its own.
        doc, = json.loads(vyr_py.pdb_to_conformer(ALTERNATE_LIGAND))
        self.assertEqual(doc["topology"]["labels"], ["C1", "O1", "N1"])
        self.assertEqual(doc["topology"]["connectivity"], [[0, 1, 1], [0, 2, 1]])

    def test_residue_filters(self):
        cases = [
            ("2beg.pdb", set(), None),
            ("2beg.pdb", None, set()),
            ("1d3z.pdb", {"GLY", "ALA"}, None),
            ("1d3z.pdb", frozenset({"GLY", "ALA", "LYS"}), {"ALA"}),
            ("disordered.pdb", None, {"MET", "ARG"}),
            ("4tna.pdb", None, {"MG"}),  # a CONECT record names the ion
            ("1d3z.pdb", {"GLY", "ala"}, None),  # names match with letter case
            ("1crn.pdb", None, {"CYS"}),  # its CONECT records name the dropped atoms
            ("1crn.pdb", {"CYS"}, set()),
            ("4tna.pdb", STANDARD_AMINO_ACIDS, None),  # no amino acid: every bond goes
            ("4tna.pdb", None, {"HOH"}),
            ("2beg.pdb", STANDARD_AMINO_ACIDS, None),
            ("disordered.pdb", STANDARD_AMINO_ACIDS, {"GLY"}),
        ]
        for name, keep, skip in cases:
            with self.subTest(file=name, keep=keep, skip=skip):
                self.assertRead(read_data(name), keep, skip)
        # An empty keep set still opens every model; None and an empty skip set filter nothing.
        empty = json.loads(vyr_py.pdb_to_conformer(read_data("1d3z.pdb"), keep_residues=set()))
        self.assertEqual(len(empty), 10)
        self.assertEqual(empty[0]["topology"]["symbols"], [])
        self.assertEqual(empty[0]["subunits"], [])
        text = read_data("1crn.pdb")
        self.assertEqual(vyr_py.pdb_to_conformer(text, None, set()), vyr_py.pdb_to_conformer(text))
        # The disulfide bonds go with the cysteines; the rest of the protein reads.
        no_cys, = json.loads(vyr_py.pdb_to_conformer(text, skip_residues={"CYS"}))
        self.assertEqual(no_cys["topology"]["connectivity"], [])
        self.assertEqual(len(no_cys["amino_acids"]), 40)
        trna, = json.loads(vyr_py.pdb_to_conformer(read_data("4tna.pdb"), STANDARD_AMINO_ACIDS))
        self.assertEqual(trna["topology"]["symbols"], [])
        self.assertEqual(trna["topology"]["connectivity"], [])
        # Serials that no atom line carries are refused whatever the filters.
        for keep, skip in ((STANDARD_AMINO_ACIDS, None), (None, {"HOH"}), (set(), None)):
            with self.assertRaises(RuntimeError) as caught:
                vyr_py.pdb_to_conformer(read_data("1a8o.pdb"), keep, skip)
            self.assertEqual(caught.exception.args, (REFUSED["1a8o.pdb"],))

    def test_line_errors(self):
        good = atom_line(1, "N", "GLY", "A", 1, "1.0", "2.0", "3.0", "N")
        cases = [
            ("REMARK   1\n" + good[:54] + "\n", "expected float at 2:54-60"),
            (good.replace("    1 N", "   -1 N") + "\n", "expected int at 1:6-11"),
            (good[:22] + " 1.5" + good[26:] + "\n", "expected int at 1:22-26"),
            (good[:76] + "  \n", "invalid symbol "),
            (good[:76] + "XX\n", "invalid symbol XX"),
            (good[:78] + "--\n", "expected int at 1:78-80"),
            (good.replace("     1.0     2.0", "     nan     2.0") + "\n", "expected float at 1:30-38"),
            (good.replace("     2.0", "    -inf") + "\n", "expected float at 1:38-46"),
            (good.replace("     3.0", "    1e39") + "\n", "expected float at 1:46-54"),
            # A line that a residue filter leaves out is still read whole.
            (good + "\n" + good.replace("GLY", "HOH").replace("     2.0", "     inf") + "\n",
             "expected float at 2:38-46", None, {"HOH"}),
            (good + "\nCONECT    1  abc\n", "expected int at 2:11-16"),
            (good + "\nCONECT    1   99\n", "invalid connection for atom index 99, "
                                             "references and atom that does not exist"),
            (good + "\n\n", "invalid line length, expected '> 3', found '0'"),
            ("ATOM\n", "invalid line length, expected '> 6', found '4'"),
            ("REMARK\r\nEND\r", "invalid line length, expected '> 6', found '4'"),
            ("   \n", "invalid line, expected 'END', found '   '"),
        ]
        for text, message, *filters in cases:
            with self.subTest(text=text):
                with self.assertRaises(RuntimeError) as caught:
                    vyr_py.pdb_to_conformer(text, *filters)
                self.assertIs(type(caught.exception), RuntimeError)
                self.assertEqual(caught.exception.args, (message,))


class WriteTest(unittest.TestCase):
    def test_round_trip(self):
        texts = {name: read_data(name) for name in PDB_FILES if name not in REFUSED}
        texts["mixed"] = MIXED
        texts["alternate ligand"] = ALTERNATE_LIGAND
        for name, text in texts.items():
            for keep, skip in ((None, None), (STANDARD_AMINO_ACIDS, None), (None, {"HOH"})):
                docs = json.loads(vyr_py.pdb_to_conformer(text, keep, skip))
                for model, original in enumerate(docs):
                    with self.subTest(file=name, keep=keep, skip=skip, model=model):
                        self.check_round_trip(original)

    def test_atoms_of_no_group(self):
        # A document made by hand: no groups, a bond to an ungrouped atom beside a ligand.
        doc = {"topology": {"symbols": ["C", "O", "Zn", "C"],
                            "geometry": [0, 0, 0, 1.25, 0, 0, 3, 2, 1, -1, -1, -1],
                            "connectivity": [[0, 1, 2], [1, 3, 1]],
                            "formal_charges": [0, -1, 2, 0], "labels": ["C1", "O1", "ZN", "C2"]},
               "residues": [[3]], "residue_seq": ["LIG"], "residue_seq_ids": [4],
               "residue_labels": [[0, "4"]]}
        pdb = vyr_py.conformer_to_pdb(json.dumps(doc))
        self.assertEqual(pdb.split("\n")[:3], [
            "HETATM    3  C2  LIG A   4      -1.000  -1.000  -1.000  1.00  0.00           C  ",
            "HETATM    0  C1  UNL A   0       0.000   0.000   0.000  1.00  0.00           C  ",
            "HETATM    1  O1  UNL A   0       1.250   0.000   0.000  1.00  0.00           O1-",
        ])
        back, = json.loads(vyr_py.pdb_to_conformer(pdb))
        top = back["topology"]
        self.assertEqual(top["symbols"], ["C", "C", "O", "Zn"])
        self.assertEqual(top["formal_charges"], [0, 0, -1, 2])
        self.assertEqual(top["connectivity"], [[1, 2, 1], [0, 2, 1]])
        self.assertEqual(back["residue_seq"], ["UNL", "LIG"])
        self.assertEqual(vyr_py.conformer_to_pdb(json.dumps({"topology": {
            "symbols": [], "geometry": []}})), "")

    def test_refused_values(self):
        def doc(**edits):
            d = {"topology": {"symbols": ["C", "O"], "geometry": [0, 0, 0, 1, 1, 1],
                              "formal_charges": [0, 0], "connectivity": [[0, 1, 1]]},
                 "residues": [[0, 1]], "residue_seq": ["LIG"], "residue_seq_ids": [1],
                 "residue_labels": [[0, "1"]]}
            for key, value in edits.items():
                topology_key = key in ("geometry", "formal_charges", "connectivity", "labels")
                (d["topology"] if topology_key else d)[key] = value
            return json.dumps(d)

        cases = [
            (doc(geometry=[0, 0, 0, -1000, 1, 1]), "atom 1: x -1000.000 does not fit in 8 columns"),
            (doc(geometry=[0, 12345.5, 0, 1, 1, 1]),
             "atom 0: y 12345.500 does not fit in 8 columns"),
            (doc(residue_seq_ids=[12345]), "atom 0: residue number 12345 does not fit in 4 columns"),
            (doc(residue_seq=["LIGAND"]), "atom 0: residue name LIGAND does not fit in 3 columns"),
            (doc(formal_charges=[0, -10]), "atom 1: charge 10- does not fit in 2 columns"),
            (doc(labels=["C1", "O\u00e9"]),
             "atom 1: atom name is not ASCII text without line ends"),
            (doc(connectivity=[[0, 2, 1]]), "bond 0: atom 2 is not in the topology"),
        ]
        for text, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(RuntimeError) as caught:
                    vyr_py.conformer_to_pdb(text)
                self.assertEqual(caught.exception.args, (message,))
        # The limits themselves write and read back; -128 is written as no charge.
        pdb = vyr_py.conformer_to_pdb(doc(geometry=[-999.999, 9999.999, 0, 1, 1, 1],
                                          residue_seq_ids=[-999], formal_charges=[-128, -9]))
        back, = json.loads(vyr_py.pdb_to_conformer(pdb))
        self.assertEqual(back["topology"]["geometry"][:2], [-999.999, 9999.999])
        self.assertEqual(back["topology"]["formal_charges"], [0, -9])
        self.assertEqual(back["residue_seq_ids"], [-999])

    def test_bonds_of_amino_acid_atoms_written_as_unl(self):
        # Without amino_acid_labels the amino-acid atoms are UNL lines; their bond must survive.
        doc = {"topology": {"symbols": ["N", "C"], "geometry": [0, 0, 0, 1.4, 0, 0],
                            "connectivity": [[0, 1, 1]]},
               "amino_acids": [[0, 1]], "amino_acid_seq": ["GLY"], "amino_acid_seq_ids": [1]}
        pdb = vyr_py.conformer_to_pdb(json.dumps(doc))
        self.assertEqual(pdb.split("\n")[2], "CONECT    0    1")
        back, = json.loads(vyr_py.pdb_to_conformer(pdb))
        self.assertEqual(back["topology"]["connectivity"], [[0, 1, 1]])
        doc["amino_acid_labels"] = [[1, "1"]]
        self.assertNotIn("CONECT", vyr_py.conformer_to_pdb(json.dumps(doc)))

    def check_round_trip(self, original):
        pdb = vyr_py.conformer_to_pdb(json.dumps(original))
        if not original["topology"]["symbols"]:
            self.assertEqual(pdb, "")
            return
        lines = pdb.split("\n")
        self.assertEqual(lines.pop(), "")
        atom_lines = [line for line in lines if line[:6] in ("ATOM  ", "HETATM")]
        # Serials are the original atom indices, which the written order may permute.
        order = [int(line[6:11]) for line in atom_lines]
        amino = {i for group in original["amino_acids"] for i in group}
        self.assertEqual(sorted(order), list(range(len(original["topology"]["symbols"]))))
        self.assertEqual([line[:6] == "ATOM  " for line in atom_lines], [i in amino for i in order])
        self.assertTrue(all(line.startswith("CONECT") for line in lines[len(atom_lines):]))

        back, = json.loads(vyr_py.pdb_to_conformer(pdb))
        top, back_top = original["topology"], back["topology"]
        self.assertEqual(back_top["symbols"], [top["symbols"][i] for i in order])
        self.assertEqual(back_top["labels"], [top["labels"][i] for i in order])
        self.assertEqual(back_top["formal_charges"], [top["formal_charges"][i] for i in order])
        self.assertEqual([f32(c) for c in back_top["geometry"]],
                         [f32(top["geometry"][3 * i + k]) for i in order for k in range(3)])

        def mapped(groups):
            return [[order[i] for i in group] for group in groups]

        self.assertEqual(mapped(back["amino_acids"]), original["amino_acids"])
        self.assertEqual(mapped(back["residues"]), original["residues"])
        self.assertEqual([sorted(chain) for chain in mapped(back["subunits"])],
                         original["subunits"])
        for key in ("amino_acid_seq", "amino_acid_seq_ids", "amino_acid_insertion_codes",
                    "amino_acid_labels", "residue_seq", "residue_seq_ids",
                    "residue_insertion_codes", "residue_labels"):
            self.assertEqual(back[key], original[key], key)
        # Bond orders are not written; bonds between two amino-acid atoms are left out.
        kept = {frozenset(bond[:2]) for bond in top["connectivity"]
                if not (bond[0] in amino and bond[1] in amino)}
        self.assertEqual({frozenset(mapped([bond[:2]])[0]) for bond in back_top["connectivity"]},
                         kept)
        self.assertEqual({bond[2] for bond in back_top["connectivity"]} - {1}, set())


if __name__ == "__main__":
    unittest.main()
