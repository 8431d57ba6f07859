#pragma once
#include <vector>

// Input from the display server itself (XTest): only such input carries its
// keys and gestures into the page the way a person's would.

// A left click at screen coordinates, with Ctrl or Shift held.
void real_click(int x, int y, bool ctrl, bool shift);

// A double or a triple left click at screen coordinates: the presses and
// releases sent in one go, as GDK needs them close together to make its
// double- and triple-press events.
void real_double_click(int x, int y);
void real_triple_click(int x, int y);

// A right click at screen coordinates.
void real_right_click(int x, int y);

// Moves the pointer to (x, y), then presses and releases the key named by its
// X key-symbol name ("F10", "a").
void real_key(int x, int y, const char* name);

// The same with modifier keys held: names of X key-symbols, the last one
// pressed and released while the others are held ("Control_L", "z").
void real_chord(int x, int y, const std::vector<const char*>& names);

// Turns the wheel by `notches` at screen coordinates (positive: down, as a
// mouse wheel's buttons 4 and 5 do).
void real_wheel(int x, int y, int notches);
