// The file table and the header record of an opened archive as JSON documents.
#pragma once

#include <string>
#include <vector>

#include "hv3_reader.h"

namespace orvane::listing {

// {"entries":[{"index":0,"name":"...","position":N,"size":N,"crc":N,"mtime":"16 hex digits",
//   "mtime_utc":"2024-03-15T09:00:00Z"}]}, mtime_utc only where the 8 bytes make a date. With
// `shown` (one flag per entry) only the flagged entries, each with its index in the table.
std::string FileTableJson(const CHv3Reader& reader, const std::vector<bool>& shown = {});

// {"vers":N,"fsiz":N,"guid":"...","uuid":"...","ftim":"...","ftim_utc":"...","dire":N,"titl":"...",
//  ...,"comt":"..."}, ftim_utc only where the 8 bytes make a date.
std::string HeaderRecordJson(const CHv3Reader& reader);

}  // namespace orvane::listing
