#include "script/subtree_index.h"

#include "script/runtime_core.h"
#include "world/part.h"

const std::vector<int>& SubtreeIndex::objectsUnder(RuntimeCore& runtime, int kind, int id)
{
    // Only what was ever put under something can have objects under it; a
    // leaf costs no pass.
    if (!runtime.objectParentsEver.contains({kind, id}))
        return none_;
    if (!objectsListed_) {
        objectsListed_ = true;
        ++runtime.subtreePasses;
        for (int i = 0; i < int(runtime.objects.size()); ++i) {
            const InstanceRecord& record = runtime.objects[size_t(i)];
            if (record.alive && record.parent.kind != script::Instance)
                objectsUnder_[{record.parent.kind, record.parent.id}].push_back(i);
        }
    }
    auto found = objectsUnder_.find({kind, id});
    return found == objectsUnder_.end() ? none_ : found->second;
}

const std::vector<int>& SubtreeIndex::partsOwnedBy(RuntimeCore& runtime, int objectIndex)
{
    if (!ownersListed_) {
        ownersListed_ = true;
        ++runtime.subtreePasses;
        for (const auto& [partIndex, owner] : runtime.partOwners)
            ownedParts_[owner].push_back(partIndex);
    }
    auto found = ownedParts_.find(objectIndex);
    return found == ownedParts_.end() ? none_ : found->second;
}

void SubtreeIndex::listParts(RuntimeCore& runtime)
{
    if (partsListed_)
        return;
    partsListed_ = true;
    ++runtime.subtreePasses;
    const int count = int(runtime.parts->size());
    firstChild_.assign(size_t(count), -1);
    nextSibling_.assign(size_t(count), -1);
    seen_.assign(size_t(count), false);
    // From the last, so each list comes out in index order.
    for (int i = count - 1; i >= 0; --i) {
        const int parent = (*runtime.parts)[size_t(i)].parent;
        if (parent >= 0 && parent < count && parent != i) {
            nextSibling_[size_t(i)] = firstChild_[size_t(parent)];
            firstChild_[size_t(parent)] = i;
        }
    }
}

int SubtreeIndex::firstChildPart(RuntimeCore& runtime, int partIndex)
{
    listParts(runtime);
    return isListedPart(partIndex) ? firstChild_[size_t(partIndex)] : -1;
}
