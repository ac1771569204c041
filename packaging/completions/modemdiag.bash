# Bash completion of modemdiag and modemsim: commands, options, COM names, fault names, files.
# The options and the fault names are read from the program's own --help, so they are always
# those of the program installed.

# The option whose value is being typed (empty when none) and the value so far, in
# _modemdiag_option and _modemdiag_cur. Bash splits "--fault=sim" into "--fault" "=" "sim".
_modemdiag_word() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    _modemdiag_option=
    _modemdiag_cur=$cur
    if [[ $cur == = ]]; then
        _modemdiag_option=$prev
        _modemdiag_cur=
    elif [[ $prev == = && COMP_CWORD -ge 2 ]]; then
        _modemdiag_option=${COMP_WORDS[COMP_CWORD - 2]}
    elif [[ $prev == -* ]]; then
        _modemdiag_option=$prev
    fi
}

# Files and folders named from `$1`.
_modemdiag_files() {
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$1")
}

# COMn names, or device paths once a path is begun (/dev/ttyUSB0, /dev/serial/by-id/...).
_modemdiag_ports() {
    if [[ $1 == [/.~]* ]]; then
        _modemdiag_files "$1"
    else
        mapfile -t COMPREPLY < <(compgen -W "$(printf 'COM%d ' {1..30})" -- "$1")
    fi
}

# Completes a value of option $2 of the program $1, whose command $3 lists the faults in its
# help; false when $2 takes no value this knows of.
_modemdiag_value() {
    local program=$1 option=$2 faults_command=$3 cur=$_modemdiag_cur
    case $option in
        --port | --cd-port) _modemdiag_ports "$cur" ;;
        --map)
            if [[ $cur == COM*=* ]]; then
                _modemdiag_files "${cur#*=}"
            else
                compopt -o nospace 2>/dev/null
                mapfile -t COMPREPLY < <(compgen -W "$(printf 'COM%d= ' {1..30})" -- "$cur")
            fi
            ;;
        COM[0-9]*) _modemdiag_files "$cur" ;;  # after "--map COM3=", split at the '='
        --fault)
            local faults
            faults=$("$program" $faults_command --help 2>/dev/null | sed -n 's/^Faults of --fault://p')
            mapfile -t COMPREPLY < <(compgen -W "$faults" -- "$cur")
            ;;
        --home | --watch-dir)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            ;;
        --json | --junit | --replay | --password-file | --dut | --numbers | --dir) _modemdiag_files "$cur" ;;
        --number | --apn | --user | --password | --ping | --rate | --seed | --line) COMPREPLY=() ;;
        --db | --since | --station | --imei | --name | --profile) COMPREPLY=() ;;
        *) return 1 ;;
    esac
}

# The options the program (and its command) lists in its --help.
_modemdiag_options() {
    local options
    options=$("$@" --help 2>/dev/null | grep -o -- '--[a-z][a-z-]*' | sort -u)
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$_modemdiag_cur")
}

_modemdiag() {
    local program=${COMP_WORDS[0]} command=
    COMPREPLY=()
    _modemdiag_word
    case ${COMP_WORDS[1]} in
        run | configure | ports | line | ingest | profile) [[ COMP_CWORD -gt 1 ]] && command=${COMP_WORDS[1]} ;;
        db) [[ COMP_CWORD -gt 2 ]] && command="db ${COMP_WORDS[2]}" ;;
    esac
    _modemdiag_value "$program" "$_modemdiag_option" run && return
    if [[ COMP_CWORD -eq 1 && $_modemdiag_cur != -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "run configure ports line db ingest profile" -- "$_modemdiag_cur")
    elif [[ COMP_CWORD -eq 2 && ${COMP_WORDS[1]} == db && $_modemdiag_cur != -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "init flush report" -- "$_modemdiag_cur")
    elif [[ $_modemdiag_cur == -* ]]; then
        _modemdiag_options "$program" $command
    elif [[ $command == profile && COMP_CWORD -eq 2 ]]; then
        mapfile -t COMPREPLY < <(compgen -W "make diff" -- "$_modemdiag_cur")
    elif [[ $command == ingest || $command == profile ]]; then
        _modemdiag_files "$_modemdiag_cur"  # the logs
    fi
}

_modemsim() {
    COMPREPLY=()
    _modemdiag_word
    _modemdiag_value "${COMP_WORDS[0]}" "$_modemdiag_option" "" && return
    [[ $_modemdiag_cur == -* ]] && _modemdiag_options "${COMP_WORDS[0]}"
}

complete -F _modemdiag modemdiag
complete -F _modemsim modemsim
