/*
 * Fills a SubtreeIndex lazily: the object and part listings are each built in one pass on first
 * use and stored back on the runtime as shared pointers, so later walks reuse them while the
 * runtime's counts and parent-write counters still match. Owned parts are copied per object on the
 * first request. nextSiblingPart reads what listParts built, so firstChildPart or listParts must
 * run before it.
 */
#include "script/subtree_index.h"

#include "script/runtime_core.h"
#include "world/part.h"

const std::vector<int>& SubtreeIndex::objectsUnder(RuntimeCore& runtime, int kind, int id)
{
    // Only what was ever put under something can have objects under it; a
    // leaf costs no pass.
    if (!runtime.objectParentsEver.contains({kind, id}))
        return none_;
    if (!objects_) {
        const std::shared_ptr<const ObjectChildren>& kept = runtime.objectChildren;
        // Reused only while the object count and objectParentWrites equal those at its making; one
        // new object or one parent write forces a fresh pass.
        if (kept && kept->count == runtime.objects.size() && kept->parentWrites == runtime.objectParentWrites) {
            objects_ = kept;
        } else {
            // Counts the full passes made, one for each listing rebuilt.
            ++runtime.subtreePasses;
            auto listing = std::make_shared<ObjectChildren>();
            listing->count = runtime.objects.size();
            listing->parentWrites = runtime.objectParentWrites;
            for (int i = 0; i < int(runtime.objects.size()); ++i) {
                const InstanceRecord& record = runtime.objects[size_t(i)];
                // Dead objects, and records whose parent kind is script::Instance, go in no list.
                if (record.alive && record.parent.kind != script::Instance)
                    listing->under[{record.parent.kind, record.parent.id}].push_back(i);
            }
            // Stored back so the next walk can reuse it while it still matches.
            runtime.objectChildren = listing;
            objects_ = std::move(listing);
        }
    }
    auto found = objects_->under.find({kind, id});
    return found == objects_->under.end() ? none_ : found->second;
}

const std::vector<int>& SubtreeIndex::partsOwnedBy(RuntimeCore& runtime, int objectIndex)
{
    // Copied: the walk destroys them, which takes them from the runtime's
    // list as it goes.
    auto listed = ownedParts_.find(objectIndex);
    // Later calls for the same object return this first copy, even after the runtime's own list
    // has shrunk.
    if (listed != ownedParts_.end())
        return listed->second;
    auto owned = runtime.ownedParts.find(objectIndex);
    if (owned == runtime.ownedParts.end())
        return none_;
    return ownedParts_.emplace(objectIndex, std::vector<int>(owned->second.begin(), owned->second.end()))
        .first->second;
}

void SubtreeIndex::listParts(RuntimeCore& runtime)
{
    if (parts_)
        return;
    const std::shared_ptr<const PartChildren>& kept = runtime.partChildren;
    // The world epoch must match as well as the count and parent writes.
    if (kept && kept->epoch == runtime.worldEpoch() && kept->count == runtime.parts->size() &&
        kept->parentWrites == runtime.partParentWrites) {
        parts_ = kept;
        return;
    }
    ++runtime.subtreePasses;
    auto listing = std::make_shared<PartChildren>();
    listing->epoch = runtime.worldEpoch();
    listing->count = runtime.parts->size();
    listing->parentWrites = runtime.partParentWrites;
    const int count = int(listing->count);
    listing->firstChild.assign(size_t(count), -1);
    listing->nextSibling.assign(size_t(count), -1);
    // From the last, so each list comes out in index order.
    for (int i = count - 1; i >= 0; --i) {
        const int parent = (*runtime.parts)[size_t(i)].parent;
        // A parent index outside the parts, or a part naming itself, leaves that part in no child
        // list.
        if (parent >= 0 && parent < count && parent != i) {
            listing->nextSibling[size_t(i)] = listing->firstChild[size_t(parent)];
            // Each part is pushed onto the front of its parent's list. With parts 2 and 5 under
            // part 0, i=5 sets firstChild[0]=5, then i=2 sets nextSibling[2]=5 and
            // firstChild[0]=2, giving 2 then 5.
            listing->firstChild[size_t(parent)] = i;
        }
    }
    runtime.partChildren = listing;
    parts_ = std::move(listing);
}

int SubtreeIndex::firstChildPart(RuntimeCore& runtime, int partIndex)
{
    listParts(runtime);
    // An index outside the listing gives -1, as for a part with no children.
    return isListedPart(partIndex) ? parts_->firstChild[size_t(partIndex)] : -1;
}
