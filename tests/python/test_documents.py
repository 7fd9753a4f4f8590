"""The document functions end to end: concat, drop_amino_acids, drop_residues and
find_amino_acid on small documents, with their results, errors and internal failures."""

import json
import unittest

import vyr_py

from support import is_panic, CapturedFd

# Two amino acids of two atoms (GLY 5, ALA 6) and one water (atom 4), in two chains.
PROTEIN = json.dumps({
    "topology": {
        "symbols": ["N", "C", "N", "C", "O"],
        "geometry": [0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0],
        "connectivity": [[0, 1, 1], [1, 2, 1], [2, 3, 1]],
        "formal_charges": [1, 0, 0, 0, -1],
        "partial_charges": [0.5, 0, 0, 0, -0.5],
        "labels": ["N", "CA", "N", "CA", "O"],
        "fragments": [[0, 1, 2, 3], [4]],
        "fragment_formal_charges": [1, -1],
    },
    "amino_acids": [[0, 1], [2, 3]],
    "amino_acid_seq": ["GLY", "ALA"],
    "amino_acid_seq_ids": [5, 6],
    "amino_acid_insertion_codes": ["", ""],
    "amino_acid_labels": [[5, "G"], [6, "A"]],
    "residues": [[4]],
    "residue_seq": ["HOH"],
    "residue_seq_ids": [7],
    "residue_insertion_codes": [""],
    "residue_labels": [[7, "W"]],
    "subunits": [[0, 1, 2, 3], [4]],
}, indent=1)

WATER = ('{"topology":{"symbols":["O","H","H"],"geometry":[9,9,9,10,9,9,9,10,9],'
         '"connectivity":[[0,1,1],[0,2,1]]},"residues":[[0,1,2]],"residue_seq":["HOH"],'
         '"pockets":[{"centroid":[1,2,3],"score":0.5,"alpha_cluster":[],"beta_cluster":[],'
         '"lining_atoms":[]}]}')




class DocumentTest(unittest.TestCase):
    def call(self, function, *args, **kwargs):
        """The result as a parsed document, after checking that it is written compactly."""
        text = function(*args, **kwargs)
        self.assertIsInstance(text, str)
        self.assertNotIn(" ", text)
        self.assertNotIn("\n", text)
        return json.loads(text)

    def panic_of(self, function, *args):
        with CapturedFd(2) as fd2:
            with self.assertRaises(BaseException) as caught:
                function(*args)
        self.assertTrue(is_panic(caught.exception), repr(caught.exception))
        self.assertIn(caught.exception.args[0], fd2.text)
        return caught.exception.args[0]


class ConcatTest(DocumentTest):
    def test_second_appended_with_shifted_atoms(self):
        doc = self.call(vyr_py.concat, PROTEIN, WATER)
        top = doc["topology"]
        self.assertEqual(top["version"], "V1")
        self.assertEqual(top["symbols"], ["N", "C", "N", "C", "O", "O", "H", "H"])
        self.assertEqual(len(top["geometry"]), 24)
        self.assertEqual(top["connectivity"][3:], [[5, 6, 1], [5, 7, 1]])
        self.assertEqual(top["formal_charges"], [1, 0, 0, 0, -1, 0, 0, 0])
        self.assertEqual(top["partial_charges"], [0.5, 0.0, 0.0, 0.0, -0.5, 0.0, 0.0, 0.0])
        self.assertEqual(top["labels"], ["N", "CA", "N", "CA", "O", "", "", ""])
        self.assertEqual(top["fragments"], [[0, 1, 2, 3], [4], [5, 6, 7]])
        self.assertEqual(top["fragment_formal_charges"], [1, -1, 0])
        self.assertEqual(doc["residues"], [[4], [5, 6, 7]])
        self.assertEqual(doc["residue_seq"], ["HOH", "HOH"])
        self.assertEqual(doc["subunits"], [[0, 1, 2, 3], [4]])
        # Only the first's pockets count, and it has none.
        self.assertNotIn("pockets", doc)

    def test_first_without_groups_takes_the_seconds(self):
        doc = self.call(vyr_py.concat, WATER, PROTEIN)
        self.assertEqual(doc["amino_acids"], [[3, 4], [5, 6]])
        self.assertEqual(doc["residues"], [[0, 1, 2], [7]])
        self.assertEqual(doc["subunits"], [[3, 4, 5, 6], [7]])
        self.assertEqual(doc["topology"]["fragments"], [[0, 1, 2], [3, 4, 5, 6], [7]])
        self.assertEqual(len(doc["pockets"]), 1)

    def test_exact_text(self):
        one = '{"topology":{"symbols":["C"],"geometry":[0.1,0,0]}}'
        self.assertEqual(
            vyr_py.concat(one, one),
            '{"topology":{"version":"V0","symbols":["C","C"],'
            '"geometry":[0.1,0.0,0.0,0.1,0.0,0.0],"fragments":[[0],[1]]}}')

    def test_unreadable_documents(self):
        with self.assertRaises(RuntimeError) as caught:
            vyr_py.concat(PROTEIN, '{\n "topology": 1}')
        self.assertEqual(
            caught.exception.args,
            ("invalid type: integer `1`, expected struct Topology at line 2 column 14",))
        with self.assertRaises(RuntimeError) as caught:
            vyr_py.concat("[", "{")
        self.assertEqual(caught.exception.args, ("EOF while parsing a list at line 1 column 1",))

    def test_number_beyond_the_float_range(self):
        # Finite as a double; as a float it could only be written back as null.
        beyond = '{"topology":{"symbols":["C"],"geometry":[0,0,1e39]}}'
        for first, second in ((PROTEIN, beyond), (beyond, WATER)):
            with self.subTest(first=first[:20]):
                with self.assertRaises(RuntimeError) as caught:
                    vyr_py.concat(first, second)
                self.assertIs(type(caught.exception), RuntimeError)
                self.assertEqual(caught.exception.args,
                                 ("number out of range at line 1 column 49",))


class DropTest(DocumentTest):
    def test_drop_amino_acids(self):
        for positions in ([0], (0, 0), [False]):
            with self.subTest(positions=positions):
                doc = self.call(vyr_py.drop_amino_acids, PROTEIN, positions)
                top = doc["topology"]
                self.assertEqual(top["symbols"], ["N", "C", "O"])
                self.assertEqual(top["connectivity"], [[0, 1, 1]])
                self.assertEqual(top["fragments"], [[0, 1], [2]])
                self.assertEqual(top["fragment_formal_charges"], [0, -1])
                self.assertNotIn("partial_charges", top)
                self.assertEqual(doc["amino_acids"], [[0, 1]])
                self.assertEqual(doc["amino_acid_seq"], ["ALA"])
                self.assertEqual(doc["amino_acid_labels"], [[6, "A"]])
                self.assertEqual(doc["residues"], [[2]])
                self.assertEqual(doc["subunits"], [[0, 1], [2]])

    def test_drop_residues(self):
        doc = self.call(vyr_py.drop_residues, residues_to_drop=[0], conformer_contents=PROTEIN)
        self.assertEqual(doc["topology"]["symbols"], ["N", "C", "N", "C"])
        self.assertEqual(doc["topology"]["fragments"], [[0, 1, 2, 3]])
        self.assertEqual(doc["residues"], [])
        self.assertEqual(doc["residue_labels"], [])
        self.assertEqual(doc["amino_acids"], [[0, 1], [2, 3]])
        # The emptied chain keeps its place.
        self.assertEqual(doc["subunits"], [[0, 1, 2, 3], []])

    def test_empty_list_still_edits_the_topology(self):
        doc = self.call(vyr_py.drop_amino_acids, PROTEIN, [])
        self.assertNotIn("partial_charges", doc["topology"])
        self.assertEqual(doc["topology"]["version"], "V1")
        self.assertEqual(doc["amino_acids"], [[0, 1], [2, 3]])

    def test_without_groups_nothing_changes(self):
        # The array form, with the topology as an object.
        bare = '[{"symbols":["C"],"geometry":[1,2,3],"partial_charges":[0.25]}' + ',null' * 13 + ']'
        written = ('{"topology":{"symbols":["C"],"geometry":[1.0,2.0,3.0],'
                   '"partial_charges":[0.25]}}')
        self.assertEqual(vyr_py.drop_amino_acids(bare, [0, 5]), written)
        self.assertEqual(vyr_py.drop_residues(bare, [9]), written)

    def test_position_out_of_range_is_an_internal_failure(self):
        self.assertEqual(self.panic_of(vyr_py.drop_amino_acids, PROTEIN, [1, 2]),
                         "index out of bounds: the len is 2 but the index is 2")
        self.assertEqual(self.panic_of(vyr_py.drop_residues, PROTEIN, [2**64 - 1]),
                         "index out of bounds: the len is 1 but the index is 18446744073709551615")

    def test_trailing_characters(self):
        with self.assertRaises(RuntimeError) as caught:
            vyr_py.drop_residues(PROTEIN + "\n]", [])
        self.assertTrue(caught.exception.args[0].startswith("trailing characters at line "),
                        caught.exception.args)


class FindAminoAcidTest(DocumentTest):
    def test_returns_the_document_unchanged(self):
        written = (
            '{"topology":{"symbols":["N","C","N","C","O"],"geometry":[0.0,0.0,0.0,1.0,0.0,0.0,'
            '2.0,0.0,0.0,3.0,0.0,0.0,4.0,0.0,0.0],"connectivity":[[0,1,1],[1,2,1],[2,3,1]],'
            '"formal_charges":[1,0,0,0,-1],"partial_charges":[0.5,0.0,0.0,0.0,-0.5],'
            '"labels":["N","CA","N","CA","O"],"fragments":[[0,1,2,3],[4]],'
            '"fragment_formal_charges":[1,-1]},"amino_acids":[[0,1],[2,3]],'
            '"amino_acid_seq":["GLY","ALA"],"amino_acid_seq_ids":[5,6],'
            '"amino_acid_insertion_codes":["",""],"amino_acid_labels":[[5,"G"],[6,"A"]],'
            '"residues":[[4]],"residue_seq":["HOH"],"residue_seq_ids":[7],'
            '"residue_insertion_codes":[""],"residue_labels":[[7,"W"]],'
            '"subunits":[[0,1,2,3],[4]]}')
        # Found once, found with the empty code, or not found at all.
        for seq_id, code in ((5, None), (6, ""), (8, None), (5, "A")):
            with self.subTest(seq_id=seq_id, code=code):
                self.assertEqual(vyr_py.find_amino_acid(PROTEIN, seq_id, code), written)

    def test_duplicates(self):
        doc = json.loads(PROTEIN)
        doc["amino_acid_seq_ids"] = [5, 5]
        doc["amino_acid_insertion_codes"] = ["A", "A"]
        text = json.dumps(doc)
        with self.assertRaises(RuntimeError) as caught:
            vyr_py.find_amino_acid(text, 5, amino_acid_insertion_code="A")
        self.assertEqual(caught.exception.args,
                         ("duplicate amino acid with same seq_id and insertion code: 5A",))
        # Without a code only amino acids without one match.
        self.assertIsInstance(vyr_py.find_amino_acid(text, 5), str)
        del doc["amino_acid_insertion_codes"]
        with self.assertRaises(RuntimeError) as caught:
            vyr_py.find_amino_acid(json.dumps(doc), 5)
        self.assertEqual(caught.exception.args,
                         ("duplicate amino acid with same seq_id and insertion code: 5",))

    def test_array_form_comes_back_as_object(self):
        array_form = ('[[null,["C"],[0,0,0],null,null,null,null,null,null,null,null,null,null,'
                      'null,null,null],[[0]],null,[1],null,null,null,null,null,null,null,null,'
                      'null,null]')
        self.assertEqual(vyr_py.find_amino_acid(array_form, 1),
                         '{"topology":{"symbols":["C"],"geometry":[0.0,0.0,0.0]},'
                         '"amino_acids":[[0]],"amino_acid_seq_ids":[1]}')

    def test_short_insertion_code_list_is_an_internal_failure(self):
        doc = json.loads(PROTEIN)
        doc["amino_acid_insertion_codes"] = [""]
        self.assertEqual(self.panic_of(vyr_py.find_amino_acid, json.dumps(doc), 6),
                         "index out of bounds: the len is 1 but the index is 1")


if __name__ == "__main__":
    unittest.main()
