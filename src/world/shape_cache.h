#pragma once

#include "world/part.h"

#include <cstddef>
#include <glm/vec3.hpp>
#include <memory>
#include <unordered_map>

class btCollisionShape;

// The collision shapes of one physics world, one for each kind and size of
// part. Any number of bodies can use one shape, so a world of same-sized
// bricks keeps a handful of shapes instead of one per part. A shape is never
// changed once made (no scaling, no new margin): a part that takes another
// kind or size gets a new body with the shape of its new numbers, and the
// bodies still using the old shape keep it as it was. A shape goes with the
// last body that uses it.
class ShapeCache {
public:
    // What decides a part's shape: its kind and its size.
    struct Key {
        PartShape shape = PartShape::Block;
        glm::vec3 size {0.0f};
        bool operator==(const Key&) const = default;
    };

    ShapeCache();
    ~ShapeCache();
    ShapeCache(const ShapeCache&) = delete;
    ShapeCache& operator=(const ShapeCache&) = delete;

    // The shape for `key`, counting one more user; null, counting nothing,
    // for kinds without a solid shape. The size must be finite and positive.
    btCollisionShape* acquire(const Key& key);
    // One user less; the last one frees the shape.
    void release(const Key& key);
    // Frees every shape; the bodies that used them must be gone.
    void clear();

    // Shapes alive, for checks.
    int shapeCount() const;

private:
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    struct ShapeDelete {
        void operator()(btCollisionShape* shape) const;
    };
    struct Entry {
        std::unique_ptr<btCollisionShape, ShapeDelete> shape;
        int users = 0;
    };
    std::unordered_map<Key, Entry, KeyHash> shapes;
};
