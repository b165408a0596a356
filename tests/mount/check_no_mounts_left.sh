#!/bin/sh
# Fails when a test of this run left a FUSE mount below its scratch folder (the first argument);
# unmounts it lazily so the machine is clean for the next run. Mounts anywhere else, those of
# another build testing at the same time among them, are not this run's to judge or end.
scratch=$1
[ -n "$scratch" ] || { echo "usage: $0 SCRATCH-FOLDER" >&2; exit 2; }
# The mount table writes a space, a tab, a newline and a backslash in octal.
escaped=$(printf '%s/' "$scratch" | sed -e 's/\\/\\134/g' -e 's/ /\\040/g' -e 's/\t/\\011/g')
left=$(awk -v prefix="$escaped" '$0 ~ / - fuse\./ && index($5, prefix) == 1 { print $5 }' /proc/self/mountinfo)
[ -z "$left" ] && exit 0
echo "mounts left behind by the tests:" >&2
for point in $left; do
  point=$(printf '%b' "$(printf '%s' "$point" | sed 's/\\\([0-7][0-7][0-7]\)/\\0\1/g')")
  echo "  $point" >&2
  fusermount3 -u -z "$point" || umount -l "$point"
done
exit 1
