# The wall time of each phase of a stage (set-up, build, tests), for tools/test-all.sh's summary.
# Source it (bash) in a stage with ORVANE_STAGE set; "orvane_phase NAME" ends the phase running
# and starts NAME, "orvane_phase done" ends the last one. Each finished phase is printed and, when
# ORVANE_TIMES names a file, appended to it as "stage<TAB>phase<TAB>seconds".

_orvane_phase_name=
_orvane_phase_start=

orvane_phase() {
  if [[ -n $_orvane_phase_name ]]; then
    local took
    took=$(_orvane_seconds_since "$_orvane_phase_start")
    echo "--- ${ORVANE_STAGE:-stage} $_orvane_phase_name: $took s"
    if [[ -n ${ORVANE_TIMES:-} ]]; then
      printf '%s\t%s\t%s\n' "${ORVANE_STAGE:-stage}" "$_orvane_phase_name" "$took" >>"$ORVANE_TIMES"
    fi
  fi
  _orvane_phase_name=
  if [[ $1 != done ]]; then
    _orvane_phase_name=$1
    _orvane_phase_start=$EPOCHREALTIME
  fi
}

# Seconds since an $EPOCHREALTIME value, with one decimal.
_orvane_seconds_since() {
  local start=${1/[.,]/} now=${EPOCHREALTIME/[.,]/}
  local tenths=$(((now - start) / 100000))
  echo "$((tenths / 10)).$((tenths % 10))"
}
