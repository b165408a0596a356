#!/usr/bin/env bash
# orvane(1) as built: man renders it without a warning, lexgrog finds its name line, and every
# command with every option of the program's own --help is in it.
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

((failures == 0)) && echo "man page: all checks passed"
exit $((failures > 0))
