# Sourced by the scripts that start Wine or Chromium: where the shell's locale is not UTF-8 (a
# fresh machine's root shell may have none at all), what they start gets C.UTF-8. Both turn file
# names into Unix ones through the locale's character set, so without it no name outside ASCII
# can be made. A UTF-8 locale that is set (a Korean one) stays.
if [[ $(locale charmap 2>/dev/null) != UTF-8 ]]; then
  unset LC_ALL LC_CTYPE
  export LANG=C.UTF-8
fi
