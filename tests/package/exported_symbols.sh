#!/usr/bin/env bash
# Checks that a shared libaudioinfo exports its public API and nothing else of
# the component: every exported symbol of namespace audioinfo belongs to a
# class or function declared in include/audioinfo.
#   tests/package/exported_symbols.sh libaudioinfo.so
set -euo pipefail
library="$1"
symbols="$(nm -D --defined-only -C "$library" | cut -d' ' -f3-)"
public='^(audioinfo::(AudioInformation2|CueList|WmaTagEditor)::|audioinfo::(ComponentErrorHResult|ComponentErrorMessage|ReportError|GetErrorInfo|SetErrorInfo|CreateWmaTagEditor|SetThreadAnsiCodePage|ThreadAnsiCodePage|SaveAudioInformation)\(|(typeinfo|typeinfo name|vtable) for audioinfo::(WmaTagEditor|AudioInformation2)$)'
ours="$(grep -E '^((typeinfo|typeinfo name|vtable|VTT) for )?audioinfo::' <<<"$symbols" || true)"
leaked="$(grep -Ev "$public" <<<"$ours" || true)"
if [ -n "$leaked" ]; then
  echo "exported_symbols: $library exports internals:" >&2
  head -20 <<<"$leaked" >&2
  exit 1
fi
for wanted in 'audioinfo::AudioInformation2::GetAudioInformation(' 'audioinfo::GetErrorInfo(' 'audioinfo::SetThreadAnsiCodePage('; do
  grep -qF "$wanted" <<<"$ours" || { echo "exported_symbols: $library does not export $wanted" >&2; exit 1; }
done
echo "exported_symbols: $(wc -l <<<"$ours") symbols of the public API, no internals"
