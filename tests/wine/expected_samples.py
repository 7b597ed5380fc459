#!/usr/bin/env python3
"""Writes what the Windows server must report for each sample, as the native
audioinfo reads and probes it, for the host scripts under Wine:

    tests/wine/expected_samples.py AUDIOINFO OUTPUT SAMPLE...

OUTPUT is UTF-16 (with a byte order mark, CRLF lines, as the scripts' text
streams read it). Per sample: "file<TAB>NAME", "read<TAB>HRESULT" (8 hex
digits), one "PROPERTY<TAB>VALUE" a property, "cue<TAB>N" before the
properties of cue N, "probe.METHOD<TAB>0|1" per probe, then "end".
"""
import json
import os
import subprocess
import sys

PROPERTIES = ["Type", "Frequency", "Bitrate", "Duration", "Size", "Samples", "Channels", "BitsPerSample",
              "FormatTag", "FormatString", "infoAlbum", "infoArtist", "infoComments", "infoCopyright", "infoGenre",
              "infoGenreS", "infoTitle", "infoYear", "infoURL", "infoTrack", "infoEncodedBy", "infoComposer",
              "infoOriginalArtist"]
CUE_PROPERTIES = ["cuePosition", "cueLength", "cueLabel", "cueNote", "cueText"]
PROBES = ["IsWAVFile", "IsMP3File", "IsMP2File", "IsMPCFile", "IsAVIFile", "IsWMAFile", "IsOggVorbisFile",
          "IsAudioFile", "IsInfoSupported"]


def run_json(command):
    # Status 1 means a file failed; its line is still there.
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode not in (0, 1):
        sys.exit(f"{' '.join(command)} exited with {done.returncode}: {done.stderr}")
    return [json.loads(line) for line in done.stdout.splitlines() if line.strip()]


def text(value):
    value = "" if value is None else str(value)
    if any(c in value for c in "\t\r\n"):
        sys.exit(f"a value with a tab or line break can't be written: {value!r}")
    return value


def main(argv):
    if len(argv) < 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    audioinfo, output, samples = argv[1], argv[2], argv[3:]
    # One object per sample, as the scripts make: infoGenreS outlives a read.
    # The object reads ID3v1 tags unless told otherwise; the command's default is to choose.
    reads = [line for sample in samples for line in run_json([audioinfo, "--json", "--tag-version", "1", sample])]
    probes = [line for sample in samples for line in run_json([audioinfo, "probe", "--json", sample])]
    if len(reads) != len(samples) or len(probes) != len(samples):
        sys.exit("audioinfo did not answer for every sample")
    lines = []
    for sample, read, probe in zip(samples, reads, probes):
        lines.append(f"file\t{os.path.basename(sample)}")
        lines.append(f"read\t{read['hresult']:08X}")
        lines += [f"{name}\t{text(read[name])}" for name in PROPERTIES]
        lines.append(f"cueCount\t{len(read['cues'])}")
        for number, cue in enumerate(read["cues"], start=1):
            lines.append(f"cue\t{number}")
            lines += [f"{name}\t{text(cue[name])}" for name in CUE_PROPERTIES]
        lines += [f"probe.{name}\t{1 if probe[name] else 0}" for name in PROBES]
        lines.append("end")
    with open(output, "w", encoding="utf-16", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
