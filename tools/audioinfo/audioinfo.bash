# bash completion for audioinfo
# The unified tag names of src/model/tag_names.cpp, in its order.
_audioinfo_tag_names() {
  echo "TITLE ARTIST ARTISTS ALBUM ALBUMARTIST DATE ORIGINALDATE TRACKNUMBER TRACKTOTAL DISCNUMBER
    DISCTOTAL GENRE COMPOSER LYRICIST CONDUCTOR COMMENT LYRICS COPYRIGHT ENCODEDBY ENCODERSETTINGS
    BPM COMPILATION ISRC LABEL CATALOGNUMBER BARCODE MOOD LANGUAGE REPLAYGAIN_TRACK_GAIN
    REPLAYGAIN_TRACK_PEAK REPLAYGAIN_ALBUM_GAIN REPLAYGAIN_ALBUM_PEAK MUSICBRAINZ_TRACKID
    MUSICBRAINZ_ALBUMID MUSICBRAINZ_ARTISTID MUSICBRAINZ_ALBUMARTISTID MUSICBRAINZ_RELEASEGROUPID
    ACOUSTID_ID ORIGINALARTIST WEBSITE"
}
_audioinfo() {
  local cur prev words cword
  _init_completion 2>/dev/null || {
    cur="${COMP_WORDS[COMP_CWORD]}"
    prev="${COMP_WORDS[COMP_CWORD-1]}"
    words=("${COMP_WORDS[@]}")
    cword=$COMP_CWORD
  }
  local command="" i
  for ((i = 1; i < cword; i++)); do
    case "${words[i]}" in
      probe | write | scan | genres) command="${words[i]}"; break ;;
      -*) ;;
      *) break ;;
    esac
  done
  local audio='@(wav|WAV|wave|WAVE|mp3|MP3|mp2|MP2|mp1|MP1|mpg|MPG|mpeg|MPEG|ogg|OGG|oga|OGA|mpc|MPC|mp+|MP+|avi|AVI|wma|WMA|asf|ASF|m4a|M4A|m4b|M4B|mp4|MP4|m4v|M4V|flac|FLAC|opus|OPUS|aif|AIF|aiff|AIFF|aifc|AIFC|wv|WV|ape|APE)'
  case "$prev" in
    --tag-version)
      COMPREPLY=($(compgen -W "auto 1 2" -- "$cur"))
      return ;;
    --cue | --jobs | --lock-timeout | --dask | --remove-tag) return ;;
    --db | --from-json | --picture) COMPREPLY=($(compgen -f -- "$cur")); return ;;
    --extract-pictures) COMPREPLY=($(compgen -d -- "$cur")); return ;;
    --remove-pictures)
      COMPREPLY=($(compgen -W "all front-cover back-cover artist" -- "$cur"))
      return ;;
    --tag)
      compopt -o nospace 2>/dev/null
      COMPREPLY=($(compgen -S = -W "$(_audioinfo_tag_names)" -- "$cur"))
      return ;;
    --set)
      compopt -o nospace 2>/dev/null
      COMPREPLY=($(compgen -S = -W "infoAlbum infoArtist infoComments infoCopyright infoGenre infoTitle infoYear
        infoURL infoTrack infoEncodedBy infoComposer infoGenreS infoOriginalArtist" -- "$cur"))
      return ;;
  esac
  if [[ "$cur" == -* ]]; then
    case "$command" in
      probe) COMPREPLY=($(compgen -W "--json -r --recursive --help --" -- "$cur")) ;;
      write) COMPREPLY=($(compgen -W "--tag-version --set --clear-cues --cue --tag --remove-tag --picture
               --remove-pictures --from-json --dry-run -r --recursive --diagnostics --no-sync --ignore-unsupported
               --help" -- "$cur")) ;;
      scan) COMPREPLY=($(compgen -W "--db --jobs --tag-version --fast --json --diagnostics --picture-hashes --progress --quiet
              --lock-timeout --rebuild --dask --help" -- "$cur")) ;;
      genres) COMPREPLY=($(compgen -W "--help" -- "$cur")) ;;
      *) COMPREPLY=($(compgen -W "--json --tag-version --fast --no-wma --diagnostics --native-tags
           --extract-pictures -r --recursive --version --help --" -- "$cur")) ;;
    esac
    return
  fi
  if [[ -z "$command" && $cword -eq 1 ]]; then
    COMPREPLY=($(compgen -W "probe write scan genres" -- "$cur"))
  fi
  [[ "$command" == genres ]] && return
  local IFS=$'\n'
  shopt -s extglob
  COMPREPLY+=($(compgen -d -- "$cur") $(compgen -f -X "!*.$audio" -- "$cur"))
}
complete -F _audioinfo audioinfo
