#!/usr/bin/env python3
"""Makes a library of small mixed audio files for the scan benchmarks.

    bench/make_scan_library.py FOLDER COUNT [--links]

Five seed files (MP3, WAV, Ogg Vorbis, WMA, Musepack), each about a second
long and tagged, are made with Debian's encoders (lame, oggenc, ffmpeg; the
Musepack one is the bundled stream-version-7 sample), then copied COUNT times in turn into FOLDER/library/dNN/dNNN/, a
hundred files to a folder. --links makes hard links instead of copies (the
100,000-file memory run needs no 1 GB of copies). A library that is already
there with COUNT files is kept.
"""
import os
import shutil
import subprocess
import sys

EXTENSIONS = ("mp3", "wav", "ogg", "wma", "mpc")
SAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "samples")


def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_seeds(folder):
    seeds = os.path.join(folder, "seeds")
    os.makedirs(seeds, exist_ok=True)
    tone = os.path.join(seeds, "tone.wav")
    if not os.path.exists(tone):
        run("ffmpeg", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1:sample_rate=44100",
            "-ac", "2", "-c:a", "pcm_s16le", tone)
    made = {
        "mp3": ["lame", "--quiet", "-b", "128", "--tt", "Seed title", "--ta", "Seed artist", "--tl", "Seed album",
                "--ty", "2001", "--tn", "3", "--add-id3v2", tone],
        "ogg": ["oggenc", "-Q", "-q", "0", "-t", "Seed title", "-a", "Seed artist", "-l", "Seed album", tone, "-o"],
        "wma": ["ffmpeg", "-y", "-i", tone, "-c:a", "wmav2", "-b:a", "64k", "-metadata", "title=Seed title",
                "-metadata", "artist=Seed artist", "-metadata", "album=Seed album"],
        "wav": ["ffmpeg", "-y", "-i", tone, "-ar", "8000", "-ac", "1", "-c:a", "pcm_u8", "-metadata",
                "title=Seed title", "-metadata", "artist=Seed artist"],
    }
    paths = {}
    for extension in EXTENSIONS:
        path = os.path.join(seeds, "seed." + extension)
        if extension == "mpc":
            # The readers know Musepack stream version 7: the bundled sample, tagged.
            shutil.copyfile(os.path.join(SAMPLES, "sv7-silence.mpc"), path)
        elif not os.path.exists(path):
            command = made[extension] + [path]
            if extension == "ogg":
                command = made[extension][:-1] + ["-o", path]
            run(*command)
        paths[extension] = path
    return paths


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    folder, count = sys.argv[1], int(sys.argv[2])
    links = "--links" in sys.argv[3:]
    seeds = make_seeds(folder)
    library = os.path.join(folder, "library")
    stamp = os.path.join(folder, "library.count")
    if os.path.exists(stamp) and open(stamp).read().strip() == f"{count} {links}":
        return 0
    shutil.rmtree(library, ignore_errors=True)
    for n in range(count):
        extension = EXTENSIONS[n % len(EXTENSIONS)]
        sub = os.path.join(library, f"d{n // 10000:02d}", f"d{n // 100 % 100:03d}")
        if n % 100 == 0:
            os.makedirs(sub, exist_ok=True)
        target = os.path.join(sub, f"f{n:06d}.{extension}")
        if links:
            os.link(seeds[extension], target)
        else:
            shutil.copyfile(seeds[extension], target)
    with open(stamp, "w") as f:
        f.write(f"{count} {links}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
