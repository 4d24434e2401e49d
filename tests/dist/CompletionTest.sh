#!/usr/bin/env bash
# Drives the bash completion as bash does at a Tab (COMP_WORDS, COMP_CWORD),
# without installing it: the options of `korina export -` are exactly those
# of `korina --help` (each taking a value there takes one here), a picture position offers the pictures (any case of
# their extensions) and folders but no other files, and the fixed value
# sets are offered.
#   CompletionTest.sh COMPLETION_FILE KORINA_EXECUTABLE
set -uo pipefail
completion=$1
korina=$2
if [ ! -f /usr/share/bash-completion/bash_completion ]; then
  echo "SKIPPED: bash-completion is not installed (Debian package bash-completion)"
  exit 0
fi
source /usr/share/bash-completion/bash_completion
source "$completion"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch a.jpg B.JPEG c.Png d.gif e.webp f.tif g.TIFF h.bmp i.jpe j.jfif notes.txt page.html
mkdir folder

# Prints the completions for a command line whose last word is the one
# being completed, one a line, sorted.
offers() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _korina korina "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort
}

failures=0
expect() {  # description, expected (one a line), actual
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1"
    echo "  expected: $(echo "$2" | tr '\n' ' ')"
    echo "  offered:  $(echo "$3" | tr '\n' ' ')"
    failures=$((failures + 1))
  fi
}

help_options=$("$korina" --help | grep -oE '^  (-[a-zA-Z], )?--[a-z][a-z-]*' | grep -oE -- '--?[a-zA-Z][a-z-]*' | sort)
[ -n "$help_options" ] || { echo "FAIL: no options in korina --help"; exit 1; }
pictures=$(printf '%s\n' a.jpg B.JPEG c.Png d.gif e.webp f.tif g.TIFF h.bmp i.jpe j.jfif folder | sort)

expect "korina export - offers --help's options" "$help_options" "$(offers korina export -)"
expect "korina export --ce offers --cell-background and --cells" "$(printf '%s\n' --cell-background --cells)" "$(offers korina export --ce)"
expect "a picture position offers pictures and folders" "$pictures" "$(offers korina export -n 64 '')"
expect "the window's picture" "$(printf '%s\n' $pictures export | sort)" "$(offers korina '')"
expect "korina's own options" "$(printf '%s\n' --help --version)" "$(offers korina --)"
expect "-o offers every file" "$(printf '%s\n' $pictures notes.txt page.html | sort)" "$(offers korina export -o '')"
expect "--glyph offers the window's glyphs" "$(printf '%s\n' ● ■ ★ ▲ ▼ ◆ | sort)" "$(offers korina export --glyph '')"
expect "--cells offers 32 to 99" "$(printf '%s\n' 90 91 92 93 94 95 96 97 98 99)" "$(offers korina export --cells 9)"
expect "a free value offers nothing" "" "$(offers korina export --title '')"
expect "nothing after the window's picture" "" "$(offers korina a.jpg '')"
# After "--" only pictures, also those whose names begin with "-".
touch -- -odd.jpg -notes.txt
expect "after -- the export takes pictures, not options" "-odd.jpg" "$(offers korina export -n 64 -- -)"
expect "after -- the window takes a picture, not options" "-odd.jpg" "$(offers korina -- -)"
expect "after -- an option's name is a picture" "$(printf '%s\n' -odd.jpg $pictures | sort)" \
  "$(offers korina export -- a.jpg '')"

# An option that takes a value in --help takes one in the completion (so its
# value is not offered options), a switch takes none.
while read -r names value; do
  long=${names##* }
  kind=$(_korina_value_kind "$long") || { echo "FAIL: $long is no option of the completion"; failures=$((failures + 1)); continue; }
  if [ -n "$value" ] && [ -z "$kind" ]; then
    echo "FAIL: $long takes a value ($value) but the completion has it as a switch"
    failures=$((failures + 1))
  elif [ -z "$value" ] && [ -n "$kind" ]; then
    echo "FAIL: $long is a switch but the completion has it take a value ($kind)"
    failures=$((failures + 1))
  fi
done < <("$korina" --help | grep -E '^  (-[a-zA-Z], )?--[a-z]' |
  sed -E 's/^  (-[a-zA-Z], )?(--[a-z][a-z-]*)( <([^>]*)>)?.*/\2 \4/')

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "completion: every case offered as expected"
