/*
 * Fixture helpers for interface tests on a live session. SetUp and TearDown keep the main camera
 * and reset the interface state around the session fixture, and the input helpers forward to the
 * headless interface.
 */
#include "interface_session.h"

#include "graphics/graphics_state.h"
#include "session/packet_type.h"
#include "session/send_packet.h"
#include "session/session_state.h"
#include "ui/interface_state.h"

using namespace std::chrono_literals;

namespace {
// Tool id of the marker message; no test gives a tool this id.
constexpr uint32_t kMarkerToolId = 0x7fff0000;
}

void InterfaceSessionTest::SetUp()
{
    SessionTest::SetUp();
    resetInterfaceState();
    savedCamera = graphicsState.mainCamera;
}

void InterfaceSessionTest::TearDown()
{
    graphicsState.mainCamera = savedCamera;
    SessionTest::TearDown();
    resetInterfaceState();
}

void InterfaceSessionTest::click(ImVec2 point, const std::function<void()>& body)
{
    ui.click(point, body);
}

void InterfaceSessionTest::pressKey(ImGuiKey key, const std::function<void()>& body)
{
    ui.setKey(key, true);
    ui.frame(body);
    ui.setKey(key, false);
    ui.frame(body);
}

void InterfaceSessionTest::flushToServer()
{
    // Counts the marker-type messages already seen, so the wait below needs one more than this
    // within two seconds; with 3 seen, it waits for a fourth.
    size_t before = server.frameCount(testserver::type::EQUIP_TOOL);
    uint32_t marker = kMarkerToolId;
    ASSERT_TRUE(sendPacket(sessionState.connection.gameSocket, uint8_t(PacketType::EQUIP_TOOL), &marker, sizeof(marker)));
    ASSERT_TRUE(server.waitForFrame(testserver::type::EQUIP_TOOL, 2000ms, before + 1));
}
