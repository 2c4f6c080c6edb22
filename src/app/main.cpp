#include <cstdio>

int main() {
    std::puts("Tovrin: the engine layer is built, but there is no game to play yet.");
    return 0;
}
