#!/usr/bin/env bash
# Installs the built packages (orvane, python3-orvane) with apt as a user would, uses what they
# installed, then purges them and checks that nothing of them is left.
# Usage: install_deb_test.sh DEB_DIR SAMPLE_ARCHIVE VERSION
set -euo pipefail
deb_dir=$1 sample=$2 version=$3
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
# Other work on this machine may hold the package database for a while.
apt_get() { apt-get -y -q -o DPkg::Lock::Timeout=600 "$@"; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for package in orvane python3-orvane; do
    if dpkg-query -W -f='${Status}' $package 2>/dev/null | grep -q 'install ok installed'; then
        echo "$package is already installed as a package; this test installs and purges its own"
        exit 1
    fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"; dpkg-query -W python3-orvane >/dev/null 2>&1 && apt_get purge python3-orvane >/dev/null
      dpkg-query -W orvane >/dev/null 2>&1 && apt_get purge orvane >/dev/null' EXIT

cd "$deb_dir"
# What apt shows before installing: the maintainer, what it is for, what mount needs, the licence.
deb=$(ls ./orvane_*.deb | head -n 1)
[[ $(dpkg-deb -f "$deb" Maintainer) == "The Orvane developers <developers@orvane.org>" ]] ||
    fail "maintainer: $(dpkg-deb -f "$deb" Maintainer)"
[[ $(dpkg-deb -f "$deb" Recommends) == *fuse3* ]] || fail "fuse3 (fusermount3) is not recommended"
# shlibdeps finds the libraries orvane links; libarchive, loaded when convert needs it, is named too.
[[ $(dpkg-deb -f "$deb" Depends) == *libarchive13* ]] || fail "Depends does not name libarchive13: $(dpkg-deb -f "$deb" Depends)"
description=$(dpkg-deb -f "$deb" Description)
for word in unpack list info cat test pack convert mount; do
    [[ $description == *"$word"* ]] || fail "the description does not say what $word is for"
done
copyright=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/orvane/copyright)
grep -qx 'License: Expat' <<<"$copyright" || fail "the copyright file does not give the MIT (Expat) licence"
! grep -qi 'all rights reserved' <<<"$copyright" || fail "the copyright file still reserves all rights"

apt_get install ./orvane_*.deb ./python3-orvane_*.deb

# The module imports from the system's dist-packages, outside any build tree, and reads the sample
# as the command line does.
python_deb=$(ls ./python3-orvane_*.deb | head -n 1)
[[ $(dpkg-deb -f "$python_deb" Depends) == *"python3 (<< "* ]] || fail "python3-orvane does not name its Python ABI"
[[ $(dpkg-deb -f "$python_deb" Depends) == *libarchive13* ]] || fail "python3-orvane does not name libarchive13"
titles=$(cd "$work" && env -u PYTHONPATH /usr/bin/python3 -c '
import orvane, sys
with orvane.open(sys.argv[1]) as archive:
    print(orvane.__file__)
    print(archive.header["titl"], len(archive.entries), archive.test().ok)
' "$sample") || fail "import orvane after install"
[[ $titles == "/usr/lib/python3/dist-packages/orvane/__init__.py"$'\n'"봄날의 기록 5 True" ]] ||
    fail "the installed module: $titles"

version_lines=$(/usr/bin/orvane --version)
[[ ${version_lines%%$'\n'*} == "orvane $version" && ${version_lines#*$'\n'} == "sandbox: "* ]] ||
  fail "/usr/bin/orvane --version"
cp "$sample" "$work/sample.hv3"
/usr/bin/orvane unpack -q "$work/sample.hv3" || fail "the installed orvane cannot unpack the sample"
[[ -f "$work/sample/notes.md" ]] || fail "the sample was not unpacked"

# The Korean catalog is in the package and the installed program finds it.
dpkg -L orvane | grep -qx /usr/share/locale/ko/LC_MESSAGES/orvane.mo || fail "no Korean messages in the package"
korean=$(LC_ALL=ko_KR.UTF-8 /usr/bin/orvane list "$work/missing.hv3" 2>&1) || true
[[ $korean == "orvane: 파일을 열 수 없음: $work/missing.hv3 (그런 파일이나 디렉터리가 없습니다)" ]] ||
    fail "the installed orvane in Korean: $korean"

[[ $(man -w orvane) == /usr/share/man/man1/orvane.1.gz ]] || fail "man -w orvane: $(man -w orvane)"
MANWIDTH=80 man orvane 2>/dev/null | grep -q 'EXIT STATUS' || fail "man orvane shows no page"

# Completion as bash-completion loads it on demand, from its own folder.
completions=$(bash --norc -c '
    source /usr/share/bash-completion/bash_completion
    _completion_loader orvane
    COMP_WORDS=(orvane unp); COMP_CWORD=1; COMP_LINE="orvane unp"; COMP_POINT=10
    _orvane orvane unp orvane
    printf "%s\n" "${COMPREPLY[@]}"')
[[ $completions == unpack ]] || fail "bash completion after install: $completions"
[[ -f /usr/share/zsh/vendor-completions/_orvane ]] || fail "no zsh completion"

# The triggers of shared-mime-info and desktop-file-utils took in the type and the entry.
if command -v update-mime-database >/dev/null; then
    grep -q 'application/x-hv3:\*\.hv3' /usr/share/mime/globs2 || fail "the MIME type is not in the cache"
fi
if command -v update-desktop-database >/dev/null; then
    grep -q 'application/x-hv3=orvane.desktop' /usr/share/applications/mimeinfo.cache ||
        fail "the desktop entry is not in the cache"
fi

apt_get purge python3-orvane orvane
dpkg-query -W orvane >/dev/null 2>&1 && fail "orvane is still known to dpkg after purge"
dpkg-query -W python3-orvane >/dev/null 2>&1 && fail "python3-orvane is still known to dpkg after purge"
for path in /usr/lib/python3/dist-packages/orvane /usr/share/doc/python3-orvane /usr/bin/orvane /usr/libexec/orvane /usr/share/man/man1/orvane.1.gz \
    /usr/share/bash-completion/completions/orvane /usr/share/doc/orvane \
    /usr/share/locale/ko/LC_MESSAGES/orvane.mo; do
    [[ ! -e $path ]] || fail "$path is left after purge"
done
if command -v update-mime-database >/dev/null; then
    ! grep -q 'application/x-hv3' /usr/share/mime/globs2 || fail "the MIME type is left in the cache"
fi

((failures == 0)) && echo "the packages install, work and purge cleanly"
exit $((failures > 0))
