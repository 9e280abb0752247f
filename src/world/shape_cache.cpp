#include "world/shape_cache.h"

#include "world/bullet_math.h"
#include "world/part.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace {

// The library rounds a hull outwards by its margin; keep wedges within a
// hundredth of their true faces.
constexpr float kWedgeMargin = 0.01f;

btCollisionShape* makeWedgeShape(const glm::vec3& half)
{
    // Bottom four corners, then the top edge at the back (z = -half.z); the
    // slope falls from it to the front bottom edge.
    const std::array<btVector3, 6> corners {{
        {-half.x, -half.y, +half.z},
        {+half.x, -half.y, +half.z},
        {+half.x, -half.y, -half.z},
        {-half.x, -half.y, -half.z},
        {-half.x, +half.y, -half.z},
        {+half.x, +half.y, -half.z},
    }};
    auto* hull = new btConvexHullShape(&corners[0].x(), int(corners.size()), sizeof(btVector3));
    hull->setMargin(std::min(kWedgeMargin, 0.1f * std::min({half.x, half.y, half.z})));
    return hull;
}

btCollisionShape* makeShape(const ShapeCache::Key& key)
{
    glm::vec3 half = key.size * 0.5f;
    switch (key.shape) {
    case PartShape::Block:
        return new btBoxShape(toBullet(half));
    case PartShape::Ball:
        return new btSphereShape(std::max({half.x, half.y, half.z}));
    case PartShape::Wedge:
        return makeWedgeShape(half);
    case PartShape::Cylinder:
        return nullptr; // cylinders have no solid shape
    }
    return nullptr;
}

}

ShapeCache::ShapeCache() = default;

ShapeCache::~ShapeCache() = default;

std::size_t ShapeCache::KeyHash::operator()(const Key& key) const
{
    // Adding zero turns -0 into +0, so that equal sizes hash alike.
    std::size_t hash = std::size_t(uint32_t(key.shape));
    for (float value : {key.size.x, key.size.y, key.size.z})
        hash = hash * 0x9E3779B97F4A7C15ull + std::bit_cast<uint32_t>(value + 0.0f);
    return hash ^ (hash >> 29);
}

void ShapeCache::ShapeDelete::operator()(btCollisionShape* shape) const { delete shape; }

btCollisionShape* ShapeCache::acquire(const Key& key)
{
    auto found = shapes.find(key);
    if (found == shapes.end()) {
        std::unique_ptr<btCollisionShape, ShapeDelete> made(makeShape(key));
        if (!made)
            return nullptr;
        found = shapes.emplace(key, Entry {std::move(made), 0}).first;
    }
    ++found->second.users;
    return found->second.shape.get();
}

void ShapeCache::release(const Key& key)
{
    auto found = shapes.find(key);
    if (found != shapes.end() && --found->second.users <= 0)
        shapes.erase(found);
}

void ShapeCache::clear() { shapes.clear(); }

int ShapeCache::shapeCount() const { return int(shapes.size()); }
