#!/usr/bin/env bash
# The desktop entry's launcher, installed by cmake --install: the entry runs it, it unpacks what
# the file manager hands over, and each archive that fails becomes one desktop notification naming
# the archive and the first problem line; without notify-send it stays quiet.
# Usage: desktop_launcher_test.sh BUILD_DIR SCRATCH MAKE_NAMED_ARCHIVE
set -euo pipefail
build=$1 scratch=$2 make_named_archive=$3
export LC_ALL=C.UTF-8

rm -rf "$scratch"
mkdir -p "$scratch/files" "$scratch/fake-bin"
prefix=$scratch/usr
cmake --install "$build" --prefix "$prefix" >/dev/null
launcher=$prefix/libexec/orvane/unpack-notify
grep -qxF "Exec=$launcher %F" "$prefix/share/applications/orvane.desktop" || {
    echo "FAIL: the desktop entry does not run $launcher"
    exit 1
}

# A notify-send that records each call's arguments, one a line, a blank line after each call.
cat >"$scratch/fake-bin/notify-send" <<'FAKE'
#!/bin/sh
printf '%s\n' "$@" "" >>"$NOTIFICATIONS"
FAKE
chmod +x "$scratch/fake-bin/notify-send"
export NOTIFICATIONS=$scratch/notifications

files=$scratch/files
"$make_named_archive" "$files/good.hv3" a.txt
printf 'not an archive' >"$files/plain.hv3"
printf 'HV30' >"$files/cut<b>&.hv3"
not_an_archive='not an HV3 file'
damaged='not an HV3 file, or the file is cut short'

failures=0
# case | arguments (one a line) | expected status | expected notifications
cases=(
    "one good archive|$files/good.hv3|0|"
    "one bad archive|$files/plain.hv3|1|--app-name=Orvane
--icon=dialog-warning
--
plain.hv3
orvane: $not_an_archive: $files/plain.hv3
"
    "bad, good, damaged with markup in its name|$files/plain.hv3
$files/good.hv3
$files/cut<b>&.hv3|1|--app-name=Orvane
--icon=dialog-warning
--
plain.hv3
orvane: $not_an_archive: $files/plain.hv3

--app-name=Orvane
--icon=dialog-warning
--
cut<b>&.hv3
orvane: $damaged: $files/cut&lt;b&gt;&amp;.hv3
"
)
for case in "${cases[@]}"; do
    IFS='|' read -r name arguments status expected <<<"${case//$'\n'/$'\x1f'}"
    IFS=$'\x1f' read -ra argv <<<"$arguments"
    expected=${expected//$'\x1f'/$'\n'}
    rm -rf "$files/good" "$NOTIFICATIONS"
    set +e
    PATH="$scratch/fake-bin:$PATH" "$launcher" "${argv[@]}" 2>/dev/null
    actual_status=$?
    set -e
    actual=$(cat "$NOTIFICATIONS" 2>/dev/null || true)
    if [[ $actual_status != "$status" || $actual != "$(printf '%s' "$expected")" ]]; then
        printf 'FAIL: %s: status %s, notifications:\n%s\n' "$name" "$actual_status" "$actual"
        failures=$((failures + 1))
    fi
    if [[ " ${argv[*]} " == *" $files/good.hv3 "* && ! -f $files/good/a.txt ]]; then
        echo "FAIL: $name: good.hv3 was not unpacked"
        failures=$((failures + 1))
    fi
done

# Without notify-send (a PATH holding only the sed the launcher needs besides the shell): the same
# status, orvane's own lines on stderr, nothing else.
mkdir "$scratch/bare-bin"
ln -s "$(command -v sed)" "$scratch/bare-bin/sed"
rm -f "$NOTIFICATIONS"
set +e
errors=$(PATH=$scratch/bare-bin "$launcher" "$files/plain.hv3" 2>&1)
status=$?
set -e
if [[ $status != 1 || $errors != "orvane: $not_an_archive: $files/plain.hv3" || -e $NOTIFICATIONS ]]
then
    printf 'FAIL: without notify-send: status %s, stderr: %s\n' "$status" "$errors"
    failures=$((failures + 1))
fi

# A Korean desktop: the notification is in Korean, from the catalog installed with the launcher.
rm -f "$NOTIFICATIONS"
set +e
LC_ALL=ko_KR.UTF-8 PATH="$scratch/fake-bin:$PATH" "$launcher" "$files/plain.hv3" 2>/dev/null
set -e
if [[ $(sed -n 5p "$NOTIFICATIONS" 2>/dev/null) != "orvane: HV3 파일이 아닌듯?: $files/plain.hv3" ]]; then
    printf 'FAIL: in Korean: notifications:\n%s\n' "$(cat "$NOTIFICATIONS" 2>/dev/null)"
    failures=$((failures + 1))
fi

((failures == 0)) && echo "desktop launcher: all cases as expected"
exit $((failures > 0))
