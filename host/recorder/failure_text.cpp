#include "host/recorder/failure_text.h"

#include <cstdio>

namespace pictarra::recorder {

namespace {

unsigned long Code32(int64_t code)
{
    return static_cast<unsigned long>(static_cast<uint32_t>(code));
}

} // namespace

std::string StepFailed(const char *step, int64_t code)
{
    char text[256];
    std::snprintf(text, sizeof text, "%s failed (0x%08lX)", step, Code32(code));
    return text;
}

std::string NoEncoder(const char *codecName, uint32_t width, uint32_t height, int64_t code)
{
    char text[256];
    std::snprintf(text, sizeof text, "Your graphics card has no %s encoder for %ux%u (0x%08lX)",
                  codecName, width, height, Code32(code));
    return text;
}

std::string OffScreen(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    char text[160];
    std::snprintf(text, sizeof text, "The area to record (%ld,%ld)-(%ld,%ld) is off screen",
                  long(left), long(top), long(right), long(bottom));
    return text;
}

} // namespace pictarra::recorder
