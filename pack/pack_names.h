// The names files are stored under when packed, judged so that unpack writes every one of them
// back, on Linux and on Windows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::pack {

// One component of a stored name, from the file system's bytes: its UTF-16 text, or why it
// cannot be stored (not UTF-8, or holding '\', which the archive reads as a folder separator).
struct ComponentText {
    std::u16string text;
    std::optional<std::string> problem;
};
ComponentText StoredComponent(std::string_view bytes);

// Components joined with '\', the separator the archive's names use.
std::u16string JoinStoredName(const std::vector<std::u16string>& components);

// Why unpack would not write `name` back on one of the platforms (the driver's own judgement,
// plus the characters Windows cannot hold in a name), or nothing when it would on both.
std::optional<std::string> StoredNameProblem(std::u16string_view name);

// The order files are stored in: by component, so a folder's files stay together.
bool StoredNameLess(std::u16string_view a, std::u16string_view b);

}  // namespace orvane::pack
