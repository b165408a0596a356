// The file table and the header record of an opened archive as text for people.
#pragma once

#include <cstdio>
#include <string>

#include "hv3_reader.h"

namespace orvane::cli {

// A heading, then one row per entry: index, position, size, crc (hex), mtime (hex), name.
// The name comes last because it is the only column of unbounded width.
// Written line by line: a table of many entries is never held whole in memory.
void WriteFileTableText(const CHv3Reader& reader, std::FILE* out);

// One "key  value" line per field of the header record, in the JSON document's order.
std::string HeaderRecordText(const CHv3Reader& reader);

}  // namespace orvane::cli
