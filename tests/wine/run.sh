#!/usr/bin/env bash
# Tests the Windows server under Wine in a fresh prefix:
#   tests/wine/run.sh [AudioInformation2.dll] [samples folder]
# regsvr32 registers the DLL; the VBScript and JScript tests run under cscript
# (each counts its failures, prints a summary line and exits with the count);
# regsvr32 /u must remove every key registration added. Exits non-zero on any
# failure. Every Wine call runs under a timeout.
set -uo pipefail
cd "$(dirname "$0")/../.."
dll="$(realpath "${1:-build-windows/AudioInformation2.dll}")"
samples="$(realpath -m "${2:-samples}")"
here="$(pwd)/tests/wine"
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine="$(command -v wine64 || command -v wine)"

prefix="$(mktemp -d "${TMPDIR:-/tmp}/audioinfo-wine.XXXXXX")"
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
cleanup() {
  timeout -k 5 30 wineserver -k >/dev/null 2>&1
  rm -rf "$prefix"
}
trap cleanup EXIT

failed=0
fail() {
  echo "wine: FAIL $*"
  failed=$((failed + 1))
}
w() { timeout -k 5 120 "$wine" "$@"; }

w wineboot -i >/dev/null 2>&1 || { echo "wine: wineboot failed"; exit 1; }
drive="$prefix/drive_c"
mkdir -p "$drive/server" "$drive/work" "$drive/fixtures" "$drive/samples" "$drive/tests"
cp "$dll" "$drive/server/AudioInformation2.dll"
for program in server_client_test.exe platform_check.exe; do
  [ -f "$(dirname "$dll")/$program" ] && cp "$(dirname "$dll")/$program" "$drive/server/"
done
mkdir -p "$drive/work/platform"
cp "$here"/*.vbs "$here"/*.js "$drive/tests/"
if [ -d "$samples" ]; then
  find "$samples" -maxdepth 1 -type f \( -iname '*.wav' -o -iname '*.mp[123]' -o -iname '*.mpg' -o -iname '*.mpeg' \
    -o -iname '*.ogg' -o -iname '*.mpc' -o -iname '*.mp+' -o -iname '*.avi' -o -iname '*.wma' \) \
    -exec cp {} "$drive/samples/" \;
fi
(cd "$drive/samples" && ls -1) | sed 's/$/\r/' >"$drive/tests/samples.txt"
python3 - "$drive/fixtures/tone.wav" <<'PY'
import sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100); w.writeframes(b"\0" * 17640)
PY

clsid='{3512C23B-9998-47B9-8CD3-10B983B2EFED}'
libid='{ABC45B6D-F142-4B9A-A3A1-FD64A48F6099}'
iid='{2CFCE412-201F-44AA-B810-5C2086606024}'
keys=("HKCR\\TavloAudioInformation2.AudioInformation2.2" "HKCR\\TavloAudioInformation2.AudioInformation2"
      "HKCR\\CLSID\\$clsid" "HKCR\\TypeLib\\$libid" "HKCR\\Interface\\$iid")
key_exists() { w reg query "$1" >/dev/null 2>&1; }
value_of() { w reg query "$1" /ve 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ[[:space:]]*//p' | head -1; }

for key in "${keys[@]}"; do
  key_exists "$key" && fail "$key exists before registration"
done
# The whole of HKEY_CLASSES_ROOT, to compare with what unregistration leaves.
export_classes() {
  w reg export HKCR "C:\\$1.reg" /y >/dev/null 2>&1 && iconv -f UTF-16 -t UTF-8 "$drive/$1.reg" >"$prefix/$1.txt"
}
# The script host registers its own type library when it first runs: let it
# do that before the registry is compared.
printf 'WScript.Quit 0\r\n' >"$drive/tests/warmup.vbs"
w cscript //nologo 'C:\tests\warmup.vbs' >/dev/null 2>&1
export_classes before || fail "reg export before registration"

w regsvr32 /s 'C:\server\AudioInformation2.dll' || fail "regsvr32 returned $?"
for key in "${keys[@]}"; do
  key_exists "$key" || fail "$key missing after registration"
done
[ "$(value_of "HKCR\\CLSID\\$clsid\\ProgID")" = "TavloAudioInformation2.AudioInformation2.2" ] || fail "ProgID value"
[ "$(value_of "HKCR\\TavloAudioInformation2.AudioInformation2\\CurVer")" = "TavloAudioInformation2.AudioInformation2.2" ] \
  || fail "CurVer value"
[ "$(value_of "HKCR\\CLSID\\$clsid\\InprocServer32")" = 'C:\server\AudioInformation2.dll' ] || fail "InprocServer32 path"
w reg query "HKCR\\CLSID\\$clsid\\InprocServer32" /v ThreadingModel 2>/dev/null | grep -q Apartment \
  || fail "ThreadingModel Apartment"
[ "$(value_of "HKCR\\CLSID\\$clsid\\TypeLib")" = "$libid" ] || fail "TypeLib value"
key_exists "HKCR\\CLSID\\$clsid\\Programmable" || fail "Programmable key"

# Runs a test program under Wine: its output, a summary line and an exit status of 0.
run_test() {
  local script="$1" output status summary
  shift
  output="$(w "$@" 2>&1)"
  status=$?
  output="$(printf '%s\n' "$output" | tr -d '\r')"
  echo "$output" | grep -v "^ok " | sed "s/^/$script: /"
  [ -n "${WINE_TEST_VERBOSE:-}" ] && echo "$output"
  summary="$(echo "$output" | grep '^summary: ' | tail -1)"
  echo "$script: $(echo "$output" | grep -c '^ok ') checks passed; ${summary:-no summary line}"
  [ -n "$summary" ] || fail "$script ended without its summary line (an uncaught script error)"
  [[ "$summary" == "summary: 0 failures"* ]] || fail "$script: $summary"
  [ "$status" -eq 0 ] || fail "$script exited with $status"
}
if [ -f "$drive/server/platform_check.exe" ]; then
  run_test platform_check 'C:\server\platform_check.exe' 'C:\work\platform'
else
  fail "platform_check.exe not built"
fi
if [ -f "$drive/server/server_client_test.exe" ]; then
  run_test client_test 'C:\server\server_client_test.exe' 'C:\server\AudioInformation2.dll'
else
  fail "server_client_test.exe not built"
fi
run_test object_test.vbs cscript //nologo 'C:\tests\object_test.vbs'
run_test object_test.js cscript //nologo 'C:\tests\object_test.js'

w regsvr32 /s /u 'C:\server\AudioInformation2.dll' || fail "regsvr32 /u returned $?"
for key in "${keys[@]}"; do
  key_exists "$key" && fail "$key still there after unregistration"
done
key_exists "HKCR\\CLSID" || fail "HKCR\\CLSID itself was removed"
if export_classes after; then
  diff -q "$prefix/before.txt" "$prefix/after.txt" >/dev/null \
    || { fail "HKEY_CLASSES_ROOT differs after unregistration:"; diff "$prefix/before.txt" "$prefix/after.txt" | head -20; }
else
  fail "reg export after unregistration"
fi

# Unregistered, the class can't be created any more.
cat > "$drive/tests/gone.vbs" <<'VBS'
On Error Resume Next
Set o = CreateObject("TavloAudioInformation2.AudioInformation2")
WScript.Echo "error " & Err.Number
WScript.Quit 0
VBS
gone="$(w cscript //nologo 'C:\tests\gone.vbs' 2>&1 | tr -d '\r')"
[ "$gone" = "error 429" ] || fail "creating the unregistered class gave '$gone', want 'error 429'"

if [ "$failed" -eq 0 ]; then
  echo "wine: all passed"
else
  echo "wine: $failed failures"
fi
exit "$failed"
