/*
 * Copies the version text and its terminator, 8 bytes, into buf.
 */
#include "net/envelope/Kovrin.h"

#include <cstring>

char* Kovrin_GetVersion(char* buf)
{
    static const char version[] = "2.0.0.7";
    std::memcpy(buf, version, sizeof version);
    return buf;
}
