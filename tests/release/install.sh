#!/usr/bin/env bash
# install.sh REPO TREE: `make install` puts exactly the binary, the manual
# page and the README under DESTDIR/PREFIX; the installed program runs and
# man finds its page; `make uninstall` takes exactly those away again.
. "$(dirname "$0")/common.sh"
repo=$1 tree=$2

# The files of the tree below ROOT, each with its mode; folders with a slash.
listing() {
  (cd "$1" && find . -mindepth 1 \( -type d -printf '%P/\n' \) -o \( -printf '%P %m\n' \)) | sort
}

# case | DESTDIR below the scratch folder | PREFIX | files put there beforehand
cases=(
  "default prefix|stage||"
  "own prefix|stage|/opt/purgixd|bin/other-tool share/man/man1/other.1"
  "no DESTDIR|||"
)

for entry in "${cases[@]}"; do
  IFS='|' read -r name destdir prefix foreign <<<"$entry"
  work=$scratch/${name// /-}
  mkdir -p "$work"
  args=(NATIVE="$tree")
  if [ -n "$destdir" ]; then
    destdir=$work/$destdir
    args+=(DESTDIR="$destdir")
  fi
  # Without DESTDIR the prefix itself is a scratch folder, as on a live system.
  [ -n "$destdir" ] || prefix=$work/live
  [ -n "$prefix" ] && args+=(PREFIX="$prefix")
  base=$destdir${prefix:-/usr/local}
  top=${destdir:-$base}
  mkdir -p "$top"
  for f in $foreign; do
    mkdir -p "$(dirname "$base/$f")"
    echo "not ours" > "$base/$f"
  done
  before=$(listing "$top")

  if ! run_make "$repo" install "${args[@]}" >"$work/install.log" 2>&1; then
    fail "$name: make install failed"; cat "$work/install.log" >&2; continue
  fi
  added=$(comm -13 <(printf '%s\n' "$before") <(listing "$top") | grep -v '/$' || true)
  rel=${base#"$top"}; rel=${rel#/}; rel=${rel:+$rel/}
  expect_same "$name: installed files" \
"${rel}bin/purgixd 755
${rel}share/doc/purgixd/README 644
${rel}share/man/man1/purgixd.1 644" "$added"
  cmp -s "$tree/bin/purgixd" "$base/bin/purgixd" || fail "$name: bin/purgixd is not the built program"
  cmp -s "$repo/doc/purgixd.1" "$base/share/man/man1/purgixd.1" || fail "$name: the page differs from doc/purgixd.1"
  cmp -s "$repo/README.md" "$base/share/doc/purgixd/README" || fail "$name: the README differs from README.md"

  # The installed program: its usage, and -file on a scratch file only.
  banner=$("$base/bin/purgixd" --help | head -n 1) || fail "$name: purgixd --help failed"
  [[ $banner == "PurgixD - data eraser, version "* ]] || fail "$name: banner '$banner'"
  mkdir "$work/files"
  echo "secret" > "$work/files/note.txt"
  "$base/bin/purgixd" -file "$work/files/note.txt" -silent >/dev/null || fail "$name: purgixd -file failed"
  [ -z "$(ls -A "$work/files")" ] || fail "$name: purgixd -file left $(ls -A "$work/files")"

  found=$(man -M "$base/share/man" -w purgixd 2>&1) || true
  expect_same "$name: man -w finds the installed page" "$base/share/man/man1/purgixd.1" "$found"
  MANWIDTH=80 man --warnings -l "$found" >"$work/page.txt" 2>"$work/man.err" || fail "$name: man -l failed"
  [ -s "$work/man.err" ] && fail "$name: man -l warns: $(cat "$work/man.err")"
  grep -q '^PURGIXD(1)' "$work/page.txt" || fail "$name: man -l shows no PURGIXD(1) header"

  # Twice: the second run finds nothing to remove and still succeeds.
  for run in 1 2; do
    run_make "$repo" uninstall "${args[@]}" >"$work/uninstall.log" 2>&1 \
      || { fail "$name: make uninstall ($run) failed"; cat "$work/uninstall.log" >&2; }
  done
  after=$(listing "$top")
  if [ -n "$destdir" ]; then
    # A staging tree ends as it began: with the other files and their folders.
    expect_same "$name: after uninstall" "$before" "$after"
  else
    # On a live system the shared folders stay; only the doc folder is ours.
    expect_same "$name: after uninstall" "bin/
share/
share/doc/
share/man/
share/man/man1/" "$after"
  fi
done
finish
