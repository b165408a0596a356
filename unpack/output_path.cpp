// Where unpack writes an entry: its path inside the output folder, judged by the name alone.
#include "output_path.h"

#include "entry_name.h"

namespace orvane {

namespace {

// Turns an entry's raw name into a native relative path, or into nothing when the name is judged
// unsafe, and cuts such a path at its separators into folders and a final file name.
bool IsNativeSeparator(NativeChar c) {
#ifdef _WIN32
    return c == L'\\' || c == L'/';
#else
    return c == '/';
#endif
}

}  // namespace

std::optional<NativeString> RelativeOutputPath(std::u16string_view rawName) {
    // The cut at NUL comes before the check, so the name judged is the same one that is converted.
    const std::u16string_view name = NameBeforeNul(rawName);
    if (!IsSafeEntryName(name)) {
        return std::nullopt;
    }
    return EntryNameToNative(NameAsWritten(name));
}

OutputPathSteps SplitOutputPath(const NativeString& relative) {
    OutputPathSteps steps;
    std::size_t start = 0;
    for (std::size_t i = 0; i < relative.size(); ++i) {
        if (!IsNativeSeparator(relative[i])) {
            continue;
        }
        // For "a//./b/" the pieces are "a", "", "." and "b": the folders become "a" and "b", and
        // the file stays empty.
        NativeString component = relative.substr(start, i - start);
        if (!component.empty() && component != NativeString(1, NativeChar('.'))) {
            steps.folders.push_back(std::move(component));
        }
        start = i + 1;
    }
    steps.file = relative.substr(start);
    return steps;
}

}  // namespace orvane
