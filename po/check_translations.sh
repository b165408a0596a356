#!/usr/bin/env bash
# Collects the marked texts (_, N_, P_) of the sources whose texts people read (the front ends'
# rooms, and the reasons unpack/ marks for them) and fails unless
# each po/LANGUAGE.po translates every one of them, unfuzzy, keeping its {places}. With --update it
# merges the new texts into each .po instead, untranslated, for a translator to fill in.
# Usage: check_translations.sh SOURCE_DIR TEMPLATE_OUTPUT [--update]
set -euo pipefail
source_dir=$1 template=$2 mode=${3:-check}
cd "$source_dir"

mapfile -t sources < <(find cli convert listing mount open pack platform progress report text unpack -name '*.cpp' -o -name '*.h' | LC_ALL=C sort)
xgettext --language=C++ --from-code=UTF-8 --keyword=_ --keyword=N_ --keyword=P_:1,2 \
    --add-comments=TRANSLATORS: --no-wrap --sort-by-file --add-location=file --package-name=orvane \
    --output="$template" "${sources[@]}"

problems=0
for po in po/*.po; do
    if [[ $mode == --update ]]; then
        msgmerge --quiet --update --no-wrap --no-fuzzy-matching --backup=none "$po" "$template"
        continue
    fi
    merged=$(mktemp)
    msgmerge --quiet --no-wrap --no-fuzzy-matching "$po" "$template" -o "$merged"
    missing=$(msgattrib --untranslated --no-obsolete --no-wrap "$merged" | grep '^msgid "' |
        grep -v '^msgid ""$' || true)
    fuzzy=$(msgattrib --only-fuzzy --no-obsolete --no-wrap "$merged" | grep '^msgid "' |
        grep -v '^msgid ""$' || true)
    # Each translation keeps the msgid's {places}.
    places=$(msgattrib --translated --no-obsolete --no-wrap "$merged" | awk -f po/places.awk)
    rm -f "$merged"
    [[ -n $missing ]] && printf '%s: not translated:\n%s\n' "$po" "$missing" && problems=1
    [[ -n $fuzzy ]] && printf '%s: fuzzy:\n%s\n' "$po" "$fuzzy" && problems=1
    [[ -n $places ]] && printf '%s:\n%s\n' "$po" "$places" && problems=1
done
if ((problems)); then
    echo "Translate these in po/ (docs/cli.md, \"Adding a message\"), or run:"
    echo "  cmake --build BUILD_DIR --target orvane_update_po"
    exit 1
fi
[[ $mode == --update ]] || echo "every marked message is translated in: $(ls po/*.po | tr '\n' ' ')"
