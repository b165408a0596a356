# Reads a PO file and prints "places changed: MSGID" for each translation (each plural form on its
# own) whose {places} differ from its msgid's, as a multiset: a translation may reorder them but
# neither drop nor add one. One process for the whole catalog (check_translations.sh).

function unescape(text,    out, i, c) {
  out = ""
  for (i = 1; i <= length(text); i++) {
    c = substr(text, i, 1)
    if (c == "\\" && i < length(text)) {
      i++
      c = substr(text, i, 1)
      if (c == "n") c = "\n"
      else if (c == "t") c = "\t"
    }
    out = out c
  }
  return out
}

# The {places} of a text, sorted and joined by spaces.
function places(text,    found, n, i, j, swap, joined) {
  n = 0
  while (match(text, /[{][a-z0-9_]*[}]/)) {
    found[++n] = substr(text, RSTART, RLENGTH)
    text = substr(text, RSTART + RLENGTH)
  }
  for (i = 2; i <= n; i++) {
    for (j = i; j > 1 && found[j - 1] > found[j]; j--) {
      swap = found[j]; found[j] = found[j - 1]; found[j - 1] = swap
    }
  }
  joined = ""
  for (i = 1; i <= n; i++) joined = joined found[i] " "
  return joined
}

# The quoted string of a PO line, escapes kept.
function quoted(line) {
  sub(/^[^"]*"/, "", line)
  sub(/"[ \t]*$/, "", line)
  return line
}

function flush(    i, id) {
  if (in_entry && msgid != "") {
    id = unescape(msgid)
    for (i = 0; i < forms; i++) {
      if (places(id) != places(unescape(msgstr[i]))) print "places changed: " id
    }
  }
  in_entry = 0; msgid = ""; forms = 0; field = ""
}

/^msgctxt / { flush(); field = "ctxt"; next }
/^msgid / { if (field != "ctxt") flush(); in_entry = 1; field = "id"; msgid = quoted($0); next }
/^msgid_plural / { field = "plural"; next }
/^msgstr(\[[0-9]+\])? / { field = "str"; msgstr[forms++] = quoted($0); next }
/^[ \t]*"/ {
  if (field == "id") msgid = msgid quoted($0)
  else if (field == "str") msgstr[forms - 1] = msgstr[forms - 1] quoted($0)
  next
}
END { flush() }
