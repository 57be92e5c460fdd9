#include <cstdio>

int main() {
    std::puts("Reefdash");
    return 0;
}
