#include "ui/error_line.h"

#include "platform/text_fields.h"

bool errorShown = false;
char errorText[256] = {};

void showErrorLine(const std::string& text)
{
    errorShown = true;
    writeTextField(errorText, sizeof(errorText), text);
}
