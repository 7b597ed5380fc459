"""Builds audioinformation2: the component's sources and the binding compiled
into one extension module, then its type stubs (the audioinformation2-stubs
package) written by the module itself. The version is the project's, from
CMakeLists.txt."""
import importlib.util
import os
import pathlib
import re
import shlex
import subprocess
import sys

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

ROOT = pathlib.Path(__file__).resolve().parent


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(AudioInformation2 VERSION ([0-9]+\.[0-9]+\.[0-9]+)", text).group(1)


VERSION = project_version()


# The libraries of the component (Vorbis) and of the scan (SQLite, fmt). SQLite's header only:
# the scan opens the library when it opens a catalog.
LIBRARIES = ["vorbisfile", "vorbisenc", "vorbis", "ogg", "fmt"]
HEADERS_ONLY = ["sqlite3"]


def pkg_config(*args, headers=False):
    try:
        out = subprocess.run(["pkg-config", *args, *LIBRARIES, *(HEADERS_ONLY if headers else [])], check=True,
                             capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError) as error:
        raise SystemExit("audioinformation2 needs pkg-config, libvorbis-dev, libsqlite3-dev and libfmt-dev: "
                         + str(error))
    return shlex.split(out)


def sources():
    """The library's sources (without the Windows layer), the automation surface, the scan engine,
    and the binding."""
    found = []
    for folder in ["src/model", "src/core", "src/platform", "src/formats"]:
        found += [p for p in sorted((ROOT / folder).rglob("*.cpp")) if "win32" not in p.parts]
    found += [ROOT / "src/server" / name for name in
              ["interface_table.cpp", "member_docs.cpp", "variant.cpp", "dispatcher.cpp", "member_calls.cpp",
               "tag_members.cpp"]]
    found += [ROOT / "src/library" / (name + ".cpp") for name in
              ["json_line", "read_record", "audio_check", "scan_walker", "scan_pool", "scan_store", "known_files",
               "catalog_store", "scan_progress", "scan_run", "loaded_library", "sqlite_api"]]
    found += [ROOT / "python" / name for name in ["audioinformation2.cpp", "python_docs.cpp", "scan_iterator.cpp"]]
    return [str(p.relative_to(ROOT)) for p in found]


class BuildWithStubs(build_ext):
    """Writes audioinfo/version.h from its template first, and the stubs last."""

    def build_extensions(self):
        generated = pathlib.Path(self.build_temp) / "generated"
        (generated / "audioinfo").mkdir(parents=True, exist_ok=True)
        major, minor, patch = VERSION.split(".")
        template = (ROOT / "include/audioinfo/version.h.in").read_text(encoding="utf-8")
        for name, value in {"PROJECT_VERSION_MAJOR": major, "PROJECT_VERSION_MINOR": minor,
                            "PROJECT_VERSION_PATCH": patch, "PROJECT_VERSION": VERSION}.items():
            template = template.replace("@" + name + "@", value)
        (generated / "audioinfo/version.h").write_text(template, encoding="utf-8")
        # The module's Python layer, compiled in as text.
        for source, header, name in [("file_api.py", "file_api_source.h", "kFileApiSource"),
                                     ("distributed.py", "distributed_source.h", "kDistributedSource")]:
            subprocess.run([sys.executable, str(ROOT / "python/embed_source.py"), str(ROOT / "python" / source),
                            str(generated / header), name], check=True)
        for extension in self.extensions:
            extension.include_dirs.append(str(generated))
        super().build_extensions()

    def run(self):
        super().run()
        if self.inplace:
            return
        built = self.get_ext_fullpath("audioinformation2")
        spec = importlib.util.spec_from_file_location("audioinformation2", built)
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        stubs = pathlib.Path(self.build_lib) / "audioinformation2-stubs"
        stubs.mkdir(parents=True, exist_ok=True)
        (stubs / "__init__.pyi").write_text(module._stub(), encoding="utf-8")


cflags = pkg_config("--cflags", headers=True)
libs = pkg_config("--libs")
extension = Pybind11Extension(
    "audioinformation2",
    sources(),
    include_dirs=["include", "src", "python"] + [flag[2:] for flag in cflags if flag.startswith("-I")],
    extra_compile_args=[flag for flag in cflags if not flag.startswith("-I")] + ["-pthread"],
    extra_link_args=["-pthread"],
    libraries=[flag[2:] for flag in libs if flag.startswith("-l")],
    library_dirs=[flag[2:] for flag in libs if flag.startswith("-L")],
    cxx_std=20,
)

# Every core unless AUDIOINFO_BUILD_JOBS says otherwise.
ParallelCompile("AUDIOINFO_BUILD_JOBS", default=0).install()

setup(version=VERSION, ext_modules=[extension], cmdclass={"build_ext": BuildWithStubs})
