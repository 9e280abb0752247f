#pragma once

// The runtime's own Luau chunk "=helpers": the script-visible functions that
// are easier to write in Luau (they wait or call back into scripts). Scripts
// never see the table, only the functions the object model hands out.
extern const char* const helpersSource;
