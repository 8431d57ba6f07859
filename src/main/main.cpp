// The program takes no arguments of its own; any given are ignored.
#include "main/navigation_policy.hpp"
#include "main/start_up.hpp"

const vesmire::FileTable& web_file_table();

int main() { vesmire::run_program(web_file_table(), vesmire::relay_window_focus); }
