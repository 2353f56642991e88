#pragma once

#include "engine/encodable_value.h"

#include <string>

namespace pictarra::engine {

// One call on a method channel: the method's name and its single (possibly null) argument value.
struct MethodCall
{
    std::string method;
    EncodableValue arguments;
};

} // namespace pictarra::engine
