// What the driver settles about an archive's entries before the first one is written.
#include "extraction_plan.h"

#include <string_view>
#include <unordered_map>

#ifdef _WIN32
#include <windows.h>
#endif

namespace orvane {

namespace {

// A unit closes once its entries declare this many bytes or hold this many entries, so the
// threads still share the work evenly at the end. The bytes stay below the 256 KiB window of one
// copy thread by room for the entries' headers: 4 KiB entries then take one read per unit, not
// two (20,000 of them: 361 reads instead of 619).
constexpr std::uint64_t kUnitBytes = 224 * 1024;
constexpr std::uint32_t kUnitEntries = 64;

using KeyView = std::basic_string_view<NativeChar>;

void AppendKeyComponent(std::u16string_view component, NativeString& key) {
    if (component.empty() || component == u".") {
        return;
    }
    if (!key.empty()) {
        key += '/';
    }
#ifdef _WIN32
    // Windows drops trailing dots and spaces and compares names in upper case, unit by unit.
    while (!component.empty() && (component.back() == u'.' || component.back() == u' ')) {
        component.remove_suffix(1);
    }
    const std::size_t start = key.size();
    key.append(component.begin(), component.end());
    if (key.size() > start) {
        ::CharUpperBuffW(key.data() + start, static_cast<DWORD>(key.size() - start));
    }
#else
    // Case matters on most POSIX file systems, but not on all (FAT, casefolded folders): joining
    // names that differ only in ASCII case costs nothing where it matters and keeps the order
    // where it does.
    const std::size_t start = key.size();
    AppendNativeUnits(component, key);
    for (std::size_t i = start; i < key.size(); ++i) {
        if (key[i] >= 'A' && key[i] <= 'Z') {
            key[i] = static_cast<char>(key[i] - 'A' + 'a');
        }
    }
#endif
}

// Entries joined in one group end up with the smallest index of the group as their root.
class Groups {
public:
    explicit Groups(std::size_t count) : m_parent(count) {
        for (std::size_t i = 0; i < count; ++i) {
            m_parent[i] = static_cast<std::uint32_t>(i);
        }
    }
    std::uint32_t Root(std::uint32_t entry) {
        while (m_parent[entry] != entry) {
            m_parent[entry] = m_parent[m_parent[entry]];
            entry = m_parent[entry];
        }
        return entry;
    }
    void Join(std::uint32_t a, std::uint32_t b) {
        a = Root(a);
        b = Root(b);
        if (a != b) {
            m_parent[std::max(a, b)] = std::min(a, b);
        }
    }

private:
    std::vector<std::uint32_t> m_parent;
};

void PlanGroups(const std::vector<FileEntry>& entries, ExtractionPlan& plan) {
    const auto count = static_cast<std::uint32_t>(entries.size());
    std::vector<NativeString> keys(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (plan.Extractable(i)) {
            keys[i] = OutputPathKey(NameBeforeNul(entries[i].name));
        }
    }
    Groups groups(count);
    std::unordered_map<KeyView, std::uint32_t> firstWithPath;
    firstWithPath.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (plan.Extractable(i)) {
            const auto [found, added] = firstWithPath.emplace(KeyView(keys[i]), i);
            if (!added) {
                groups.Join(found->second, i);
            }
        }
    }
    // A folder of one name that is another entry's file: made or refused depending on which
    // comes first, so the two keep their table order.
    for (std::uint32_t i = 0; i < count; ++i) {
        const KeyView key(keys[i]);
        for (std::size_t slash = key.find('/'); slash != KeyView::npos; slash = key.find('/', slash + 1)) {
            if (const auto found = firstWithPath.find(key.substr(0, slash)); found != firstWithPath.end()) {
                groups.Join(found->second, i);
            }
        }
    }
    plan.nextInGroup.assign(count, kNoEntry);
    plan.laterInGroup.assign(count, false);
    std::vector<std::uint32_t> lastOfGroup(count, kNoEntry);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t root = groups.Root(i);
        if (root != i) {
            plan.laterInGroup[i] = true;
            plan.nextInGroup[lastOfGroup[root]] = i;
        }
        lastOfGroup[root] = i;
    }
}

}  // namespace

NativeString OutputPathKey(std::u16string_view name) {
    NativeString key;
    std::size_t start = 0;
    for (std::size_t end = 0; end <= name.size(); ++end) {
        if (end == name.size() || name[end] == u'\\' || name[end] == u'/') {
            AppendKeyComponent(name.substr(start, end - start), key);
            start = end + 1;
        }
    }
    return key;
}

ExtractionPlan PlanExtraction(const std::vector<FileEntry>& entries, EntrySelection& selection,
                              unsigned workers) {
    ExtractionPlan plan;
    const auto count = static_cast<std::uint32_t>(entries.size());
    plan.chosen = ChooseEntries(entries, selection);
    plan.nameProblems.reserve(count);
    std::uint64_t unitBytes = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const FileEntry& entry = entries[i];
        const std::u16string_view name = NameBeforeNul(entry.name);
        const bool chosen = plan.chosen[i];
        plan.nameProblems.push_back(chosen ? JudgeEntryName(name) : NameProblem::None);
        const std::uint64_t bytes = entry.size > 0 ? static_cast<std::uint64_t>(entry.size) : 0;
        if (plan.Extractable(i)) {
            plan.declaredBytes += bytes;
        }
        if (plan.unitStarts.empty() || unitBytes >= kUnitBytes || i - plan.unitStarts.back() >= kUnitEntries) {
            plan.unitStarts.push_back(i);
            unitBytes = 0;
        }
        unitBytes += bytes;
    }
    plan.unitStarts.push_back(count);
    if (workers > 1 && plan.UnitCount() > 1) {
        PlanGroups(entries, plan);
    }
    return plan;
}

}  // namespace orvane
