#!/usr/bin/env bash
# orvane(1) as built: man renders it without a warning, lexgrog finds its name line, every
# command with every option of the program's own --help is in it, and every example runs as printed.
# Usage: man_page_test.sh ORVANE.1.GZ PROGRAM
set -euo pipefail
page=$1 program=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man -l failed"
[[ -z $warnings ]] || fail "man reports: $warnings"
text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null | col -bx)

name_line=$(lexgrog "$page") || fail "lexgrog finds no name line"
[[ $name_line == *': "orvane - '* ]] || fail "unexpected name line: $name_line"

for section in NAME SYNOPSIS DESCRIPTION OPTIONS COMMANDS "EXIT STATUS" DIAGNOSTICS ENVIRONMENT FILES \
    EXAMPLES "SEE ALSO"; do
    grep -qx "$section" <<<"$text" || fail "no section $section"
done

commands=$(LC_ALL=C "$program" --help | awk '/^[^ ]/ { inside = ($0 == "Subcommands:") } \
    inside && /^  [a-z]/ { print $1 }')
[[ -n $commands ]] || fail "no commands in --help"
for command in $commands; do
    # The command's own subsection: from its heading to the next heading.
    part=$(awk -v heading="   orvane $command " '
        /^   [^ ]/ || /^[^ ]/ { inside = (index($0, heading) == 1) } inside' <<<"$text")
    [[ -n $part ]] || fail "no subsection for the command $command"
    for option in $(LC_ALL=C "$program" "$command" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
        grep -q -- "$option" <<<"$part" || fail "$command's option $option is not in its subsection"
    done
done

# The examples, copied from the page as a reader would copy them, each run by a shell in a folder
# with the archive and the folder they name; each must succeed and leave what it says.
mapfile -t examples < <(awk '/^[A-Z]/ { inside = ($0 == "EXAMPLES") } inside && /^       orvane / {
    sub(/^ +/, ""); print }' <<<"$text")
((${#examples[@]} >= 5)) || fail "only ${#examples[@]} examples found"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/home/out" "$work/here/src/docs" "$work/here/book"
program=$(realpath "$program")
ln -s "$program" "$work/bin/orvane"
printf 'read me\n' >"$work/here/src/docs/read me.txt"
printf 'la la\n' >"$work/here/src/song.txt"
printf 'page\n' >"$work/here/book/page.txt"
(cd "$work/here" && "$program" pack -q -o music.hv3 src >/dev/null) || fail "cannot make the fixture"
rm -rf "$work/here/src"
for example in "${examples[@]}"; do
    output=$(cd "$work/here" && HOME=$work/home PATH=$work/bin:$PATH LC_ALL=C.UTF-8 bash -c "$example" 2>&1) ||
        fail "the example '$example' fails: $output"
done
[[ -f $work/here/music/docs/read\ me.txt && -f $work/home/out/music/song.txt && -f $work/here/book.hv3 &&
    -f $work/here/new.hv3 && -f $work/here/music.repaired.hv3 ]] || fail "the examples did not leave what they say"
grep -q '"titl":"My book"' <(cd "$work/here" && "$program" info --json book.hv3) ||
    fail "the quoted title did not reach book.hv3"

((failures == 0)) && echo "man page: all checks passed (${#examples[@]} examples run)"
exit $((failures > 0))
