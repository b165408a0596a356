#!/usr/bin/env bash
# Shell completion as a user meets it: the bash script sourced over bash-completion, and the zsh
# function run by zsh's own completion system. Each line of the table is typed, Tab pressed, and
# the matches (unquoted) compared with what is expected.
# Usage: completion_test.sh COMPLETION_DIR PROGRAM MAKE_NAMED_ARCHIVE SAMPLE_ARCHIVE
set -euo pipefail
completion_dir=$1 program=$2 make_named_archive=$3 sample=$4
here=$(cd "$(dirname "$0")" && pwd)
export LC_ALL=C.UTF-8

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/files/folder"
ln -s "$program" "$work/bin/orvane"
cd "$work/files"
cp "$sample" "my sample.hv3"
touch other.HV3 notes.txt
hostile=('$(touch pwned)' "it's \"quoted\".txt" 'back\slash.txt' '😀 smile.txt' 'docs/guide.txt')
"$make_named_archive" hostile.hv3 "${hostile[@]}"
# Names complete as list shows them: '\' between folders as '/'.
shown_hostile=("${hostile[@]//\\//}")
"$make_named_archive" many.hv3 'many\f0003.txt' 'many\f0004.txt' '봄\노래.txt'
export SOURCE_DATE_EPOCH=1700000000

# The options and commands orvane's own help lists: whatever it lists must complete.
section() {  # section title, command...: the section's entries without their descriptions
    local title=$1
    shift
    LC_ALL=C "$work/bin/orvane" "$@" --help |
        awk -v title="$title:" '/^[^ ]/ { inside = ($0 == title) } inside && /^  [^ ]/ { print $1 }'
}
options_of() { section Options "$@" | tr ',' '\n' | grep -- '^--'; }
commands=$(section Subcommands)

# typed line | the matches, one a line
cases=(
    "orvane |$commands"
    "orvane u|unmount
unpack"
    "orvane unp|unpack"
    "orvane --|$(options_of)"
    "orvane unpack --|$(options_of unpack)"
    "orvane unpack -o |folder"
    "orvane unpack |folder
hostile.hv3
many.hv3
my sample.hv3
other.HV3"
    "orvane list --json |folder
hostile.hv3
many.hv3
my sample.hv3
other.HV3"
    "orvane cat my\\ sample.hv3 |notes.md
목록.csv
봄날의 노래.txt
빈 파일.txt
읽어보세요.txt"
    "orvane cat my\\ sample.hv3 봄|봄날의 노래.txt"
    "orvane cat -- 'my sample.hv3' 읽|읽어보세요.txt"
    "orvane cat hostile.hv3 |$(printf '%s\n' "${shown_hostile[@]}")"
    "orvane help |$commands"
    "orvane help li|list"
    "orvane unpack -j |1
2
4
8
16
32
64"
    "orvane unpack -q --output |folder"
    "orvane repair --|$(options_of repair)"
    "orvane repair |folder
hostile.hv3
many.hv3
my sample.hv3
other.HV3"
    "orvane repair -o |folder
hostile.hv3
many.hv3
my sample.hv3
other.HV3"
    "orvane pack --mtime |@1700000000
$(date -u +%F)"
    "orvane cat many.hv3 many/f000|many/f0003.txt
many/f0004.txt"
    "orvane cat many.hv3 봄/|봄/노래.txt"
    "orvane unpack many.hv3 -i |many/f0003.txt
many/f0004.txt
봄/노래.txt"
    "orvane unpack -q many.hv3 -x many/f|many/f0003.txt
many/f0004.txt"
)

failures=0
check() {  # shell, line, expected, actual
    local expected actual
    expected=$(sort <<<"$3" | sed '/^$/d')
    actual=$(sed 's/\\\(.\)/\1/g' <<<"$4" | sort | sed '/^$/d')
    if [[ $expected != "$actual" ]]; then
        printf 'FAIL (%s) %s\n  expected: %s\n  got:      %s\n' "$1" "$2" "${expected//$'\n'/ | }" \
            "${actual//$'\n'/ | }"
        failures=$((failures + 1))
    fi
}

bash_complete() { bash --norc --noprofile "$here/bash_complete.sh" "$completion_dir" "$1"; }

export PATH="$work/bin:$PATH"
lines=()
for case in "${cases[@]}"; do
    lines+=("${case%%|*}")
done
mkdir "$work/zsh"
# A guard against a hang only: a session normally ends within seconds.
timeout 600 zsh -f "$here/zsh_complete.zsh" "$completion_dir" "$work/bin" "$work/files" "$work/zsh" "${lines[@]}"
number=0
for case in "${cases[@]}"; do
    number=$((number + 1))
    line=${case%%|*} expected=${case#*|}
    check bash "$line" "$expected" "$(bash_complete "$line")"
    check zsh "$line" "$expected" "$(cat "$work/zsh/$number")"
done

# An entry name is inserted quoted: read back by the shell it is the name itself, never run.
while IFS= read -r inserted; do
    eval "set -- $inserted"
    printf '%s\n' "${shown_hostile[@]}" | grep -qxF -- "$1" || {
        echo "FAIL: $inserted reads back as $1"
        failures=$((failures + 1))
    }
done < <(bash_complete "orvane cat hostile.hv3 ")
[[ ! -e pwned ]] || { echo "FAIL: a name was run as a command"; failures=$((failures + 1)); }

((failures == 0)) && echo "completion: ${#cases[@]} lines, bash and zsh, all as expected"
exit $((failures > 0))
