/*
 * Sets the error line's shown flag and copies the text into its fixed buffer.
 */
#include "ui/error_line.h"

#include "platform/text_fields.h"
#include "ui/interface_state.h"

void showErrorLine(const std::string& text)
{
    interfaceState.errorShown = true;
    writeTextField(interfaceState.errorText, sizeof(interfaceState.errorText), text);
}
