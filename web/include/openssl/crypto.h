#pragma once

// The one libcrypto call the storage floor makes outside SecurityCrypto, for the browser build:
// wiping a secret so that the compiler cannot drop the writes.

#include <stddef.h>
#include <string.h>

inline void OPENSSL_cleanse(void* data, size_t size) {
    explicit_bzero(data, size);
}
