// Touches between listened parts and characters. The physics world reports no
// contacts, so a character is taken as a box around its reported position and
// tested against each part's axis-aligned bounds.
#include "script/runtime_core.h"
#include "script/script_refs.h"
#include "script/signal_ids.h"
#include "world/angles.h"
#include "world/part.h"

#include <glm/gtc/quaternion.hpp>

#include <climits>
#include <cmath>
#include <set>
#include <vector>

namespace {

const glm::vec3 kCharacterHalfExtents {1.0f, 2.5f, 0.5f};
// Near misses count, so a character standing on a part touches it.
constexpr float kTouchSlack = 0.25f;

// Half-extents of the world-aligned box around a rotated part.
glm::vec3 worldHalfExtents(const glm::vec3& size, const glm::vec3& rotationDegrees)
{
    const glm::mat3 r = glm::mat3_cast(rotationFromEulerDegrees(rotationDegrees));
    glm::vec3 half {0.0f};
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j)
            half[k] += std::abs(r[j][k]) * size[j] / 2.0f;
    return half;
}

} // namespace

void RuntimeCore::setTouching(int partIndex, int playerId, bool touches)
{
    if (touches) {
        touching.insert({partIndex, playerId});
        touchingByPlayer.insert({playerId, partIndex});
    } else {
        touching.erase({partIndex, playerId});
        touchingByPlayer.erase({playerId, partIndex});
    }
}

void RuntimeCore::forgetPartTouches(int partIndex)
{
    const auto first = touching.lower_bound({partIndex, INT_MIN});
    const auto end = touching.upper_bound({partIndex, INT_MAX});
    for (auto pair = first; pair != end; ++pair)
        touchingByPlayer.erase({pair->second, partIndex});
    touching.erase(first, end);
}

void RuntimeCore::forgetPlayerTouches(int playerId)
{
    const auto first = touchingByPlayer.lower_bound({playerId, INT_MIN});
    const auto end = touchingByPlayer.upper_bound({playerId, INT_MAX});
    for (auto pair = first; pair != end; ++pair)
        touching.erase({pair->second, playerId});
    touchingByPlayer.erase(first, end);
}

void RuntimeCore::detectTouches()
{
    // The lists are ordered by signal first, and these two come first: the
    // walk stops at the first other signal, however many lists scripts made.
    static_assert(SignalId::Touched == 0 && SignalId::TouchEnded == 1);
    std::set<int> listened;
    for (auto list = connections.begin(); list != connections.end() && list->first.first <= SignalId::TouchEnded;
         ++list) {
        if (!list->second.empty())
            listened.insert(list->first.second);
    }
    if (listened.empty())
        return;
    std::vector<int> playerIds;
    for (const auto& entry : players)
        playerIds.push_back(entry.first);

    for (int p : listened) {
        if (p < 0 || p >= int(parts->size()) || (*parts)[p].destroyed) {
            forgetPartTouches(p);
            continue;
        }
        glm::vec3 centre;
        glm::vec3 rotation;
        partCFrame((*parts)[p], centre, rotation);
        const glm::vec3 reach =
            worldHalfExtents((*parts)[p].size, rotation) + kCharacterHalfExtents + glm::vec3(kTouchSlack);
        for (int q : playerIds) {
            // Handlers of an earlier contact may have removed the player.
            auto player = players.find(q);
            if (player == players.end() || !player->second.hasCharacter)
                continue;
            const glm::vec3 offset = glm::abs(player->second.position - centre);
            const bool inside = offset.x <= reach.x && offset.y <= reach.y && offset.z <= reach.z;
            const bool recorded = touching.count({p, q}) > 0;
            if (inside == recorded)
                continue;
            setTouching(p, q, inside);
            fire(inside ? SignalId::Touched : SignalId::TouchEnded, p, [q](lua_State* L) {
                pushRef(L, script::RootPart, q, 0);
                return 1;
            });
        }
    }
}
