"""The Python module's layout for setuptools (see pyproject.toml): the package under python/,
its native part (the binding and the codec's sources compiled together), and the version read
from the C header."""

import pathlib
import re

from pybind11.setup_helpers import Pybind11Extension, build_ext
from setuptools import setup

HERE = pathlib.Path(__file__).parent


def version():
    header = (HERE / "include" / "lzw12" / "lzw12.h").read_text(encoding="utf-8")
    return ".".join(
        re.search(rf"^#define LZW12_VERSION_{part} (\d+)$", header, re.MULTILINE).group(1)
        for part in ("MAJOR", "MINOR", "PATCH"))


# Beside CMake's builds, not among them.
BUILD = HERE / "build" / "python-package"
BUILD.mkdir(parents=True, exist_ok=True)

codec = sorted(path.relative_to(HERE).as_posix() for path in (HERE / "src" / "codec").rglob("*.cpp"))
setup(
    version=version(),
    ext_modules=[
        Pybind11Extension("lzw12._lzw12", ["python/lzw12_module.cpp", *codec],
                          include_dirs=["include", "src/codec/common"], cxx_std=20)
    ],
    cmdclass={"build_ext": build_ext},
    package_dir={"": "python"},
    packages=["lzw12"],
    package_data={"lzw12": ["py.typed", "__init__.pyi"]},
    options={"build": {"build_base": str(BUILD)}, "egg_info": {"egg_base": str(BUILD)}},
)
