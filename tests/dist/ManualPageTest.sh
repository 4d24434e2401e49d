#!/usr/bin/env bash
# The manual page's options are those of `korina --help`, no more, no less:
# the terms of its OPTIONS section (names and the value's name) against the
# option lines of the help, which the program makes from its options'
# descriptions, so an option described but not in the page fails here.
#   ManualPageTest.sh MANUAL_PAGE(roff) KORINA_EXECUTABLE
set -euo pipefail
page=$1
korina=$2
help_options=$("$korina" --help | grep -oE '^  (-[a-zA-Z], )?--[a-z][a-z-]*' | grep -oE -- '--?[a-zA-Z][a-z-]*' | sort)
# scdoc writes each option's term as a line in bold before its indented
# text: \fB-o, --output\fR \fIPATH\fR, then .RS 4.
page_options=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$page" | awk '/^\.RS/ && prev ~ /^\\fB-/ { print prev } { prev = $0 }' |
  sed 's/\\fI[^\\]*\\fR//g' | grep -oE -- '--?[a-zA-Z][a-z-]*' | sort)
if [ -z "$help_options" ] || [ "$help_options" != "$page_options" ]; then
  echo "the manual page's options differ from --help's:"
  diff <(echo "$help_options") <(echo "$page_options") | sed 's/^</  only in --help:/; s/^>/  only in the page:/' | grep only
  exit 1
fi
# Each option's value is named as in --help ("-n, --cells N", "--square").
help_terms=$("$korina" --help | grep -E '^  (-[a-zA-Z], )?--[a-z]' |
  sed -E 's/^  ((-[a-zA-Z], )?--[a-z][a-z-]*)( <([^>]*)>)?.*/\1 \4/; s/ $//' | sort)
page_terms=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$page" | awk '/^\.RS/ && prev ~ /^\\fB-/ { print prev } { prev = $0 }' |
  sed 's/\\f[BRI]//g; s/ *$//' | grep -E -- '--?[a-zA-Z]' | sort)
if [ "$help_terms" != "$page_terms" ]; then
  echo "the manual page's option terms differ from --help's:"
  diff <(echo "$help_terms") <(echo "$page_terms") | sed 's/^</  in --help:/; s/^>/  in the page:/' | grep ' in '
  exit 1
fi
echo "manual page: the options of --help: $(echo $help_options)"
