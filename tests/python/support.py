"""Helpers shared by the Python tests."""
import os
import sys
import tempfile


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
