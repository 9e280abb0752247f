#pragma once

// The interface library's clock in seconds; 0 before the interface exists.
double uiClockSeconds();
