"""lzw12 as one of fsspec's compressions, "lzw12", inferred from the extension "lzw". It is
registered as soon as both modules are imported, in either order, so that importing lzw12 never
imports fsspec (a tenth of a second) for a program that does not use it."""

import importlib.abc
import importlib.util
import sys

NAME = "lzw12"
EXTENSION = "lzw"
# The module of fsspec that holds its compressions.
_COMPRESSIONS = "fsspec.compression"


def _open(infile, mode="rb", **_options):
    """fsspec's form of a compression: a file object over `infile`, read or written."""
    from ._file import LZW12File

    return LZW12File(infile, mode)


def _register(compressions):
    if NAME in compressions.compr:
        return
    try:
        compressions.register_compression(NAME, _open, EXTENSION)
    except ValueError:
        # The extension is another compression's already: lzw12 is then named, not inferred.
        compressions.register_compression(NAME, _open, [])


class _RegisteringLoader(importlib.abc.Loader):
    """fsspec's own loader of its compressions, which then registers lzw12 among them."""

    def __init__(self, loader):
        self._loader = loader

    def create_module(self, module_spec):
        return self._loader.create_module(module_spec)

    def exec_module(self, module):
        self._loader.exec_module(module)
        _register(module)


class _WhenImported(importlib.abc.MetaPathFinder):
    """Waits for fsspec's compressions to be imported, once."""

    def find_spec(self, fullname, path, target=None):
        if fullname != _COMPRESSIONS:
            return None
        sys.meta_path.remove(self)
        module_spec = importlib.util.find_spec(fullname)
        if module_spec is not None and module_spec.loader is not None:
            module_spec.loader = _RegisteringLoader(module_spec.loader)
        return module_spec


def register_when_imported():
    if _COMPRESSIONS in sys.modules:
        _register(sys.modules[_COMPRESSIONS])
    elif not any(isinstance(finder, _WhenImported) for finder in sys.meta_path):
        sys.meta_path.insert(0, _WhenImported())
