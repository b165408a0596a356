// Memory about to be filled, made present in one step rather than one fault per page.
#pragma once

#include <cstddef>

namespace orvane::python {

// Asks the kernel to back the whole pages inside [data, data + size) now, writable: a large
// bytes object is fresh memory, and faulting it in page by page as the copy reaches each page
// costs more than reading the entry itself. Only a hint: where the kernel lacks it (Linux before
// 5.14, other systems) the pages come as they are written.
void PrefaultForWriting(char* data, std::size_t size);

}  // namespace orvane::python
