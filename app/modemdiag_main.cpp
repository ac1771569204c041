// The program: the main window, or one of its command-line jobs.
#include <cstdio>

int main() {
    std::puts("modemdiag");
    return 0;
}
