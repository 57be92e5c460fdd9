// reefdash-sfx OUT_DIR: writes every sound and music loop of the game under OUT_DIR/Sound/.
#include "tools/sfx/Catalogue.h"

#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: reefdash-sfx OUT_DIR\n";
        return 2;
    }
    const auto failed = sfx::WriteAll(argv[1]);
    for (const auto& file : failed)
        std::cerr << "reefdash-sfx: cannot write " << file << '\n';
    if (!failed.empty()) return 1;
    std::cout << "reefdash-sfx: wrote " << sfx::Catalogue().size() << " sounds to " << argv[1]
              << "/Sound\n";
    return 0;
}
