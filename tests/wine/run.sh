#!/usr/bin/env bash
# Tests the Windows server under Wine, each DLL in a fresh prefix of its own
# bitness (x64 in a win64 prefix, x86 in a win32 prefix), and both in one
# WoW64 prefix:
#   tests/wine/run.sh [--audioinfo PROGRAM] [--samples FOLDER] [BUILD...]
# A BUILD folder (default build-windows/x64 and build-windows/x86) holds
# AudioInformation2.dll and the test programs. PROGRAM (default
# build/audioinfo) is the native command whose --version the DLLs' version
# resource must equal and whose reading of the samples the server must repeat.
#
# Per DLL: `file` and the imports (system DLLs only); the PE header's OS and
# subsystem versions (6.0, Vista); the version resource;
# unregistration of what was never registered; machine-wide registration, its
# keys and the type library of the DLL's own bitness; the C++ client, the
# Win32 platform check, and the VBScript and JScript tests (each counts its
# failures, prints a summary line and exits with the count; tags_test.* use
# IAudioInformation3); /u of another
# copy of the DLL leaves the registration alone; /u twice succeeds and leaves
# HKEY_CLASSES_ROOT as it was; then the same for the current user's
# registration (regsvr32 /n /i:user) in HKCU\Software\Classes. Beside them,
# with an x64 and an x86 folder, both DLLs side by side in one WoW64 prefix
# (test_side_by_side). Exits non-zero
# on any failure, a case that can't run included. Every Wine call runs under
# a timeout.
set -uo pipefail
cd "$(dirname "$0")/../.."
here="$(pwd)/tests/wine"
audioinfo=build/audioinfo
samples=samples
builds=()
while [ $# -gt 0 ]; do
  case "$1" in
    --audioinfo) audioinfo="$2"; shift 2 ;;
    --samples) samples="$2"; shift 2 ;;
    -*) echo "tests/wine/run.sh: unknown option $1" >&2; exit 2 ;;
    *) builds+=("$1"); shift ;;
  esac
done
[ ${#builds[@]} -gt 0 ] || builds=(build-windows/x64 build-windows/x86)

work="$(mktemp -d "${TMPDIR:-/tmp}/audioinfo-wine.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# What every DLL is held to: the native build's version and its reading of the samples.
version_line="$("$audioinfo" --version 2>&1)" || { echo "wine: FAIL $audioinfo --version: $version_line"; exit 1; }
version="${version_line#audioinfo }"
if ! [[ "$version_line" =~ ^audioinfo\ [0-9]+\.[0-9]+\.[0-9]+$ ]]; then
  echo "wine: FAIL audioinfo --version printed '$version_line'"
  exit 1
fi
mapfile -t sample_files < <(find "$samples" -maxdepth 1 -type f \( -iname '*.wav' -o -iname '*.mp[123]' \
  -o -iname '*.mpg' -o -iname '*.mpeg' -o -iname '*.ogg' -o -iname '*.mpc' -o -iname '*.mp+' -o -iname '*.avi' \
  -o -iname '*.wma' \) 2>/dev/null | sort)
if [ ${#sample_files[@]} -eq 0 ]; then
  echo "wine: FAIL no samples in '$samples' (make samples)"
  exit 1
fi
python3 "$here/expected_samples.py" "$audioinfo" "$work/expected.txt" "${sample_files[@]}" \
  || { echo "wine: FAIL the expected sample values could not be made"; exit 1; }

clsid='{3512C23B-9998-47B9-8CD3-10B983B2EFED}'
libid='{ABC45B6D-F142-4B9A-A3A1-FD64A48F6099}'
iid='{2CFCE412-201F-44AA-B810-5C2086606024}'
iid3='{B81695F3-6599-4F39-9DF1-66DDA47B0A57}'
versioned='TavloAudioInformation2.AudioInformation2.2'
independent='TavloAudioInformation2.AudioInformation2'

# Helpers of the tests below. They read the caller's arch, failed, wine,
# prefix and drive (bash scoping is dynamic); fail counts into failed.
fail() {
  echo "wine $arch: FAIL $*"
  failed=$((failed + 1))
}
w() { timeout -k 5 120 "$wine" "$@"; }
key_exists() { w reg query "$1" >/dev/null 2>&1; }
# The text of a value (the default one without a name).
value_of() {
  local query=(/ve)
  [ $# -ge 2 ] && query=(/v "$2")
  w reg query "$1" "${query[@]}" 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ[[:space:]]*//p' | head -1
}
check_value() {  # KEY [NAME] EXPECTED WHAT
  local what="${!#}" expected got
  local args=("${@:1:$#-1}")
  expected="${args[-1]}"
  unset 'args[-1]'
  got="$(value_of "${args[@]}")"
  [ "$got" = "$expected" ] || fail "$what: '$got', want '$expected'"
}
# A registry tree as text, or a line saying it is missing.
export_tree() {
  local key="$1" name="$2"
  rm -f "$drive/$name.reg"
  if w reg export "$key" "C:\\$name.reg" /y >/dev/null 2>&1; then
    iconv -f UTF-16 -t UTF-8 "$drive/$name.reg" | tr -d '\r' >"$prefix/$name.txt"
  else
    echo "<no key $key>" >"$prefix/$name.txt"
  fi
}
same_tree() {
  diff -q "$prefix/$1.txt" "$prefix/$2.txt" >/dev/null \
    || { fail "$3:"; diff "$prefix/$1.txt" "$prefix/$2.txt" | head -20; }
}
# regsvr32 (default: the prefix's own) names the registering program.
regsvr32_ok() {  # WHAT ARGS...
  local what="$1"
  shift
  w "${regsvr32:-regsvr32}" /s "$@" >/dev/null 2>&1
  local status=$?
  [ "$status" -eq 0 ] || fail "${regsvr32:-regsvr32} $* ($what) returned $status"
}
# Runs a test program under Wine: its output, a summary line and an exit status of 0.
run_test() {
  local script="$1" output status summary
  shift
  output="$(w "$@" 2>&1)"
  status=$?
  output="$(printf '%s\n' "$output" | tr -d '\r')"
  echo "$output" | grep -v "^ok " | sed "s/^/$arch $script: /"
  [ -n "${WINE_TEST_VERBOSE:-}" ] && echo "$output"
  summary="$(echo "$output" | grep '^summary: ' | tail -1)"
  echo "$arch $script: $(echo "$output" | grep -c '^ok ') checks passed; ${summary:-no summary line}"
  [ -n "$summary" ] || fail "$script ended without its summary line (an uncaught error)"
  [[ "$summary" == "summary: 0 failures"* ]] || fail "$script: $summary"
  [ "$status" -eq 0 ] || fail "$script exited with $status"
}

# Tests one BUILD folder; prints its lines and exits with its failure count.
test_build() {
  local build="$1" arch
  arch="$(basename "$build")"
  local failed=0
  local dll="$build/AudioInformation2.dll"
  [ -f "$dll" ] || { fail "$dll not built"; return "$failed"; }

  # The file: its format, and imports of system DLLs only.
  local want_file want_machine triple wine winearch syskind other_syskind
  case "$arch" in
    x64) want_file="PE32+ executable (DLL)" want_machine="x86-64" triple=x86_64-w64-mingw32
         wine=/usr/lib/wine/wine64 winearch=win64 syskind=win64 other_syskind=win32 ;;
    x86) want_file="PE32 executable (DLL)" want_machine="Intel 80386" triple=i686-w64-mingw32
         wine=/usr/lib/wine/wine winearch=win32 syskind=win32 other_syskind=win64 ;;
    *) fail "$build: the folder's name is to be x64 or x86"; return "$failed" ;;
  esac
  local described
  described="$(file -b "$dll")"
  [[ "$described" == "$want_file"*"$want_machine"* ]] || fail "file reports '$described', want $want_file $want_machine"
  local imports
  imports="$("$triple-objdump" -p "$dll" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -f | tr '\n' ' ')"
  [ "$imports" = "ADVAPI32.dll KERNEL32.dll msvcrt.dll ole32.dll OLEAUT32.dll " ] \
    || fail "the DLL imports '$imports', want the system DLLs ADVAPI32 KERNEL32 msvcrt ole32 OLEAUT32"
  # The PE header states the oldest Windows the DLL runs on: Vista (6.0).
  local header field
  header="$("$triple-objdump" -p "$dll")"
  for field in MajorOSystemVersion=6 MinorOSystemVersion=0 MajorSubsystemVersion=6 MinorSubsystemVersion=0; do
    grep -qE "^${field%=*}[[:space:]]+${field#*=}\$" <<<"$header" \
      || fail "the PE header's ${field%=*} is '$(sed -n "s/^${field%=*}[[:space:]]*//p" <<<"$header")', want ${field#*=}"
  done

  # The version resource, read from the file, against audioinfo --version.
  local resource
  resource="$(python3 "$here/pe_version.py" "$dll" 2>&1)" || fail "version resource: $resource"
  local line
  for line in "fixed.FileVersion=$version.0" "fixed.ProductVersion=$version.0" "FileVersion=$version.0" \
    "ProductVersion=$version.0" "ProductName=AudioInformation2" "CompanyName=AudioInformation2 project" \
    "OriginalFilename=AudioInformation2.dll" "FileDescription=AudioInformation2 in-process automation server ($arch)"; do
    grep -qxF "$line" <<<"$resource" || fail "version resource lacks '$line' (it has: $(tr '\n' ';' <<<"$resource"))"
  done

  [ -x "$wine" ] || { fail "$wine is missing (scripts/install-deps windows installs wine32:i386 and wine64)"; return "$failed"; }
  local prefix="$work/prefix-$arch"
  mkdir -p "$prefix"
  export WINEPREFIX="$prefix" WINEARCH="$winearch" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY
  # test_build runs in a subshell of its own: its exit ends the prefix's Wine server.
  trap 'timeout -k 5 30 wineserver -k >/dev/null 2>&1' EXIT
  w wineboot -i >/dev/null 2>&1 || { fail "wineboot of a $winearch prefix"; return "$failed"; }

  local drive="$prefix/drive_c"
  mkdir -p "$drive/server" "$drive/other" "$drive/work/platform" "$drive/fixtures" "$drive/samples" "$drive/tests"
  cp "$dll" "$drive/server/AudioInformation2.dll"
  cp "$dll" "$drive/other/AudioInformation2.dll"
  local program
  for program in server_client_test.exe platform_check.exe; do
    if [ -f "$build/$program" ]; then
      cp "$build/$program" "$drive/server/"
    else
      fail "$program not built"
    fi
  done
  cp "$here"/*.vbs "$here"/*.js "$work/expected.txt" "$drive/tests/"
  cp "${sample_files[@]}" "$drive/samples/"
  # A FLAC file for the tag and picture round trips of tags_test.*; the same
  # with a picture mutagen wrote (peer.flac), its image beside it
  # (peer-picture.png: a PNG and every byte value, an odd length), and every
  # byte value in order (bytes.bin), which the scripts read as text to learn
  # each character's byte.
  cp "$samples/flac-stereo.flac" "$drive/fixtures/tags.flac" || fail "no $samples/flac-stereo.flac (make samples)"
  python3 - "$drive/fixtures/tone.wav" <<'PY'
import sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100); w.writeframes(b"\0" * 17640)
PY
  /usr/bin/python3 - "$drive/fixtures" <<'PY' || fail "the mutagen-written picture fixture (python3-mutagen)"
import pathlib, shutil, sys
from mutagen.flac import FLAC, Picture
folder = pathlib.Path(sys.argv[1])
(folder / "bytes.bin").write_bytes(bytes(range(256)))
image = bytes.fromhex("89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                      "1f15c4890000000d49444154789c6360000002000154a24f5d0000000049454e44ae426082") + bytes(range(256)) + b"\x81"
(folder / "peer-picture.png").write_bytes(image)
shutil.copyfile(folder / "tags.flac", folder / "peer.flac")
peer = FLAC(folder / "peer.flac")
picture = Picture()
picture.type, picture.mime, picture.desc, picture.data = 3, "image/png", "peer cover", image
peer.clear_pictures()
peer.add_picture(picture)
peer.save()
PY

  local server='C:\server\AudioInformation2.dll' other='C:\other\AudioInformation2.dll'
  printf '%s\r\n' 'On Error Resume Next' "Set o = CreateObject(\"$independent\")" \
    'WScript.Echo "error " & Err.Number' 'WScript.Quit 0' >"$drive/tests/create.vbs"
  expect_create() {
    local got
    got="$(w cscript //nologo 'C:\tests\create.vbs' 2>&1 | tr -d '\r')"
    [ "$got" = "$1" ] || fail "$2: CreateObject gave '$got', want '$1'"
  }

  local machine_keys=("HKCR\\$versioned" "HKCR\\$independent" "HKCR\\CLSID\\$clsid" "HKCR\\TypeLib\\$libid"
                      "HKCR\\Interface\\$iid" "HKCR\\Interface\\$iid3")
  local user="HKCU\\Software\\Classes"
  # The script host registers its own type library when it first runs: let it
  # do that before the registry is compared.
  printf 'WScript.Quit 0\r\n' >"$drive/tests/warmup.vbs"
  w cscript //nologo 'C:\tests\warmup.vbs' >/dev/null 2>&1
  export_tree HKCR machine-before
  grep -q '^<no key' "$prefix/machine-before.txt" && fail "reg export HKCR"
  export_tree "$user" user-before
  local key
  for key in "${machine_keys[@]}"; do
    key_exists "$key" && fail "$key exists before registration"
  done
  expect_create "error 429" "before registration"

  # Nothing registered: unregistration succeeds and changes nothing.
  regsvr32_ok "nothing registered" /u "$server"
  regsvr32_ok "nothing registered for the user" /u /n /i:user "$server"
  export_tree HKCR machine-unregistered
  same_tree machine-before machine-unregistered "HKEY_CLASSES_ROOT changed by unregistering what was not registered"

  # --- Machine-wide registration -----------------------------------------
  regsvr32_ok "machine-wide" "$server"
  for key in "${machine_keys[@]}"; do
    key_exists "$key" || fail "$key missing after registration"
  done
  check_value "HKCR\\CLSID\\$clsid" "TavloAudioInformation2 Class" "class title"
  check_value "HKCR\\CLSID\\$clsid\\ProgID" "$versioned" "ProgID value"
  check_value "HKCR\\CLSID\\$clsid\\VersionIndependentProgID" "$independent" "VersionIndependentProgID value"
  check_value "HKCR\\$independent\\CurVer" "$versioned" "CurVer value"
  check_value "HKCR\\$independent\\CLSID" "$clsid" "the ProgID's CLSID"
  check_value "HKCR\\$versioned\\CLSID" "$clsid" "the versioned ProgID's CLSID"
  check_value "HKCR\\CLSID\\$clsid\\InprocServer32" "$server" "InprocServer32 path"
  check_value "HKCR\\CLSID\\$clsid\\InprocServer32" ThreadingModel Apartment "ThreadingModel"
  check_value "HKCR\\CLSID\\$clsid\\TypeLib" "$libid" "TypeLib value"
  key_exists "HKCR\\CLSID\\$clsid\\Programmable" || fail "Programmable key"
  check_value "HKCR\\TypeLib\\$libid\\2.0\\0\\$syskind" "$server" "the type library's $syskind path"
  key_exists "HKCR\\TypeLib\\$libid\\2.0\\0\\$other_syskind" && fail "a type library registered for $other_syskind"
  export_tree "$user" user-after-machine
  same_tree user-before user-after-machine "machine-wide registration changed the user's classes"

  run_test platform_check 'C:\server\platform_check.exe' 'C:\work\platform'
  run_test client_test 'C:\server\server_client_test.exe' "$server"
  run_test object_test.vbs cscript //nologo 'C:\tests\object_test.vbs'
  run_test object_test.js cscript //nologo 'C:\tests\object_test.js'
  run_test tags_test.vbs cscript //nologo 'C:\tests\tags_test.vbs'
  run_test tags_test.js cscript //nologo 'C:\tests\tags_test.js'

  # Another copy's unregistration, and the user's, leave this registration alone.
  regsvr32_ok "another copy" /u "$other"
  regsvr32_ok "the user's, with a machine-wide registration" /u /n /i:user "$server"
  check_value "HKCR\\CLSID\\$clsid\\InprocServer32" "$server" "InprocServer32 after /u of another copy"
  check_value "HKCR\\TypeLib\\$libid\\2.0\\0\\$syskind" "$server" "the type library after /u of another copy"
  key_exists "HKCR\\$independent" || fail "the ProgID after /u of another copy"
  expect_create "error 0" "after /u of another copy"

  regsvr32_ok "machine-wide" /u "$server"
  for key in "${machine_keys[@]}"; do
    key_exists "$key" && fail "$key still there after unregistration"
  done
  key_exists "HKCR\\CLSID" || fail "HKCR\\CLSID itself was removed"
  regsvr32_ok "machine-wide, a second time" /u "$server"
  export_tree HKCR machine-after
  same_tree machine-before machine-after "HKEY_CLASSES_ROOT differs after unregistration"
  expect_create "error 429" "after unregistration"

  # --- The current user's registration -----------------------------------
  regsvr32_ok "for the user" /n /i:user "$server"
  check_value "$user\\$independent\\CLSID" "$clsid" "the user's ProgID's CLSID"
  check_value "$user\\$versioned\\CLSID" "$clsid" "the user's versioned ProgID's CLSID"
  check_value "$user\\CLSID\\$clsid\\InprocServer32" "$server" "the user's InprocServer32 path"
  check_value "$user\\CLSID\\$clsid\\TypeLib" "$libid" "the user's TypeLib value"
  check_value "$user\\TypeLib\\$libid\\2.0\\0\\$syskind" "$server" "the user's type library's $syskind path"
  key_exists "$user\\TypeLib\\$libid\\2.0\\0\\$other_syskind" && fail "a user's type library for $other_syskind"
  export_tree HKCR machine-user-registered
  same_tree machine-before machine-user-registered "registration for the user wrote machine-wide keys"
  # Wine 8's COM reads only the machine's classes, so CreateObject can't see
  # the user's; the client follows the user's keys to the object as COM does.
  run_test user_class 'C:\server\server_client_test.exe' --user-class present
  regsvr32_ok "another copy, for the user" /u /n /i:user "$other"
  check_value "$user\\CLSID\\$clsid\\InprocServer32" "$server" "the user's InprocServer32 after /u of another copy"
  regsvr32_ok "for the user" /u /n /i:user "$server"
  regsvr32_ok "for the user, a second time" /u /n /i:user "$server"
  export_tree "$user" user-after
  same_tree user-before user-after "the user's classes differ after unregistration"
  export_tree HKCR machine-user-after
  same_tree machine-before machine-user-after "HKEY_CLASSES_ROOT differs after the user's registration and removal"
  run_test user_class_removed 'C:\server\server_client_test.exe' --user-class absent
  expect_create "error 429" "after the user's unregistration"

  return "$failed"
}

# Both DLLs registered side by side in one WoW64 prefix: the 64-bit one by
# the 64-bit regsvr32, the 32-bit one by SysWOW64's. Unregistering either
# keeps what the other uses (ProgIDs, its class, the interface and the type
# library's keys), so the other bitness still creates the object and calls
# it through the type library; the second unregistration leaves the classes
# as they were. The user's registrations the same way, followed by hand (Wine
# keeps one view of the user's classes, so the later registration holds the
# class key there). Prints its lines and exits with its failure count.
test_side_by_side() {
  local x64="$1/AudioInformation2.dll" x86="$2/AudioInformation2.dll" arch=wow64 failed=0
  local wine=/usr/lib/wine/wine64
  [ -f "$x64" ] && [ -f "$x86" ] || { fail "$x64 or $x86 not built"; return "$failed"; }
  [ -x "$wine" ] || { fail "$wine is missing"; return "$failed"; }
  local prefix="$work/prefix-$arch"
  mkdir -p "$prefix"
  export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY
  trap 'timeout -k 5 30 wineserver -k >/dev/null 2>&1' EXIT
  w wineboot -i >/dev/null 2>&1 || { fail "wineboot of a win64 prefix"; return "$failed"; }
  local drive="$prefix/drive_c"
  mkdir -p "$drive/x64" "$drive/x86" "$drive/tests"
  cp "$x64" "$1/server_client_test.exe" "$drive/x64/"
  cp "$x86" "$2/server_client_test.exe" "$drive/x86/"
  # The object, created and called through the type library (GenreToString(17) is Rock).
  printf '%s\r\n' 'On Error Resume Next' "Set o = CreateObject(\"$independent\")" \
    'If Err.Number <> 0 Then WScript.Echo "error " & Err.Number : WScript.Quit 0' \
    'WScript.Echo "error " & Err.Number & " " & o.GenreToString(17)' 'WScript.Quit 0' >"$drive/tests/create.vbs"
  local -A cscript=([x64]='cscript' [x86]='C:\windows\syswow64\cscript.exe')
  local -A registrar=([x64]='regsvr32' [x86]='C:\windows\syswow64\regsvr32.exe')
  local -A syskind=([x64]=win64 [x86]=win32)
  local -A view=([x64]="HKLM\\Software\\Classes" [x86]="HKLM\\Software\\Classes\\Wow6432Node")
  creates() {  # BITNESS EXPECTED WHAT
    local got
    got="$(w "${cscript[$1]}" //nologo 'C:\tests\create.vbs' 2>&1 | tr -d '\r')"
    [ "$got" = "$2" ] || fail "$3: CreateObject from $1 gave '$got', want '$2'"
  }
  register() {  # BITNESS WHAT [ARGS...]
    local regsvr32="${registrar[$1]}" bitness="$1" what="$2"
    shift 2
    regsvr32_ok "$bitness, $what" "$@" "C:\\$bitness\\AudioInformation2.dll"
  }
  printf 'WScript.Quit 0\r\n' >"$drive/tests/warmup.vbs"
  w cscript //nologo 'C:\tests\warmup.vbs' >/dev/null 2>&1
  w "${cscript[x86]}" //nologo 'C:\tests\warmup.vbs' >/dev/null 2>&1
  export_tree "HKLM\\Software\\Classes" machine-before
  export_tree "HKCU\\Software\\Classes" user-before

  local first second key
  for first in x64 x86; do
    second=x86
    [ "$first" = x86 ] && second=x64
    register x64 "machine-wide"
    register x86 "machine-wide"
    creates x64 "error 0 Rock" "both registered"
    creates x86 "error 0 Rock" "both registered"
    register "$first" "machine-wide" /u
    creates "$second" "error 0 Rock" "after /u of the $first DLL"
    creates "$first" "error 429" "after /u of the $first DLL"
    for key in "HKCR\\$versioned" "HKCR\\$independent" "${view[$second]}\\CLSID\\$clsid\\InprocServer32" \
               "${view[$second]}\\Interface\\$iid" "${view[$second]}\\Interface\\$iid3" "HKCR\\TypeLib\\$libid\\2.0\\0\\${syskind[$second]}"; do
      key_exists "$key" || fail "$key gone after /u of the $first DLL"
    done
    key_exists "${view[$first]}\\CLSID\\$clsid" && fail "the $first class is still there after its /u"
    key_exists "HKCR\\TypeLib\\$libid\\2.0\\0\\${syskind[$first]}" && fail "the $first type library is still there after its /u"
    register "$second" "machine-wide" /u
    creates "$second" "error 429" "after /u of both"
    export_tree "HKLM\\Software\\Classes" machine-after
    same_tree machine-before machine-after "the machine's classes differ after /u of the $first DLL, then the $second"

    # The user's: the one registered last holds Wine's single class key.
    register "$second" "for the user" /n /i:user
    register "$first" "for the user" /n /i:user
    register "$second" "for the user" /u /n /i:user
    run_test "user_class_${first}_after_${second}_removed" "C:\\$first\\server_client_test.exe" --user-class present
    register "$first" "for the user" /u /n /i:user
    export_tree "HKCU\\Software\\Classes" user-after
    same_tree user-before user-after "the user's classes differ after /u of the $second DLL, then the $first"
  done
  return "$failed"
}

# The bitnesses run side by side, each in its own prefix; their lines follow in order.
# With both an x64 and an x86 folder, the side-by-side test runs beside them.
pids=()
names=()
x64_build='' x86_build=''
for build in "${builds[@]}"; do
  (test_build "$build") >"$work/$(basename "$build").log" 2>&1 &
  pids+=($!)
  names+=("$(basename "$build")")
  case "$(basename "$build")" in x64) x64_build="$build" ;; x86) x86_build="$build" ;; esac
done
if [ -n "$x64_build" ] && [ -n "$x86_build" ]; then
  (test_side_by_side "$x64_build" "$x86_build") >"$work/wow64.log" 2>&1 &
  pids+=($!)
  names+=(wow64)
fi
failures=0
for i in "${!pids[@]}"; do
  wait "${pids[$i]}"
  status=$?
  cat "$work/${names[$i]}.log"
  echo "wine ${names[$i]}: $status failures"
  failures=$((failures + status))
done
if [ "$failures" -eq 0 ]; then
  echo "wine: all passed"
else
  echo "wine: $failures failures"
fi
[ "$failures" -eq 0 ]
