#pragma once

// What one Destroy or Clone looks the members of a tree up in: the alive
// objects under each parent, the parts each object owns and the parts under
// each part. Each list is made in one pass over the runtime's objects or
// parts the first time the walk needs it, so a tree costs its members and a
// pass or two, however deep it hangs and however many items it holds; a look
// through every object and every part for each member would cost a script's
// tree, or a batch of the Debris, the square of its size.
//
// One index serves one walk. Nothing a walk does puts a member under
// anything it listed (a Clone's copies hang under new records), and a member
// listed here that went meanwhile is passed over by the walk.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

class RuntimeCore;

// The alive objects by parent, made in one pass. Kept like PartChildren
// (RuntimeCore::objectChildren) while there are as many objects and no
// object's parent was set since: an object destroyed meanwhile stays listed,
// and a walk passes over it as over any member that went.
struct ObjectChildren {
    size_t count = 0;
    uint64_t parentWrites = 0;
    std::map<std::pair<int, int>, std::vector<int>> under;
};

// The world's parts by parent part: the first child of each (-1: none) and
// the one after each, made in one pass. A walk only reads it, so the runtime
// keeps it for the walks after (RuntimeCore::partChildren) while it still
// tells each part's parent: in the world epoch it was made in, over as many
// parts, with no script having set a part's Parent since. A game destroying
// its parts one by one then lists them once, not once per part.
struct PartChildren {
    uint64_t epoch = 0;
    size_t count = 0;
    uint64_t parentWrites = 0;
    std::vector<int> firstChild;
    std::vector<int> nextSibling;
};

class SubtreeIndex {
public:
    // The alive objects whose parent is (kind, id), in index order.
    const std::vector<int>& objectsUnder(RuntimeCore& runtime, int kind, int id);
    // The parts the object owns (RuntimeCore::ownedParts), in index order,
    // as they were at the walk's first look.
    const std::vector<int>& partsOwnedBy(RuntimeCore& runtime, int objectIndex);
    // The parts whose parent index is partIndex: the first (-1: none), and
    // the one after each.
    int firstChildPart(RuntimeCore& runtime, int partIndex);
    int nextSiblingPart(int partIndex) const { return parts_->nextSibling[size_t(partIndex)]; }
    // Whether a part is a valid index of the parts as listed; a Destroy
    // marks the parts it has listed, so none is listed twice. The marks are
    // the walk's own: they cost what it lists, not the world.
    bool isListedPart(int partIndex) const
    {
        return parts_ && partIndex >= 0 && size_t(partIndex) < parts_->nextSibling.size();
    }
    bool partSeen(int partIndex) const { return seen_.contains(partIndex); }
    void markPartSeen(int partIndex) { seen_.insert(partIndex); }
    // Lists the parts when not done yet, or takes the runtime's listing
    // while it still holds.
    void listParts(RuntimeCore& runtime);

private:
    const std::vector<int> none_{};
    std::shared_ptr<const ObjectChildren> objects_;
    std::map<int, std::vector<int>> ownedParts_;
    std::shared_ptr<const PartChildren> parts_;
    std::unordered_set<int> seen_;
};
