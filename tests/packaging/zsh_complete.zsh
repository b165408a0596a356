# Writes the matches zsh's own completion system offers for each command line given, one a line as
# they would be inserted, into OUTPUT_DIR/1, OUTPUT_DIR/2... One interactive zsh on a
# pseudo-terminal, with compinit, in which compadd also records its matches.
# Usage: zsh -f zsh_complete.zsh COMPLETION_DIR PROGRAM_DIR WORKING_DIR OUTPUT_DIR LINE...
zmodload zsh/zpty
zpty session zsh -f -i
zpty -w session 'stty -echo'
zpty -w session "fpath=(${(q)1} \$fpath); path=(${(q)2} \$path); cd ${(q)3}"
zpty -w session 'autoload -Uz compinit; compinit -u -D; PROMPT=; RPROMPT='
# The markers are written in two pieces so that no echo of these lines can look like one.
zpty -w session 'compadd() {
  if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return $?; fi
  local -a found; builtin compadd -A found "$@"; local status_now=$?
  (( $#found )) && print -rl -- "<ma""tch>"${^found} >&2
  builtin compadd "$@"; return status_now
}'
# comppostfuncs is emptied after each completion: a first completer sets it again every time.
zpty -w session 'record_end() { compstate[list]=; compstate[insert]=; print -r -- "<e""nd>" >&2 }'
zpty -w session 'arm_record_end() { comppostfuncs=(record_end); return 1 }'
zpty -w session 'zstyle ":completion:*" completer arm_record_end _complete'
zpty -w session 'exec 2>&1'
output_dir=$4
shift 4
integer number=0
for typed in "$@"; do
  (( number++ ))
  # Tab completes; Ctrl-U then clears the line for the next one.
  zpty -n -w session "$typed"$'\t'
  output=''
  while zpty -r session line; do
    output+=$line
    [[ $line == *'<end>'* ]] && break
  done
  zpty -n -w session $'\C-u'
  print -r -- "$output" | tr -d '\r' | grep -o '<match>.*' |
    sed 's/^<match>//; s/\x1b\[[0-9;?]*[A-Za-z]//g' | sort -u >$output_dir/$number
done
zpty -d session
