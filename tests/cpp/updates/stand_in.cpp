// A stand-in for the installed program: it says which one it is.
#include <cstdio>

int main() {
  std::puts(STAND_IN_WORD);
  return 0;
}
