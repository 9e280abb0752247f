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
#include <map>
#include <utility>
#include <vector>

class RuntimeCore;

class SubtreeIndex {
public:
    // The alive objects whose parent is (kind, id), in index order.
    const std::vector<int>& objectsUnder(RuntimeCore& runtime, int kind, int id);
    // The parts the object owns (RuntimeCore::partOwners), in index order.
    const std::vector<int>& partsOwnedBy(RuntimeCore& runtime, int objectIndex);
    // The parts whose parent index is partIndex: the first (-1: none), and
    // the one after each.
    int firstChildPart(RuntimeCore& runtime, int partIndex);
    int nextSiblingPart(int partIndex) const { return nextSibling_[size_t(partIndex)]; }
    // Whether a part is a valid index of the parts as listed; a Destroy
    // marks the parts it has listed, so none is listed twice.
    bool isListedPart(int partIndex) const { return partIndex >= 0 && size_t(partIndex) < nextSibling_.size(); }
    bool partSeen(int partIndex) const { return seen_[size_t(partIndex)]; }
    void markPartSeen(int partIndex) { seen_[size_t(partIndex)] = true; }
    // Lists the parts when not done yet.
    void listParts(RuntimeCore& runtime);

private:
    const std::vector<int> none_{};
    bool objectsListed_ = false;
    std::map<std::pair<int, int>, std::vector<int>> objectsUnder_;
    bool ownersListed_ = false;
    std::map<int, std::vector<int>> ownedParts_;
    bool partsListed_ = false;
    std::vector<int> firstChild_;
    std::vector<int> nextSibling_;
    std::vector<bool> seen_;
};
