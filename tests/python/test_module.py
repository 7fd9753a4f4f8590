"""The module itself: attributes, signatures, argument binding and conversion, exception mapping,
the C export `now` and the one-interpreter rule. Document results belong to the other test files.

Diagnostics are written to file descriptor 2 directly, so they are captured at that descriptor.
Tests that need a working road skip while that road still answers "not implemented".
"""

import contextlib
import ctypes
import gc
import inspect
import math
import operator
import os
import re
import subprocess
import sys
import textwrap
import time
import unittest

import vyr_py

from support import is_panic, CapturedFd

FUNCTIONS = [
    ("concat", "(conformer_1_contents, conformer_2_contents)",
     "Takes two conformer json strings and concatenates them"),
    ("conformer_to_pdb", "(conformer_contents)",
     "Returns the pdb string for a vyr conformer json string"),
    ("conformer_to_sdf", "(conformer_contents)", None),
    ("drop_amino_acids", "(conformer_contents, amino_acids_to_drop)",
     "Drops amino acids from a conformer json string"),
    ("drop_residues", "(conformer_contents, residues_to_drop)",
     "Drops residues from a conformer json string"),
    ("find_amino_acid", "(conformer, amino_acid_seq_id, amino_acid_insertion_code=None)", None),
    ("formal_charge", "(conformer_contents, missing_atom_strictness)",
     "Charges standard amino acids given a conformer json string,"),
    ("fragment",
     "(conformer_contents, missing_atom_strictness, backbone_steps, "
     "terminal_fragment_sidechain_size=None)",
     "Fragments a conformer, updating the fragment formal charges based on existing atom charges"),
    ("fragment_by_label", "(conformer_contents, missing_atom_strictness)",
     "Fragments a conformer by atom labels, updating the fragment formal charges based on "
     "existing atom charges"),
    ("fragment_legacy",
     "(conformer_contents, bond_length_tolerance, backbone_steps, "
     "terminal_fragment_sidechain_size=None)",
     "Fragments a conformer, using distance based bond inference instead of pattern based bond "
     "inference"),
    ("pdb_to_conformer", "(pdb_contents, keep_residues=None, skip_residues=None)",
     "Converts a pdb string into an array of vyr conformers as a json string"),
    ("sdf_to_conformer", "(sdf_contents)", None),
    ("pdb_to_trc", "(pdb_contents, keep_residues=None, skip_residues=None)",
     "Converts a pdb string into trc format"),
]

EMPTY_DOC = '{"topology":{"symbols":[],"geometry":[]}}'
# Two amino acids share sequence number 1; the third has 2.
THREE_DOC = ('{"topology":{"symbols":["C","C","C"],"geometry":[0,0,0,1,0,0,2,0,0]},'
             '"amino_acids":[[0],[1],[2]],"amino_acid_seq":["GLY","GLY","ALA"],'
             '"amino_acid_seq_ids":[1,1,2]}')
# Not a document: a call that gets past its arguments fails reading it.
BAD = "{"




def interpreter_message(call):
    """The text of the exception that the interpreter itself raises for `call`."""
    try:
        call()
    except Exception as error:
        return str(error)
    raise AssertionError("no exception")


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


class Raising:
    """An argument whose own conversion code raises `error`."""

    def __init__(self, error):
        self.error = error

    def __index__(self):
        raise self.error

    def __float__(self):
        raise self.error

    def __len__(self):
        return 1

    def __getitem__(self, i):
        raise self.error

    def __iter__(self):
        raise self.error


class Sequence:
    def __init__(self, *items):
        self.items = items

    def __len__(self):
        return len(self.items)

    def __getitem__(self, i):
        return self.items[i]


class NameSet(set):
    pass


class Text(str):
    pass


class Float(float):
    pass


class CaseBase(unittest.TestCase):
    def road(self, function, *args, **kwargs):
        """Calls a road, skipping the test while the road is not built yet."""
        try:
            with CapturedFd(2):
                return function(*args, **kwargs)
        except BaseException as error:
            if is_panic(error) and error.args == ("not implemented",):
                self.skipTest(f"{function.__name__} is not implemented yet")
            raise

    def assert_converts(self, call):
        """The arguments pass binding and conversion: the call may still fail reading a
        document (RuntimeError) or inside a road, but not with an argument error."""
        with CapturedFd(2):
            try:
                call()
            except RuntimeError:
                pass
            except BaseException as error:
                if not is_panic(error):
                    raise


class ModuleTest(unittest.TestCase):
    def test_module_attributes(self):
        self.assertEqual(vyr_py.__name__, "vyr_py")
        self.assertEqual(vyr_py.__doc__, "VYR-Common utilities for python")
        self.assertEqual(vyr_py.__version__, "0.15.0")
        self.assertIsInstance(vyr_py.__all__, list)
        self.assertEqual(vyr_py.__all__, [name for name, _, _ in FUNCTIONS] + ["__version__"])

    def test_functions(self):
        for name, signature, doc in FUNCTIONS:
            with self.subTest(name):
                function = getattr(vyr_py, name)
                self.assertEqual(function.__name__, name)
                self.assertEqual(function.__module__, "vyr_py")
                self.assertIs(function.__self__, vyr_py)
                self.assertEqual(str(inspect.signature(function)), signature)
                self.assertEqual(function.__doc__, doc)
                for parameter in inspect.signature(function).parameters.values():
                    self.assertEqual(parameter.kind, parameter.POSITIONAL_OR_KEYWORD)

    def test_reimport_returns_the_same_module(self):
        functions = {name: getattr(vyr_py, name) for name, _, _ in FUNCTIONS}
        del sys.modules["vyr_py"]
        try:
            import vyr_py as again
        finally:
            sys.modules["vyr_py"] = vyr_py
        self.assertIs(again, vyr_py)
        for name, function in functions.items():
            self.assertIs(getattr(again, name), function)
        self.assertEqual(len(again.__all__), 14)


class BindingTest(CaseBase):
    def test_binding_errors(self):
        cases = [
            (lambda: vyr_py.conformer_to_pdb("a", "b"),
             "conformer_to_pdb() takes 1 positional arguments but 2 were given"),
            (lambda: vyr_py.concat("a", "b", "c"),
             "concat() takes 2 positional arguments but 3 were given"),
            (lambda: vyr_py.pdb_to_conformer("a", None, None, None),
             "pdb_to_conformer() takes from 1 to 3 positional arguments but 4 were given"),
            (lambda: vyr_py.fragment(1, 2, 3, 4, 5),
             "fragment() takes from 3 to 4 positional arguments but 5 were given"),
            # too many positional arguments is found before any keyword is looked at
            (lambda: vyr_py.conformer_to_pdb("a", "b", bogus=1),
             "conformer_to_pdb() takes 1 positional arguments but 2 were given"),
            (lambda: vyr_py.concat("a", conformer_1_contents="b"),
             "concat() got multiple values for argument 'conformer_1_contents'"),
            (lambda: vyr_py.concat("a", "b", x=1),
             "concat() got an unexpected keyword argument 'x'"),
            (lambda: vyr_py.concat("a", **{"Conformer_2_contents": "b"}),
             "concat() got an unexpected keyword argument 'Conformer_2_contents'"),
            # keywords are taken in call order; an unknown one comes before a missing one
            (lambda: vyr_py.concat("a", x=1, conformer_1_contents="b"),
             "concat() got an unexpected keyword argument 'x'"),
            (lambda: vyr_py.concat("a", conformer_1_contents="b", x=1),
             "concat() got multiple values for argument 'conformer_1_contents'"),
            (lambda: vyr_py.concat(x=1), "concat() got an unexpected keyword argument 'x'"),
            (lambda: vyr_py.conformer_to_pdb(),
             "conformer_to_pdb() missing 1 required positional argument: 'conformer_contents'"),
            # missing arguments are found before any argument is converted
            (lambda: vyr_py.fragment(conformer_contents=None, backbone_steps="x"),
             "fragment() missing 1 required positional argument: 'missing_atom_strictness'"),
            (lambda: vyr_py.concat(),
             "concat() missing 2 required positional arguments: 'conformer_1_contents' and "
             "'conformer_2_contents'"),
            (lambda: vyr_py.find_amino_acid(amino_acid_insertion_code="A"),
             "find_amino_acid() missing 2 required positional arguments: 'conformer' and "
             "'amino_acid_seq_id'"),
            (lambda: vyr_py.fragment_legacy(BAD, terminal_fragment_sidechain_size=1),
             "fragment_legacy() missing 2 required positional arguments: "
             "'bond_length_tolerance' and 'backbone_steps'"),
            (lambda: vyr_py.fragment(),
             "fragment() missing 3 required positional arguments: 'conformer_contents', "
             "'missing_atom_strictness', and 'backbone_steps'"),
        ]
        for call, message in cases:
            with self.subTest(message):
                with self.assertRaises(TypeError) as caught:
                    call()
                self.assertIs(type(caught.exception), TypeError)
                self.assertEqual(caught.exception.args, (message,))

    def test_every_parameter_binds_by_keyword(self):
        values = {
            "concat": dict(conformer_2_contents=BAD, conformer_1_contents=BAD),
            "conformer_to_pdb": dict(conformer_contents=BAD),
            "conformer_to_sdf": dict(conformer_contents=BAD),
            "drop_amino_acids": dict(amino_acids_to_drop=[], conformer_contents=BAD),
            "drop_residues": dict(residues_to_drop=[], conformer_contents=BAD),
            "find_amino_acid": dict(amino_acid_insertion_code="A", amino_acid_seq_id=1,
                                    conformer=BAD),
            "formal_charge": dict(missing_atom_strictness="All", conformer_contents=BAD),
            "fragment": dict(terminal_fragment_sidechain_size=1, backbone_steps=1,
                             missing_atom_strictness="All", conformer_contents=BAD),
            "fragment_by_label": dict(missing_atom_strictness="All", conformer_contents=BAD),
            "fragment_legacy": dict(terminal_fragment_sidechain_size=None, backbone_steps=1,
                                    bond_length_tolerance=0.5, conformer_contents=BAD),
            "pdb_to_conformer": dict(skip_residues=None, keep_residues={"A"}, pdb_contents=""),
            "sdf_to_conformer": dict(sdf_contents=""),
            "pdb_to_trc": dict(skip_residues={"A"}, keep_residues=None, pdb_contents=""),
        }
        self.assertEqual(sorted(values), sorted(name for name, _, _ in FUNCTIONS))
        for name, kwargs in values.items():
            with self.subTest(name):
                function = getattr(vyr_py, name)
                self.assertEqual(set(inspect.signature(function).parameters), set(kwargs))
                self.assert_converts(lambda: function(**kwargs))


class ConversionTest(CaseBase):
    def assert_type_error(self, call, message):
        with self.assertRaises(TypeError) as caught:
            call()
        self.assertIs(type(caught.exception), TypeError)
        self.assertEqual(caught.exception.args, (message,))
        return caught.exception

    def test_wrong_types(self):
        not_integer = interpreter_message(lambda: operator.index("3"))
        cases = [
            # text
            (lambda: vyr_py.conformer_to_pdb(None),
             "argument 'conformer_contents': 'NoneType' object cannot be converted to 'PyString'"),
            (lambda: vyr_py.conformer_to_pdb(conformer_contents=None),
             "argument 'conformer_contents': 'NoneType' object cannot be converted to 'PyString'"),
            (lambda: vyr_py.sdf_to_conformer(b"x"),
             "argument 'sdf_contents': 'bytes' object cannot be converted to 'PyString'"),
            (lambda: vyr_py.fragment(BAD, 1, 1),
             "argument 'missing_atom_strictness': 'int' object cannot be converted to "
             "'PyString'"),
            # parameter order decides which argument is reported
            (lambda: vyr_py.concat(5, 6),
             "argument 'conformer_1_contents': 'int' object cannot be converted to 'PyString'"),
            (lambda: vyr_py.concat(conformer_2_contents=6, conformer_1_contents=5),
             "argument 'conformer_1_contents': 'int' object cannot be converted to 'PyString'"),
            (lambda: vyr_py.concat(BAD, 6),
             "argument 'conformer_2_contents': 'int' object cannot be converted to 'PyString'"),
            (lambda: vyr_py.fragment(None, None, "x"),
             "argument 'conformer_contents': 'NoneType' object cannot be converted to "
             "'PyString'"),
            # optional text
            (lambda: vyr_py.find_amino_acid(BAD, 1, 5),
             "argument 'amino_acid_insertion_code': 'int' object cannot be converted to "
             "'PyString'"),
            # optional name set
            (lambda: vyr_py.pdb_to_conformer("", ["ALA"]),
             "argument 'keep_residues': 'list' object cannot be converted to 'PySet'"),
            (lambda: vyr_py.pdb_to_trc("", None, ("ALA",)),
             "argument 'skip_residues': 'tuple' object cannot be converted to 'PySet'"),
            (lambda: vyr_py.pdb_to_conformer("", {"ALA": 1}),
             "argument 'keep_residues': 'dict' object cannot be converted to 'PySet'"),
            (lambda: vyr_py.pdb_to_conformer("", {"ALA", 1}),
             "argument 'keep_residues': 'int' object cannot be converted to 'PyString'"),
            (lambda: vyr_py.pdb_to_trc("", skip_residues=frozenset({b"ALA"})),
             "argument 'skip_residues': 'bytes' object cannot be converted to 'PyString'"),
            # index list
            (lambda: vyr_py.drop_amino_acids(BAD, "01"),
             "argument 'amino_acids_to_drop': Can't extract `str` to `Vec`"),
            (lambda: vyr_py.drop_amino_acids(BAD, Text("01")),
             "argument 'amino_acids_to_drop': Can't extract `str` to `Vec`"),
            (lambda: vyr_py.drop_amino_acids(BAD, {0}),
             "argument 'amino_acids_to_drop': 'set' object cannot be converted to 'Sequence'"),
            (lambda: vyr_py.drop_residues(BAD, {0: 0}),
             "argument 'residues_to_drop': 'dict' object cannot be converted to 'Sequence'"),
            (lambda: vyr_py.drop_residues(BAD, 0),
             "argument 'residues_to_drop': 'int' object cannot be converted to 'Sequence'"),
            (lambda: vyr_py.drop_residues(BAD, (i for i in [0])),
             "argument 'residues_to_drop': 'generator' object cannot be converted to "
             "'Sequence'"),
            (lambda: vyr_py.drop_residues(BAD, Raising),
             "argument 'residues_to_drop': 'type' object cannot be converted to 'Sequence'"),
            (lambda: vyr_py.drop_amino_acids(BAD, [0, "1"]),
             "argument 'amino_acids_to_drop': " + not_integer),
            (lambda: vyr_py.drop_amino_acids(BAD, [None]),
             "argument 'amino_acids_to_drop': " + interpreter_message(
                 lambda: operator.index(None))),
            # unsigned count and optional unsigned count
            (lambda: vyr_py.fragment(BAD, "All", "3"), "argument 'backbone_steps': " + not_integer),
            (lambda: vyr_py.fragment(BAD, "All", 1.0),
             "argument 'backbone_steps': " + interpreter_message(lambda: operator.index(1.0))),
            (lambda: vyr_py.fragment(BAD, "All", Index("x")),
             "argument 'backbone_steps': " + interpreter_message(
                 lambda: operator.index(Index("x")))),
            (lambda: vyr_py.fragment_legacy(BAD, 1.0, 1, "2"),
             "argument 'terminal_fragment_sidechain_size': " + not_integer),
            # sequence number
            (lambda: vyr_py.find_amino_acid(BAD, "1"),
             "argument 'amino_acid_seq_id': " + not_integer),
            (lambda: vyr_py.find_amino_acid(BAD, None),
             "argument 'amino_acid_seq_id': " + interpreter_message(
                 lambda: operator.index(None))),
            (lambda: vyr_py.find_amino_acid(BAD, 1.5),
             "argument 'amino_acid_seq_id': " + interpreter_message(lambda: operator.index(1.5))),
            # tolerance
            (lambda: vyr_py.fragment_legacy(BAD, "0.1", 1),
             "argument 'bond_length_tolerance': " + interpreter_message(
                 lambda: math.sqrt("0.1"))),
            (lambda: vyr_py.fragment_legacy(BAD, None, 1),
             "argument 'bond_length_tolerance': " + interpreter_message(lambda: math.sqrt(None))),
        ]
        for call, message in cases:
            with self.subTest(message):
                self.assert_type_error(call, message)

    def test_out_of_range(self):
        cases = [
            lambda: vyr_py.drop_amino_acids(BAD, [-1]),
            lambda: vyr_py.drop_residues(BAD, [0, 2**64]),
            lambda: vyr_py.fragment(BAD, "All", -1),
            lambda: vyr_py.fragment(BAD, "All", 2**64),
            lambda: vyr_py.fragment(BAD, "All", Index(-1)),
            lambda: vyr_py.fragment_legacy(BAD, 1.0, 1, -1),
            lambda: vyr_py.find_amino_acid(BAD, 2**63),
            lambda: vyr_py.find_amino_acid(BAD, -2**63 - 1),
        ]
        for i, call in enumerate(cases):
            with self.subTest(i):
                with self.assertRaises(OverflowError) as caught:
                    call()
                self.assertNotIn("argument", str(caught.exception))
        for value in (2**31, -2**31 - 1, Index(2**31)):
            with self.subTest(value):
                with self.assertRaises(OverflowError) as caught:
                    vyr_py.find_amino_acid(BAD, value)
                self.assertEqual(caught.exception.args,
                                 ("out of range integral type conversion attempted",))

    def test_unencodable_text(self):
        cases = [
            lambda: vyr_py.conformer_to_pdb("\ud800"),
            lambda: vyr_py.find_amino_acid(BAD, 1, "\udc80"),
            lambda: vyr_py.pdb_to_conformer("", skip_residues={"ALA", "\ud800"}),
        ]
        for i, call in enumerate(cases):
            with self.subTest(i):
                with self.assertRaises(UnicodeEncodeError):
                    call()

    def test_own_conversion_errors_pass_unchanged(self):
        class OwnTypeError(TypeError):
            pass

        errors = [ValueError("boom"), OwnTypeError("own"), ZeroDivisionError("zero")]
        for error in errors:
            bad = Raising(error)
            cases = [
                lambda: vyr_py.fragment(BAD, "All", bad),
                lambda: vyr_py.fragment(BAD, "All", 1, bad),
                lambda: vyr_py.find_amino_acid(BAD, bad),
                lambda: vyr_py.fragment_legacy(BAD, bad, 1),
                lambda: vyr_py.drop_amino_acids(BAD, [0, bad]),
                lambda: vyr_py.drop_amino_acids(BAD, bad),  # its iterator raises
                lambda: vyr_py.pdb_to_conformer("", type("S", (set,), {
                    "__iter__": lambda self: bad.__iter__()})()),
            ]
            for i, call in enumerate(cases):
                with self.subTest(error=error, case=i):
                    with self.assertRaises(BaseException) as caught:
                        call()
                    self.assertIs(caught.exception, error)

    def test_reworded_type_error_keeps_cause_only(self):
        cause = KeyError("why")
        inner = TypeError("inner")
        inner.__cause__ = cause
        error = self.assert_type_error(lambda: vyr_py.fragment(BAD, "All", Raising(inner)),
                                       "argument 'backbone_steps': inner")
        self.assertIs(error.__cause__, cause)
        self.assertIsNot(error.__context__, inner)
        self.assertTrue(error.__suppress_context__)
        error = self.assert_type_error(
            lambda: vyr_py.fragment(BAD, "All", Raising(TypeError("plain"))),
            "argument 'backbone_steps': plain")
        self.assertIsNone(error.__cause__)

    def test_accepted_values(self):
        cases = [
            lambda: vyr_py.conformer_to_pdb(Text(BAD)),
            lambda: vyr_py.conformer_to_pdb("\x00{\u00e9\U0001f600"),
            lambda: vyr_py.find_amino_acid(BAD, 1, None),
            lambda: vyr_py.find_amino_acid(BAD, True, Text("A")),
            lambda: vyr_py.find_amino_acid(BAD, -2**31),
            lambda: vyr_py.find_amino_acid(BAD, 2**31 - 1),
            lambda: vyr_py.find_amino_acid(BAD, Index(7)),
            lambda: vyr_py.pdb_to_conformer("", set(), frozenset()),
            lambda: vyr_py.pdb_to_conformer("", NameSet({"ALA", Text("GLY")})),
            lambda: vyr_py.drop_amino_acids(BAD, b"\x00\x01"),
            lambda: vyr_py.drop_amino_acids(BAD, bytearray(b"\x00")),
            lambda: vyr_py.drop_amino_acids(BAD, range(3)),
            lambda: vyr_py.drop_amino_acids(BAD, (0, 0, True, Index(2), 2**64 - 1)),
            lambda: vyr_py.drop_residues(BAD, Sequence(1, 2)),
            lambda: vyr_py.fragment(BAD, "All", 2**64 - 1, None),
            lambda: vyr_py.fragment(BAD, "All", True, Index(0)),
            lambda: vyr_py.fragment_legacy(BAD, 1, 0),
            lambda: vyr_py.fragment_legacy(BAD, Float(0.5), 0),
            lambda: vyr_py.fragment_legacy(BAD, Index(2), 0),
            lambda: vyr_py.fragment_legacy(BAD, 1e300, 0),
            lambda: vyr_py.fragment_legacy(BAD, float("nan"), 0),
            lambda: vyr_py.fragment_legacy(BAD, type("F", (), {"__float__": lambda s: 0.25})(), 0),
        ]
        for i, call in enumerate(cases):
            with self.subTest(i):
                self.assert_converts(call)

    def test_arguments_are_converted_before_the_document_is_read(self):
        with self.assertRaises(TypeError):
            vyr_py.pdb_to_conformer("ATOM  garbage", keep_residues=["ALA"])
        with self.assertRaises(OverflowError):
            vyr_py.fragment_legacy(BAD, 1.0, -1)

    # The values handed to the roads, seen through roads that are built.

    def test_sequence_number_values(self):
        with self.assertRaises(RuntimeError) as caught:
            self.road(vyr_py.find_amino_acid, THREE_DOC, True)
        self.assertEqual(caught.exception.args,
                         ("duplicate amino acid with same seq_id and insertion code: 1",))
        with self.assertRaises(RuntimeError) as caught:
            self.road(vyr_py.find_amino_acid, THREE_DOC, Index(1), None)
        self.assertEqual(caught.exception.args,
                         ("duplicate amino acid with same seq_id and insertion code: 1",))
        for seq_id in (2, -2**31, 2**31 - 1):
            self.assertIsInstance(self.road(vyr_py.find_amino_acid, THREE_DOC, seq_id), str)

    def test_index_list_values(self):
        dropped_first = self.road(vyr_py.drop_amino_acids, THREE_DOC, [0])
        self.assertEqual(self.road(vyr_py.drop_amino_acids, THREE_DOC, b"\x00"), dropped_first)
        self.assertEqual(self.road(vyr_py.drop_amino_acids, THREE_DOC, (False, Index(0))),
                         dropped_first)
        self.assertNotEqual(self.road(vyr_py.drop_amino_acids, THREE_DOC, [1, 2]), dropped_first)

    def test_text_keeps_embedded_nul(self):
        # A reader that stopped at the NUL would accept this document.
        with self.assertRaises(RuntimeError) as caught:
            self.road(vyr_py.conformer_to_pdb, EMPTY_DOC + "\x00")
        self.assertTrue(caught.exception.args[0].startswith("trailing characters"),
                        caught.exception.args)


class ErrorMappingTest(CaseBase):
    # fragment_legacy refuses a topology without fragments as an internal failure; the road's
    # stub fails the same way with "not implemented" until it is built.
    PANIC_MESSAGES = ("must be fragmented", "not implemented")

    def panic(self):
        def call():
            try:
                vyr_py.fragment_legacy(EMPTY_DOC, 1.0, 1)
            except Exception:
                return "caught by Exception"
            return "returned"

        with CapturedFd(2) as fd2:
            with self.assertRaises(BaseException) as caught:
                call()
        return caught.exception, fd2.text

    def test_internal_failure(self):
        error, report = self.panic()
        kind = type(error)
        self.assertTrue(is_panic(error), kind)
        self.assertEqual(kind.__bases__, (BaseException,))
        self.assertEqual(len(error.args), 1)
        message = error.args[0]
        self.assertIn(message, self.PANIC_MESSAGES)
        # one line naming the message and the source position
        self.assertEqual(report.count("\n"), 1, report)
        self.assertIn(message, report)
        self.assertRegex(report, r"[\w/.]+\.(cpp|h):\d+")

        again, _ = self.panic()
        self.assertIs(type(again), kind)
        self.assertNotIn(kind, [value for value in vars(vyr_py).values()])

    def test_error_value_is_runtime_error(self):
        with self.assertRaises(RuntimeError) as caught:
            self.road(vyr_py.conformer_to_pdb, "")
        self.assertIs(type(caught.exception), RuntimeError)
        self.assertEqual(caught.exception.args, ("EOF while parsing a value at line 1 column 0",))

    def test_no_reference_leaks(self):
        number = 10**6 + 1  # not one of the interpreter's shared small ints
        index = Index(number)
        name_set = {"ALA"}
        positions = [0, index]
        text = "x" * int("100")  # built at run time, so not an immortal constant
        calls = [
            lambda: vyr_py.concat(5, 6),
            lambda: vyr_py.concat(text, conformer_1_contents=text),
            lambda: vyr_py.drop_amino_acids(text, [0, index, "x"]),
            lambda: vyr_py.drop_amino_acids(text, positions),
            lambda: vyr_py.fragment(text, "All", Raising(TypeError("t"))),
            lambda: vyr_py.fragment(text, "All", Index(2**64)),
            lambda: vyr_py.pdb_to_conformer(text, name_set, {"A", 1}),
            lambda: vyr_py.pdb_to_conformer(text, name_set, frozenset({"A"})),
            lambda: vyr_py.find_amino_acid(text, index, "\ud800"),
            lambda: vyr_py.fragment_legacy(EMPTY_DOC, 1.0, index),
        ]
        watched = [number, index, name_set, positions, text]

        def run_all(times):
            for _ in range(times):
                for call in calls:
                    try:
                        call()
                    except BaseException:
                        pass

        with CapturedFd(2):
            run_all(10)
            gc.collect()
            counts = [sys.getrefcount(value) for value in watched]
            blocks = sys.getallocatedblocks()
            run_all(500)
            gc.collect()
            grown = sys.getallocatedblocks() - blocks
        self.assertEqual([sys.getrefcount(value) for value in watched], counts)
        # 5000 calls: one leaked object per call would show as thousands of blocks
        self.assertLess(grown, 500)


class NowTest(unittest.TestCase):
    def test_now_is_exported_and_reads_the_wall_clock(self):
        library = ctypes.CDLL(vyr_py.__file__)
        now = library.now
        now.restype = ctypes.c_uint64
        now.argtypes = []
        before = time.time_ns()
        value = now()
        after = time.time_ns()
        # the same clock; one second of slack for a clock step between the reads
        self.assertLessEqual(before - 10**9, value)
        self.assertLessEqual(value, after + 10**9)
        self.assertTrue(hasattr(library, "PyInit_vyr_py"))


def subinterpreter_runner():
    """A function that runs code in a sub-interpreter that may load single-phase modules,
    or None where this interpreter offers no such API."""
    try:
        import _interpreters  # 3.13

        def run(code):
            interpreter = _interpreters.create("legacy")
            try:
                return _interpreters.run_string(interpreter, code)
            finally:
                _interpreters.destroy(interpreter)
        return run
    except ImportError:
        pass
    try:
        import _xxsubinterpreters  # 3.12

        def run(code):
            interpreter = _xxsubinterpreters.create(isolated=False)
            try:
                return _xxsubinterpreters.run_string(interpreter, code)
            finally:
                _xxsubinterpreters.destroy(interpreter)
        return run
    except ImportError:
        return None


IMPORT_IN_SUBINTERPRETER = textwrap.dedent("""
    import os
    try:
        import vyr_py
        result = "imported"
    except ImportError as error:
        result = "ImportError: " + str(error)
    os.write({fd}, result.encode())
""")


@unittest.skipIf(subinterpreter_runner() is None, "no sub-interpreter API")
class SubinterpreterTest(unittest.TestCase):
    def test_second_interpreter_is_refused(self):
        read_end, write_end = os.pipe()
        try:
            subinterpreter_runner()(IMPORT_IN_SUBINTERPRETER.replace("{fd}", str(write_end)))
            os.close(write_end)
            result = os.read(read_end, 1000).decode()
        finally:
            os.close(read_end)
        self.assertTrue(result.startswith("ImportError: "), result)
        self.assertIn("sub-interpreters", result)
        # the first interpreter keeps its module
        self.assertIs(sys.modules["vyr_py"], vyr_py)
        with self.assertRaises(TypeError):
            vyr_py.concat()

    def test_first_interpreter_wins_whichever_it_is(self):
        # A sub-interpreter asks first, then the main interpreter. This file has imported
        # vyr_py already, so a fresh process runs the code.
        child = textwrap.dedent(f"""
            import os
            read_end, write_end = os.pipe()
            code = {IMPORT_IN_SUBINTERPRETER!r}.replace("{{fd}}", str(write_end))
            try:
                import _interpreters
                i = _interpreters.create("legacy")
                _interpreters.run_string(i, code)
                _interpreters.destroy(i)
            except ImportError:
                import _xxsubinterpreters
                i = _xxsubinterpreters.create(isolated=False)
                _xxsubinterpreters.run_string(i, code)
                _xxsubinterpreters.destroy(i)
            os.close(write_end)
            print(os.read(read_end, 1000).decode())
            try:
                import vyr_py
                print("imported")
            except ImportError as error:
                print("ImportError: " + str(error))
        """)
        done = subprocess.run([sys.executable, "-c", child], capture_output=True, text=True,
                              timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        # Exactly one of the two gets the module. (From 3.13 on, the import machinery itself
        # runs the first initialisation of a single-phase module in the main interpreter.)
        lines = sorted(done.stdout.splitlines())
        self.assertEqual(len(lines), 2, lines)
        self.assertTrue(lines[0].startswith("ImportError: "), lines)
        self.assertIn("sub-interpreters", lines[0])
        self.assertEqual(lines[1], "imported")


if __name__ == "__main__":
    unittest.main()
