# Prints the matches bash completion offers for a command line, one a line, as they would be
# inserted: bash-completion and orvane's script loaded, the line split into words as bash does.
# Usage: bash --norc bash_complete.sh COMPLETION_DIR LINE
source /usr/share/bash-completion/bash_completion
source "$1/orvane.bash"
line=$2
words=()
# A word: escaped characters, single-quoted pieces and plain characters up to a space.
word="^((\\\\.|'[^']*'|[^ \\\\'])+)"
while [[ -n $line ]]; do
    if [[ $line =~ $word ]]; then
        words+=("${BASH_REMATCH[0]}")
        line=${line:${#BASH_REMATCH[0]}}
    else
        line=${line:1}
    fi
done
[[ $2 == *" " ]] && words+=("")
COMP_WORDS=("${words[@]}")
COMP_CWORD=$((${#words[@]} - 1))
COMP_LINE=$2
COMP_POINT=${#COMP_LINE}
_orvane orvane "${words[COMP_CWORD]}" "${words[COMP_CWORD - 1]}"
((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}"
