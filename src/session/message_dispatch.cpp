#include "session/message_dispatch.h"

#include "platform/log_lines.h"
#include "session/message_table.h"
#include "session/packet_rules.h"

void dispatchMessage(uint8_t type, const char* payload, uint32_t length)
{
    const MessageRow* row = messageRow(type);
    if (row == nullptr || row->handle == nullptr)
        return;
    // The handlers read their records without looking at the length; this
    // is where the row's rule holds them to it, whoever hands the bytes in
    // (the frame cutter has already refused such a frame).
    if (!validatePacket(type, payload, length)) {
        logErrorLine("ERROR: Invalid ", row->name, " packet size");
        return;
    }
    row->handle(payload, length);
}
