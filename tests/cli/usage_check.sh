#!/usr/bin/env bash
# The programs' own usage texts against their manual pages, and --version/--help on a machine
# without a display. Usage: usage_check.sh PICTARRA PICTARRA_RECORD MAN_DIR VERSION
set -uo pipefail

pictarra=$1 record=$2 man_dir=$3 version=$4
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Nothing here may need a display or a running instance.
export -n DISPLAY WAYLAND_DISPLAY
unset DISPLAY WAYLAND_DISPLAY
export XDG_RUNTIME_DIR=$(mktemp -d)
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT

out=$("$pictarra" --version) || fail "pictarra --version exits with $?"
[[ $out == "pictarra $version" ]] || fail "pictarra --version printed '$out'"

help=$("$pictarra" --help) || fail "pictarra --help exits with $?"
[[ $help == "Usage: pictarra "* ]] || fail "pictarra --help does not start with its usage line"
[[ $("$pictarra" -h) == "$help" ]] || fail "pictarra -h differs from --help"

record_help=$("$record" --help) || fail "pictarra-record --help exits with $?"
[[ $record_help == "Usage: pictarra-record "* ]] || fail "pictarra-record --help has no usage line"

# Rendered without hyphenation or justification, so that every word stays whole.
render() { LC_ALL=C MANWIDTH=200 man --nh --nj -l "$1" 2>/dev/null | col -b; }
words() { grep -oE -- "$1" | sed "s/^[ ,[]//" | sort -u; }

# Every option and environment variable that one side names, the other names too.
compare() {
    local name=$1 usage=$2 page=$3 pattern=$4
    local in_usage in_page
    in_usage=$(words "$pattern" <<<"$usage")
    in_page=$(render "$page" | words "$pattern")
    [[ -n $in_usage ]] || fail "$name: the usage text names nothing like $pattern"
    while read -r missing; do
        [[ -n $missing ]] && fail "$name: '$missing' is in --help but not in its manual page"
    done < <(comm -23 <(echo "$in_usage") <(echo "$in_page"))
    while read -r missing; do
        [[ -n $missing ]] && fail "$name: '$missing' is in its manual page but not in --help"
    done < <(comm -13 <(echo "$in_usage") <(echo "$in_page"))
}
compare pictarra "$help" "$man_dir/pictarra.1" '(^|[ ,[])--?[a-z][a-z-]*'
compare pictarra "$help" "$man_dir/pictarra.1" 'PICTARRA_[A-Z_]+'
compare pictarra-record "$record_help" "$man_dir/pictarra-record.1" '(^|[ ,[])--?[a-z][a-z-]*'

# The shell completion offers every option of pictarra-record, and only those.
completion=$man_dir/../completion/pictarra-record
offered=$(bash -c 'source "$1"; COMP_WORDS=(pictarra-record --); COMP_CWORD=1
    _pictarra_record; printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" | sort -u)
documented=$(words '(^|[ ,[])--[a-z][a-z-]*' <<<"$record_help")
[[ $offered == "$documented" ]] ||
    fail "completion offers: $(comm -3 <(echo "$offered") <(echo "$documented") | tr '\n' ' ')"

exit $((failures > 0))
