// The file table and the header record of an opened archive as text for people.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "hv3_reader.h"

namespace orvane::listing {

enum class TableForm {
    Short,  // size, date, name
    Long,   // index, position, size, crc (hex), mtime, name
};

// A heading, one row per entry, then "N files, B bytes". The mtime shows as a UTC date where the
// 8 bytes make one (see file_time.h), else as 16 hex digits. The name comes last because it is
// the only column of unbounded width. Written line by line: a table of many entries is never
// held whole in memory. With `shown` (one flag per entry, in table order) only the entries it
// flags are rows and counted; empty shows them all.
void WriteFileTableText(const CHv3Reader& reader, TableForm form, std::FILE* out,
                        const std::vector<bool>& shown = {});

// One "Label:  value" line per field of the header record: the ten texts, then Version, Size,
// GUID, UUID, Time (a date where FTIM makes one) and Dire. Empty texts, zero numbers and
// all-zero bytes are left out unless `all`.
std::string HeaderRecordText(const CHv3Reader& reader, bool all);

}  // namespace orvane::listing
