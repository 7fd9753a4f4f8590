"""Helpers shared by the Python tests."""
import os
import sys
import tempfile

# The real structure files (tests/data unless VYR_DATA_DIR names another directory). The PDB files
# are named rather than listed, so that a missing one fails the tests that go through them.
DATA_DIR = os.environ.get(
    "VYR_DATA_DIR", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data"))
PDB_FILES = ("1a8o.pdb", "1crn.pdb", "1d3z.pdb", "2beg.pdb", "4tna.pdb", "disordered.pdb")


def read_data(name):
    """The text of a data file, line ends as they stand."""
    with open(os.path.join(DATA_DIR, name), encoding="utf-8", newline="") as f:
        return f.read()


def is_panic(exception):
    """Whether exception is the module's internal-failure exception."""
    kind = type(exception)
    return kind.__module__ == "pyo3_runtime" and kind.__qualname__ == "PanicException"


class CapturedFd:
    """Redirects a file descriptor into a temporary file; `text` holds what was written.

    The module writes its diagnostics to the descriptors themselves (2 for warnings and failure
    reports, 1 for one count), not through sys.stderr, so tests capture the descriptors."""

    def __init__(self, fd=2):
        self._fd = fd

    def __enter__(self):
        sys.stdout.flush()
        sys.stderr.flush()
        self._file = tempfile.TemporaryFile()
        self._saved = os.dup(self._fd)
        os.dup2(self._file.fileno(), self._fd)
        self.text = ""
        return self

    def __exit__(self, *exc):
        sys.stdout.flush()
        sys.stderr.flush()
        os.dup2(self._saved, self._fd)
        os.close(self._saved)
        self._file.seek(0)
        self.text = self._file.read().decode("utf-8", "replace")
        self._file.close()
        return False
