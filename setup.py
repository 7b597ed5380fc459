"""Builds audioinformation2 through the project's CMake build, which holds the
one list of sources: setup.py configures it (tool and tests off), builds the
module's target and takes the module and its type stubs (the
audioinformation2-stubs package) from the build folder. The version is the
project's, from CMakeLists.txt.

Environment:
  AUDIOINFO_CMAKE_ARGS       more arguments for the configure (shell words),
                             e.g. a build type or a compiler launcher;
  AUDIOINFO_CMAKE_BUILD_DIR  the CMake build folder, relative to the source
                             tree (default: inside setuptools' build_temp);
  AUDIOINFO_BUILD_JOBS       parallel jobs (default: every core)."""
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent
MODULE = "audioinformation2"


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(AudioInformation2 VERSION ([0-9]+\.[0-9]+\.[0-9]+)", text).group(1)


def pybind11_cmake_dir():
    try:
        import pybind11
    except ImportError as error:
        raise SystemExit("audioinformation2 needs pybind11 (Debian: python3-pybind11): " + str(error))
    return pybind11.get_cmake_dir()


class CMakeBuild(build_ext):
    """Builds the extension with CMake and copies what it made into place."""

    def build_extension(self, extension):
        build = os.environ.get("AUDIOINFO_CMAKE_BUILD_DIR")
        build = ROOT / build if build else pathlib.Path(self.build_temp).resolve() / "cmake"
        configure = ["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                     "-DBUILD_TESTING=OFF", "-DAUDIOINFO_TOOL=OFF", "-DAUDIOINFO_INSTALL=OFF",
                     "-DAUDIOINFO_PYTHON=ON", "-DPython_EXECUTABLE=" + sys.executable,
                     "-Dpybind11_DIR=" + pybind11_cmake_dir()]
        if shutil.which("ninja") and not (build / "CMakeCache.txt").exists():
            configure += ["-G", "Ninja"]
        configure += shlex.split(os.environ.get("AUDIOINFO_CMAKE_ARGS", ""))
        jobs = os.environ.get("AUDIOINFO_BUILD_JOBS") or str(os.cpu_count() or 1)
        try:
            subprocess.run(configure, check=True)
            subprocess.run(["cmake", "--build", str(build), "-j", jobs, "--target", MODULE], check=True)
        except FileNotFoundError as error:
            raise SystemExit("audioinformation2 needs CMake (Debian: cmake, ninja-build): " + str(error))
        made = build / "python"
        target = pathlib.Path(self.get_ext_fullpath(extension.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(made / target.name, target)
        if self.inplace:
            return
        # The stubs the build wrote from the interface table, as a stub-only package.
        stubs = pathlib.Path(self.build_lib) / (MODULE + "-stubs")
        stubs.mkdir(parents=True, exist_ok=True)
        shutil.copy2(made / (MODULE + ".pyi"), stubs / "__init__.pyi")


setup(version=project_version(), ext_modules=[Extension(MODULE, sources=[])], cmdclass={"build_ext": CMakeBuild})
