// The file table and the header record of an opened archive as JSON documents.
#pragma once

#include <string>

#include "hv3_reader.h"

namespace orvane::cli {

// {"entries":[{"index":0,"name":"...","position":N,"size":N,"crc":N,"mtime":"16 hex digits"}]}
std::string FileTableJson(const CHv3Reader& reader);

// {"vers":N,"fsiz":N,"guid":"...","uuid":"...","ftim":"...","dire":N,"titl":"...",...,"comt":"..."}
std::string HeaderRecordJson(const CHv3Reader& reader);

}  // namespace orvane::cli
