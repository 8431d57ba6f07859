#pragma once
// Input from the display server itself (XTest): only such input carries its
// keys and gestures into the page the way a person's would.

// A left click at screen coordinates, with Ctrl or Shift held.
void real_click(int x, int y, bool ctrl, bool shift);

// Moves the pointer to (x, y), then presses and releases the key named by its
// X key-symbol name ("F10", "a").
void real_key(int x, int y, const char* name);
