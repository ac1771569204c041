// The modem simulator on a pseudo-terminal.
#include <cstdio>

int main() {
    std::puts("modemsim");
    return 0;
}
