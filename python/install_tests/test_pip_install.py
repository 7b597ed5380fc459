"""The binding as a user installs it: pip builds the module from the source
tree into a fresh virtual environment, offline, with Debian's setuptools and
pybind11, and the installed module reads a sample named by a pathlib.Path."""
import os
import pathlib
import shutil
import subprocess
import sys
import textwrap

import pytest

SOURCE = pathlib.Path(os.environ.get("AUDIOINFO_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
SAMPLE = SOURCE / "samples" / "pcm-info-cues.wav"
TREE = ["CMakeLists.txt", "pyproject.toml", "setup.py", "LICENSE", "README.md", "include", "src", "python"]


def needs(module):
    try:
        __import__(module)
    except ImportError:
        pytest.skip(f"{module} is not installed for {sys.executable} (Debian: python3-{module})")


@pytest.fixture(scope="module")
def venv(tmp_path_factory):
    for module in ["venv", "ensurepip", "setuptools", "pybind11"]:
        needs(module)
    work = tmp_path_factory.mktemp("pip")
    # A copy of the source tree, so that the build leaves nothing in the checkout.
    tree = work / "audioinformation2"
    tree.mkdir()
    for name in TREE:
        source = SOURCE / name
        (tree / name).parent.mkdir(parents=True, exist_ok=True)
        if source.is_dir():
            shutil.copytree(source, tree / name, ignore=shutil.ignore_patterns("__pycache__", "*.egg-info"))
        else:
            shutil.copy2(source, tree / name)
    env = work / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(env)], check=True)
    python = env / "bin" / "python"
    flags = dict(os.environ, CFLAGS="-O1 -g0", PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1")
    flags.pop("PYTHONPATH", None)
    build = subprocess.run([str(python), "-m", "pip", "install", "--no-build-isolation", str(tree)],
                           capture_output=True, text=True, env=flags, cwd=work)
    assert build.returncode == 0, build.stdout[-4000:] + build.stderr[-4000:]
    return python, flags


def run(venv, code):
    python, env = venv
    done = subprocess.run([str(python), "-c", textwrap.dedent(code)], capture_output=True, text=True, env=env,
                          cwd="/")
    assert done.returncode == 0, done.stderr
    return done.stdout


def test_the_installed_module_reads_a_path(venv):
    out = run(venv, f"""
        import pathlib
        import audioinformation2
        o = audioinformation2.AudioInformation2()
        o.GetAudioInformation(pathlib.Path({str(SAMPLE)!r}))
        assert o.Frequency == 8000 and o.cueCount == 3, repr(o)
        assert o.IsWAVFile(pathlib.Path({str(SAMPLE)!r})) is True
        assert o.cues[0]["cueLabel"] == "Start"
        print(audioinformation2.__file__)
        print(audioinformation2.__version__)
        print(repr(o))
        """)
    where, version, representation = out.splitlines()
    assert "site-packages" in where
    cmake = (SOURCE / "CMakeLists.txt").read_text()
    assert f"VERSION {version}" in cmake
    assert representation.startswith(f"AudioInformation2(file={str(SAMPLE)!r}, Type=1 (WAV), Frequency=8000")


def test_the_stubs_are_installed(venv):
    out = run(venv, """
        import ast, importlib.util, pathlib
        spec = importlib.util.find_spec("audioinformation2-stubs")
        stub = pathlib.Path(spec.submodule_search_locations[0]) / "__init__.pyi"
        tree = ast.parse(stub.read_text())
        cls = next(n for n in tree.body if isinstance(n, ast.ClassDef) and n.name == "AudioInformation2")
        print(" ".join(sorted({n.name for n in cls.body if isinstance(n, ast.FunctionDef)})))
        """)
    names = set(out.split())
    assert {"GetAudioInformation", "InsertCue", "Frequency", "infoTitle", "cueCodePage", "cues"} <= names
