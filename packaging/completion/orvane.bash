# bash completion for orvane. Commands, options and the kind of each argument are read from
# orvane's own --help in the C locale (whose layout is fixed), so new ones complete without an edit.

# The entries of one section of the help ("Subcommands", "Options", "Positionals"), one a line,
# without their descriptions: "unpack", "-o,--output DIR", "PATH TEXT ... REQUIRED".
_orvane_help_entries() {
    local section=$1
    shift
    LC_ALL=C "$@" --help 2>/dev/null | awk -v section="$section:" '
        /^[^ ]/ { inside = ($0 == section); next }
        inside && /^  [^ ]/ { sub(/^  /, ""); sub(/  .*/, ""); print }'
}

# Decodes the inside of a JSON string (escapes, and surrogate pairs into one character), ended by a NUL.
_orvane_json_text() {
    local rest=$1 out='' token
    local pair='^\\u([dD][89abAB][0-9a-fA-F]{2})\\u([dD][c-fC-F][0-9a-fA-F]{2})'
    local quote='^\\"' unit='^\\u[0-9a-fA-F]{4}' escape='^\\.' plain='^[^\\]+'
    while [[ -n $rest ]]; do
        if [[ $rest =~ $pair ]]; then
            printf -v token '\\U%08x' $((0x10000 + ((16#${BASH_REMATCH[1]} - 0xD800) << 10) +
                                         16#${BASH_REMATCH[2]} - 0xDC00))
        elif [[ $rest =~ $quote ]]; then
            token='\x22'
        elif [[ $rest =~ $unit || $rest =~ $escape || $rest =~ $plain ]]; then
            token=${BASH_REMATCH[0]}
        else
            return
        fi
        out+=$token
        rest=${rest:${#BASH_REMATCH[0]}}
    done
    printf '%b\0' "$out"
}

# The entry names of an archive as list shows them ('/' between folders), each ended by a NUL
# (a name may hold a line break), from `orvane list --json`: its form never changes.
_orvane_entry_names() {
    local json line name='"shown_name":"(([^"\\]|\\.)*)"'
    json=$(LC_ALL=C "$1" list --json -- "$2" 2>/dev/null) || return
    while IFS= read -r line; do
        [[ $line =~ $name ]] && _orvane_json_text "${BASH_REMATCH[1]}"
    done <<<"${json//\{\"index\":/$'\n'}"
}

# A word as typed, without its quoting, for handing to orvane (nothing in it is expanded but ~/).
_orvane_dequote() {
    local word=$1
    case $word in
    \'*\') word=${word:1:${#word}-2} ;;
    \"*\") word=${word:1:${#word}-2} ;;
    *) word=$(sed 's/\\\(.\)/\1/g' <<<"$word") ;;
    esac
    [[ $word == "~/"* ]] && word=$HOME/${word:2}
    printf '%s' "$word"
}

_orvane() {
    local cur prev words cword split
    _init_completion -s || return
    local program=${words[0]} command='' at=1

    while ((at < cword)); do
        [[ ${words[at]} != -* ]] && { command=${words[at]}; break; }
        ((at++))
    done
    local -a help=("$program")
    [[ -n $command ]] && help+=("$command")

    # Options, their value names, and which take a value, from the help's Options section.
    local -a options=()
    local -A value_of=()
    local entry names value name
    while IFS= read -r entry; do
        names=${entry%% *}
        value=''
        [[ $entry == *' '* ]] && value=${entry#* }
        for name in ${names//,/ }; do
            options+=("$name")
            [[ -n $value ]] && value_of[$name]=$value
        done
    done < <(_orvane_help_entries Options "${help[@]}")

    # Which positional each word is: options and their values do not count, and after "--"
    # everything is positional. The archive is the first one, wherever it stands (unpack -i
    # GLOB comes before it).
    local -a positionals=()
    while IFS= read -r entry; do
        positionals+=("$entry")
    done < <(_orvane_help_entries Positionals "${help[@]}")
    # cat names its entries after the archive (also before its --help says so).
    ((${#positionals[@]} == 0)) && [[ $command == cat ]] && positionals=("ARCHIVE" "NAME ...")
    local index=0 archive='' word i options_done=false
    for ((i = at + 1; i < ${#words[@]}; i++)); do
        ((i == cword)) && continue
        word=${words[i]}
        if ! $options_done && [[ $word == -- ]]; then
            options_done=true
        elif ! $options_done && [[ $word == -* ]]; then
            [[ $word != *=* && -n ${value_of[$word]:-} ]] && ((i++))
        else
            [[ -z $archive && ${positionals[0]:-} == @(ARCHIVE|PATH)* ]] && archive=$word
            ((i < cword)) && [[ ${positionals[index]:-} != *' ...'* ]] && ((index++))
        fi
    done
    # Past the last positional the last one goes on; with none (before the command) there is
    # no index to take, and a negative one is an error in bash.
    ((${#positionals[@]} > 0 && index >= ${#positionals[@]})) && index=$((${#positionals[@]} - 1))

    local kind=${positionals[index]:-}
    if [[ -n ${value_of[$prev]:-} ]]; then
        kind=${value_of[$prev]}
    elif [[ $cur == -* ]] || $split; then
        kind=OPTION
    elif [[ -z $command ]]; then
        kind=COMMAND
    fi
    case $kind in
    OPTION)
        $split && return
        COMPREPLY=($(compgen -W "${options[*]}" -- "$cur"))
        ;;
    COMMAND*)
        COMPREPLY=($(compgen -W "$(_orvane_help_entries Subcommands "$program")" -- "$cur"))
        ;;
    N)  # -j: some counts of threads (any from 1 to 64 is taken)
        COMPREPLY=($(compgen -W "1 2 4 8 16 32 64" -- "$cur"))
        ;;
    FORMAT)  # convert --format: the formats it writes
        COMPREPLY=($(compgen -W "zip tar tar.gz tgz tar.bz2 tar.xz tar.zst 7z cpio" -- "$cur"))
        ;;
    TIME*)  # --mtime: @SECONDS (SOURCE_DATE_EPOCH where set) or a date
        COMPREPLY=($(compgen -W "${SOURCE_DATE_EPOCH:+@$SOURCE_DATE_EPOCH} $(date -u +%F)" -- "$cur"))
        ;;
    ARCHIVE* | PATH* | FIXED*)
        _filedir '[hH][vV]3'
        ;;
    NAME* | ENTRY* | ENTRIES* | GLOB*)
        [[ -n $archive ]] || return
        # A name is matched quoted as typed, or as its text: "n" must find $'new\nline.txt'.
        local quoted typed
        typed=$(_orvane_dequote "$cur")
        COMPREPLY=()
        while IFS= read -r -d '' name; do
            printf -v quoted '%q' "$name"
            [[ $quoted == "$cur"* || $name == "$typed"* ]] && COMPREPLY+=("$quoted")
        done < <(_orvane_entry_names "$program" "$(_orvane_dequote "$archive")")
        ;;
    DIR* | FOLDER* | MOUNTPOINT*)
        _filedir -d
        ;;
    *)
        _filedir
        ;;
    esac
}
complete -F _orvane orvane
