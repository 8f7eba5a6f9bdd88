#!/usr/bin/env bash
# manpage.sh PAGE PURGIXD: the manual page renders without a warning from
# either formatter, and lists every option the program's usage names.
. "$(dirname "$0")/common.sh"
page=$1 purgixd=$2

if ! lint=$(mandoc -T lint "$page" 2>&1) || [ -n "$lint" ]; then
  fail "mandoc -T lint: $lint"
fi
if ! groff_out=$(groff -ww -mandoc -Tutf8 -z "$page" 2>&1) || [ -n "$groff_out" ]; then
  fail "groff -ww: $groff_out"
fi
rendered=$(MANWIDTH=80 man --warnings -l "$page" 2>"$scratch/man.err") || fail "man -l failed"
[ -s "$scratch/man.err" ] && fail "man -l warns: $(cat "$scratch/man.err")"
grep -q '^PURGIXD(1)' <<<"$rendered" || fail "man -l shows no PURGIXD(1) header"

# The option names as the usage prints them: a tab or spaces, a dash, a word.
options=$("$purgixd" --help | sed -n 's/^[[:space:]]*-\([a-z]*\)\t.*/\1/p' | sort -u)
[ -n "$options" ] || fail "no option read from the usage"
for option in $options; do
  grep -q "^\.It Fl $option\b" "$page" || fail "-$option has no entry in the option list"
done
finish
