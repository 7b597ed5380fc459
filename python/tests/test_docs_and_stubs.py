"""Every name of the module has a docstring and an entry with a docstring in the type stubs,
checked against the tables the names come from: the format rows give the
FileType* constants, the interface table AudioInformation2's members (both
interfaces'); then
every public name of the module and of its classes."""
import ast
import inspect
import pathlib
import re
import types

import audioinformation2
from audioinformation2 import AudioInformation2

# The stubs as the build wrote them beside the module (python/write_stubs.py).
STUB_FILE = pathlib.Path(audioinformation2.__file__).with_name("audioinformation2.pyi")
STUB = ast.parse(STUB_FILE.read_text(encoding="utf-8"))


def stub_entries(body):
    """Name -> docstring (None without one) of the stub's definitions in body. An annotated
    name's docstring is the string that follows it; a property's setter repeats its name."""
    entries = {}
    for i, node in enumerate(body):
        if isinstance(node, ast.AnnAssign):
            following = body[i + 1] if i + 1 < len(body) else None
            text = following.value.value if isinstance(following, ast.Expr) and \
                isinstance(following.value, ast.Constant) else None
            entries[node.target.id] = text if isinstance(text, str) else None
        elif isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            entries.setdefault(node.name, ast.get_docstring(node))
    return entries


TOP = stub_entries(STUB.body)
CLASSES = {node.name: stub_entries(node.body) for node in STUB.body if isinstance(node, ast.ClassDef)}


def test_every_format_row_has_a_constant_with_a_docstring_and_a_stub_entry():
    rows = audioinformation2._format_rows()
    assert len(rows) >= 7
    for type_name, value, name in rows:
        assert getattr(audioinformation2, type_name) == value
        assert TOP[type_name] == f"Type of {name} files ({value}).", type_name
        assert f"\n  {type_name} ({value}): {name}" in audioinformation2.__doc__, type_name
    assert TOP["FileTypeNone"] and "FileTypeNone (0)" in audioinformation2.__doc__
    constants = {name for name in dir(audioinformation2) if name.startswith("FileType")}
    assert constants == {row[0] for row in rows} | {"FileTypeNone"}


def test_every_interface_member_has_its_docstring_in_the_module_and_the_stubs():
    table = audioinformation2._interface_members()
    assert {face for _, _, face in table} == {"IAudioInformation2", "IAudioInformation3"}
    assert len([face for _, _, face in table if face == "IAudioInformation2"]) >= 60
    members = [(name, kind) for name, kind, _ in table]
    stubbed = CLASSES["AudioInformation2"]
    for name, kind in members:
        attribute = getattr(AudioInformation2, name)
        doc = attribute.__doc__
        if kind == "method":
            assert re.fullmatch(re.escape(name) + r"\(.*\)\n\n\S.+", doc, re.S), name
        else:
            assert isinstance(attribute, property), name
            # The table's help string, then what the member holds: never the help string alone.
            assert re.fullmatch(r"property " + re.escape(name) + r"( \(read-only\))?: \S.+", doc, re.S), name
            assert (attribute.fset is not None) == (kind == "put" or (name, "put") in members), name
        assert stubbed[name] == doc, name


def public_names(thing):
    return {name for name in dir(thing) if not name.startswith("_")}


def own_names(cls):
    """The public names a class defines, not those of its bases (Exception, tuple, ...)."""
    inherited = set()
    for base in cls.__mro__[1:]:
        inherited |= public_names(base)
    return public_names(cls) - inherited


def documented(cls, member):
    """A method or property has its own docstring; a plain value (NotAudioError.filename) is named by
    its class's."""
    attribute = inspect.getattr_static(cls, member)
    if callable(attribute) or isinstance(attribute, (property, staticmethod, classmethod)) or \
            hasattr(attribute, "__get__"):
        return bool(getattr(cls, member).__doc__)
    return member in cls.__doc__


def test_every_public_name_has_a_docstring_and_a_stub_entry():
    for name in sorted(public_names(audioinformation2) | {"__version__"}):
        assert name in TOP, name
        value = getattr(audioinformation2, name)
        assert TOP[name], name
        if not isinstance(value, (int, str, dict)):  # a constant's docstring is the stub's
            assert value.__doc__ and value.__doc__.strip(), name
        if isinstance(value, type):
            stubbed = CLASSES[name]
            for member in sorted(own_names(value)):
                assert member in stubbed, f"{name}.{member}"
                assert documented(value, member), f"{name}.{member}"
                if inspect.isroutine(getattr(value, member)) or isinstance(getattr(value, member, None), property) \
                        or isinstance(inspect.getattr_static(value, member), property):
                    assert stubbed[member], f"{name}.{member} has no docstring in the stubs"
        elif isinstance(value, types.ModuleType):
            assert public_names(value), name
