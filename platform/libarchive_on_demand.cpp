// The libarchive functions orvane calls, each defined here as a forward to the same function in
// the library loaded by dlopen. orvane is not linked with libarchive, so the library is loaded
// only when a command asks for it. Each forward is declared by <archive.h>, so the compiler holds
// its parameters to the library's own.
#include "libarchive_on_demand.h"

#include <archive.h>
#include <archive_entry.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace orvane::platform {

namespace {

// The name the package installs for libarchive 3 (its soname has been 13 since 2011).
constexpr const char* kLibraryName = "libarchive.so.13";

struct Loaded {
    void* handle = nullptr;
    std::string error;
};

const Loaded& Library() {
    static const Loaded loaded = [] {
        Loaded result;
        result.handle = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
        if (result.handle == nullptr) {
            const char* words = ::dlerror();
            result.error = words != nullptr ? words : kLibraryName;
        }
        return result;
    }();
    return loaded;
}

// A forward reached without the library is a command that skipped LoadLibarchive: a fault in
// orvane, not in the user's input.
void* Symbol(const char* name) {
    const Loaded& loaded = Library();
    void* symbol = loaded.handle != nullptr ? ::dlsym(loaded.handle, name) : nullptr;
    if (symbol == nullptr) {
        std::fprintf(stderr, "orvane: libarchive's %s is not available: %s\n", name,
                     loaded.handle == nullptr ? loaded.error.c_str() : "no such function");
        std::abort();
    }
    return symbol;
}

template <typename Function>
Function Resolve(Function, const char* name) {
    return reinterpret_cast<Function>(Symbol(name));
}

}  // namespace

std::optional<std::string> LoadLibarchive() {
    const Loaded& loaded = Library();
    if (loaded.handle == nullptr) {
        return loaded.error;
    }
    return std::nullopt;
}

}  // namespace orvane::platform

// One forward: `ret name params`, calling the library's `name` with `args`. The pointer is looked
// up on the first call and kept.
#define ORVANE_FORWARD(ret, name, params, args)                                               \
    extern "C" ret name params {                                                               \
        static const auto function = orvane::platform::Resolve(&name, #name);                  \
        return function args;                                                                  \
    }
#define ORVANE_FORWARD_ARCHIVE(name) ORVANE_FORWARD(int, name, (struct archive * a), (a))

ORVANE_FORWARD(struct archive*, archive_read_new, (void), ())
ORVANE_FORWARD(struct archive*, archive_write_new, (void), ())
ORVANE_FORWARD_ARCHIVE(archive_read_free)
ORVANE_FORWARD_ARCHIVE(archive_write_free)
ORVANE_FORWARD_ARCHIVE(archive_write_close)
ORVANE_FORWARD_ARCHIVE(archive_write_finish_entry)
ORVANE_FORWARD_ARCHIVE(archive_errno)
ORVANE_FORWARD(const char*, archive_error_string, (struct archive * a), (a))
ORVANE_FORWARD_ARCHIVE(archive_read_support_filter_all)
ORVANE_FORWARD_ARCHIVE(archive_read_support_format_7zip)
ORVANE_FORWARD_ARCHIVE(archive_read_support_format_ar)
ORVANE_FORWARD_ARCHIVE(archive_read_support_format_cab)
ORVANE_FORWARD_ARCHIVE(archive_read_support_format_cpio)
ORVANE_FORWARD_ARCHIVE(archive_read_support_format_gnutar)
ORVANE_FORWARD_ARCHIVE(archive_read_support_format_iso9660)
ORVANE_FORWARD_ARCHIVE(archive_read_support_format_lha)
ORVANE_FORWARD_ARCHIVE(archive_read_support_format_rar)
ORVANE_FORWARD_ARCHIVE(archive_read_support_format_rar5)
ORVANE_FORWARD_ARCHIVE(archive_read_support_format_tar)
ORVANE_FORWARD_ARCHIVE(archive_read_support_format_xar)
ORVANE_FORWARD_ARCHIVE(archive_read_support_format_zip)
ORVANE_FORWARD_ARCHIVE(archive_write_add_filter_bzip2)
ORVANE_FORWARD_ARCHIVE(archive_write_add_filter_gzip)
ORVANE_FORWARD_ARCHIVE(archive_write_add_filter_none)
ORVANE_FORWARD_ARCHIVE(archive_write_add_filter_xz)
ORVANE_FORWARD_ARCHIVE(archive_write_add_filter_zstd)
ORVANE_FORWARD_ARCHIVE(archive_write_set_format_7zip)
ORVANE_FORWARD_ARCHIVE(archive_write_set_format_cpio_newc)
ORVANE_FORWARD_ARCHIVE(archive_write_set_format_pax_restricted)
ORVANE_FORWARD_ARCHIVE(archive_write_set_format_zip)
ORVANE_FORWARD(int, archive_read_open_filename, (struct archive * a, const char* name, size_t block),
               (a, name, block))
ORVANE_FORWARD(int, archive_read_next_header, (struct archive * a, struct archive_entry** entry), (a, entry))
ORVANE_FORWARD(la_ssize_t, archive_read_data, (struct archive * a, void* buffer, size_t size), (a, buffer, size))
ORVANE_FORWARD(int, archive_write_header, (struct archive * a, struct archive_entry* entry), (a, entry))
ORVANE_FORWARD(la_ssize_t, archive_write_data, (struct archive * a, const void* data, size_t size),
               (a, data, size))
ORVANE_FORWARD(int, archive_write_open2,
               (struct archive * a, void* client, archive_open_callback* open, archive_write_callback* write,
                archive_close_callback* close, archive_free_callback* release),
               (a, client, open, write, close, release))
ORVANE_FORWARD(int, archive_write_set_bytes_in_last_block, (struct archive * a, int bytes), (a, bytes))
ORVANE_FORWARD(int, archive_write_set_bytes_per_block, (struct archive * a, int bytes), (a, bytes))
ORVANE_FORWARD(int, archive_write_set_format_option,
               (struct archive * a, const char* module, const char* option, const char* value),
               (a, module, option, value))

ORVANE_FORWARD(struct archive_entry*, archive_entry_new, (void), ())
ORVANE_FORWARD(void, archive_entry_free, (struct archive_entry * entry), (entry))
ORVANE_FORWARD(__LA_MODE_T, archive_entry_filetype, (struct archive_entry * entry), (entry))
ORVANE_FORWARD(const char*, archive_entry_hardlink, (struct archive_entry * entry), (entry))
ORVANE_FORWARD(time_t, archive_entry_mtime, (struct archive_entry * entry), (entry))
ORVANE_FORWARD(long, archive_entry_mtime_nsec, (struct archive_entry * entry), (entry))
ORVANE_FORWARD(const char*, archive_entry_pathname, (struct archive_entry * entry), (entry))
ORVANE_FORWARD(const char*, archive_entry_pathname_utf8, (struct archive_entry * entry), (entry))
ORVANE_FORWARD(la_int64_t, archive_entry_size, (struct archive_entry * entry), (entry))
ORVANE_FORWARD(int, archive_entry_size_is_set, (struct archive_entry * entry), (entry))
ORVANE_FORWARD(void, archive_entry_set_filetype, (struct archive_entry * entry, unsigned int type), (entry, type))
ORVANE_FORWARD(void, archive_entry_set_mtime, (struct archive_entry * entry, time_t seconds, long nanoseconds),
               (entry, seconds, nanoseconds))
ORVANE_FORWARD(void, archive_entry_set_pathname_utf8, (struct archive_entry * entry, const char* name),
               (entry, name))
ORVANE_FORWARD(void, archive_entry_set_perm, (struct archive_entry * entry, __LA_MODE_T mode), (entry, mode))
ORVANE_FORWARD(void, archive_entry_set_size, (struct archive_entry * entry, la_int64_t size), (entry, size))

// The library's message takes a format and its arguments; they are formatted here and handed over
// as one string, as a va_list cannot be passed on to a `...` function.
extern "C" void archive_set_error(struct archive* a, int error, const char* format, ...) {
    static const auto function = orvane::platform::Resolve(&archive_set_error, "archive_set_error");
    char words[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(words, sizeof words, format, arguments);
    va_end(arguments);
    function(a, error, "%s", words);
}
