"""Writes a C++ header that holds a text file as a string constant:
embed_source.py SOURCE HEADER NAME. The build compiles the module's Python layer in with it."""
import pathlib
import sys


def main(source, header, name):
    text = pathlib.Path(source).read_text(encoding="utf-8")
    delimiter = "pysrc"
    if ")" + delimiter + '"' in text:
        raise SystemExit(source + " holds the raw string's end")
    out = ("// Made by python/embed_source.py from " + pathlib.Path(source).name + ".\n#pragma once\n\n"
           "inline constexpr const char* " + name + " = R\"" + delimiter + "(" + text + ")" + delimiter + "\";\n")
    path = pathlib.Path(header)
    path.parent.mkdir(parents=True, exist_ok=True)
    if not path.exists() or path.read_text(encoding="utf-8") != out:
        path.write_text(out, encoding="utf-8")


if __name__ == "__main__":
    main(*sys.argv[1:])
