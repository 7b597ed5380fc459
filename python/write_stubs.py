"""Writes the type stubs of the built module, audioinformation2.pyi: the text
the module makes from the interface table and the format rows (_stub()), with
the docstrings of the classes, functions and properties that the stubs leave
without one (the Python layer: File, Tags, Info, ...) taken from the objects
themselves, so that each docstring is written once.
  write_stubs.py OUTPUT        (the built module on sys.path)"""
import inspect
import pathlib
import re
import sys

import audioinformation2

DEFINITION = re.compile(r"^(?P<indent> *)(?:def (?P<function>\w+)\(.*|class (?P<cls>\w+)\b.*):(?P<stub> \.\.\.)?$")


def own_doc(owner, name):
    """The docstring that owner (a class, or None for the module) gives name itself, or None."""
    if owner is None:
        value = getattr(audioinformation2, name, None)
    else:
        if name.startswith("__") or name not in vars(owner):
            return None
        value = vars(owner)[name]
        value = getattr(value, "__func__", value)
    doc = getattr(value, "__doc__", None)
    return inspect.cleandoc(doc) if isinstance(doc, str) and doc.strip() else None


def docstring_lines(doc, indent):
    text = doc.replace("\\", "\\\\").replace('"""', '\\"\\"\\"')
    lines = text.split("\n")
    lines[0] = indent + '"""' + lines[0]
    lines[1:] = [indent + line if line else "" for line in lines[1:]]
    lines[-1] += '"""'
    return lines


def with_docs(stub):
    lines = stub.split("\n")
    out = []
    current = None  # the class whose body the lines are in
    for i, line in enumerate(lines):
        match = DEFINITION.match(line)
        if not match:
            out.append(line)
            continue
        indent = match["indent"]
        name = match["function"] or match["cls"]
        if not indent:
            current = getattr(audioinformation2, name, None) if match["cls"] else None
            owner = None
        else:
            owner = current
        following = lines[i + 1].strip() if i + 1 < len(lines) else ""
        setter = i > 0 and lines[i - 1].strip().endswith(".setter")
        doc = None if following.startswith('"""') or setter or not isinstance(owner, (type, type(None))) \
            else own_doc(owner, name)
        if doc is None:
            out.append(line)
            continue
        out.append(line[:-len(match["stub"])] if match["stub"] else line)
        out += docstring_lines(doc, indent + "    ")
    return "\n".join(out)


if __name__ == "__main__":
    pathlib.Path(sys.argv[1]).write_text(with_docs(audioinformation2._stub()), encoding="utf-8")
