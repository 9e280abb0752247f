#pragma once

#include "script/script_ref.h"
#include "script/script_text.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

// Children by name, per parent, so that `parent.ChildName` and
// FindFirstChild don't walk and copy every child's name on each use.
//
// A parent's list holds, for each name, the first child in child order that
// has it: exactly what the ordered walk finds. The list is made on first use
// and stays until a change may have added, removed, renamed or reordered one
// of its children; then it is stale and the next lookup under that parent
// makes it again. The runtime marks the lists its own changes touch (the old
// and the new parent of a move, the parent of a renamed or destroyed child,
// none for an object or part made without a parent), so a script making
// things elsewhere doesn't cost a big parent its list. The host's changes to
// the world's parts, which it makes between its calls into the runtime and
// inside the callbacks, are covered by marking every list at every call in
// and after those callbacks.
class ChildIndex {
    // Looks names up by view, so a lookup copies no key.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view> {}(name); }
    };

public:
    struct Names {
        uint64_t epoch = 0;
        std::unordered_map<std::string, script::Ref, NameHash, std::equal_to<>> firstByName;
        // The entry found last: a loop reading one child asks for it again.
        const std::pair<const std::string, script::Ref>* lastFound = nullptr;

        // The first child of the name in child order, or null.
        const script::Ref* find(std::string_view name)
        {
            if (lastFound && sameText(lastFound->first, name))
                return &lastFound->second;
            auto found = firstByName.find(name);
            if (found == firstByName.end())
                return nullptr;
            lastFound = &*found;
            return &found->second;
        }
    };

    // Every list.
    void markStale() { ++epoch_; }

    // Moves on at every markStale(), never 0.
    uint64_t epoch() const { return epoch_; }

    // One parent's list (the epoch of no list is 0).
    void markStale(const script::Ref& parent)
    {
        auto found = byParent_.find(parent);
        if (found != byParent_.end())
            found->second.epoch = 0;
    }

    // The child the last lookup found, when this lookup asks for it again
    // and nothing changed since, else null.
    const script::Ref* repeated(const script::Ref& parent, std::string_view name) const
    {
        if (!last_ || !(lastParent_ == parent) || last_->epoch != epoch_ || !last_->lastFound)
            return nullptr;
        return sameText(last_->lastFound->first, name) ? &last_->lastFound->second : nullptr;
    }

    // The parent's list when it is current, or null.
    Names* current(const script::Ref& parent)
    {
        // Lookups come in runs under one parent (a loop over workspace.X).
        if (!last_ || !(lastParent_ == parent)) {
            auto found = byParent_.find(parent);
            if (found == byParent_.end())
                return nullptr;
            last_ = &found->second;
            lastParent_ = parent;
        }
        return last_->epoch == epoch_ ? last_ : nullptr;
    }

    // An empty current list for the parent, to be filled in child order
    // with `addChild`.
    Names& restart(const script::Ref& parent)
    {
        // Lists of parents no longer looked up would otherwise pile up.
        if (byParent_.size() >= kMaxParents && !byParent_.count(parent))
            byParent_.clear();
        Names& names = byParent_[parent];
        names.epoch = epoch_;
        names.firstByName.clear();
        names.lastFound = nullptr;
        last_ = &names;
        lastParent_ = parent;
        return names;
    }

    // A child later in child order never replaces an earlier one of its name.
    static void addChild(Names& names, std::string name, const script::Ref& child)
    {
        names.firstByName.try_emplace(std::move(name), child);
    }

private:
    static constexpr size_t kMaxParents = 256;

    struct RefHash {
        size_t operator()(const script::Ref& ref) const noexcept
        {
            uint64_t bits = (uint64_t(uint32_t(ref.kind)) << 32) ^ uint32_t(ref.id) ^ (uint64_t(uint32_t(ref.sub)) << 48);
            return size_t(bits * 0x9E3779B97F4A7C15ull);
        }
    };

    uint64_t epoch_ = 1;
    // The list last looked at; elements of the map keep their address.
    Names* last_ = nullptr;
    script::Ref lastParent_;
    std::unordered_map<script::Ref, Names, RefHash> byParent_;
};
